// The fiscal printer's receive side: every byte from the printer, over TCP
// (the reader's hand-over) or the serial line (ComPortRxChar), ends here
// once it is in rxBuffer. The answer kinds are tried in a fixed order, and a
// kind matches only a whole frame of its layout; a frame that is not whole
// yet leaves everything as it is.
#include <cstring>

#include "printer/PrinterAnswers.h"

namespace printer {

namespace {

constexpr uint8_t kLongStart = 0xAA;
constexpr uint8_t kShortStart = 0x5F;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kStatusCode = 13;

bool IsShort(const TForm1& f, uint8_t kind) {
  return f.link.rxLength >= 4 && f.link.rxBuffer[0] == kShortStart && f.link.rxBuffer[1] == kind &&
         f.link.rxLength == f.link.rxBuffer[2] + 4 && f.link.rxBuffer[f.link.rxLength - 1] == kCr;
}

// Long answers: only these kinds are the printer's.
bool IsLong(const TForm1& f) {
  if (f.link.rxLength < 16 || f.link.rxBuffer[0] != kLongStart) return false;
  const uint8_t kind = f.link.rxBuffer[7];
  if (kind != 0x20 && kind != 0x22 && kind != 0x23 && kind != 0x25) return false;
  return f.link.rxLength == f.link.rxBuffer[8] + 12 && f.link.rxBuffer[f.link.rxLength - 1] == kCr;
}

// The first steps of every kind. The refusal notice, the status and the
// command answers also close an open message dialog: it is a question
// about the silence this answer has just ended.
Answer FirstSteps(TForm1& f, bool closeDialog) {
  const Answer a = CopyAnswer(f.link);
  f.windows->DeviceAnswered();
  if (closeDialog && f.windows->DialogShowing()) f.windows->CloseDialog();
  f.TimerKasa.SetEnabled(false);
  f.link.answerPending = false;
  f.link.frameSequence += 2;
  return a;
}

}  // namespace

void EnableArticleButtons(TForm1& f) { f.windows->EnableArticleButtons(ArticleButtons::AllAndSync); }

void ClockAnswer(TForm1& f, const Answer& a) {
  f.ResetRx();
  EnableArticleButtons(f);
  f.PodesiVreme(a[9] + 1900, a[8], a[7], a[5], a[4], a[3]);
}

void ArticleRecord(TForm1& f, const Answer& a) {
  const int32_t number = a[3] | (a[4] << 8);
  if (number != 0) {
    f.windows->SetArticleCounter(std::to_string(number));
    std::string name;
    for (int i = 5; i <= 37 && a[i] != 0x00; ++i)
      if (a[i] >= 0x20) name += static_cast<char>(a[i]);
    const uint32_t price = static_cast<uint32_t>(a[39]) | (static_cast<uint32_t>(a[40]) << 8) |
                           (static_cast<uint32_t>(a[41]) << 16) | (static_cast<uint32_t>(a[42]) << 24);
    const std::string barcode = f.BCDToBarkod(&a.bytes[45]);
    platform::DataSet& t = f.setArtikli;
    // The row stays in edit mode: the next append or the window's save
    // stores it.
    t.Append();
    t.FieldByName("SIFRA").SetAsInteger(number);
    t.FieldByName("NAZIV").SetAsString(name);
    t.FieldByName("CENA").SetAsString(platform::FloatToStr(price / 100.0));
    t.FieldByName("PORESKA_GRUPA").SetAsInteger(a[44]);
    t.FieldByName("BARKOD").SetAsString(barcode);
    t.FieldByName("KSIFRA").SetAsString(barcode);
  }
  f.ResetRx();
  ++f.receipt.stepIndex;
  // The grid follows the table by itself.
  if (number != 0 && !f.articleLoop.articleWindowClosed) {
    f.CitajSledeci();
    return;
  }
  // The read is over; a flag left set would make the next activity of the
  // window look like a read still going.
  f.articleLoop.readAllRunning = false;
  EnableArticleButtons(f);
  f.windows->SetArticleCounter("");
}

}  // namespace printer

void TForm1::RECEIVED() {
  using namespace printer;
  bool handled = true;
  if (IsShort(*this, 0x60)) {
    ClockAnswer(*this, FirstSteps(*this, false));
  } else if (IsShort(*this, 0x20)) {
    // The bridge never asks for it.
    FirstSteps(*this, false);
    ResetRx();
  } else if (IsShort(*this, 0xF5)) {
    RefusalNotice(*this, FirstSteps(*this, true));
  } else if (IsShort(*this, 0x84)) {
    ArticleRecord(*this, FirstSteps(*this, false));
  } else if (IsLong(*this) && link.rxBuffer[15] == kStatusCode) {
    StatusAnswer(*this, FirstSteps(*this, true));
  } else if (IsLong(*this)) {
    CommandAnswer(*this, FirstSteps(*this, true));
  } else {
    handled = false;
  }
  // An answer that is not the awaited status stopped the answer timer like
  // any other; the wait for the printer's ready report goes on under it.
  if (handled && printer.awaitingReady && !TimerKasa.Enabled()) TimerKasa.SetEnabled(true);
}
