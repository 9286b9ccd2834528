#include "memory_reserve.h"

#include <cstdlib>
#include <new>

namespace MemoryReserve {
namespace {

// Above malloc's mmap threshold, so that it goes back to the system whole.
constexpr std::size_t kReserveSize = 256 * 1024;

void* reserve = nullptr;

void GiveBackAndFail() {
  std::free(reserve);
  reserve = nullptr;
  std::set_new_handler(nullptr);  // later failures throw at once
  throw std::bad_alloc();
}

}  // namespace

bool Install() {
  if (reserve != nullptr) return true;
  reserve = std::malloc(kReserveSize);
  if (reserve == nullptr) return false;
  std::set_new_handler(GiveBackAndFail);
  return true;
}

}  // namespace MemoryReserve
