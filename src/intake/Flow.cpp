#include "intake/Flow.h"

#include <exception>
#include <string>

#include "core/ArticleTable.h"

namespace intake {

void GiveUpReceipt(TForm1& f) {
  f.AddError(kSaleError);
  f.PrebaciGreska(f.receipt.bonFileName, true);
  f.receipt.receiptInProgress = false;
  f.receipt.checkAfterOpen = false;
  ClearCheckFlags(f);
}

void GiveUpCommand(TForm1& f, const std::string& message) {
  f.AddError(message);
  f.PrebaciGreska(f.command.commandFileName, false);
  f.command.commandActive = false;
}

void GoOn(TForm1& f) {
  ResumePoll(f);
  f.windows->ShowReady();
}

void StopBridge(TForm1& f) {
  f.Timer.SetEnabled(false);
  f.windows->ShowStopped();
  f.running = 0;
}

void ResumePoll(TForm1& f) {
  if (f.running) f.Timer.SetEnabled(true);
}

void ClearCheckFlags(TForm1& f) {
  f.receipt.articleNew = false;
  f.receipt.articleReplaced = false;
  f.receipt.articlePriceChanged = false;
  f.receipt.rewritingOldArticle = false;
}

bool CheckWriteInFlight(const TForm1& f) {
  return f.receipt.articleNew || f.receipt.articleReplaced || f.receipt.articlePriceChanged ||
         f.receipt.rewritingOldArticle;
}

namespace {

// The table step of a receipt, or its failure told and the bridge stopped.
// The device holds what the table could not keep; going on would sell
// under numbers the table does not know. The record of the file in hand
// stays for the next Start.
template <typename Step>
bool KeepArticles(TForm1& f, Step step) {
  try {
    step();
    return true;
  } catch (const std::exception& e) {
    f.windows->ShowMessage(MessageMode::Plain, "Greska",
                           std::string("Nije moguce sacuvati ") + kArticleFile + " (" + e.what() +
                               "). Rad je zaustavljen. Oslobodite prostor na disku i pritisnite Start.");
    f.Stop();
    return false;
  }
}

}  // namespace

bool SaveArticles(TForm1& f) {
  return KeepArticles(f, [&] { f.setArtikli.SaveToFile(f.env.WorkFile(kArticleFile)); });
}

bool SyncArticles(TForm1& f) {
  return KeepArticles(f, [&] { f.setArtikli.SyncSaves(); });
}

}  // namespace intake
