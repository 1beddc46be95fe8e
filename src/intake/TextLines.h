// Reading the point-of-sale application's text files: receipts and command
// files share one line reader and one way of reading whole numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Text.h"

namespace intake {

using text::IsBlank;
using text::Trim;
using text::TrimRight;

// The lines of a text file, trailing blanks and control characters removed.
// A line ends at LF, so CR LF and LF files read alike (the CR is trimmed with
// the rest). An end-of-file character (0x1A) ends the text, as old text
// editors and readers treat it: whatever follows it is not read. A final line
// end does not start another line.
inline std::vector<std::string> ReadTextLines(const std::string& content) {
  std::string text = content.substr(0, content.find('\x1A'));
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t lf = text.find('\n', pos);
    if (lf == std::string::npos) lf = text.size();
    lines.push_back(TrimRight(text.substr(pos, lf - pos)));
    pos = lf + 1;
  }
  return lines;
}

// Reads a whole number: blanks around it, an optional sign, then digits.
// `value` receives what was read before the first character that does not
// belong (0 when no digit came first); the result tells whether the whole
// text was such a number that fits 64 bits.
inline bool ReadWhole(const std::string& text, int64_t& value) {
  value = 0;
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  size_t digits = 0;
  bool fits = true;
  uint64_t magnitude = 0;
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    const unsigned d = static_cast<unsigned>(text[i] - '0');
    if (!fits || magnitude > (limit - d) / 10) {
      fits = false;
      continue;
    }
    magnitude = magnitude * 10 + d;
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  }
  while (i < text.size() && text[i] == ' ') ++i;
  return digits > 0 && fits && i == text.size();
}

inline std::optional<int64_t> WholeNumber(const std::string& text) {
  int64_t v = 0;
  if (!ReadWhole(text, v)) return std::nullopt;
  return v;
}

// Upper case of the ASCII letters, for names compared as the Windows file
// system compares them.
inline std::string UpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace intake
