// Command frames that other parts of the bridge rebuild rather than keep.
#pragma once

#include <functional>

#include "core/MainForm.h"

namespace commands {

// The cash registers of models 1 and 5 get no stored copy of a receipt
// frame: a re-send rebuilds the frame of the receipt line, by its tag
// (header, item, payment or end marker), exactly as its builder makes it
// for the configured model (same command, same pause, the current sequence
// byte) and writes it on the device link. Unlike the builders it leaves the
// re-send state alone (receiptResendCount, the answer timer). Returns false,
// having sent nothing, for a tag without a frame. beforeWrite, when given,
// runs after the builder's pause, right before the write.
// Sends the receipt frame again under a running answer timer: the timer
// first, so that a write that fails is silence like any other. Models 1
// and 5 get the frame built again from the line at stepIndex; the others
// get the stored copy as it was. False, with the timer off, when the line
// has nothing to send.
bool ResendReceiptFrame(TForm1& f);

// Sends the receipt line at stepIndex as its tag says: the next step of a
// receipt once the line before it has been answered. Nothing after the
// end marker.
void NextLine(TForm1& f);

bool ResendReceiptLine(TForm1& form, const racun& line, const std::function<void()>& beforeWrite = {});

}  // namespace commands
