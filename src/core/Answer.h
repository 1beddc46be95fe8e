// A recognised device answer, copied out of the receive buffer before the
// first steps zero-fill it, so that a handler can read its fields after a
// modal dialog too.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/Session.h"

struct Answer {
  uint8_t bytes[kRxBufferSize] = {};
  int length = 0;

  uint8_t operator[](int offset) const { return offset >= 0 && offset < kRxBufferSize ? bytes[offset] : 0; }
};

inline Answer CopyAnswer(const LinkState& link) {
  Answer a;
  std::memcpy(a.bytes, link.rxBuffer, sizeof a.bytes);
  a.length = link.rxLength;
  return a;
}
