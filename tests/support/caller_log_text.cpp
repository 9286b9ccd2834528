/*
 * Builds caller-log lines: Logon and Download lay out their fields and pass them to Record, which
 * gives each line its width and ending.
 */
#include "caller_log_text.h"

namespace CallerLogText {

std::string Record(std::string_view text) {
  std::string record(text.substr(0, 62));
  record.resize(62, ' ');
  return record + "\r\n";
}

std::string Logon(std::string_view date, std::string_view caller_and_speed) {
  return Record(std::string(62, '*')) + Record(std::string(date) + " (19:02) (1) " + std::string(caller_and_speed));
}

std::string Download(std::string_view file, char letter, std::string_view errors_and_rate) {
  std::string name(file);
  // Cuts as well as pads, so "Completed" starts at offset 24.
  name.resize(12, ' ');
  return Record("      (D) " + name + "  Completed using " + std::string(1, letter) + "  " +
                std::string(errors_and_rate));
}

}  // namespace CallerLogText
