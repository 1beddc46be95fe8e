// The receipt frames: one per receipt line, each sent when the device has
// answered the one before.
#include <algorithm>

#include "commands/Commands.h"
#include "core/Frames.h"
#include "core/MainForm.h"
#include "core/Models.h"

using frames::Frame;

namespace {

constexpr int kCashRegisterPauseMs = 50;  // before sale and payment lines
constexpr int kPrinterSalePauseMs = 300;
constexpr int kPrinterVoidPauseMs = 100;

// Receipt opening of the configured model; false for an unknown model.
bool BuildPrijava(TForm1& form, const racun& line, Frame& f) {
  const platform::DateTime& d = line.receiptDate;
  const platform::DateTime& t = line.receiptTime;
  switch (form.modelIndex) {
    case 4:
      f = frames::LongForModel(form, 0x01, 1);
      f[9] = line.headerNumber;
      break;
    case 1:
    case 5: {
      f = frames::LongForModel(form, 0x01, 5);
      f[9] = line.headerNumber;
      // Date word: seven bits of year, four of month, five of day.
      const auto word = static_cast<uint32_t>(((d.year & 0x7F) << 9) | ((d.month & 0x0F) << 5) | (d.day & 0x1F));
      frames::Put16(f, 10, word);
      f[12] = static_cast<uint8_t>(t.hour);
      f[13] = static_cast<uint8_t>(t.minute);
      break;
    }
    case 2:
    case 3:
      f = frames::LongForModel(form, 0x01, 25);
      f[9] = line.headerNumber;
      f[10] = 0x64;
      f[11] = 0x64;
      f[29] = static_cast<uint8_t>(d.year);
      f[30] = static_cast<uint8_t>(d.month);
      f[31] = static_cast<uint8_t>(d.day);
      f[32] = static_cast<uint8_t>(t.hour);
      f[33] = static_cast<uint8_t>(t.minute);
      break;
    default:
      return false;
  }
  frames::Seal(form, f);
  return true;
}

// Printer item void; it is the printer's frame whatever the model.
Frame BuildPonisti(TForm1& form, const racun& line) {
  Frame f = frames::Long(form, 4, 0x01, 0x04, 18);
  frames::Put16(f, 9, static_cast<uint32_t>(line.articleNumber));
  form.BarkodToBCDDesno(line.deviceCode, &f.bytes[11]);
  frames::Put32(f, 18, frames::Quantity(line.quantity));
  frames::Put32(f, 22, frames::Price(line.price));
  f[26] = 0x01;
  frames::Seal(form, f);
  return f;
}

// Sale line of the configured model (the printer's only for a line that is
// not voided). Cash registers sell by the article number the article check
// stored, so price and name stay in the device.
bool BuildProdaja(TForm1& form, const racun& line, Frame& f, int& pauseMs) {
  const int model = form.modelIndex;
  const uint32_t articleNumber = static_cast<uint32_t>(line.articleNumber);
  if (model == 4) {
    f = frames::LongForModel(form, 0x03, 52);
    frames::Put16(f, 9, articleNumber);
    form.BarkodToBCDDesno(line.deviceCode, &f.bytes[11]);
    frames::Put32(f, 18, frames::Quantity(line.quantity));
    frames::PutText(f, 22, line.name, 32);
    frames::Put32(f, 55, frames::Price(line.price));
    f[59] = static_cast<uint8_t>(line.taxGroup);
    f[60] = 0x01;
    pauseMs = kPrinterSalePauseMs;
  } else if (model == 1 || model == 5) {
    const bool voided = line.voided != 0;
    const uint8_t command = model == 1 ? (voided ? 0x0C : 0x0B) : (voided ? 0x06 : 0x05);
    f = frames::LongForModel(form, command, 13);
    frames::Put16(f, 16, articleNumber);
    frames::Put32(f, 18, frames::Quantity(line.quantity));
    pauseMs = kCashRegisterPauseMs;
  } else if (model == 2 || model == 3) {
    f = frames::LongForModel(form, line.voided != 0 ? 0x04 : 0x03, 18);
    frames::Put16(f, 9, articleNumber);
    frames::Put32(f, 18, frames::Quantity(line.quantity));
    pauseMs = kCashRegisterPauseMs;
  } else {
    return false;
  }
  frames::Seal(form, f);
  return true;
}

// Payment line; the end marker line pays 0.00 in cash.
bool BuildPlacanje(TForm1& form, const racun& line, Frame& f, int& pauseMs) {
  const bool end = line.tag == kTagEnd;
  const auto type = static_cast<uint8_t>(end ? 0 : line.paymentType);
  const std::string amount = frames::AmountText(end ? 0.0 : line.paymentAmount);
  int p = 0;
  switch (form.modelIndex) {
    case 4:
      f = frames::LongForModel(form, 0x09, 6);
      p = 9;
      pauseMs = 0;
      break;
    case 1:
      f = frames::LongForModel(form, 0x15, 7);
      p = 10;
      pauseMs = kCashRegisterPauseMs;
      break;
    case 5:
      f = frames::LongForModel(form, 0x13, 7);
      p = 10;
      pauseMs = kCashRegisterPauseMs;
      break;
    case 2:
    case 3:
      f = frames::LongForModel(form, 0x09, 49);
      p = 52;
      pauseMs = kCashRegisterPauseMs;
      break;
    default:
      return false;
  }
  f[9] = type;
  form.Suma(amount, p, f.bytes);
  frames::Seal(form, f);
  return true;
}

// The device's pause before a line, counted from the answer before it when
// that is known: what the bridge did since then is part of the pause.
void Pause(TForm1& form, int ms) {
  const int64_t answeredAt = form.receipt.answeredAtUs;
  form.receipt.answeredAtUs = -1;
  int64_t us = int64_t{ms} * 1000;
  if (answeredAt >= 0) us -= std::clamp<int64_t>(form.env.loop.NowUs() - answeredAt, 0, us);
  form.env.loop.SleepUs(us);
}

}  // namespace

