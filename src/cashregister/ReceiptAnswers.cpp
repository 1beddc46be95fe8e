// What a positive answer does during a receipt on the cash registers: the
// local article table follows each article write of the check, each
// acknowledged line sends the next one, and the closing answer archives the
// receipt file.
#include "articles/ArtUnit.h"
#include "cashregister/Answers.h"

namespace cashregister {

namespace {

constexpr const char* kNoBarcode = "0000000000000";

platform::DataSet& Articles(TForm1& f) { return f.frmArt->setArtikli; }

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
  f.Prebaci(f.bonFileName, true);
  ResumePoll(f);
  f.BtnStart.SetEnabled(true);
  f.BitBtn1.SetEnabled(false);
  f.receiptContext = false;
  f.receiptInProgress = false;
}

// Models 2 and 3: the answer to a receipt line moves the step on; an
// accepted line sends the next one, or archives the receipt once the end
// has been answered.
void LineAnswered(TForm1& f, bool refused, void (*lineRefused)(TForm1&)) {
  ++f.stepIndex;
  if (!f.receiptInProgress) return;
  if (refused) {
    lineRefused(f);
    return;
  }
  f.ResetRx();
  if (f.receiptEndSent)
    ReceiptDone(f);
  else
    NextLine(f);
}

}  // namespace

void ResumePoll(TForm1& f) {
  if (f.running) f.Timer.SetEnabled(true);
}

void ClearCheckFlags(TForm1& f) {
  f.articleNew = false;
  f.articleReplaced = false;
  f.articlePriceChanged = false;
  f.rewritingOldArticle = false;
}

bool CheckWriteInFlight(const TForm1& f) {
  return f.articleNew || f.articleReplaced || f.articlePriceChanged || f.rewritingOldArticle;
}

void SaveArticles(TForm1& f) { Articles(f).SaveToFile(f.env.WorkFile("artikli.dat")); }

void NextLine(TForm1& f) {
  // After the end marker there is no line left to send.
  if (f.stepIndex < 0 || f.stepIndex >= kReceiptLines) return;
  racun& line = f.receiptLines[f.stepIndex];
  switch (line.tag) {
    case kTagHeader:
      f.Prijava(line);
      break;
    case kTagItem:
      f.ProdajaArt(line);
      break;
    case kTagPayment:
      f.Placanje(line);
      break;
    case kTagEnd:
      // Models 1 and 5 close the receipt themselves after a cash payment of
      // nothing; models 2 and 3 are told to.
      if (f.modelIndex == 1 || f.modelIndex == 5) {
        f.Placanje(line);
      } else {
        f.receiptEndSent = true;
        f.KrajRacuna();
      }
      break;
    default:
      break;
  }
}

void CheckArticleWritten(TForm1& f) {
  // A write whose receipt has been given up meanwhile changes nothing.
  if (!CheckWriteInFlight(f) || f.checkIndex < 0 || f.checkIndex >= kReceiptLines) return;
  const racun& line = f.receiptLines[f.checkIndex];
  platform::DataSet& t = Articles(f);
  // The cursor still stands on the row the check decided on.
  if (f.articleReplaced || f.rewritingOldArticle) {
    t.Edit();
    t.FieldByName("KSIFRA").Clear();
    t.FieldByName("BARKOD").Clear();
    t.Post();
    if (!f.rewritingOldArticle) {
      // The item is stored under its new number; the old article keeps its
      // number on the device but must lose the code it has handed on.
      f.rewritingOldArticle = true;
      SaveArticles(f);
      f.UpisArtikla(t.FieldByName("SIFRA").AsInteger(), t.FieldByName("NAZIV").AsString(), kNoBarcode,
                    t.FieldByName("PORESKA_GRUPA").AsInteger(), t.FieldByName("CENA").AsFloat());
      return;
    }
    AppendArticle(t, f.movedArticleCode, line.articleNumber, f.movedArticleBarcode, line);
  } else if (f.articleNew) {
    AppendArticle(t, line.code, line.articleNumber, line.deviceCode, line);
  } else {
    t.Edit();
    t.FieldByName("CENA").SetAsFloat(line.price);
    t.Post();
  }
  SaveArticles(f);
  ++f.checkIndex;
  f.Provera(f.checkIndex);
}

void TessaroAcknowledged(TForm1& f, const Answer& a) {
  ++f.stepIndex;
  const bool refused = a[9] == 0xFF;
  if (f.commandActive) {
    // The drawer command waits under the answer timer; this answer ends it.
    f.answerPending = false;
    if (refused) {
      TessaroCommandRefused(f);
      return;
    }
    // The drawer needs a moment before the next command reaches the device.
    f.env.loop.Sleep(300);
    f.Prebaci(f.commandFileName, false);
    ResumePoll(f);
    f.BtnStart.SetEnabled(true);
    f.BitBtn1.SetEnabled(false);
    f.commandActive = false;
    return;
  }
  // A late acknowledgement of a receipt that has been given up.
  if (!f.receiptInProgress) return;
  if (refused) {
    TessaroLineRefused(f, a[10]);
    return;
  }
  f.ResetRx();
  NextLine(f);
}

void TessaroReceiptClosed(TForm1& f, const Answer& a) {
  if (!f.receiptInProgress) return;
  const int64_t number = (int64_t{a[11]} << 24) | (int64_t{a[12]} << 16) | (int64_t{a[13]} << 8) | a[14];
  f.PrebaciTessaro(f.bonFileName, true, number);
  ResumePoll(f);
  f.BtnStart.SetEnabled(true);
  f.receiptContext = false;
  f.receiptInProgress = false;
}

void QuadrelAcknowledged(TForm1& f, const Answer& a) { LineAnswered(f, a[9] != 0xFF, QuadrelLineRefused); }

void NoviAcknowledged(TForm1& f, const Answer& a) {
  const bool refused = a[9] == 0x00;
  if (f.checkAfterOpen) {
    // The opening sent ahead of the check: the check starts whatever the
    // status.
    f.checkAfterOpen = false;
    f.ResetRx();
    f.Provera(f.checkIndex);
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
