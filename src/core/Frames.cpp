#include "core/Frames.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "core/Models.h"
#include "platform/Devices.h"

namespace {

// Rounds to the nearest integer, halves to even. A value that no 64-bit
// integer can hold is a conversion error, as for any other unreadable
// number.
int64_t RoundHalfEven(double value) {
  const double r = std::nearbyint(value);
  if (!std::isfinite(r) || r >= 9.2e18 || r <= -9.2e18)
    throw platform::Error("Value out of range for the device: " + frames::AmountText(value));
  return static_cast<int64_t>(r);
}

// Reads an amount written by AmountText; a comma is taken as the decimal
// point too, since a text typed by hand may carry the local one.
double ReadAmount(const std::string& text) {
  std::string t = text;
  for (char& c : t)
    if (c == ',') c = '.';
  size_t begin = 0;
  while (begin < t.size() && t[begin] == ' ') ++begin;
  size_t end = t.size();
  while (end > begin && t[end - 1] == ' ') --end;
  if (begin < end && t[begin] == '+') ++begin;
  double value = 0;
  const char* first = t.data() + begin;
  const char* last = t.data() + end;
  auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (first == last || ec != std::errc() || ptr != last || !std::isfinite(value))
    throw platform::Error("'" + text + "' is not a valid floating point value");
  return value;
}

// Packs 14 nibbles into 7 bytes, the first of each pair in the high half.
void PackNibbles(const uint8_t nibbles[14], uint8_t out[7]) {
  for (int k = 0; k < 7; ++k) out[k] = static_cast<uint8_t>((nibbles[2 * k] << 4) | nibbles[2 * k + 1]);
}

}  // namespace

uint8_t TForm1::CRC1(int last, const uint8_t* data) {
  unsigned sum = 0;
  for (int i = 0; i <= last; ++i) sum += data[i];
  return static_cast<uint8_t>(sum);
}

uint8_t TForm1::CRC2(int last, const uint8_t* data) {
  uint8_t x = 0;
  for (int i = 0; i <= last; ++i) x ^= data[i];
  return x;
}

void TForm1::FabrickiBrojToBCD(const std::string& text, uint8_t out[3]) {
  std::string digits = text.size() < 6 ? std::string(6 - text.size(), ' ') + text : text.substr(0, 6);
  for (int i = 0; i < 3; ++i) {
    const auto hi = static_cast<uint8_t>(digits[2 * i] & 0x0F);
    const auto lo = static_cast<uint8_t>(digits[2 * i + 1] & 0x0F);
    out[i] = static_cast<uint8_t>((hi << 4) | lo);
  }
}

void TForm1::Suma(const std::string& amount, int p, uint8_t* frame) {
  const int64_t v = RoundHalfEven(ReadAmount(amount) * 100.0);
  const int64_t whole = v / 100;  // truncated toward zero
  const int64_t hundredths = v - 100 * whole;
  const auto w = static_cast<uint32_t>(whole);
  frame[p + 1] = static_cast<uint8_t>(w);
  frame[p + 2] = static_cast<uint8_t>(w >> 8);
  frame[p + 3] = static_cast<uint8_t>(w >> 16);
  frame[p + 4] = static_cast<uint8_t>(w >> 24);
  frame[p + 5] = static_cast<uint8_t>(hundredths);
}

void TForm1::BarkodToBCDDesno(const std::string& text, uint8_t out[7]) {
  const std::string t = text.size() <= 14 ? std::string(14 - text.size(), ' ') + text : text.substr(0, 14);
  uint8_t nibbles[14];
  for (int i = 0; i < 14; ++i) nibbles[i] = t[i] == ' ' ? 0x0F : static_cast<uint8_t>(t[i] & 0x0F);
  PackNibbles(nibbles, out);
  // A pair whose second digit is a blank is no digit at all for the device.
  for (int k = 0; k < 7; ++k)
    if (t[2 * k + 1] == ' ') out[k] = 0xFF;
}

void TForm1::BarkodToBCDLevo(const std::string& text, uint8_t out[7]) {
  uint8_t nibbles[14];
  std::memset(nibbles, 0x0F, sizeof nibbles);
  for (size_t i = 0; i < text.size() && i < 14; ++i) nibbles[i] = static_cast<uint8_t>(text[i] & 0x0F);
  PackNibbles(nibbles, out);
}

int TForm1::FrameLength(const uint8_t* stored) {
  for (int i = kStoredFrameSize - 1; i >= 0; --i)
    if (stored[i] != 0) return i + 1;
  return 0;
}

void TForm1::Write_(const uint8_t* data, int count) { device.Write(data, count); }

