// Steps the printer's answer kinds share, and the refusal notice.
#include "commands/ArticleLoops.h"
#include "core/Frames.h"
#include "printer/PrinterAnswers.h"

namespace printer {

namespace {

std::string NoticeText(uint8_t reason) {
  switch (reason) {
    case 0x10:
      return "Pogresan parametar";
    case 0x32:
      return "Brisanje baze artikala u toku.";
    default:
      return "Stampac trenutno nije u mogucnosti da izvrsi zadatu operaciju.";
  }
}

}  // namespace

int64_t ReceiptNumber(const Answer& a) {
  return int64_t{a[21]} | (int64_t{a[22]} << 8) | (int64_t{a[23]} << 16) | (int64_t{a[24]} << 24);
}

int Ask(TForm1& f, const std::string& text, const char* left, const char* middle, const char* right) {
  f.windows->SetChoiceCaptions(left, middle, right);
  return f.windows->AskChoice(kTitle, text);
}

void MirrorArticle(TForm1& f, const Answer& a) {
  if (f.receipt.stepIndex < 0 || f.receipt.stepIndex >= kReceiptLines) return;
  const racun& line = f.receipt.receiptLines[f.receipt.stepIndex];
  platform::DataSet& t = f.setArtikli;
  const uint8_t flags = a[24];
  if ((flags & 0x07) == 0x07) {
    // The printer stored the sold item as a new article under this number.
    t.Append();
    t.FieldByName("KSIFRA").SetAsString(line.code);
    t.FieldByName("SIFRA").SetAsInteger(a[16] | (a[17] << 8));
    t.FieldByName("BARKOD").SetAsString(line.deviceCode);
    t.FieldByName("NAZIV").SetAsString(line.name);
    t.FieldByName("CENA").SetAsFloat(line.price);
    t.FieldByName("PORESKA_GRUPA").SetAsInteger(line.taxGroup);
    t.Post();
    intake::SaveArticles(f);
  } else if (flags & 0x02) {
    // The printer took the receipt's price for the article.
    if (t.FindKey(line.articleNumber)) {
      t.Edit();
      t.FieldByName("CENA").SetAsFloat(line.price);
      t.Post();
    }
    intake::SaveArticles(f);
  }
}

void ArchiveCommand(TForm1& f) {
  if (!f.command.commandFileName.empty()) f.Prebaci(f.command.commandFileName, false);
}

void RefuseCommand(TForm1& f) {
  if (!f.command.commandFileName.empty()) f.PrebaciGreska(f.command.commandFileName, false);
}

void RefuseReceipt(TForm1& f) {
  // The message goes only with a file to carry it: kept in errorText it
  // would turn up in the description of some later file.
  if (f.receipt.receiptInProgress && !f.receipt.bonFileName.empty()) {
    intake::GiveUpReceipt(f);
  } else {
    intake::ClearCheckFlags(f);
  }
  f.receipt.receiptInProgress = false;
  f.receipt.receiptContext = false;
  f.printer.endConfirmed = false;
  f.printer.cutShort = false;
}

void AwaitReady(TForm1& f) {
  f.printer.awaitingReady = true;
  frames::StartAnswerTimer(f);
}

void CloseOnPrinter(TForm1& f, bool cancel) {
  if (cancel)
    f.StornirajRacun();
  else
    f.KrajRacuna();
  if (!f.receipt.receiptInProgress) f.printer.awaitingReady = true;
}

void NothingLeft(TForm1& f) {
  if (f.running && !f.Timer.Enabled() && !f.TimerKasa.Enabled()) intake::StopBridge(f);
}

void RefusalNotice(TForm1& f, const Answer& a) {
  const std::string text = NoticeText(a[5]);
  f.ResetRx();
  f.windows->WhenDialogFree([&f, text] {
    const int32_t sequence = f.link.frameSequence;
    f.windows->ShowMessage(MessageMode::OkOnly, "Obavestenje!", text);
    // The notice ends the article loop it answers: left set, its flag would
    // take the next answer of a receipt for a step of the loop.
    commands::ClearLoopFlags(f);
    EnableArticleButtons(f);
    f.windows->SetArticleCounter("");
    // A later answer closed the notice and carries the work on.
    if (f.link.frameSequence != sequence || f.TimerKasa.Enabled() || !f.running || f.Timer.Enabled()) return;
    // The printer will not do what the running work needs: the work is
    // given up where its file shows it, and the bridge does not wait on.
    if (f.receipt.receiptInProgress) {
      // The printer may hold the receipt open; Start asks about it.
      RefuseReceipt(f);
      intake::StopBridge(f);
    } else if (f.command.commandActive && !f.command.commandFileName.empty()) {
      intake::GiveUpCommand(f, text);
      intake::GoOn(f);
    } else {
      f.command.commandActive = false;
      intake::StopBridge(f);
    }
  });
}

}  // namespace printer
