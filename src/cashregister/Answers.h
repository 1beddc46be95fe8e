// The answer handling of the serial cash registers (models 1, 2, 3 and 5),
// shared between the files of this folder. ComPortRxChar recognises a
// complete answer, takes a copy of it, runs the first steps of its kind and
// hands the copy to one of the handlers below.
//
//   bridge                         device
//   Prijava / ProdajaArt / ...  ->
//                               <- acknowledgement (0x1F, 0x20) or 0x1C
//   next line, or the operator's question on a refusal
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "commands/Commands.h"
#include "core/Answer.h"
#include "core/MainForm.h"
#include "intake/Flow.h"

namespace cashregister {

using ::Answer;

// ---- Receipt answers ---------------------------------------------------

// Models 1 and 5, 0x1F: a receipt line or the drawer command accepted or
// refused.
void TessaroAcknowledged(TForm1& f, const Answer& a);
// Models 1 and 5, 0x1C: the receipt is closed under the number it carries.
void TessaroReceiptClosed(TForm1& f, const Answer& a);
// Model 2, framed 0x20: a receipt line or the end of the receipt.
void QuadrelAcknowledged(TForm1& f, const Answer& a);
// Model 3, framed 0x20 while answers belong to a receipt.
void NoviAcknowledged(TForm1& f, const Answer& a);
// An article write of the article check was accepted: the local table is
// brought in step and the check goes on.
void CheckArticleWritten(TForm1& f);

// ---- Refusals and the operator's choices -------------------------------

// Models 1 and 5: the drawer command of OF.sys refused.
void TessaroCommandRefused(TForm1& f);
// Models 1 and 5: a receipt line refused; errorKind is byte 10 of the answer.
void TessaroLineRefused(TForm1& f, uint8_t errorKind);
// Models 1 and 5: an article write of the check refused; errorKind is byte
// 10 of the answer.
void TessaroCheckWriteRefused(TForm1& f, uint8_t errorKind);
// Model 2: a receipt line or the end of the receipt refused.
void QuadrelLineRefused(TForm1& f);
// Model 3: an article write of the check refused.
void NoviCheckWriteRefused(TForm1& f);
// Model 3: a receipt line or the end of the receipt refused.
void NoviLineRefused(TForm1& f);

// ---- Silence ------------------------------------------------------------

// Tells the answer timer what a silent device means for the work in hand.
void InstallSilenceHandlers(TForm1& f);

// ---- Article window answers --------------------------------------------
// The loops of the article window (read all, write the table, write all,
// empty the device) are driven by these answers. They come with the
// article transfer; until then they do only what a receipt needs.

// Models 1 and 5, 0x73.
void TessaroArticleRead(TForm1& f, const Answer& a);
// Models 1 and 5, 0x74 while one of the article window's write loops runs;
// false when none runs, so that the answer belongs to the article check.
bool TessaroArticleLoopWritten(TForm1& f, const Answer& a);
// Model 2, short answers of the article mode (0xFD, 0x00, 0x20, 0x10, 0x85,
// 0x80).
void QuadrelArticleModeAnswer(TForm1& f, uint8_t code, const Answer& a);
// Model 3, 0x16.
void NoviArticleRead(TForm1& f, const Answer& a);
// Model 3, 0x20 while answers belong to the article window.
void NoviArticleWindowAcknowledged(TForm1& f, const Answer& a);

// The steps every answer handling shares, from the file in hand's side.
using commands::NextLine;
using intake::CheckWriteInFlight;
using intake::ClearCheckFlags;
using intake::GiveUpCommand;
using intake::GiveUpReceipt;
using intake::GoOn;
using intake::kChoiceTitle;
using intake::kCommandErrorText;
using intake::kSaleError;
using intake::ResumePoll;
using intake::SaveArticles;
using intake::StopBridge;

}  // namespace cashregister
