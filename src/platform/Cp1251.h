// Code page 1251 to and from UTF-8, for the windows and the headless output.
// Inside the bridge every text stays single-byte code page 1251.
#pragma once

#include <string>

namespace platform {

std::string Cp1251ToUtf8(const std::string& text);
// Characters that code page 1251 lacks become '?'.
std::string Utf8ToCp1251(const std::string& text);

}  // namespace platform
