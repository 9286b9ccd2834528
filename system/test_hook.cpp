#include "test_hook.h"

#include <cstdlib>

namespace TestHook {

bool Names(std::string_view wanted, std::string_view point, std::string_view qualifier) {
  if (!wanted.starts_with(point)) return false;
  wanted.remove_prefix(point.size());
  return wanted.empty() || (wanted.front() == ':' && wanted.substr(1) == qualifier);
}

void StopAt(std::string_view point, std::string_view qualifier) {
  const char* variable = std::getenv("XFRATE_TEST_STOP");
  if (variable != nullptr && Names(variable, point, qualifier)) HoldUntilContinued();
}

}  // namespace TestHook
