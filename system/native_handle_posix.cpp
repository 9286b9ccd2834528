/*
 * Closes the descriptor a handle holds; UniqueHandle::Reset() never passes kNoHandle here.
 */
#include "native_handle_posix.h"

#include <unistd.h>

void CloseNativeHandle(NativeHandle handle) { close(Fd(handle)); }
