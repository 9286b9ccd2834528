/*
 * Decides from the environment whether a run stops at a named point: StopAt reads the setting
 * afresh at each call, StopFor turns it into an action, and Names does the matching for both the
 * plain and the "throw:" form.
 */
#include "test_hook.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace TestHook {
namespace {

constexpr std::string_view kThrowPrefix = "throw:";

}  // namespace

bool Names(std::string_view wanted, std::string_view point, std::string_view qualifier) {
  if (!wanted.starts_with(point)) return false;
  wanted.remove_prefix(point.size());
  // What is left after the point must be nothing or ":" and the exact qualifier: "lock-busy-now"
  // leaves "-now" and is refused.
  return wanted.empty() || (wanted.front() == ':' && wanted.substr(1) == qualifier);
}

Stop StopFor(std::string_view wanted, std::string_view point, std::string_view qualifier) {
  if (!wanted.starts_with(kThrowPrefix)) return Names(wanted, point, qualifier) ? Stop::kHold : Stop::kNone;
  return Names(wanted.substr(kThrowPrefix.size()), point, qualifier) ? Stop::kThrow : Stop::kNone;
}

void StopAt(std::string_view point, std::string_view qualifier) {
  const char* variable = std::getenv("XFRATE_TEST_STOP");
  if (variable == nullptr) return;
  switch (StopFor(variable, point, qualifier)) {
    case Stop::kNone:
      return;
    case Stop::kHold:
      HoldUntilContinued();
      return;
    case Stop::kThrow:
      throw std::logic_error("thrown at the test stop " + std::string(point));
  }
}

}  // namespace TestHook
