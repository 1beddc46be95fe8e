// What a positive answer does during a receipt on the cash registers: the
// local article table follows each article write of the check, each
// acknowledged line sends the next one, and the closing answer archives the
// receipt file.
#include "cashregister/Answers.h"
#include "core/ArticleTable.h"
#include "core/Models.h"

namespace cashregister {

namespace {

constexpr const char* kNoBarcode = "0000000000000";

platform::DataSet& Articles(TForm1& f) { return f.setArtikli; }

void AppendArticle(platform::DataSet& t, const std::string& code, int32_t number, const std::string& barcode,
                   const racun& line) {
  t.Append();
  t.FieldByName("KSIFRA").SetAsString(code);
  t.FieldByName("SIFRA").SetAsInteger(number);
  t.FieldByName("BARKOD").SetAsString(barcode);
  t.FieldByName("NAZIV").SetAsString(line.name);
  t.FieldByName("CENA").SetAsFloat(line.price);
  t.FieldByName("PORESKA_GRUPA").SetAsInteger(line.taxGroup);
  t.Post();
}

// The receipt is through on the device: the file goes to the archive and
// the next file may be taken.
void ReceiptDone(TForm1& f) {
  f.Prebaci(f.receipt.bonFileName, true);
  GoOn(f);
  f.receipt.receiptContext = false;
  f.receipt.receiptInProgress = false;
}

// Models 2 and 3: the answer to a receipt line moves the step on; an
// accepted line sends the next one, or archives the receipt once the end
// has been answered.
void LineAnswered(TForm1& f, bool refused, void (*lineRefused)(TForm1&)) {
  ++f.receipt.stepIndex;
  if (!f.receipt.receiptInProgress) return;
  if (refused) {
    lineRefused(f);
    return;
  }
  f.ResetRx();
  if (f.receipt.receiptEndSent)
    ReceiptDone(f);
  else
    NextLine(f);
}

}  // namespace

void CheckArticleWritten(TForm1& f) {
  // A write whose receipt has been given up meanwhile changes nothing.
  if (!CheckWriteInFlight(f) || f.receipt.checkIndex < 0 || f.receipt.checkIndex >= kReceiptLines) return;
  const racun& line = f.receipt.receiptLines[f.receipt.checkIndex];
  platform::DataSet& t = Articles(f);
  // The cursor still stands on the row the check decided on.
  if (f.receipt.articleReplaced || f.receipt.rewritingOldArticle) {
    t.Edit();
    t.FieldByName("KSIFRA").Clear();
    t.FieldByName("BARKOD").Clear();
    t.Post();
    if (!f.receipt.rewritingOldArticle) {
      // The item is stored under its new number; the old article keeps its
      // number on the device but must lose the code it has handed on.
      f.receipt.rewritingOldArticle = true;
      if (!SaveArticles(f)) return;
      f.UpisArtikla(t.FieldByName("SIFRA").AsInteger(), t.FieldByName("NAZIV").AsString(), kNoBarcode,
                    t.FieldByName("PORESKA_GRUPA").AsInteger(), t.FieldByName("CENA").AsFloat());
      return;
    }
    AppendArticle(t, f.receipt.movedArticleCode, line.articleNumber, f.receipt.movedArticleBarcode, line);
  } else if (f.receipt.articleNew) {
    AppendArticle(t, line.code, line.articleNumber, line.deviceCode, line);
  } else {
    t.Edit();
    t.FieldByName("CENA").SetAsFloat(line.price);
    t.Post();
  }
  if (!SaveArticles(f)) return;
  ++f.receipt.checkIndex;
  f.Provera(f.receipt.checkIndex);
}

void TessaroAcknowledged(TForm1& f, const Answer& a) {
  ++f.receipt.stepIndex;
  const bool refused = a[9] == 0xFF;
  if (f.command.commandActive) {
    // The drawer command waits under the answer timer; this answer ends it.
    f.link.answerPending = false;
    if (refused) {
      TessaroCommandRefused(f);
      return;
    }
    // The drawer needs a moment before the next command reaches the device.
    f.env.loop.Sleep(300);
    f.Prebaci(f.command.commandFileName, false);
    GoOn(f);
    f.command.commandActive = false;
    return;
  }
  // A late acknowledgement of a receipt that has been given up.
  if (!f.receipt.receiptInProgress) return;
  if (refused) {
    TessaroLineRefused(f, a[10]);
    return;
  }
  f.ResetRx();
  NextLine(f);
}

void TessaroReceiptClosed(TForm1& f, const Answer& a) {
  if (!f.receipt.receiptInProgress) return;
  const int64_t number = (int64_t{a[11]} << 24) | (int64_t{a[12]} << 16) | (int64_t{a[13]} << 8) | a[14];
  f.PrebaciTessaro(f.receipt.bonFileName, true, number);
  ResumePoll(f);
  f.windows->ShowReady(false);
  f.receipt.receiptContext = false;
  f.receipt.receiptInProgress = false;
}

void QuadrelAcknowledged(TForm1& f, const Answer& a) { LineAnswered(f, a[9] != 0xFF, QuadrelLineRefused); }

void NoviAcknowledged(TForm1& f, const Answer& a) {
  const bool refused = a[9] == 0x00;
  if (f.receipt.checkAfterOpen) {
    // The opening sent ahead of the check: the check starts whatever the
    // status.
    f.receipt.checkAfterOpen = false;
    f.ResetRx();
    f.Provera(f.receipt.checkIndex);
    return;
  }
  if (CheckWriteInFlight(f)) {
    if (refused) {
      NoviCheckWriteRefused(f);
    } else {
      f.ResetRx();
      CheckArticleWritten(f);
    }
    return;
  }
  LineAnswered(f, refused, NoviLineRefused);
}

}  // namespace cashregister
