// The printer's reports, customer display, free text and status query, the
// cash drawer, and the way out of model 5's fiscal printer mode.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>

#include "core/Frames.h"
#include "core/MainForm.h"
#include "platform/Locale.h"

using frames::Frame;

namespace {

// A whole number as the operator or a command file wrote it: leading blanks,
// an optional sign, decimal digits, within 32 bits.
int32_t ReadInteger(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const std::string t = text.substr(i);
  bool valid = !t.empty();
  size_t digits = (valid && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
  if (digits >= t.size()) valid = false;
  for (size_t k = digits; valid && k < t.size(); ++k)
    if (t[k] < '0' || t[k] > '9') valid = false;
  long long value = 0;
  if (valid) {
    errno = 0;
    value = std::strtoll(t.c_str(), nullptr, 10);
    if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX) valid = false;
  }
  if (!valid) throw platform::Error("'" + text + "' is not a valid integer value");
  return static_cast<int32_t>(value);
}

// A printer frame under the article and service regime.
void SendPrinterFrame(TForm1& form, uint8_t command, int n, const std::function<void(Frame&)>& fill = {}) {
  Frame f = frames::Long(form, 4, 0x01, command, n);
  if (fill) fill(f);
  frames::Seal(form, f);
  frames::SendServiceFrame(form, f);
}

}  // namespace

void TForm1::Izvestaj(int kind, const std::string& first, const std::string& last) {
  ResetRx();
  uint32_t from = 0;
  uint32_t to = 0;
  switch (kind) {
    case 2: {
      // A day travels as the decimal number yymmdd.
      const auto a = platform::ParseShortDate(first);
      const auto b = a ? platform::ParseShortDate(last) : std::nullopt;
      if (!a || !b) {
        windows->ShowMessage(MessageMode::AsLeft, "Greska",
                             "Losa vrednost ulaznog parametra! Datum mora biti u formatu kao " +
                                 platform::FormatShortDate(env.clock.Now()));
        return;
      }
      auto yymmdd = [](const platform::DateTime& d) {
        return static_cast<uint32_t>((d.year % 100) * 10000 + d.month * 100 + d.day);
      };
      from = yymmdd(*a);
      to = yymmdd(*b);
      break;
    }
    case 3:
    case 4:
    case 5:
      from = static_cast<uint32_t>(ReadInteger(first));
      to = static_cast<uint32_t>(ReadInteger(last));
      break;
    default:
      break;
  }
  SendPrinterFrame(*this, 0x08, 9, [&](Frame& f) {
    f[9] = static_cast<uint8_t>(kind);
    frames::Put32(f, 10, from);
    frames::Put32(f, 14, to);
  });
}

void TForm1::LcdShow(const std::string& text, int mode) {
  ResetRx();
  if (mode == 2) {
    SendPrinterFrame(*this, 0x1D, 1, [](Frame& f) { f[9] = 0x02; });
    return;
  }
  SendPrinterFrame(*this, 0x1D, 21, [&](Frame& f) {
    f[9] = static_cast<uint8_t>(mode);
    frames::PutText(f, 10, text, 20);
  });
}

void TForm1::FreeTextBegin() {
  receipt.stepIndex = 1;
  ResetRx();
  SendPrinterFrame(*this, 0x07, 0);
}

void TForm1::FreeTextPrint(const std::string& text) {
  receipt.stepIndex = 1;
  ResetRx();
  SendPrinterFrame(*this, 0x05, 33, [&](Frame& f) { frames::PutText(f, 10, text, 32); });
}

void TForm1::FreeTextEnd() {
  receipt.stepIndex = 1;
  ResetRx();
  SendPrinterFrame(*this, 0x06, 0);
}

void TForm1::GetStatus() {
  receipt.stepIndex = 1;
  ResetRx();
  SendPrinterFrame(*this, 0x0D, 0);
}

void TForm1::OtvoriFioku() {
  switch (modelIndex) {
    case 1:
    case 5: {
      Frame f = frames::Long(*this, 1, 0x11, 0x29, 0);
      frames::Seal(*this, f);
      if (command.commandActive) {
        // OF.sys ends only with the device's acknowledgement and the poll
        // stays stopped until then: under the answer timer a silent cash
        // register gets its re-sends and then the give-up message, instead
        // of leaving the bridge waiting for ever.
        frames::SendServiceFrame(*this, f);
      } else {
        device.WriteOrRaise(f.bytes, f.length);
      }
      break;
    }
    case 4:
      ResetRx();
      SendPrinterFrame(*this, 0x15, 2, [](Frame& f) { frames::Put16(f, 9, 100); });
      break;
    default:
      break;
  }
}

void TForm1::IzlazPrinter() {
  // This frame names the model itself where others carry the family.
  Frame f = frames::Long(*this, static_cast<uint8_t>(modelIndex), 0x11, 0x1F, 0);
  frames::Seal(*this, f);
  device.WriteOrRaise(f.bytes, f.length);
}
