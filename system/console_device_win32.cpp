#include "console_device.h"

#include <windows.h>

#include <cstring>

#include "console_device_win32.h"

namespace ConsoleDevice {
namespace {

// A console takes characters, not bytes: the text is converted from the
// character set the console layer writes in (code page 437 unless it chose
// UTF-8). Redirected, the bytes go as they are.
bool g_text_is_utf8 = false;
bool g_text_charset_chosen = false;

constexpr UINT kCp437 = 437;
constexpr std::size_t kChunk = 1024;  // bytes per conversion; as many UTF-16 units at most

HANDLE AsHandle(NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }

bool ConsoleMode(HANDLE handle, DWORD& mode) { return GetConsoleMode(handle, &mode) != 0; }

// The longest part of `bytes` (at most `size`) that ends between two UTF-8
// characters, so that no character is split between two conversions.
std::size_t WholeUtf8Prefix(const char* bytes, std::size_t size) {
  std::size_t end = size;
  std::size_t back = 0;
  while (end > 0 && back < 4 && (static_cast<unsigned char>(bytes[end - 1]) & 0xC0) == 0x80) {
    --end;
    ++back;
  }
  if (end == 0) return size;
  const auto lead = static_cast<unsigned char>(bytes[end - 1]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  // The last character is whole, or broken anyway (then it converts as such).
  if (length == 1 || back + 1 >= length || end - 1 == 0) return size;
  return end - 1;
}

int WriteUnits(HANDLE console, const wchar_t* units, DWORD count) {
  while (count > 0) {
    DWORD written = 0;
    if (!WriteConsoleW(console, units, count, &written, nullptr)) return static_cast<int>(GetLastError());
    if (written == 0) return ERROR_WRITE_FAULT;
    units += written;
    count -= written;
  }
  return 0;
}

// Escape sequences (the cleared screen, the line editor's cursor moves) need
// the console's terminal processing; it is turned on for the write that has
// them and put back after, so that the console is left as it was found. A
// console too old to have it shows them as text.
int WriteToConsole(HANDLE console, DWORD mode, const char* bytes, std::size_t size) {
  const bool sequences = std::memchr(bytes, '\x1b', size) != nullptr;
  const bool switched = sequences && (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0 &&
                        SetConsoleMode(console, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  int error = 0;
  wchar_t units[kChunk];
  while (size > 0 && error == 0) {
    std::size_t take = size < kChunk ? size : kChunk;
    if (g_text_is_utf8) take = WholeUtf8Prefix(bytes, take);
    const int count = MultiByteToWideChar(g_text_is_utf8 ? CP_UTF8 : kCp437, 0, bytes, static_cast<int>(take), units,
                                          static_cast<int>(kChunk));
    error = count > 0 ? WriteUnits(console, units, static_cast<DWORD>(count)) : static_cast<int>(GetLastError());
    bytes += take;
    size -= take;
  }
  if (switched) SetConsoleMode(console, mode);
  return error;
}

int WriteToFile(HANDLE file, const char* bytes, std::size_t size) {
  while (size > 0) {
    const DWORD chunk = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(file, bytes, chunk, &written, nullptr)) return static_cast<int>(GetLastError());
    // A pipe in no-wait mode that is full takes nothing: wait for its reader.
    if (written == 0) {
      Sleep(1);
      continue;
    }
    bytes += written;
    size -= written;
  }
  return 0;
}

// The file's identity: its volume and its number there.
bool FileIdentity(HANDLE handle, FILE_ID_INFO& identity) {
  if (GetFileInformationByHandleEx(handle, FileIdInfo, &identity, sizeof identity)) return true;
  // Systems and file systems without 128-bit file numbers.
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information)) return false;
  identity = FILE_ID_INFO{};
  identity.VolumeSerialNumber = information.dwVolumeSerialNumber;
  const ULONGLONG index = (ULONGLONG{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
  std::memcpy(identity.FileId.Identifier, &index, sizeof index);
  return true;
}

}  // namespace

NativeHandle StandardOutput() { return reinterpret_cast<NativeHandle>(GetStdHandle(STD_OUTPUT_HANDLE)); }
NativeHandle StandardError() { return reinterpret_cast<NativeHandle>(GetStdHandle(STD_ERROR_HANDLE)); }

void UseTextCharset(bool utf8) {
  g_text_is_utf8 = utf8;
  g_text_charset_chosen = true;
}

bool TextIsUtf8() { return g_text_charset_chosen ? g_text_is_utf8 : LocaleUsesUtf8(); }

int WriteAll(NativeHandle handle, const char* bytes, std::size_t size) {
  if (size == 0) return 0;
  DWORD mode = 0;
  if (ConsoleMode(AsHandle(handle), mode)) return WriteToConsole(AsHandle(handle), mode, bytes, size);
  return WriteToFile(AsHandle(handle), bytes, size);
}

// A pipe whose reader closed it, or is closing it.
bool ReaderWentAway(int error) { return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA; }

bool IsTerminal(NativeHandle handle) {
  DWORD mode = 0;
  return ConsoleMode(AsHandle(handle), mode);
}

// Asked by turning the processing on and putting the mode back: a console
// too old to have it refuses the mode.
bool ShowsColour(NativeHandle handle) {
  const HANDLE console = AsHandle(handle);
  DWORD mode = 0;
  if (!ConsoleMode(console, mode)) return false;
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
  if (!SetConsoleMode(console, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return false;
  SetConsoleMode(console, mode);
  return true;
}

bool SameFile(NativeHandle a, NativeHandle b) {
  if (a == b) return true;
  FILE_ID_INFO first{};
  FILE_ID_INFO second{};
  return FileIdentity(AsHandle(a), first) && FileIdentity(AsHandle(b), second) &&
         first.VolumeSerialNumber == second.VolumeSerialNumber &&
         std::memcmp(&first.FileId, &second.FileId, sizeof first.FileId) == 0;
}

int Close(NativeHandle handle) {
  // A parent may give one handle for both streams: standard error still
  // needs it for the notes after the report.
  if (AsHandle(handle) == GetStdHandle(STD_ERROR_HANDLE)) return 0;
  // Else the standard handle would name a closed one, which a later open may reuse.
  if (AsHandle(handle) == GetStdHandle(STD_OUTPUT_HANDLE)) SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
  return CloseHandle(AsHandle(handle)) ? 0 : static_cast<int>(GetLastError());
}

// Windows' counterpart of the locale's character set is the console's code
// page: UTF-8 when the user chose it (chcp 65001), else code page 437, which
// a console shows with its box drawing and a bulletin file keeps as the
// board shows it. Without a console (a scheduled run) it is code page 437.
bool LocaleUsesUtf8() { return GetConsoleOutputCP() == CP_UTF8; }

// The program's file name without its ".exe", as a command names it, in code
// page 437 like every text the tools write.
const char* ProgramName() {
  static char name[MAX_PATH] = {};
  if (name[0] != '\0') return name;
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  const wchar_t* start = path;
  for (DWORD i = 0; i < length; ++i) {
    if (path[i] == L'\\' || path[i] == L'/') start = path + i + 1;
  }
  int count = static_cast<int>(path + length - start);
  if (count > 4 && CompareStringOrdinal(start + count - 4, 4, L".exe", 4, TRUE) == CSTR_EQUAL) count -= 4;
  const int size = WideCharToMultiByte(kCp437, 0, start, count, name, MAX_PATH - 1, nullptr, nullptr);
  name[size > 0 ? size : 0] = '\0';
  return name;
}

}  // namespace ConsoleDevice
