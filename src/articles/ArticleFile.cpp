#include "articles/ArticleFile.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/Models.h"
#include "core/Text.h"
#include "platform/Cp1251.h"

namespace {

constexpr std::size_t kCodeWidth = 13;
constexpr std::size_t kPriceWidth = 9;
constexpr std::size_t kTaxWidth = 2;

// A longer text is kept whole; the columns after it move.
std::string ZeroPadded(const std::string& s, std::size_t width) {
  return s.size() < width ? std::string(width - s.size(), '0') + s : s;
}

// Part of a line; a line too short for a column gives what is there.
std::string Column(const std::string& line, std::size_t pos, std::size_t width) {
  return pos < line.size() ? line.substr(pos, width) : std::string();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

std::string ArticleLine(platform::DataSet& t, const ArticleLineLayout& layout) {
  const std::size_t n = static_cast<std::size_t>(layout.nameLength);
  std::string name = text::Trim(t.FieldByName("NAZIV").AsString()).substr(0, n);
  name.resize(n, ' ');
  std::string line =
      ZeroPadded(std::to_string(t.FieldByName("SIFRA").AsInteger()), static_cast<std::size_t>(layout.numberWidth));
  line += ZeroPadded(text::Trim(t.FieldByName("BARKOD").AsString()), kCodeWidth);
  line += name;
  line += ZeroPadded(platform::FloatToStr(t.FieldByName("CENA").AsFloat() * 100), kPriceWidth);
  line += ZeroPadded(text::Trim(t.FieldByName("KSIFRA").AsString()), kCodeWidth);
  line += ZeroPadded(std::to_string(t.FieldByName("PORESKA_GRUPA").AsInteger()), kTaxWidth);
  return line;
}

}  // namespace

ArticleLineLayout ArticleLayout(int model, const std::string& text) {
  const std::optional<int64_t> n = platform::StrToInt(text);
  if (!n || *n < 0 || *n > INT32_MAX) throw platform::EConvertError("'" + text + "' is not a valid integer value");
  ArticleLineLayout layout;
  layout.numberWidth = Model(model).articleNumberWidth;
  layout.skips704 = Model(model).skips704;
  layout.nameLength = static_cast<int>(*n);
  return layout;
}

namespace {

// With four-digit article numbers on the Tessaro the device's own line
// 704 starts with 0704; it is no article.
// A blank line (an editor's empty line between articles) is no article
// either: it would enter a row without a number, which export passes over.
bool Skipped(const std::string& line, const ArticleLineLayout& layout) {
  if (line.find_first_not_of(' ') == std::string::npos) return true;
  return layout.skips704 && layout.numberWidth == 4 && line.compare(0, 4, "0704") == 0;
}

bool HoldsControlBytes(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// The columns of one line into the current record, as the table converts
// them.
void FillRecord(platform::DataSet& table, const std::string& line, const ArticleLineLayout& layout) {
  const std::size_t w = static_cast<std::size_t>(layout.numberWidth);
  const std::size_t n = static_cast<std::size_t>(layout.nameLength);
  table.FieldByName("SIFRA").SetAsString(Column(line, 0, w));
  table.FieldByName("BARKOD").SetAsString(Column(line, w, kCodeWidth));
  table.FieldByName("NAZIV").SetAsString(Column(line, w + kCodeWidth, n));
  const std::optional<double> price = platform::StrToFloat(Column(line, w + kCodeWidth + n, kPriceWidth));
  table.FieldByName("CENA").SetAsFloat(price ? *price / 100 : 0);
  table.FieldByName("KSIFRA").SetAsString(Column(line, w + kCodeWidth + n + kPriceWidth, kCodeWidth));
  table.FieldByName("PORESKA_GRUPA").SetAsString(Column(line, w + 2 * kCodeWidth + n + kPriceWidth, kTaxWidth));
}

// Why the line would not give the row back on import; empty when it would.
// The name may be cut to the configured length: that is the file's layout.
std::string WhyNotReadBack(platform::DataSet& row, const std::string& line, const ArticleLineLayout& layout) {
  if (HoldsControlBytes(line)) return "kontrolni znak u podacima";
  if (Skipped(line, layout)) return "pozicija 704 se ne ucitava";
  const std::size_t n = static_cast<std::size_t>(layout.nameLength);
  if (line.size() != static_cast<std::size_t>(layout.numberWidth) + 2 * kCodeWidth + n + kPriceWidth + kTaxWidth)
    return "podatak je siri od svoje kolone";
  platform::DataSet back("provera", row.FieldDefs());
  back.Append();
  try {
    FillRecord(back, line, layout);
  } catch (const std::exception& e) {
    return e.what();
  }
  auto same = [&](const char* field) {
    return back.FieldByName(field).AsString() == row.FieldByName(field).AsString();
  };
  // Names come back cut to the configured length, codes zero-padded to
  // their thirteen places: both are the file's layout, not a loss.
  auto sameName = [&] {
    return text::Trim(back.FieldByName("NAZIV").AsString()) ==
           text::Trim(text::Trim(row.FieldByName("NAZIV").AsString()).substr(0, n));
  };
  auto sameCode = [&](const char* field) {
    return back.FieldByName(field).AsString() == ZeroPadded(text::Trim(row.FieldByName(field).AsString()), kCodeWidth);
  };
  if (!same("SIFRA")) return "SIFRA";
  if (!same("CENA")) return "CENA";
  if (!same("PORESKA_GRUPA")) return "PORESKA_GRUPA";
  if (!sameName()) return "NAZIV";
  if (!sameCode("BARKOD")) return "BARKOD";
  if (!sameCode("KSIFRA")) return "KSIFRA";
  return {};
}

// Text of the file as code page 1251: a UTF-8 file, as a Linux editor
// saves it, is converted first, so that the columns count characters.
// Empty when the text is neither.
// Strict UTF-8: overlong forms (leads C0 and C1, E0 and F0 with a low
// second byte), surrogates and code points past U+10FFFF are not, so that
// code page 1251 text such as "\xC0\xA3" (A and J of the Cyrillic) is not
// taken for it.
bool IsUtf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    const std::size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (len == 0 || i + len > text.size()) return false;
    for (std::size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return false;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second > 0x9F) || (c == 0xF0 && second < 0x90) ||
        (c == 0xF4 && second > 0x8F))
      return false;
    i += len;
  }
  return true;
}

