// The bridge in process for the frame builders, and a small encoder that
// builds an expected frame from its fields, check bytes included, so that
// the tables below read like the frame layouts.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "support/TestBridge.h"

namespace commands_test {

// "AA 04 01" -> three bytes.
inline std::string Hex(const std::string& spaced) {
  std::string out;
  for (size_t i = 0; i < spaced.size();) {
    if (spaced[i] == ' ') {
      ++i;
      continue;
    }
    out += static_cast<char>(std::stoi(spaced.substr(i, 2), nullptr, 16));
    i += 2;
  }
  return out;
}

inline std::string Spaced(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Bytes placed at frame offsets; every other payload byte is 0x00.
using Fill = std::vector<std::pair<int, std::string>>;

// A long frame: AA family second, factory number (3 BCD bytes), sequence,
// command, n, payload, sum, XOR, 0D.
inline std::string LongFrame(uint8_t family, uint8_t second, const std::string& factoryBcd, uint8_t sequence,
                             uint8_t command, int n, const Fill& fill = {}) {
  std::string f = Hex("AA");
  f += static_cast<char>(family);
  f += static_cast<char>(second);
  f += factoryBcd;
  f += static_cast<char>(sequence);
  f += static_cast<char>(command);
  f += static_cast<char>(n);
  f += std::string(static_cast<size_t>(n), '\0');
  for (const auto& [offset, bytes] : fill) f.replace(static_cast<size_t>(offset), bytes.size(), bytes);
  f.resize(9 + static_cast<size_t>(n));
  unsigned sum = 0;
  unsigned char x = 0;
  for (unsigned char c : f) {
    sum += c;
    x ^= c;
  }
  f += static_cast<char>(sum & 0xFF);
  f += static_cast<char>(x);
  f += '\r';
  return f;
}

// The frames of the session set up by CommandsFixture: factory number 4711,
// sequence 0x21.
constexpr uint8_t kSeq = 0x21;
inline std::string Frame(int family, uint8_t command, int n, const Fill& fill = {}) {
  const uint8_t second = family == 4 ? 0x01 : 0x11;
  return LongFrame(static_cast<uint8_t>(family), second, Hex("00 47 11"), kSeq, command, n, fill);
}

inline racun Header(uint8_t number, int year, int month, int day, int hour, int minute) {
  racun r;
  r.tag = kTagHeader;
  r.headerNumber = number;
  r.receiptDate = {year, month, day, 0, 0, 0, 0};
  r.receiptTime = {1899, 12, 30, hour, minute, 0, 0};
  return r;
}

inline racun Item(int32_t article, double quantity, bool voided = false, const std::string& code = "",
                  const std::string& name = "", double price = 0, int32_t tax = 0) {
  racun r;
  r.tag = kTagItem;
  r.articleNumber = article;
  r.quantity = quantity;
  r.voided = voided ? 1 : 0;
  r.code = code;
  r.deviceCode = code;
  r.name = name;
  r.price = price;
  r.taxGroup = tax;
  return r;
}

inline racun Payment(int32_t type, double amount) {
  racun r;
  r.tag = kTagPayment;
  r.paymentType = type;
  r.paymentAmount = amount;
  return r;
}

inline racun EndMarker() {
  racun r;
  r.tag = kTagEnd;
  return r;
}

struct CommandsFixture : ::testing::Test, testsupport::TestBridge {
  void SetUp() override {
    ASSERT_TRUE(MakeRoot("brelint-commands"));
    ErrorsToHost();
    CreateApp();
    f().factoryNumber = "4711";
    f().link.frameSequence = kSeq;
    UseModel(1);
    // A running session: the builders write to a link Start has opened.
    // Both are up, so that a test may switch the link between sends.
    port.SetPortName("COM1");
    port.Open();
    tcp.SetHost("127.0.0.1");
    tcp.Connect(3000);
  }

  void TearDown() override { Dismantle(); }

  // The model and the link the configuration window would give it.
  void UseModel(int model, bool tcpLink = false) {
    f().modelIndex = model;
    (tcpLink ? app->FrmKonf.rbIP : app->FrmKonf.rbCOM).SetChecked(true);
    // As opening the link chooses it.
    f().device.Choose(tcpLink ? DeviceLink::Kind::Tcp : DeviceLink::Kind::Serial);
  }

  // Session state before a send, every field set to something a builder
  // would visibly change.
  void Dirty() {
    port.written.clear();
    port.writes.clear();
    tcp.written.clear();
    tcp.writes.clear();
    f().ResetRx();
    f().AppendRx(0xAA);
    f().AppendRx(0x01);
    f().AppendRx(0x02);
    std::memset(f().link.lastFrame, 0xEE, sizeof f().link.lastFrame);
    std::memset(f().link.lastReceiptFrame, 0xEE, sizeof f().link.lastReceiptFrame);
    f().link.lastShortCommand = "old";
    f().link.answerPending = false;
    f().link.resendCount = 5;
    f().link.receiptResendCount = 5;
    f().receipt.stepIndex = 0;
    f().TimerKasa.SetEnabled(false);
  }

  bool RxUntouched() { return f().link.rxLength == 3 && f().link.rxBuffer[0] == 0xAA && f().link.rxBuffer[2] == 0x02; }
  bool RxReset() {
    for (uint8_t b : f().link.rxBuffer)
      if (b != 0) return false;
    return f().link.rxLength == 0;
  }
  static std::string Stored(const uint8_t* copy) {
    return std::string(reinterpret_cast<const char*>(copy), kStoredFrameSize);
  }
  static std::string Padded(const std::string& frame) {
    std::string s = frame;
    s.resize(kStoredFrameSize, '\0');
    return s;
  }
  static std::string Untouched() { return std::string(kStoredFrameSize, '\xEE'); }
};

}  // namespace commands_test
