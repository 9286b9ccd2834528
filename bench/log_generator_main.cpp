// xfrate-loggen: writes one made-up caller log of a given size.
//   xfrate-loggen [--seed N] [--node N] [--mix quiet|busy] SIZE PATH
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "byte_size.h"
#include "caller_log_generator.h"

namespace {

// Hands back exit status 2 so main can return it directly, which keeps a bad command line distinct
// from a failed write, status 1.
int Usage() {
  std::fputs(
      "usage: xfrate-loggen [--seed N] [--node N] [--mix quiet|busy] SIZE PATH\n"
      "       (SIZE: bytes, or 10M, 1G...)\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t seed = 1;
  int node = 1;
  CallerLogGenerator::Mix mix = CallerLogGenerator::Mix::kQuiet;
  int i = 1;
  // Options go in name and value pairs: with "--seed 5 10M log", argc is 5 and i stops at 3,
  // leaving the two arguments required below. A trailing option without a value fails that count.
  for (; i + 1 < argc && std::string_view(argv[i]).starts_with("--"); i += 2) {
    std::string_view option = argv[i];
    if (option == "--mix") {
      auto named = CallerLogGenerator::ParseMix(argv[i + 1]);
      if (!named) return Usage();
      mix = *named;
      continue;
    }
    auto value = ByteSize::Parse(argv[i + 1]);
    if (!value) return Usage();
    if (option == "--seed") seed = *value;
    else if (option == "--node" && *value >= 1 && *value <= 99) node = static_cast<int>(*value);
    else return Usage();
  }
  if (argc - i != 2) return Usage();
  auto bytes = ByteSize::Parse(argv[i]);
  if (!bytes) return Usage();
  try {
    CallerLogGenerator::WriteCallerLog(argv[i + 1], *bytes, seed, node, mix);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "xfrate-loggen: %s\n", e.what());
    return 1;
  }
  return 0;
}
