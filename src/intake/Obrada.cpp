// The receipt parser: reads the receipt file the poll has taken, checks every
// line and then the receipt as a whole, and either rejects it (description
// file and error folder) or hands it to the receipt start.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "core/MainForm.h"
#include "core/Models.h"
#include "intake/Flow.h"
#include "intake/TextLines.h"
#include "platform/DataSet.h"

using intake::ReadWhole;
using intake::Trim;

namespace {

// Lines a receipt can hold: receiptLines keeps one record after them for the
// end marker.
constexpr int kMaxReceiptLines = kReceiptLines - 1;

// Columns of a line, counted from 1; a part beyond the line's end is empty.
std::string Cols(const std::string& line, int first, int width) {
  if (first < 1 || width <= 0 || static_cast<size_t>(first - 1) >= line.size()) return {};
  return line.substr(static_cast<size_t>(first - 1), static_cast<size_t>(width));
}

bool StartsWith(const std::string& line, const char* tag) { return line.rfind(tag, 0) == 0; }

// A payment amount: blanks before it are skipped and the digits up to the
// first other character are its value.
int64_t PaymentValue(const std::string& field) {
  size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  int64_t v = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) v = v * 10 + (field[i] - '0');
  return v;
}

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool ValidDate(int64_t y, int64_t m, int64_t d) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  int last = days[m - 1] + (m == 2 && LeapYear(static_cast<int>(y)) ? 1 : 0);
  return d <= last;
}

std::string Num(int64_t v) { return std::to_string(v); }

// The receipt file as a reader that walks it line by line. Reading past the
// last line yields empty lines.
class LineReader {
 public:
  explicit LineReader(const std::string& content) : lines_(intake::ReadTextLines(content)) {}
  bool HoldsData() const { return !lines_.empty(); }
  // The line just read was the last one.
  bool AtEnd() const { return next_ >= lines_.size(); }
  std::string Read() { return next_ < lines_.size() ? lines_[next_++] : std::string(); }

 private:
  std::vector<std::string> lines_;
  size_t next_ = 0;
};

}  // namespace

double TForm1::RoundTo(int digits, double value) {
  const int m = digits < 0 ? -digits : digits;
  if (!std::isfinite(value)) return value;
  // Negative values round as their magnitude does, so that -2.675 gives -2.68
  // just as 2.675 gives 2.68.
  if (value < 0) return -RoundTo(digits, -value);

  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  std::string text(buf, res.ptr);
  if (text.find('e') != std::string::npos) {
    // Written with an exponent: either too large to carry a fraction in 15
    // digits, or far below the last digit kept.
    if (value >= 1) return value;
    return std::round(value * std::pow(10.0, m)) / std::pow(10.0, m);
  }
  const char sep = platform::DecimalSeparator();
  if (sep != '.')
    for (char& c : text)
      if (c == '.') c = sep;
  const size_t at = text.find(sep);
  if (at == std::string::npos) return value;

  std::string fraction = text.substr(at + 1);
  fraction.resize(static_cast<size_t>(m) + 1, '0');
  const std::string joined = text.substr(0, at) + fraction.substr(0, static_cast<size_t>(m));
  double whole = 0;
  for (char c : joined) whole = whole * 10 + (c - '0');
  if (fraction[static_cast<size_t>(m)] >= '5') whole += 1;
  return whole / std::pow(10.0, m);
}

bool TForm1::Is_Number(const std::string& text) {
  for (char c : Trim(text))
    if (c < '0' || c > '9') return false;
  return true;
}

