#include "console_writer.h"
