// Caller-log records as the host writes them, for end-to-end boards: each
// record is its text cut or padded to 62 characters and ended by CR LF.
#pragma once

#include <string>
#include <string_view>

namespace CallerLogText {

std::string Record(std::string_view text);
// The separator and the dated logon line of a caller on node 1 at 19:02;
// `caller_and_speed` as the host logs it: "NORA VELLACOTT (9600E) PINE HOLLOW, WA".
std::string Logon(std::string_view date, std::string_view caller_and_speed);
// A completed download; `errors_and_rate` as the host logs them: "T/E=0  CPS=1042".
std::string Download(std::string_view file, char letter, std::string_view errors_and_rate);

}  // namespace CallerLogText
