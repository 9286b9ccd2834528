// Handles inside the Windows implementation: a NativeHandle holds a HANDLE.
// INVALID_HANDLE_VALUE is -1, so kNoHandle is what a failed CreateFileW
// gives.
#pragma once

#include <windows.h>

#include "native_handle.h"

inline HANDLE Win32Handle(NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }
inline HANDLE Win32Handle(const UniqueHandle& owner) { return reinterpret_cast<HANDLE>(owner.handle); }
inline UniqueHandle OwnHandle(HANDLE handle) { return UniqueHandle(reinterpret_cast<NativeHandle>(handle)); }
