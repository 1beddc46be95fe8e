// The fiscal printer's answer handling, shared between the files of this
// folder. RECEIVED recognises a complete answer, takes a copy of it, runs
// the first steps every answer shares and hands the copy on:
//
//   5F 60 clock            ClockAnswer
//   5F 20 device info      consumed
//   5F F5 refusal notice   RefusalNotice
//   5F 84 article record   ArticleRecord
//   AA .. byte 15 = 13     StatusAnswer   (the printer's turning point)
//   AA .. other byte 15    CommandAnswer  (the next step of the activity)
#pragma once

#include <cstdint>
#include <string>

#include "core/Answer.h"
#include "core/MainForm.h"
#include "intake/Flow.h"
#include "printer/PrinterSession.h"

namespace printer {

// Answer kinds.
void ClockAnswer(TForm1& f, const Answer& a);
void RefusalNotice(TForm1& f, const Answer& a);
void ArticleRecord(TForm1& f, const Answer& a);
void StatusAnswer(TForm1& f, const Answer& a);
void CommandAnswer(TForm1& f, const Answer& a);

// ---- Shared steps ----------------------------------------------------------

// The ten buttons of the article window enabled and the default cursor.
void EnableArticleButtons(TForm1& f);
// The article of the receipt line at stepIndex into the local table as
// byte 24 of a sale answer says: a new article, a new price, or nothing.
void MirrorArticle(TForm1& f, const Answer& a);
// The command file in hand into the archive; nothing without one.
void ArchiveCommand(TForm1& f);
// The command file in hand into the error folder; nothing without one.
void RefuseCommand(TForm1& f);
// The receipt in hand into the error folder with the sale error, leaving
// nothing of it in flight.
void RefuseReceipt(TForm1& f);
// Closes (or cancels) a receipt left open on the printer. Sent outside a
// receipt, the close has no re-sends of its own, so the bridge waits for
// the printer's ready report under the answer timer instead.
void CloseOnPrinter(TForm1& f, bool cancel);
// A path that sends nothing and starts no poll: a running bridge is
// stopped on screen rather than left looking started while it does
// nothing.
void NothingLeft(TForm1& f);
// Waits for the printer's ready report under the answer timer.
void AwaitReady(TForm1& f);
// The receipt number of a status answer, bytes 21 to 24, low byte first.
int64_t ReceiptNumber(const Answer& a);

// Error-choice question with the three captions given; the choice, or 0
// when an answer closed the question and took the flow on.
int Ask(TForm1& f, const std::string& text, const char* left, const char* middle, const char* right);

inline constexpr const char* kTitle = "Greska!";
inline constexpr const char* kChooseSuffix = ". Izaberite neku opciju za nastavak rada.";

}  // namespace printer