// Seven packed bytes back into bar-code digits: nibbles above 9 are
// padding.
std::string TForm1::BCDToBarkod(const uint8_t bytes[7]) {
  std::string digits;
  for (int i = 0; i < 7; ++i) {
    for (int nibble : {bytes[i] >> 4, bytes[i] & 0x0F}) {
      if (nibble <= 9) digits += static_cast<char>('0' + nibble);
    }
  }
  // Fourteen nibbles hold one digit more than a bar code has.
  if (digits.size() > 13) digits.erase(0, 1);
  return digits;
}

namespace frames {

Frame Long(TForm1& form, uint8_t family, uint8_t second, uint8_t command, int n) {
  Frame f;
  f[0] = 0xAA;
  f[1] = family;
  f[2] = second;
  form.FabrickiBrojToBCD(form.factoryNumber, &f.bytes[3]);
  f[6] = static_cast<uint8_t>(form.link.frameSequence);
  f[7] = command;
  f[8] = static_cast<uint8_t>(n);
  f.length = n + 12;
  return f;
}

Frame LongForModel(TForm1& form, uint8_t command, int n) {
  const ModelFacts& m = Model(form.modelIndex);
  return Long(form, m.familyByte, m.secondByte, command, n);
}

void Seal(TForm1& form, Frame& frame) {
  const int n = frame[8];
  frame[9 + n] = form.CRC1(8 + n, frame.bytes);
  frame[10 + n] = form.CRC2(8 + n, frame.bytes);
  frame[11 + n] = 0x0D;
  frame.length = n + 12;
}

Frame Short(uint8_t command, const std::string& data) {
  Frame f;
  f[0] = 0x5F;
  f[1] = command;
  f[2] = static_cast<uint8_t>(data.size());
  std::memcpy(&f.bytes[3], data.data(), data.size());
  f[3 + static_cast<int>(data.size())] = 0x0D;
  f.length = static_cast<int>(data.size()) + 4;
  return f;
}

void Put16(Frame& frame, int offset, uint32_t value) {
  frame[offset] = static_cast<uint8_t>(value);
  frame[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void Put32(Frame& frame, int offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) frame[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutText(Frame& frame, int offset, const std::string& text, int width) {
  const size_t n = text.size() < static_cast<size_t>(width) ? text.size() : static_cast<size_t>(width);
  std::memcpy(&frame.bytes[offset], text.data(), n);
}

void PutBytes(Frame& frame, int offset, const uint8_t* data, int count) {
  std::memcpy(&frame.bytes[offset], data, static_cast<size_t>(count));
}

uint32_t Quantity(double quantity) { return static_cast<uint32_t>(RoundHalfEven(std::fabs(quantity) * 1000.0)); }

uint32_t Price(double price) { return static_cast<uint32_t>(RoundHalfEven(price * 100.0)); }

std::string AmountText(double value) {
  char buf[64];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  if (ec != std::errc()) return "0";
  return std::string(buf, ptr);
}

void StartAnswerTimer(TForm1& form) {
  form.TimerKasa.SetEnabled(false);
  form.TimerKasa.SetEnabled(true);
}

void SendReceiptFrame(TForm1& form, const Frame& frame, int model) {
  // From the first frame that may print on, a crash leaves a record that
  // the next Start asks about; nothing goes out without it.
  if (!form.Journaled(form.journal.Sent())) return;
  form.link.receiptResendCount = 0;
  // The printer's answers are gathered afresh for every receipt frame, and
  // only this frame is awaited now: a service frame given up before it
  // (a silent report) must not make the answer timer take this frame's
  // silence for its own and re-send it.
  if (model == 4) {
    form.ResetRx();
    form.link.answerPending = false;
  }
  // Models 1 and 5 keep no copy: the answer timer rebuilds their frame
  // from the receipt line.
  if (Model(model).family != Family::Tessaro) std::memcpy(form.link.lastReceiptFrame, frame.bytes, kStoredFrameSize);
  StartAnswerTimer(form);
  form.Write_(frame.bytes, frame.length);
}

void SendServiceFrame(TForm1& form, const Frame& frame) {
  form.link.answerPending = true;
  form.link.resendCount = 0;
  std::memcpy(form.link.lastFrame, frame.bytes, kStoredFrameSize);
  StartAnswerTimer(form);
  form.Write_(frame.bytes, frame.length);
}

void SendShortCommand(TForm1& form, const std::string& command) {
  form.link.answerPending = true;
  form.link.resendCount = 0;
  form.link.lastShortCommand = command;
  StartAnswerTimer(form);
  form.device.Write(command);
}

}  // namespace frames
