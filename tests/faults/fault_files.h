// Files for fault tests: caller-log records in the host's format, history
// files in their canonical layout, and directory listings to prove that no
// temporary file was left behind.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace FaultFiles {

// One caller-log record: the text cut or padded to 62 characters, CR LF.
std::string Record(std::string_view text);
// The separator and the dated logon line of a session at `speed` ("2400E").
std::string SessionStart(std::string_view date, std::string_view caller, std::string_view speed);
// A completed download, as the host logs it.
std::string TransferLine(std::string_view file, char letter, int errors, std::int32_t rate);
std::string SessionEnd(std::string_view date, std::string_view caller);

// A log of `sessions` sessions at `speed`, each with `transfers` downloads
// of `letter` at `rate`.
std::string Sessions(int sessions, int transfers, std::string_view speed, char letter, std::int32_t rate);

// Best rates by [row 0..25][column 0..8].
using Table = std::array<std::array<std::int32_t, 9>, 26>;
// XFRATE.DAT as the tools write it: 26 rows of nine free-format numbers and
// the from-date, every line ended by CR LF.
std::string HistoryText(const Table& table, std::string_view from_date);

// The table of a history in the canonical layout (blank-separated numbers,
// 26 rows); false when the text is not one.
bool ParseHistory(const std::string& text, Table& table);

// Names in `directory`, sorted, without "." and "..".
std::vector<std::string> ListDirectory(const std::string& directory);

// Appends `count` copies of `chunk` to the file, without holding them all.
void AppendRepeated(const std::string& path, std::string_view chunk, std::size_t count);

}  // namespace FaultFiles
