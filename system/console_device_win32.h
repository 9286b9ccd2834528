// What the Windows console device knows that its terminal side needs too.
#pragma once

namespace ConsoleDevice {

// The character set of the console's text (UseTextCharset), which the keys
// typed are handed on in as well: UTF-8 or code page 437. Until the console
// layer chooses, the one it would choose by itself (LocaleUsesUtf8).
bool TextIsUtf8();

}  // namespace ConsoleDevice