std::optional<std::string> AsCp1251(const std::string& text) {
  if (IsUtf8(text)) {
    // A UTF-8 text with a character code page 1251 lacks cannot be stored.
    const std::string converted = platform::Utf8ToCp1251(text);
    if (platform::Cp1251ToUtf8(converted) != text) return std::nullopt;
    return converted;
  }
  // Not UTF-8: code page 1251, unless it holds the one byte that code page
  // leaves undefined.
  if (text.find('\x98') != std::string::npos) return std::nullopt;
  return text;
}

}  // namespace

std::string ArticleFileText(platform::DataSet& table, const ArticleLineLayout& layout) {
  std::string text;
  for (table.First(); !table.Eof(); table.Next()) {
    if (table.FieldByName("SIFRA").AsString().empty()) continue;
    const std::string line = ArticleLine(table, layout);
    const std::string why = WhyNotReadBack(table, line, layout);
    if (!why.empty())
      throw platform::Error("Artikal " + table.FieldByName("SIFRA").AsString() + " ne moze da se upise u fajl (" + why +
                            ")! Fajl nije upisan.");
    text += line;
    text += "\r\n";
  }
  // Code page 1251 names can happen to make valid UTF-8 as a whole (an
  // uppercase letter before one of 0x80 to 0xBF, with nothing else above
  // ASCII): import would take the file for UTF-8 and read other letters.
  if (const std::optional<std::string> back = AsCp1251(text); !back || *back != text)
    throw platform::Error(
        "Nazivi artikala bi se pri citanju fajla procitali kao UTF-8 tekst, sa drugim slovima! "
        "Fajl nije upisan.");
  return text;
}

void ReadArticleFileText(platform::DataSet& table, const std::string& raw, const ArticleLineLayout& layout,
                         int& lineNo) {
  lineNo = 0;
  // Nothing of the table changes for a file that cannot be an article file.
  if (raw.empty()) throw platform::Error("Fajl artikala je prazan!");
  const std::optional<std::string> converted = AsCp1251(raw);
  if (!converted) throw platform::Error("Fajl artikala nije tekst u kodnoj strani 1251 ni u UTF-8!");
  // CR only as part of a line end: a lone one inside a line would land in
  // a column.
  const std::string& t = *converted;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const bool lineEnd = t[i] == '\n' || (t[i] == '\r' && (i + 1 == t.size() || t[i + 1] == '\n'));
    if (static_cast<unsigned char>(t[i]) < 0x20 && !lineEnd)
      throw platform::Error("Fajl artikala sadrzi nedozvoljene znakove!");
  }
  table.EmptyDataSet();
  for (const std::string& line : Lines(*converted)) {
    ++lineNo;
    if (Skipped(line, layout)) continue;
    table.Append();
    try {
      FillRecord(table, line, layout);
      table.Post();
    } catch (...) {
      // The refused line leaves no half-filled row behind.
      table.Cancel();
      throw;
    }
  }
}
