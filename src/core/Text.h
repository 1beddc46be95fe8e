// Trimming as the whole bridge does it: characters up to the space
// (blanks, tabs, control characters) count as blank, in file lines, table
// fields and codes alike, so that two texts trimmed in two places compare
// the same.
#pragma once

#include <string>

namespace text {

inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

inline std::string TrimRight(const std::string& s) {
  size_t end = s.size();
  while (end > 0 && IsBlank(s[end - 1])) --end;
  return s.substr(0, end);
}

inline std::string Trim(const std::string& s) {
  size_t begin = 0;
  while (begin < s.size() && IsBlank(s[begin])) ++begin;
  return TrimRight(s.substr(begin));
}

}  // namespace text
