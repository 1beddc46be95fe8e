// The field encodings the frames share, the check bytes, and the device's
// character set.
#include "CommandsFixture.h"

namespace commands_test {
namespace {

using EncodingsTest = CommandsFixture;

std::string Bcd3(TForm1& f, const std::string& text) {
  uint8_t out[3];
  f.FabrickiBrojToBCD(text, out);
  return std::string(reinterpret_cast<char*>(out), 3);
}

TEST_F(EncodingsTest, FactoryNumberPacksSixDigits) {
  struct Case {
    const char* text;
    const char* bcd;
  } cases[] = {
      {"4711", "00 47 11"},   {"123456", "12 34 56"}, {"123", "00 01 23"},
      {"000000", "00 00 00"}, {"", "00 00 00"},       {"12345678", "12 34 56"},  // only the first six
  };
  for (const Case& c : cases) EXPECT_EQ(Spaced(Bcd3(f(), c.text)), c.bcd) << c.text;
}

TEST_F(EncodingsTest, CheckBytesAreSumAndXor) {
  const std::string header = Hex("AA 04 01 00 00 00 05 0B 00");
  const auto* bytes = reinterpret_cast<const uint8_t*>(header.data());
  EXPECT_EQ(f().CRC1(8, bytes), 0xBF);
  EXPECT_EQ(f().CRC2(8, bytes), 0xA1);
  // Only bytes 0..L count.
  EXPECT_EQ(f().CRC1(0, bytes), 0xAA);
  EXPECT_EQ(f().CRC2(1, bytes), 0xAE);
}

TEST_F(EncodingsTest, AmountAsWholeUnitsAndHundredths) {
  struct Case {
    const char* text;
    const char* bytes;
  } cases[] = {
      {"12.5", "0C 00 00 00 32"},  {"0.07", "00 00 00 00 07"}, {"150.75", "96 00 00 00 4B"},
      {"-1.25", "FF FF FF FF E7"}, {"0", "00 00 00 00 00"},    {"120,5", "78 00 00 00 32"},
      {"0.125", "00 00 00 00 0C"},  // halves go to even
      {"70000", "70 11 01 00 00"},
  };
  for (const Case& c : cases) {
    uint8_t frame[16] = {};
    std::memset(frame, 0xEE, sizeof frame);
    f().Suma(c.text, 3, frame);
    EXPECT_EQ(Spaced(std::string(reinterpret_cast<char*>(frame + 4), 5)), c.bytes) << c.text;
    EXPECT_EQ(frame[3], 0xEE);  // p itself is not written
    EXPECT_EQ(frame[9], 0xEE);
  }
  uint8_t frame[16] = {};
  EXPECT_THROW(f().Suma("12a", 0, frame), platform::Error);
  EXPECT_THROW(f().Suma("", 0, frame), platform::Error);
}

TEST_F(EncodingsTest, CodesPackedRightAndLeftAligned) {
  struct Case {
    const char* text;
    const char* right;
    const char* left;
  } cases[] = {
      {"12345678", "FF FF FF 12 34 56 78", "12 34 56 78 FF FF FF"},
      {"5901234123457", "F5 90 12 34 12 34 57", "59 01 23 41 23 45 7F"},
      {"", "FF FF FF FF FF FF FF", "FF FF FF FF FF FF FF"},
      {"123", "FF FF FF FF FF F1 23", "12 3F FF FF FF FF FF"},
      {"1234567890123456", "12 34 56 78 90 12 34", "12 34 56 78 90 12 34"},  // cut to 14
  };
  for (const Case& c : cases) {
    uint8_t out[7];
    f().BarkodToBCDDesno(c.text, out);
    EXPECT_EQ(Spaced(std::string(reinterpret_cast<char*>(out), 7)), c.right) << c.text;
    f().BarkodToBCDLevo(c.text, out);
    EXPECT_EQ(Spaced(std::string(reinterpret_cast<char*>(out), 7)), c.left) << c.text;
  }
}

TEST_F(EncodingsTest, StoredFrameLength) {
  uint8_t stored[kStoredFrameSize] = {};
  EXPECT_EQ(f().FrameLength(stored), 0);
  const std::string frame = Frame(4, 0x0B, 0);
  std::memcpy(stored, frame.data(), frame.size());
  EXPECT_EQ(f().FrameLength(stored), 12);
  stored[kStoredFrameSize - 1] = 1;
  EXPECT_EQ(f().FrameLength(stored), kStoredFrameSize);
}

TEST_F(EncodingsTest, WriteFollowsTheChosenLink) {
  const std::string frame = Frame(4, 0x0D, 0);
  const auto* bytes = reinterpret_cast<const uint8_t*>(frame.data());
  UseModel(4, false);
  f().Write_(bytes, static_cast<int>(frame.size()));
  UseModel(4, true);
  f().Write_(bytes, 5);
  EXPECT_EQ(port.writes, std::vector<std::string>{frame});
  EXPECT_EQ(tcp.writes, std::vector<std::string>{frame.substr(0, 5)});
}

TEST_F(EncodingsTest, DeviceCharacterSet) {
  struct Case {
    std::string text;  // code page 1251
    std::string device;
  } cases[] = {
      {"\x8A\xD3\xD2\xCE", Hex("9F 93 92 8E")},  // ЉУТО
      {"@[\\]^", Hex("5F 5E 5B 5C 5D")},         // Ž Š Đ Ć Č
      {"`{|}~", Hex("7F 7E 7B 7C 7D")},          // ž š đ ć č
      {"\xC0\xC8\xA3\xCA\xD8\x8F\x80\xDB\x8E\xDD\x8C\x8A", Hex("80 88 89 8A 98 99 9A 9B 9C 9D 9E 9F")},
      {"\xE0\xE8\xBC\xEA\xF8\x9F\x90\xFB\x9E\xFD\x9C\x9A", Hex("A0 A8 A9 AA B8 B9 BA BB BC BD BE BF")},
      {"\xB9", Hex("60")},                   // №
      {"Sok 0.5l AZ az", "Sok 0.5l AZ az"},  // Latin, digits and blanks stay
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Spaced(f().kodiraj(c.text)), Spaced(c.device)) << Spaced(c.text);
    EXPECT_EQ(Spaced(f().dekodiraj(c.device)), Spaced(c.text)) << Spaced(c.device);
  }
  // Letters the device lacks pass unchanged; the underscore reaches the
  // device as the at sign's byte, which comes back as the at sign.
  EXPECT_EQ(f().kodiraj("\xC9\xD9\xDA\xDC\xDE\xDF\xE9\xFF"), "\xC9\xD9\xDA\xDC\xDE\xDF\xE9\xFF");
  EXPECT_EQ(f().kodiraj("_"), "_");
  EXPECT_EQ(f().dekodiraj("_"), "@");
}

// Every device byte from 0x5B to 0xBF outside the small Latin letters comes
// from exactly one character, and the way back finds it.
TEST_F(EncodingsTest, CharacterSetRoundTrip) {
  for (int b = 0x5B; b <= 0xBF; ++b) {
    if (b >= 0x61 && b <= 0x7A) continue;
    const std::string device(1, static_cast<char>(b));
    const std::string back = f().dekodiraj(device);
    EXPECT_EQ(f().kodiraj(back), device) << std::hex << b;
  }
  for (int b = 0; b < 256; ++b) {
    if (b >= 0x5B && b <= 0xBF) continue;
    const std::string device(1, static_cast<char>(b));
    EXPECT_EQ(f().dekodiraj(device), device) << std::hex << b;
  }
}

}  // namespace
}  // namespace commands_test
