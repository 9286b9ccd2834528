// An open file or directory as the system names it, and its owner, which
// closes it on every way out. A handle is an integer wide enough for either
// system's kind: a descriptor on POSIX, a HANDLE on Windows.
#pragma once

#include <cstdint>
#include <utility>

using NativeHandle = std::intptr_t;
inline constexpr NativeHandle kNoHandle = -1;

// Closes `handle`, ignoring a failure: for handles whose data the caller no
// longer needs to know was kept (a reading channel, a directory).
void CloseNativeHandle(NativeHandle handle);

struct UniqueHandle {
  NativeHandle handle = kNoHandle;

  UniqueHandle() = default;
  explicit UniqueHandle(NativeHandle value) : handle(value) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle(std::exchange(other.handle, kNoHandle)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      handle = std::exchange(other.handle, kNoHandle);
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { Reset(); }

  void Reset() {
    if (handle != kNoHandle) CloseNativeHandle(handle);
    handle = kNoHandle;
  }
  // Hands the handle over to the caller, who closes it.
  NativeHandle Release() { return std::exchange(handle, kNoHandle); }
  explicit operator bool() const { return handle != kNoHandle; }
};
