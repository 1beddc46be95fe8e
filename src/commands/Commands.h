// Command frames that other parts of the bridge rebuild rather than keep.
#pragma once

#include "core/MainForm.h"

namespace commands {

// The cash registers of models 1 and 5 get no stored copy of a receipt
// frame: a re-send rebuilds the frame of the receipt line, by its tag
// (header, item, payment or end marker), exactly as its builder makes it
// for the configured model (same command, same pause, the current sequence
// byte) and writes it on the model's link. Unlike the builders it leaves the
// re-send state alone (receiptResendCount, the answer timer). Returns false,
// having sent nothing, for a tag without a frame.
bool ResendReceiptLine(TForm1& form, const racun& line);

}  // namespace commands
