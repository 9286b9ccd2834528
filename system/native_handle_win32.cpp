/*
 * Closes through CloseHandle, so a FindFirstFile search handle mustn't be owned by UniqueHandle.
 */
#include "native_handle_win32.h"

void CloseNativeHandle(NativeHandle handle) { CloseHandle(Win32Handle(handle)); }
