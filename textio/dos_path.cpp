#include "dos_path.h"
