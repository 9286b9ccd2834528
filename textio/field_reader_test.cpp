#include "field_reader.h"
