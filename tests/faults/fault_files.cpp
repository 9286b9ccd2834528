/*
 * Builds the bytes that fault tests feed to the tools, and lists and grows files on disk. The log
 * text is layered: Sessions strings together SessionStart, TransferLine and SessionEnd, and these
 * pass their lines through Record, which fixes the length. Both access lists are filled in as
 * entries and serialized by EncodedAcl. No state is kept between calls, and the two functions that
 * open something throw std::runtime_error when that fails.
 */
#include "fault_files.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "test_files.h"

namespace FaultFiles {

std::string Record(std::string_view text) {
  // substr stops at the end of a shorter text, and resize then pads it, so a record is 64 bytes
  // whatever comes in: 62 characters and CR LF.
  std::string record(text.substr(0, 62));
  record.resize(62, ' ');
  return record + "\r\n";
}

std::string SessionStart(std::string_view date, std::string_view caller, std::string_view speed) {
  std::string logon = std::string(date) + " (13:05) (1) " + std::string(caller) + " (" + std::string(speed) +
                      ") HARBOR TOWN, ME";
  return Record(std::string(62, '*')) + Record(logon) + Record("      Caller Number: 1,234");
}

std::string TransferLine(std::string_view file, char letter, int errors, std::int32_t rate) {
  // The name is held to 12 characters, the length of an 8.3 name, so the text after it starts in
  // the same column: ORBIT.ZIP gets three spaces.
  std::string name(file.substr(0, 12));
  name.resize(12, ' ');
  return Record("      (D) " + name + "  Completed using " + std::string(1, letter) + "  T/E=" +
                std::to_string(errors) + "  CPS=" + std::to_string(rate));
}

std::string SessionEnd(std::string_view date, std::string_view caller) {
  return Record("      Minutes Used: 15") + Record(std::string(date) + " (13:20) (1) " + std::string(caller) +
                                                  " Off Normally");
}

std::string Sessions(int sessions, int transfers, std::string_view speed, char letter, std::int32_t rate) {
  std::string log;
  for (int session = 0; session < sessions; ++session) {
    log += SessionStart("04-17-91", "ODA PRUITT", speed);
    for (int transfer = 0; transfer < transfers; ++transfer) {
      log += TransferLine("SHAREWAR.ZIP", letter, 0, rate);
    }
    log += SessionEnd("04-17-91", "ODA PRUITT");
  }
  return log;
}

// Version 2, then (tag, permissions, id) entries in tag order.
namespace {

constexpr std::uint16_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;
constexpr std::uint32_t kNoId = 0xFFFFFFFF;

struct AclEntry {
  std::uint16_t tag, permissions;
  std::uint32_t id;
};

std::string EncodedAcl(const std::vector<AclEntry>& entries) {
  std::string bytes;
  // The width of the argument's type sets the field's size: 4 bytes for the version, then 2 + 2 +
  // 4 = 8 for an entry.
  auto put = [&](auto value) { bytes.append(reinterpret_cast<const char*>(&value), sizeof value); };
  put(std::uint32_t{2});
  for (const AclEntry& entry : entries) {
    put(entry.tag);
    put(entry.permissions);
    put(entry.id);
  }
  return bytes;
}

}  // namespace

std::string AccessAcl(uid_t named_user) {
  return EncodedAcl(
      {{kUserObj, 6, kNoId}, {kUser, 6, named_user}, {kGroupObj, 0, kNoId}, {kMask, 6, kNoId}, {kOther, 0, kNoId}});
}

std::string ManyUsersAccessAcl(uid_t first, int count) {
  std::vector<AclEntry> entries{{kUserObj, 7, kNoId}};
  for (int i = 0; i < count; ++i) entries.push_back({kUser, 5, first + static_cast<uid_t>(i)});
  // This has to come before the closing entries are added, while back() is still the last named
  // user. With first 100 and count 3, 100 and 101 keep 5 and 102 gets 7.
  entries.back().permissions = 7;
  for (const AclEntry& entry : {AclEntry{kGroupObj, 5, kNoId}, {kMask, 7, kNoId}, {kOther, 5, kNoId}}) {
    entries.push_back(entry);
  }
  return EncodedAcl(entries);
}

std::vector<std::string> ListDirectory(const std::string& directory) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.c_str()), closedir);
  if (!dir) throw std::runtime_error("can't list " + directory);
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir.get())) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void AppendRepeated(const std::string& path, std::string_view chunk, std::size_t count) {
  // Mode "ab" creates the file if it is missing and keeps what it holds.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "ab"), std::fclose);
  if (!file) throw std::runtime_error("can't append to " + path);
  for (std::size_t i = 0; i < count; ++i) {
    if (std::fwrite(chunk.data(), 1, chunk.size(), file.get()) != chunk.size()) {
      throw std::runtime_error("can't append to " + path);
    }
  }
}

}  // namespace FaultFiles
