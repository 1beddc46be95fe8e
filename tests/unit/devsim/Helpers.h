// Requests as the bridge frames them, and a device driven to the end of
// its answers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "devsim/Codec.h"
#include "devsim/Device.h"

namespace devsim::test {

// "AA 01 1F" -> bytes.
inline std::string H(const std::string& hex) {
  std::string out;
  int nibble = -1;
  for (char c : hex) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    if (v < 0) continue;
    if (nibble < 0) {
      nibble = v;
    } else {
      out += static_cast<char>(nibble << 4 | v);
      nibble = -1;
    }
  }
  return out;
}

inline uint8_t B(const std::string& s, size_t i) { return static_cast<uint8_t>(s.at(i)); }

inline int Family(int model) { return model == 1 || model == 5 ? 1 : model == 4 ? 4 : 2; }

// A long request of the model with its payload laid out at frame offsets
// 9 onwards.
inline std::string Request(int model, uint8_t command, const std::string& payload, uint8_t sequence = 7,
                           const std::string& factory = "000000") {
  return LongFrame(static_cast<uint8_t>(Family(model)), model == 4 ? 0x01 : 0x11, FactoryBcd(factory), sequence,
                   command, payload);
}

// A payload of n zero bytes (frame offsets 9 .. 8+n) with fields put in.
struct Payload {
  explicit Payload(size_t n) : bytes(n, '\0') {}
  Payload& Le(size_t frameOffset, int width, uint32_t v) {
    PutLe(bytes, frameOffset - 9, width, v);
    return *this;
  }
  Payload& Be(size_t frameOffset, int width, uint32_t v) {
    PutBe(bytes, frameOffset - 9, width, v);
    return *this;
  }
  Payload& Put(size_t frameOffset, const std::string& s) {
    bytes.replace(frameOffset - 9, s.size(), s);
    return *this;
  }
  Payload& Byte(size_t frameOffset, uint8_t v) { return Put(frameOffset, std::string(1, static_cast<char>(v))); }
  operator std::string() const { return bytes; }
  std::string bytes;
};

// A device, unpaced unless told, and the answers to each request.
struct Rig {
  explicit Rig(int model, bool paced = false) {
    Options o;
    o.model = model;
    o.paced = paced;
    o.readyNoticeMs = 200;
    dev = Device::Create(o);
  }
  explicit Rig(const Options& o) : dev(Device::Create(o)) {}

  // Sends the request and collects every answer byte due within waitMs.
  std::string Ask(const std::string& request, int64_t waitMs = 1000) {
    dev->Receive(request, now);
    return Collect(waitMs);
  }
  std::string Collect(int64_t waitMs = 1000) {
    std::string out;
    const int64_t until = now + waitMs;
    while (dev->NextDue() >= 0 && dev->NextDue() <= until) {
      now = dev->NextDue();
      for (const auto& c : dev->Take(now)) out += c.bytes;
    }
    now = until;
    return out;
  }

  std::unique_ptr<Device> dev;
  int64_t now = 0;
};

}  // namespace devsim::test
