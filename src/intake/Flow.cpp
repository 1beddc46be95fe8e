#include "intake/Flow.h"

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
  return f.receipt.articleNew || f.receipt.articleReplaced || f.receipt.articlePriceChanged || f.receipt.rewritingOldArticle;
}


void SaveArticles(TForm1& f) { f.setArtikli.SaveToFile(f.env.WorkFile(kArticleFile)); }


}  // namespace intake