void TForm1::Prijava(racun line) {
  Frame f;
  if (!BuildPrijava(*this, line, f)) return;
  frames::SendReceiptFrame(*this, f, modelIndex);
}

void TForm1::ProdajaArt(racun line) {
  if (modelIndex == 4 && line.voided != 0) {
    PonistiArt(line);
    return;
  }
  Frame f;
  int pauseMs = 0;
  if (!BuildProdaja(*this, line, f, pauseMs)) return;
  Pause(*this, pauseMs);
  frames::SendReceiptFrame(*this, f, modelIndex);
}

void TForm1::Placanje(racun line) {
  Frame f;
  int pauseMs = 0;
  if (!BuildPlacanje(*this, line, f, pauseMs)) return;
  Pause(*this, pauseMs);
  frames::SendReceiptFrame(*this, f, modelIndex);
}

void TForm1::KrajRacuna() {
  // Models 1 and 5 close the receipt themselves after the last payment.
  if (modelIndex != 2 && modelIndex != 3 && modelIndex != 4) return;
  Frame f = frames::LongForModel(*this, 0x0B, 0);
  frames::Seal(*this, f);
  frames::SendReceiptFrame(*this, f, modelIndex);
}

void TForm1::PonistiArt(racun line) {
  Frame f = BuildPonisti(*this, line);
  Pause(*this, kPrinterVoidPauseMs);
  frames::SendReceiptFrame(*this, f, 4);
}

void TForm1::StornirajRacun() {
  Frame f = frames::Long(*this, 4, 0x01, 0x0C, 0);
  frames::Seal(*this, f);
  frames::SendReceiptFrame(*this, f, 4);
}

void TForm1::PrijavaOperatera() {
  // The printer's receipt opening with operator number 1.
  Frame f = frames::Long(*this, 4, 0x01, 0x01, 1);
  f[9] = 0x01;
  frames::Seal(*this, f);
  frames::SendReceiptFrame(*this, f, 4);
}

namespace commands {

void NextLine(TForm1& f) {
  // After the end marker there is no line left to send.
  if (f.receipt.stepIndex < 0 || f.receipt.stepIndex >= kReceiptLines) return;
  racun& line = f.receipt.receiptLines[f.receipt.stepIndex];
  f.receipt.answeredAtUs = f.link.rxAtUs >= 0 ? f.link.rxAtUs : f.env.loop.NowUs();
  struct PauseFromAnswer {
    TForm1& f;
    ~PauseFromAnswer() { f.receipt.answeredAtUs = -1; }
  } onlyForThisLine{f};
  // The lines acknowledged so far, on disk before the next one goes.
  if (!f.Journaled(f.journal.Acknowledged(f.receipt.stepIndex, line.tag == kTagEnd))) return;
  switch (line.tag) {
    case kTagHeader:
      f.Prijava(line);
      break;
    case kTagItem:
      f.ProdajaArt(line);
      break;
    case kTagPayment:
      f.Placanje(line);
      break;
    case kTagEnd:
      // Models 1 and 5 close the receipt themselves after a cash payment of
      // nothing; models 2 and 3 are told to.
      if (Model(f.modelIndex).family == Family::Tessaro) {
        f.Placanje(line);
      } else {
        f.receipt.receiptEndSent = true;
        f.KrajRacuna();
      }
      break;
    default:
      break;
  }
}

bool ResendReceiptLine(TForm1& form, const racun& line, const std::function<void()>& beforeWrite) {
  Frame f;
  int pauseMs = 0;
  bool built = false;
  switch (line.tag) {
    case kTagHeader:
      built = BuildPrijava(form, line, f);
      break;
    case kTagItem:
      if (form.modelIndex == 4 && line.voided != 0) {
        f = BuildPonisti(form, line);
        pauseMs = kPrinterVoidPauseMs;
        built = true;
      } else {
        built = BuildProdaja(form, line, f, pauseMs);
      }
      break;
    case kTagPayment:
    case kTagEnd:
      built = BuildPlacanje(form, line, f, pauseMs);
      break;
    default:
      break;
  }
  if (!built) return false;
  Pause(form, pauseMs);
  if (beforeWrite) beforeWrite();
  form.Write_(f.bytes, f.length);
  return true;
}

}  // namespace commands
