/*
 * Writes an XFRATE.CFG into a fresh temporary directory, runs ReadConfiguration on it and compares
 * the RunState it filled. No case creates the logs it names, so StartsAsTransferLog can open none
 * and the node list comes from last characters alone. The last test covers input without a single
 * item, which must raise.
 */
#include "config_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field_reader.h"
#include "run_failure.h"
#include "run_place.h"
#include "test_files.h"

namespace {

using TestFiles::TempDir;
using TestFiles::WriteFile;

struct ConfigCase {
  std::string_view what;
  std::string content;
  std::string protocol_path;
  std::vector<std::string> slots;  // the filled ones; the rest stay empty
  // A filled path adds its last character and a space, an empty slot only the space: CALLER1,
  // empty, CALLER3 gives "1  3 ".
  std::string node_list;
};

TEST(ConfigFileTest, FillsPathsSlotsAndNodeList) {
  const ConfigCase cases[] = {
      {"protocol path only", "C:\\PCB\\PCBPROT.DAT\r\n", "C:\\PCB\\PCBPROT.DAT", {}, ""},
      {"three logs", "PCBPROT.DAT\r\nLOGS\\CALLER1\r\nLOGS\\CALLER2\r\nLOGS\\CALLER3\r\n", "PCBPROT.DAT",
       {"LOGS\\CALLER1", "LOGS\\CALLER2", "LOGS\\CALLER3"}, "1 2 3 "},
      {"no line end at the end", "PCBPROT.DAT\r\nCALLER1", "PCBPROT.DAT", {"CALLER1"}, "1 "},
      {"a blank line is an empty slot", "PCBPROT.DAT\r\nCALLER1\r\n\r\nCALLER3\r\n", "PCBPROT.DAT",
       {"CALLER1", "", "CALLER3"}, "1  3 "},
      {"a comma splits a line", "PCBPROT.DAT,CALLER1\r\nCALLER2\r\n", "PCBPROT.DAT", {"CALLER1", "CALLER2"},
       "1 2 "},
      {"outer blanks trimmed", "  PCBPROT.DAT  \r\n  CALLER7  \r\n", "PCBPROT.DAT", {"CALLER7"}, "7 "},
      {"an eleventh path is ignored",
       "P\r\nC1\r\nC2\r\nC3\r\nC4\r\nC5\r\nC6\r\nC7\r\nC8\r\nC9\r\nC0\r\nC11\r\nC12\r\n", "P",
       {"C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9", "C0"}, "1 2 3 4 5 6 7 8 9 0 "},
  };
  for (const ConfigCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const RunPlace here = PlaceAt(dir.path);
    WriteFile(dir.File("XFRATE.CFG"), c.content);
    RunState state;
    // Empty slots count too: the blank-line case returns 3. Twelve log paths return 10, the number
    // of slots.
    EXPECT_EQ(ReadConfiguration(here, state), static_cast<int>(c.slots.size()));
    EXPECT_EQ(state.protocol_file_path, c.protocol_path);
    std::vector<std::string> expected = c.slots;
    // Padded to the full slot count, so a slot written past the last item fails the comparison.
    expected.resize(kLogSlotCount);
    EXPECT_EQ(std::vector<std::string>(state.log_slots.begin(), state.log_slots.end()), expected);
    EXPECT_EQ(state.node_list, c.node_list);
  }
}

TEST(ConfigFileTest, EveryLineEndFormReadsTheSame) {
  // As an editor on Linux, a converter or another host leaves the file.
  const std::string crlf = "C:\\PCB\\PCBPROT.DAT\r\nCALLER1\r\n\r\n  CALLER3  \r\n\"CALL,ER4\"\r\n";
  for (const TestFiles::Variant& variant : TestFiles::kLineEndVariants) {
    SCOPED_TRACE(TestFiles::Describe(variant));
    TempDir dir;
    const RunPlace here = PlaceAt(dir.path);
    WriteFile(dir.File("XFRATE.CFG"), TestFiles::Converted(crlf, variant));
    RunState state;
    ReadConfiguration(here, state);
    EXPECT_EQ(state.protocol_file_path, "C:\\PCB\\PCBPROT.DAT");
    // A split at the quoted comma would put ER4 in the fifth slot, so that one must be empty.
    EXPECT_EQ(std::vector<std::string>(state.log_slots.begin(), state.log_slots.begin() + 5),
              (std::vector<std::string>{"CALLER1", "", "CALLER3", "CALL,ER4", ""}));
    EXPECT_EQ(state.node_list, "1  3 4 ");
  }
}

// The configuration's name must match in either case, while the path read from it keeps its lower
// case.
TEST(ConfigFileTest, FoundUnderALowerCaseName) {
  TempDir dir;
  const RunPlace here = PlaceAt(dir.path);
  WriteFile(dir.File("xfrate.cfg"), "pcbprot.dat\r\ncaller1\r\n");
  RunState state;
  ReadConfiguration(here, state);
  EXPECT_EQ(state.protocol_file_path, "pcbprot.dat");
  EXPECT_EQ(state.node_list, "1 ");
}

TEST(ConfigFileTest, MissingOrEmptyFileRaises) {
  // Null writes no file at all. Its cast gives the three items one type, which the loop needs to
  // deduce the list.
  for (const char* content : {static_cast<const char*>(nullptr), "", "\x1A"}) {
    TempDir dir;
    const RunPlace here = PlaceAt(dir.path);
    if (content != nullptr) WriteFile(dir.File("XFRATE.CFG"), content);
    RunState state;
    EXPECT_THROW(ReadConfiguration(here, state), RunFailure);
    // The protocol path fails to read before the slot loop starts, so no node was appended.
    EXPECT_EQ(state.node_list, "");
    // The channel was released: it can be opened again.
    WriteFile(dir.File("other"), "x");
    FieldReader::OpenForReading(1, here, "other");
    FieldReader::Close(1);
  }
}

}  // namespace
