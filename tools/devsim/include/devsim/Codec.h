// The frame codec of the devices' side of the line: long frames (0xAA, header,
// command, payload, sum, XOR, CR) and short frames (0x5F, command, length,
// data, CR), and the field packings the devices use.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace devsim {

using Bcd3 = std::array<uint8_t, 3>;

// Six digits, padded on the left with blanks, two per byte, first digit high;
// each character gives its low four bits. Only the first six characters count.
Bcd3 FactoryBcd(const std::string& factoryNumber);

uint8_t Sum8(const std::string& bytes, size_t count);
uint8_t Xor8(const std::string& bytes, size_t count);

std::string LongFrame(uint8_t family, uint8_t second, const Bcd3& factory, uint8_t sequence, uint8_t command,
                      const std::string& payload);
std::string ShortFrame(uint8_t command, const std::string& data);

// Seven packed-decimal bytes from digits: right-aligned (padded with 0xF
// nibbles on the left) or left-aligned (padded on the right). Longer texts
// keep their first fourteen digits.
std::string BcdRight(const std::string& digits);
std::string BcdLeft(const std::string& digits);
// Every nibble 0-9 of the bytes in order, the others left out.
std::string BcdDigits(const std::string& bytes);

// Little-endian and big-endian integers at an offset of a byte string.
uint32_t GetLe(const std::string& s, size_t at, int width);
uint32_t GetBe(const std::string& s, size_t at, int width);
void PutLe(std::string& s, size_t at, int width, uint32_t value);
void PutBe(std::string& s, size_t at, int width, uint32_t value);

// One complete request as the device framed it.
struct Frame {
  bool isShort = false;
  std::string bytes;  // the whole frame
  uint8_t command() const { return static_cast<uint8_t>(bytes[isShort ? 1 : 7]); }
  uint8_t family() const { return static_cast<uint8_t>(bytes[1]); }
  uint8_t sequence() const { return isShort ? 0 : static_cast<uint8_t>(bytes[6]); }
  // Byte at a frame offset, 0 past the end.
  uint8_t at(size_t offset) const { return offset < bytes.size() ? static_cast<uint8_t>(bytes[offset]) : 0; }
  std::string range(size_t from, size_t count) const;
  bool checkBytesOk() const;  // long frames; short frames have none
};

// Gathers incoming bytes into frames. Bytes before a start byte are skipped;
// a start byte whose frame does not end in CR at its declared length is taken
// for noise and the search goes on after it.
class FrameReader {
 public:
  void Push(const std::string& bytes) { buffer_ += bytes; }
  std::optional<Frame> Next();
  // Bytes that were skipped since the last call (for diagnostics).
  std::string TakeSkipped();
  bool Partial() const { return !buffer_.empty(); }
  void Reset() { buffer_.clear(); }

 private:
  std::string buffer_;
  std::string skipped_;
};

}  // namespace devsim