void TForm1::Obrada() {
  receipt.stepIndex = 0;
  bool rejected = false;
  auto fail = [&](const std::string& message) {
    AddError(message);
    rejected = true;
  };
  Timer.SetEnabled(false);
  for (racun& r : receipt.receiptLines) r = racun{};

  const int count = setArtikli.RecordCount();
  // The article table is this close to the model's capacity: the operator
  // is told to empty the device before receipts start to fail.
  const int limit = Model(modelIndex).warningLimit;
  if (limit >= 0 && count > limit) {
    windows->ShowMessage(MessageMode::OkOnly, "UPOZORENJE",
                         "U bazi se nalazi " + Num(count) + " artikala. Pozeljno je uraditi praznjenje " +
                             Model(modelIndex).deviceWord + "!");
  }

  const std::string path = platform::JoinPath(ReceiptFolder(), receipt.bonFileName);
  std::optional<std::string> content = env.fs.ReadFile(path);
  if (!content) {
    env.loop.Sleep(300);
    content = env.fs.ReadFile(path);
  }
  if (!content) {
    // A receipt that has gone between the listing and the reading is simply
    // gone. One that stays unreadable is set aside, told once, and the poll
    // goes on with the receipts behind it.
    const std::string error = env.fs.LastError();
    if (env.fs.FileExists(path)) {
      windows->ShowMessage(MessageMode::Plain, "Greska!", "Doslo je do problema sa otvaranjem bon fajla!");
      if (!SetAside(receipt.bonFileName, true, "fajl nije moguce procitati (" + error + ").")) {
        intake::StopBridge(*this);
        return;
      }
    }
    intake::ResumePoll(*this);
    return;
  }

  // Exact 64-bit amounts beside the records, whose fields are 32 bits wide:
  // the exact totals must not wrap on a long amount field.
  std::array<int64_t, kReceiptLines> exactAmount{};
  const int L = nameLength;
  int n = 0;
  // Where the line at position n goes, or nothing once receiptLines is full.
  auto slot = [&]() -> racun* { return n < kMaxReceiptLines ? &receipt.receiptLines[n] : nullptr; };

  auto header = [&](const std::string& line) {
    if (line.size() != 24) {
      fail("Losa struktura podatka u liniji sa oznakom 100!");
      return;
    }
    int64_t day = 0, month = 0, year = 0, hour = 0, minute = 0, number = 0;
    const bool numbers = ReadWhole(Cols(line, 4, 2), day) && ReadWhole(Cols(line, 6, 2), month) &&
                         ReadWhole(Cols(line, 8, 4), year) && ReadWhole(Cols(line, 12, 2), hour) &&
                         ReadWhole(Cols(line, 14, 2), minute) && ReadWhole(Cols(line, 23, 2), number);
    if (!numbers || !ValidDate(year, month, day) || hour < 0 || hour > 23 || minute < 0 || minute > 59 || number < 0 ||
        number > 255) {
      fail("Losa struktura podatka u liniji sa oznakom 100!");
      return;
    }
    racun* r = slot();
    if (!r) return;
    r->tag = kTagHeader;
    r->headerNumber = static_cast<uint8_t>(number);
    r->receiptDate = platform::DateTime{static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
    r->receiptTime = platform::DateTime{};
    r->receiptTime.hour = static_cast<int>(hour);
    r->receiptTime.minute = static_cast<int>(minute);
  };

  auto item = [&](const std::string& line, int k) {
    const std::string where = Num(k) + ". liniji sa oznakom 200!";
    const int64_t len = static_cast<int64_t>(line.size());
    if (L < 0 || (len != int64_t{L} + 36 && len != int64_t{L} + 37)) {
      fail("Losa struktura podatka u " + where);
      return;
    }
    const int r = static_cast<int>(len - (L + 36));
    int64_t price = 0, quantity = 0, taxGroup = 0;
    if (!ReadWhole(Cols(line, L + 4, 8 + r), price)) fail("Los iznos za cenu artikla u " + where);
    if (!ReadWhole(Cols(line, L + r + 12, 8), quantity)) fail("Los iznos za kolicinu artikla u " + where);
    const std::string kind = Cols(line, L + r + 20, 2);
    const std::string code = Trim(Cols(line, L + r + 22, 13));
    if (!ReadWhole(Cols(line, L + r + 35, 2), taxGroup)) fail("Losa struktura podatka u " + where);
    if (price == 0) fail("Cena artikla ne sme da bude 0. Greska u " + where);
    if (quantity == 0) fail("Kolicina artikla ne sme da bude 0. Greska u " + where);
    // A NUL or another control byte would end or garble the name on the
    // device while the table kept it whole.
    const std::string name = Trim(Cols(line, 4, L));
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
      fail("Los naziv artikla u " + where);
    if (rejected) return;
    racun* rec = slot();
    if (!rec) return;
    rec->tag = kTagItem;
    rec->name = name;
    rec->price = RoundTo(-2, static_cast<double>(price) / 100);
    rec->quantity = static_cast<double>(quantity) / 1000;
    rec->voided = kind == "01" ? 1 : 0;
    rec->code = code;
    rec->deviceCode = code;
    rec->taxGroup = static_cast<int32_t>(taxGroup);
    // Price (at most 9 digits) times quantity (8 digits) fits 64 bits.
    exactAmount[static_cast<size_t>(n)] = price * quantity / 1000;
    rec->lineHundredths = static_cast<int32_t>(exactAmount[static_cast<size_t>(n)]);
  };

  auto payment = [&](const std::string& line, int k) {
    if (line.size() != 13 && line.size() != 16) {
      fail("Losa struktura podatka u " + Num(k) + ". liniji sa oznakom 300!");
      return;
    }
    const int s = line.size() == 16 ? 3 : 0;
    const int64_t value = PaymentValue(Cols(line, 4, 8 + s));
    int64_t type = 0;
    const bool typeOk = ReadWhole(Cols(line, s + 12, 2), type);
    if (!typeOk) fail("Losa struktura podatka u " + Num(k) + ". liniji sa oznakom 300!");
    racun* r = slot();
    if (!r) return;
    r->tag = kTagPayment;
    // A type that is not a number is no payment kind: it enters no sum.
    r->paymentType = typeOk ? static_cast<int32_t>(type) : -1;
    r->paymentHundredths = static_cast<int32_t>(value);
    r->paymentAmount = RoundTo(-2, static_cast<double>(value) / 100);
    exactAmount[static_cast<size_t>(n)] = value;
  };

  LineReader reader(*content);
  if (!reader.HoldsData()) {
    fail("Bon je prazan");
  } else {
    std::string line = reader.Read();
    // The loop is not entered when the first line is also the last, and the
    // line that ends a payment group is passed over unexamined.
    while (!reader.AtEnd() && !line.empty()) {
      int group = 0;
      while (StartsWith(line, "100")) {
        header(line);
        line = reader.Read();
        ++n;
        ++group;
      }
      if (group == 0) fail("U bonu nije nadjena linija sa oznakom 100!");
      group = 0;
      while (StartsWith(line, "200")) {
        item(line, group + 1);
        line = reader.Read();
        ++n;
        ++group;
      }
      if (group == 0) fail("U bonu nije nadjena linija sa oznakom 200!");
      group = 0;
      while (StartsWith(line, "300")) {
        payment(line, group + 1);
        line = reader.Read();
        ++n;
        ++group;
      }
      if (group == 0) fail("U bonu nije nadjena linija sa oznakom 300!");
      line = reader.Read();
    }
  }

  const int end = n < kMaxReceiptLines ? n : kMaxReceiptLines;
  receipt.receiptLines[end].tag = kTagEnd;
  if (n == 0) fail("U bonu ne postoji nijedan red.");

  // A receipt without a single line has no totals to check, and the totals
  // of a receipt cut at the 255 lines it can hold would not be its own.
  if (n > 0 && n <= kMaxReceiptLines) {
    const bool exact = Model(modelIndex).rounding && !Live().rounding;
    int64_t exactT = 0, exactPay[3] = {0, 0, 0};
    double roundT = 0, roundPay[3] = {0, 0, 0};
    int lines[3] = {0, 0, 0};
    for (int i = 0; i < end; ++i) {
      const racun& r = receipt.receiptLines[i];
      if (r.tag == kTagItem) {
        const int sign = r.voided ? -1 : 1;
        exactT += sign * exactAmount[static_cast<size_t>(i)];
        roundT += sign * RoundTo(-2, r.quantity * r.price);
      } else if (r.tag == kTagPayment && r.paymentType >= 0 && r.paymentType <= 2) {
        exactPay[r.paymentType] += exactAmount[static_cast<size_t>(i)];
        roundPay[r.paymentType] += r.paymentAmount;
        ++lines[r.paymentType];
      }
    }

    bool chequeCardOver, payShort, totalZero, chequeAll, cardAll, cashAll;
    if (exact) {
      const int64_t T = exactT, G = exactPay[0], C = exactPay[1], K = exactPay[2];
      chequeCardOver = C + K > T;
      payShort = G + C + K < T;
      totalZero = T == 0;
      chequeAll = C == T;
      cardAll = K == T;
      cashAll = G == T;
    } else {
      const double T = roundT, G = roundPay[0], C = roundPay[1], K = roundPay[2];
      chequeCardOver = C + K > T + 1.0;
      payShort = G + C + K + 1.0 < T;
      totalZero = T == 0;
      chequeAll = C == T;
      cardAll = K == T;
      cashAll = G == T;
    }
    const bool cash = lines[0] > 0, cheque = lines[1] > 0, card = lines[2] > 0;

    if (chequeCardOver) fail("Suma iznosa za placanje cekom i karticom je veca od ukupnog iznosa na racunu!");
    if (payShort) fail("Suma iznosa za placanje je manja od ukupnog iznosa na racunu!");
    if (totalZero) fail("Suma ukupne prodaje u racunu je 0!");
    if (lines[0] > 1 || lines[1] > 1 || lines[2] > 1) fail("U bonu postoje vise linija sa istom vrstom placanja!");
    // A zero total has been explained by its own message already.
    auto coversAll = [&](bool covers, bool others, const char* message) {
      if (!covers || !others) return;
      rejected = true;
      if (!totalZero) AddError(message);
    };
    coversAll(chequeAll, cash || card,
              "Iznos za placanje cekom odgovara ukupnom iznosu racuna.Obrisite ostala placanja u bonu!");
    coversAll(cardAll, cash || cheque,
              "Iznos za placanje karticom odgovara ukupnom iznosu racuna.Obrisite ostala placanja u bonu!");
    coversAll(cashAll, cheque || card,
              "Iznos za placanje gotovinom odgovara ukupnom iznosu racuna.Obrisite ostala placanja u bonu!");
    if (cash && (cheque || card) && end > 0 && receipt.receiptLines[end - 1].paymentType != 0)
      fail("Poslednja stavka za placanje mora biti gotovina!");
  }

  // receiptLines holds the first 255 lines only; the rest were read and
  // checked but not kept, so such a receipt cannot be printed at all.
  if (n > kMaxReceiptLines) fail("Bon ima vise od 255 linija!");

  if (rejected) {
    PrebaciGreska(receipt.bonFileName, true);
    Timer.SetEnabled(true);
    return;
  }
  PocetakRacuna();
}
