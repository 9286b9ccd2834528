// Arbitrary bytes as the host's protocol file, printed as the legend on a
// UTF-8 console: no crash, and nothing from the file reaches the terminal
// as a control code.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "console_output.h"
#include "fuzz_support.h"
#include "protocol_legend.h"
#include "rating_tables.h"

using FuzzSupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static int console = memfd_create("console", MFD_CLOEXEC);
  Check(console >= 0, "memfd_create failed");
  Check(ftruncate(console, 0) == 0, "ftruncate failed");
  lseek(console, 0, SEEK_SET);
  ConsoleOutput::Configure({ConsoleOutput::Charset::kUtf8, false, console});

  RunState state;
  state.protocol_file_path = FuzzSupport::WriteScratchFile(data, size);
  PrintProtocolLegend(FuzzSupport::ScratchPlace(), state);
  ConsoleOutput::Flush();

  std::string out(static_cast<std::size_t>(lseek(console, 0, SEEK_END)), '\0');
  Check(pread(console, out.data(), out.size(), 0) == static_cast<ssize_t>(out.size()), "can't read the console");
  FuzzSupport::CheckTerminalSafe(out);
  return 0;
}
