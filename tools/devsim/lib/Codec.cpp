/*
 * Turns fields into wire bytes and a byte stream back into frames. Long frames start with 0xAA and
 * end in a sum, an xor and a carriage return; short ones start with '_' and carry no check bytes.
 * The reader holds input until a whole frame is there, so it is asked in a loop until it has
 * nothing to give, and then asked for the bytes it passed over. The integer readers take bytes
 * past the end as zero, and the writers grow the string to fit.
 */
#include "devsim/Codec.h"

namespace devsim {

// Shorter numbers are padded on the left with spaces, whose low nibble is 0, so "123" becomes 00
// 01 23.
Bcd3 FactoryBcd(const std::string& factoryNumber) {
  std::string text = factoryNumber.substr(0, 6);
  text.insert(0, 6 - text.size(), ' ');
  Bcd3 out{};
  for (int i = 0; i < 3; ++i) {
    const int hi = static_cast<uint8_t>(text[2 * i]) & 0x0F;
    const int lo = static_cast<uint8_t>(text[2 * i + 1]) & 0x0F;
    out[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return out;
}

uint8_t Sum8(const std::string& bytes, size_t count) {
  unsigned sum = 0;
  for (size_t i = 0; i < count && i < bytes.size(); ++i) sum += static_cast<uint8_t>(bytes[i]);
  return static_cast<uint8_t>(sum);
}

uint8_t Xor8(const std::string& bytes, size_t count) {
  uint8_t x = 0;
  for (size_t i = 0; i < count && i < bytes.size(); ++i) x ^= static_cast<uint8_t>(bytes[i]);
  return x;
}

std::string LongFrame(uint8_t family, uint8_t second, const Bcd3& factory, uint8_t sequence, uint8_t command,
                      const std::string& payload) {
  std::string f;
  f.reserve(payload.size() + 12);
  f += static_cast<char>(0xAA);
  f += static_cast<char>(family);
  f += static_cast<char>(second);
  for (uint8_t b : factory) f += static_cast<char>(b);
  f += static_cast<char>(sequence);
  f += static_cast<char>(command);
  // The length is a single byte, so a payload must not exceed 255 bytes.
  f += static_cast<char>(payload.size());
  f += payload;
  // Fixed before the sum is appended, so that the xor does not take in the sum byte.
  const size_t covered = f.size();
  f += static_cast<char>(Sum8(f, covered));
  f += static_cast<char>(Xor8(f, covered));
  f += '\r';
  return f;
}

std::string ShortFrame(uint8_t command, const std::string& data) {
  std::string f;
  f += '_';
  f += static_cast<char>(command);
  f += static_cast<char>(data.size());
  f += data;
  f += '\r';
  return f;
}

namespace {

std::string Pack(const std::array<int, 14>& nibbles) {
  std::string out(7, '\0');
  for (int k = 0; k < 7; ++k) out[k] = static_cast<char>(nibbles[2 * k] << 4 | nibbles[2 * k + 1]);
  return out;
}

std::string OnlyDigits(const std::string& text) {
  std::string d;
  for (char c : text)
    if (c >= '0' && c <= '9') d += c;
  // The cap keeps 14 - d.size() in BcdRight from going below zero.
  return d.substr(0, 14);
}

}  // namespace

// Unused nibbles are 0xF, on the left: "123" becomes FF FF FF FF FF F1 23.
std::string BcdRight(const std::string& digits) {
  const std::string d = OnlyDigits(digits);
  std::array<int, 14> n;
  n.fill(0xF);
  const size_t start = 14 - d.size();
  for (size_t i = 0; i < d.size(); ++i) n[start + i] = d[i] - '0';
  return Pack(n);
}

// Here the filler follows the digits: "123" becomes 12 3F FF FF FF FF FF.
std::string BcdLeft(const std::string& digits) {
  const std::string d = OnlyDigits(digits);
  std::array<int, 14> n;
  n.fill(0xF);
  for (size_t i = 0; i < d.size(); ++i) n[i] = d[i] - '0';
  return Pack(n);
}

// Nibbles above 9 are passed over, which undoes either padding; leading zeros stay.
std::string BcdDigits(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    const int b = static_cast<uint8_t>(c);
    if ((b >> 4) <= 9) out += static_cast<char>('0' + (b >> 4));
    if ((b & 0xF) <= 9) out += static_cast<char>('0' + (b & 0xF));
  }
  return out;
}

uint32_t GetLe(const std::string& s, size_t at, int width) {
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) {
    const size_t k = at + static_cast<size_t>(i);
    v = v << 8 | (k < s.size() ? static_cast<uint8_t>(s[k]) : 0u);
  }
  return v;
}

uint32_t GetBe(const std::string& s, size_t at, int width) {
  uint32_t v = 0;
  for (int i = 0; i < width; ++i) {
    const size_t k = at + static_cast<size_t>(i);
    v = v << 8 | (k < s.size() ? static_cast<uint8_t>(s[k]) : 0u);
  }
  return v;
}

void PutLe(std::string& s, size_t at, int width, uint32_t value) {
  if (s.size() < at + static_cast<size_t>(width)) s.resize(at + static_cast<size_t>(width), '\0');
  for (int i = 0; i < width; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
}

void PutBe(std::string& s, size_t at, int width, uint32_t value) {
  if (s.size() < at + static_cast<size_t>(width)) s.resize(at + static_cast<size_t>(width), '\0');
  for (int i = 0; i < width; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>(value >> (8 * (width - 1 - i)));
}

std::string Frame::range(size_t from, size_t count) const {
  std::string out(count, '\0');
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<char>(at(from + i));
  return out;
}

bool Frame::checkBytesOk() const {
  if (isShort) return true;
  // Leaves off the two check bytes and the carriage return. A long frame from the reader has at
  // least 12 bytes, so this cannot wrap.
  const size_t n = bytes.size() - 3;
  return at(n) == Sum8(bytes, n) && at(n + 1) == Xor8(bytes, n);
}

std::optional<Frame> FrameReader::Next() {
  for (;;) {
    size_t start = 0;
    while (start < buffer_.size() && buffer_[start] != static_cast<char>(0xAA) && buffer_[start] != '_') ++start;
    skipped_ += buffer_.substr(0, start);
    buffer_.erase(0, start);
    if (buffer_.empty()) return std::nullopt;

    const bool isShort = buffer_[0] == '_';
    // The length byte sits at offset 2 or 8. Around the data a short frame has 4 more bytes, a
    // long one 12.
    const size_t lengthAt = isShort ? 2 : 8;
    if (buffer_.size() <= lengthAt) return std::nullopt;
    const size_t total = static_cast<uint8_t>(buffer_[lengthAt]) + (isShort ? 4u : 12u);
    if (buffer_.size() < total) return std::nullopt;
    // No carriage return where the length puts it: the start byte was a stray. Only that byte is
    // given up, so a real frame beginning inside the supposed one is still found.
    if (buffer_[total - 1] != '\r') {
      skipped_ += buffer_[0];
      buffer_.erase(0, 1);
      continue;
    }
    Frame f;
    f.isShort = isShort;
    f.bytes = buffer_.substr(0, total);
    buffer_.erase(0, total);
    return f;
  }
}

std::string FrameReader::TakeSkipped() {
  std::string s;
  s.swap(skipped_);
  return s;
}

}  // namespace devsim
