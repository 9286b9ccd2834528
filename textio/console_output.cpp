#include "console_output.h"
