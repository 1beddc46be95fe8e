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

#include "core/MainForm.h"

namespace cashregister {

// A recognised answer, copied before the first steps zero-fill the receive
// buffer, so that a handler can read its fields after a modal dialog too.
struct Answer {
  uint8_t bytes[kRxBufferSize] = {};
  int length = 0;

  uint8_t operator[](int offset) const { return offset >= 0 && offset < kRxBufferSize ? bytes[offset] : 0; }
};

// ---- Receipt answers ---------------------------------------------------

// Sends the receipt line at stepIndex as its tag says (the next-line step).
void NextLine(TForm1& f);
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
// Model 2: a receipt line or the end of the receipt refused.
void QuadrelLineRefused(TForm1& f);
// Model 3: an article write of the check refused.
void NoviCheckWriteRefused(TForm1& f);
// Model 3: a receipt line or the end of the receipt refused.
void NoviLineRefused(TForm1& f);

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

// ---- Shared steps --------------------------------------------------------

// The receipt in hand is given up: the message into errorText, the file
// into the error folder, and nothing of it left in flight, so that a late
// answer cannot carry it on.
void GiveUpReceipt(TForm1& f);
// The command file in hand is given up with the message given.
void GiveUpCommand(TForm1& f, const std::string& message);
// The bridge goes on with the next file.
void GoOn(TForm1& f);
// The bridge stops: the main window shows Start; the serial port stays open.
void StopBridge(TForm1& f);
// The poll timer again, unless the operator has stopped the bridge while
// the device work was running.
void ResumePoll(TForm1& f);
// The four flags that describe the article write in flight are cleared.
void ClearCheckFlags(TForm1& f);
// An article write of the article check is in flight.
bool CheckWriteInFlight(const TForm1& f);
// Saves the local article table to artikli.dat.
void SaveArticles(TForm1& f);

// Error-choice texts.
inline constexpr const char* kChoiceTitle = "Greska!";
inline constexpr const char* kCommandErrorText =
    "Doslo je do greske prilikom izvrsavanje komande.Izaberite neku opciju za nastavak rada.";
inline constexpr const char* kSaleError = "Greska prilikom prodaje artikla!";

}  // namespace cashregister
