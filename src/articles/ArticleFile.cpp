#include "articles/ArticleFile.h"

#include <cstdint>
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
  layout.nameLength = static_cast<int>(*n);
  return layout;
}

std::string ArticleFileText(platform::DataSet& table, const ArticleLineLayout& layout) {
  std::string text;
  for (table.First(); !table.Eof(); table.Next()) {
    if (table.FieldByName("SIFRA").AsString().empty()) continue;
    text += ArticleLine(table, layout);
    text += "\r\n";
  }
  return text;
}

void ReadArticleFileText(platform::DataSet& table, const std::string& text, const ArticleLineLayout& layout,
                         int& lineNo) {
  const std::size_t w = static_cast<std::size_t>(layout.numberWidth);
  const std::size_t n = static_cast<std::size_t>(layout.nameLength);
  table.EmptyDataSet();
  lineNo = 0;
  for (const std::string& line : Lines(text)) {
    ++lineNo;
    // With four-digit article numbers the device's own lines start with 0704.
    if (w == 4 && line.compare(0, 4, "0704") == 0) continue;
    table.Append();
    try {
      table.FieldByName("SIFRA").SetAsString(Column(line, 0, w));
      table.FieldByName("BARKOD").SetAsString(Column(line, w, kCodeWidth));
      table.FieldByName("NAZIV").SetAsString(Column(line, w + kCodeWidth, n));
      const std::optional<double> price = platform::StrToFloat(Column(line, w + kCodeWidth + n, kPriceWidth));
      table.FieldByName("CENA").SetAsFloat(price ? *price / 100 : 0);
      table.FieldByName("KSIFRA").SetAsString(Column(line, w + kCodeWidth + n + kPriceWidth, kCodeWidth));
      table.FieldByName("PORESKA_GRUPA").SetAsString(Column(line, w + 2 * kCodeWidth + n + kPriceWidth, kTaxWidth));
      table.Post();
    } catch (...) {
      // The refused line leaves no half-filled row behind.
      table.Cancel();
      throw;
    }
  }
}

