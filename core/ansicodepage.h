// The system ANSI code page: the narrow-text code page of the program (windows-1252 unless a
// setting changes it). Its five undefined bytes map to the C1 controls, so bytes round-trip.
#pragma once

#include <string>
#include <string_view>

// The ICU converter name of the ANSI code page ("windows-1252" by default).
std::string ansiCodePageName();
// Changes the ANSI code page for the whole process (a setting); an unknown name is refused (false).
bool setAnsiCodePageName(const std::string& icuName);

// Narrow text in the ANSI code page to UTF-16; every byte converts (no stop at a zero byte).
std::u16string ansiToUtf16(std::string_view bytes);
// UTF-16 to the ANSI code page; characters it cannot represent become '?' and set *lossy.
std::string utf16ToAnsi(std::u16string_view text, bool* lossy = nullptr);
