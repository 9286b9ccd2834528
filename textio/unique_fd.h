// A file descriptor closed when its owner goes, on every way out.
#pragma once

#include <unistd.h>

#include <utility>

struct UniqueFd {
  int fd = -1;

  UniqueFd() = default;
  explicit UniqueFd(int value) : fd(value) {}
  // The source is left with -1, so its destructor closes nothing.
  UniqueFd(UniqueFd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    // Moving onto itself would otherwise close the descriptor and leave -1.
    if (this != &other) {
      Reset();
      fd = std::exchange(other.fd, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }

  void Reset() {
    // 0 is a valid descriptor; only negative values mean none.
    if (fd >= 0) close(fd);
    fd = -1;
  }
  explicit operator bool() const { return fd >= 0; }
};
