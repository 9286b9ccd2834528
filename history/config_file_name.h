// XFRATE.CFG's name: xfrate reads the file, and xfsetup looks for it to warn
// when it is set up where no run of xfrate would read its history.
#pragma once

#include <string_view>

inline constexpr std::string_view kConfigFileName = "XFRATE.CFG";
