// A file the last run left on the device. Its record is still on disk when
// the bridge died (or was stopped) between the first frame that may print
// and the move that ends the file, so the device may have printed all of
// it, part of it or nothing. Nothing is sent again before someone decides:
// the operator in the message dialog, or headless mode's policy.
#include <string>

#include "core/MainForm.h"
#include "core/Models.h"
#include "intake/Flow.h"

namespace {

constexpr const char* kTitle = "Prekinut rad";

std::string Progress(const JournalRecord& r) {
  if (!r.receiptFolder) return "Komanda je poslata uredjaju.";
  std::string s = "Uredjaj je potvrdio " + std::to_string(r.acknowledged) + " linija racuna";
  s += r.endSent ? ", a kraj racuna je poslat." : ".";
  return s;
}

std::string Question(const JournalRecord& r) {
  return "Rad je prekinut dok je uredjaj radio na fajlu " + r.file + ". " + Progress(r) +
         " Uredjaj je mozda odstampao ceo racun ili deo. Stampaj ponovo: fajl se salje uredjaju jos jednom. "
         "Arhiviraj: smatra se odstampanim. U greske: fajl ide u folder za greske.";
}

const char* ChoiceWord(int choice) {
  switch (choice) {
    case 1:
      return "Stampaj ponovo";
    case 2:
      return "Arhiviraj";
    default:
      return "U greske";
  }
}

}  // namespace

bool TForm1::SettleInterrupted() {
  printer.interrupted.reset();
  ForgetVanishedAside();
  const std::optional<JournalRecord> r = journal.Pending();
  if (!r) return true;
  const std::string folder = r->receiptFolder ? ReceiptFolder() : CommandFolder();
  int64_t size = 0, modified = 0;
  const bool same = env.fs.Describe(platform::JoinPath(folder, r->file), size, modified) && size == r->size &&
                    modified == r->modified;
  // Gone from its folder (it reached its end before the record did),
  // another file under the old name, or nothing sent that prints: there
  // is nothing to decide.
  if (!same || !r->sent) return Journaled(journal.Clear());
  // The fiscal printer tells by its status: the receipt number it reports
  // against the one it had when the receipt began. Its first status answer
  // after Start decides (printer/StatusAnswer.cpp).
  if (r->receiptFolder && r->model == 4 && Model(modelIndex).family == Family::Printer && r->lastReceiptNumber >= 0) {
    printer.interrupted = *r;
    return true;
  }
  return DecideInterrupted(*r);
}

bool TForm1::DecideInterrupted(const JournalRecord& record) {
  const JournalRecord* r = &record;
  int choice = interruptedPolicy;
  if (choice < 1 || choice > 3) {
    windows->SetChoiceCaptions("Stampaj ponovo", "Arhiviraj", "U greske");
    choice = windows->AskChoice(kTitle, Question(*r));
    windows->SetChoiceCaptions("Nastavi", "Zaustavi", "Ponovi");
    // Closed without a choice: Start does not go on.
    if (choice < 1 || choice > 3) return false;
  } else {
    windows->ShowMessage(MessageMode::OkOnly, kTitle, Question(*r) + " Izabrano: " + ChoiceWord(choice) + ".");
  }

  switch (choice) {
    case 1:
      // The record goes; the poll takes the file as a new one.
      return Journaled(journal.Clear());
    case 2:
      // Archived as the silence's "Nastavi" does: the receipt number is
      // not known.
      if (Model(modelIndex).family == Family::Tessaro) return PrebaciTessaro(r->file, r->receiptFolder, 0);
      return Prebaci(r->file, r->receiptFolder);
    default:
      AddError(
          "Rad mosta je prekinut dok je uredjaj radio na ovom fajlu. Proverite na uredjaju da li je "
          "odstampan.");
      return PrebaciGreska(r->file, r->receiptFolder);
  }
}
