// Building blocks of the frames the bridge sends: the zero-filled work area,
// the long-frame header and its check bytes, the field encodings shared by
// the command builders, and the session state a frame leaves behind when it
// goes out.
//
//   long frame   AA fam b2 F1 F2 F3 seq cmd N payload[N] sum xor 0D
//   short frame  5F cmd n data[n] 0D
#pragma once

#include <cstdint>
#include <string>

#include "core/MainForm.h"

namespace frames {

// A frame being built. The work area is as large as a stored copy and
// zero-filled, so a byte the command does not fill goes out as 0x00 and the
// copy kept for re-sending is simply the first kStoredFrameSize bytes.
struct Frame {
  uint8_t bytes[kStoredFrameSize] = {};
  int length = 0;

  uint8_t& operator[](int offset) { return bytes[offset]; }
  std::string Str() const { return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)); }
};

// Starts a long frame with an n-byte payload: start byte, family, byte 2,
// the factory number, the low byte of frameSequence, command and length.
Frame Long(TForm1& form, uint8_t family, uint8_t second, uint8_t command, int n);
// The same with the header constants of the configured model.
Frame LongForModel(TForm1& form, uint8_t command, int n);
// Closes a long frame once its payload is filled: both check bytes over
// everything before them, then the carriage return.
void Seal(TForm1& form, Frame& frame);
// A whole short frame: 5F, command, length, data, 0D.
Frame Short(uint8_t command, const std::string& data);

// Little-endian integers at a frame offset.
void Put16(Frame& frame, int offset, uint32_t value);
void Put32(Frame& frame, int offset, uint32_t value);
// The first width bytes of text at offset; the rest of the field stays 0x00.
void PutText(Frame& frame, int offset, const std::string& text, int width);
void PutBytes(Frame& frame, int offset, const uint8_t* data, int count);

// Absolute quantity in thousandths and price in hundredths, each rounded to
// the nearest integer with halves to even; a negative price keeps its two's
// complement in the low 32 bits.
uint32_t Quantity(double quantity);
uint32_t Price(double price);
// The decimal text of a value as Suma reads it back: the shortest form with
// at most 15 significant digits, '.' as the decimal point.
std::string AmountText(double value);

// What a receipt frame leaves behind as it goes out (receipt re-send
// regime), the answer timer started, then the write on the device link.
void SendReceiptFrame(TForm1& form, const Frame& frame, int model);
// The same for article and service frames (article re-send regime): the
// answer timer, answerPending, resendCount and lastFrame. The receive
// buffer is the caller's: these builders reset it before building.
void SendServiceFrame(TForm1& form, const Frame& frame);
// A model 2 short command, written as a string and kept in
// lastShortCommand, under the article re-send regime.
void SendShortCommand(TForm1& form, const std::string& command);

// Starts the answer timer for a frame about to be written: a running wait
// starts over, so a tick always means a full interval of silence after the
// last frame sent.
void StartAnswerTimer(TForm1& form);

}  // namespace frames
