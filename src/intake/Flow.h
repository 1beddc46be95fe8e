// The end of the file in hand, as every answer handling reaches it: given
// up into the error folder, or done with so that the next file is taken,
// and the bridge stopped or going on.
#pragma once

#include <string>

#include "core/MainForm.h"

namespace intake {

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
// Saves the local article table to artikli.dat; false, with the bridge
// stopped and the cause on screen, when the disk refused it.
bool SaveArticles(TForm1& f);
// The article writes of the check, saved one by one on the way to the next
// frame, made to survive a power cut together once the check is over:
// the device holds them. False, with the bridge stopped, when the disk
// refuses, as for SaveArticles.
bool SyncArticles(TForm1& f);

// The archive's day folder of a date: day-month-year without leading zeros.
std::string DayFolderName(const platform::DateTime& d);

// Error-choice texts.
inline constexpr const char* kChoiceTitle = "Greska!";
inline constexpr const char* kCommandErrorText =
    "Doslo je do greske prilikom izvrsavanje komande.Izaberite neku opciju za nastavak rada.";
inline constexpr const char* kSaleError = "Greska prilikom prodaje artikla!";

}  // namespace intake
