// Descriptors inside the POSIX implementation: a handle holds an fd.
#pragma once

#include "native_handle.h"

inline int Fd(NativeHandle handle) { return static_cast<int>(handle); }
inline int Fd(const UniqueHandle& owner) { return static_cast<int>(owner.handle); }
