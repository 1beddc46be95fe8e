#include "commands/ArticleLoops.h"

#include "core/ArticleLoop.h"
#include "core/Frames.h"
#include "core/Models.h"
#include "platform/Cp1251.h"

namespace commands {

const std::string kTestArticle = platform::Utf8ToCp1251("ТЕСТ АРТИКАЛ 1");
const std::string kTestArticleQuadrel = platform::Utf8ToCp1251("ТЕСТ АРТИКАЛ1");

namespace {

void DisableButtons(TForm1& f) { f.windows->DisableArticleButtons(); }

void WaitCursor(TForm1& f) { f.windows->SetWaitCursor(true); }

// The emptying's check article: capitals from A to Y, drawn at random.
std::string RandomName(TForm1& f, int length) {
  std::string name;
  for (int i = 0; i < length; ++i) name += static_cast<char>('A' + f.env.random.Next(25));
  return name;
}

// The answers of the loops belong to the article window, also when a
// receipt was the last work on the device.
void ArticleContext(TForm1& f) { f.receipt.receiptContext = false; }

// The highest SIFRA the first row may have for the write loops to send it.
int WriteLimit(int model, bool all) {
  switch (model) {
    case 1:
      return all ? 4000 : 3999;
    case 5:
      return all ? 12000 : 11999;
    case 2:
      return 3000;
    case 4:
      return 60000;
    default:
      return -1;  // model 3: its answers look at the rows
  }
}

void StartWrite(TForm1& f, bool all) {
  WaitCursor(f);
  ArticleContext(f);
  if (all) {
    f.articleLoop.writeAllRunning = true;
    f.articleLoop.fillingEmpty = false;
  } else {
    f.articleLoop.writeTableRunning = true;
  }
  f.receipt.stepIndex = 0;
  articleloop::First(f);
  DisableButtons(f);
  // Model 1 has no article position 704: a table that starts there starts
  // with the row after it.
  if (Model(f.modelIndex).skips704 && !articleloop::AtEnd(f) && articleloop::Sifra(f) == 704) articleloop::Next(f);
  const int limit = WriteLimit(f.modelIndex, all);
  // Nothing to write ends the operation at once: a loop that sends nothing
  // gets no answer to end it, and the window would wait with its buttons off.
  if (articleloop::AtEnd(f) || (limit >= 0 && articleloop::Sifra(f) > limit)) {
    ClearLoopFlags(f);
    f.windows->EnableArticleButtons(f.modelIndex == 4 ? ArticleButtons::AllAndSync : ArticleButtons::Article);
    f.windows->SetWaitCursor(false);
    return;
  }
  switch (f.modelIndex) {
    case 1:
    case 5:
      WriteLoopRow(f);
      break;
    case 2:
      if (!all) f.receipt.stepIndex = 1;
      if (f.articleLoop.articleModeOpen)
        WriteLoopRow(f);
      else
        RequestArticleMode(f);
      break;
    case 3:
      if (!all) f.receipt.stepIndex = 1;
      OpenArticleWork(f);
      break;
    case 4:
      f.receipt.stepIndex = 1;
      WriteLoopRow(f);
      break;
    default:
      break;
  }
}

}  // namespace

void WriteLoopRow(TForm1& f) {
  if (!articleloop::Seat(f)) return;
  platform::DataSet& t = f.setArtikli;
  f.UpisArtikla(t.FieldByName("SIFRA").AsInteger(), t.FieldByName("NAZIV").AsString(),
                t.FieldByName("BARKOD").AsString(), t.FieldByName("PORESKA_GRUPA").AsInteger(),
                t.FieldByName("CENA").AsFloat());
}

void ClearLoopFlags(TForm1& f) {
  ArticleLoopState& l = f.articleLoop;
  l.readAllRunning = false;
  l.writeTableRunning = false;
  l.writeAllRunning = false;
  l.emptyingRunning = false;
  l.emptyCheckPending = false;
  l.fillingEmpty = false;
}

void StartReadAll(TForm1& f) {
  ArticleContext(f);
  f.articleLoop.readAllRunning = true;
  f.receipt.stepIndex = 0;
  DisableButtons(f);
  f.setArtikli.EmptyDataSet();
  switch (f.modelIndex) {
    case 1:
    case 5:
      f.CitanjeArtikla(0);
      break;
    case 2:
      if (f.articleLoop.articleModeOpen)
        f.CitanjeArtikla(f.receipt.stepIndex);
      else
        RequestArticleMode(f);
      break;
    case 3:
      OpenArticleWork(f);
      break;
    case 4:
      f.receipt.stepIndex = 1;
      f.CitanjeArtikla(1);
      break;
    default:
      break;
  }
}

void StartWriteTable(TForm1& f) { StartWrite(f, false); }
void StartWriteAll(TForm1& f) { StartWrite(f, true); }

void StartEmptying(TForm1& f) {
  ArticleContext(f);
  f.receipt.stepIndex = 0;
  f.articleLoop.emptyingRunning = true;
  DisableButtons(f);
  switch (f.modelIndex) {
    case 1:
    case 5:
      f.articleLoop.emptyCheckPending = true;
      f.articleLoop.testArticleName = RandomName(f, f.nameLength);
      articleloop::First(f);
      f.UpisArtikla(0, f.articleLoop.testArticleName, " ", 0, 0);
      break;
    case 2:
      f.receipt.stepIndex = 1;
      if (f.articleLoop.articleModeOpen)
        f.UpisArtikla(1, kTestArticle, kNoBarcode, 0, 0);
      else
        RequestArticleMode(f);
      break;
    case 3:
      f.articleLoop.emptyCheckPending = true;
      f.articleLoop.testArticleName = RandomName(f, 18);
      articleloop::First(f);
      OpenArticleWork(f);
      break;
    case 4:
      f.receipt.stepIndex = 1;
      f.IsprazniStampac(1, 60000);
      break;
    default:
      break;
  }
}

void StartClockSync(TForm1& f) {
  f.receipt.stepIndex = 1;
  WaitCursor(f);
  DisableButtons(f);
  f.DatumVreme();
}

void OpenArticleWork(TForm1& f) {
  f.ResetRx();
  // The receipt opening's layout with header 1, and the fixed sequence
  // byte 0x01 in place of the running one.
  frames::Frame frame = frames::Long(f, 2, 0x11, 0x01, 25);
  frame[6] = 0x01;
  frame[9] = 0x01;
  frame[10] = 0x64;
  frame[11] = 0x64;
  const platform::DateTime now = f.env.clock.Now();
  frame[29] = static_cast<uint8_t>(now.year);
  frame[30] = static_cast<uint8_t>(now.month);
  frame[31] = static_cast<uint8_t>(now.day);
  frame[32] = static_cast<uint8_t>(now.hour);
  frame[33] = static_cast<uint8_t>(now.minute);
  frames::Seal(f, frame);
  frames::SendServiceFrame(f, frame);
}

// Model 2's article-mode frames go out under the answer timer like its
// article commands: a device that does not answer the request would
// otherwise leave the loop waiting with nothing to end it.
void RequestArticleMode(TForm1& f) {
  f.ResetRx();
  frames::SendShortCommand(f, frames::Short(0x00, std::string("\x02\x11", 2)).Str());
}

void ContinueArticleMode(TForm1& f) {
  f.ResetRx();
  frames::SendShortCommand(f, frames::Short(0x20, "").Str());
}

void CloseArticleMode(TForm1& f) {
  f.ResetRx();
  frames::SendShortCommand(f, frames::Short(0x10, "").Str());
}

}  // namespace commands
