// The article check and the receipt start. A device sells only what it has
// stored under an article number, so every item line is looked up in the
// local article table, which mirrors the device's article memory: a known,
// unchanged article is sold under its number, anything else is written to
// the device first and enters the table on the device's confirmation.
#include <string_view>
#include <vector>

#include "commands/Commands.h"
#include "core/MainForm.h"
#include "core/Models.h"
#include "core/Text.h"
#include "intake/Flow.h"

namespace {

std::string Text(platform::DataSet& t, const char* field) { return text::Trim(t.FieldByName(field).AsString()); }

// The rows, in SIFRA order, whose point-of-sale code or bar code is the
// line's code; through the table's lookup index, not a walk. Model 2 counts
// a field without a value as an empty code.
std::vector<int> RowsWithCode(platform::DataSet& t, const std::string& code, bool noValueIsEmpty = false) {
  return t.LocateTrimmed({"KSIFRA", "BARKOD"}, code, noValueIsEmpty);
}

// Asks the table for the articles of the item lines from index on, up to
// the first line that is not an item: the lines the check walks. A cash
// register's check goes through all of them without waiting for the device,
// and each line's lookup would otherwise wait on the memory for a large
// table's index slot, record and name in turn; asked for together, they
// arrive together.
void BringArticlesNear(platform::DataSet& t, const racun* lines, int index) {
  std::vector<std::string_view> codes;
  for (int i = index; i < kReceiptLines && lines[i].tag == kTagItem; ++i) codes.emplace_back(lines[i].code);
  t.PrefetchTrimmed({"KSIFRA", "BARKOD"}, codes);
}

bool SameNameAndGroup(platform::DataSet& t, const racun& line) {
  return Text(t, "NAZIV") == line.name && t.FieldByName("PORESKA_GRUPA").AsInteger() == line.taxGroup;
}

// The article number in decimal, padded on the left with blanks to the 13
// columns of a bar code: what the device gets for a code that is not one.
std::string PaddedNumber(int32_t number) {
  std::string s = std::to_string(number);
  if (s.size() < 13) s.insert(0, 13 - s.size(), ' ');
  return s;
}

// SIFRA of the table's last row plus one; 1 when that row has no SIFRA.
int32_t NextNumber(platform::DataSet& t) {
  t.Last();
  return t.FieldByName("SIFRA").AsInteger() + 1;
}

void Refuse(TForm1& f, const std::string& text) {
  f.Stop();
  // The check can run from an answer that has just closed a question still
  // leaving the screen; the refusal waits for it instead of being lost.
  f.windows->WhenDialogFree([&f, text] { f.windows->ShowMessage(MessageMode::OkOnly, "GRESKA", text); });
}

}  // namespace

void TForm1::PocetakRacuna() {
  platform::DataSet& t = setArtikli;
  printer.ownLinesTaken = false;
  // The record of the receipt goes on disk before the first frame.
  if (!journal.Begin(ReceiptFolder(), receipt.bonFileName, true, modelIndex, printer.lastReceiptNumber)) {
    if (!env.fs.FileExists(platform::JoinPath(ReceiptFolder(), receipt.bonFileName))) {
      // Gone since it was read: nothing to print.
      intake::ResumePoll(*this);
      return;
    }
    Journaled(false);
    return;
  }
  if (modelIndex == 4) {
    BitBtn1.SetEnabled(false);
    BtnIzvestaji.SetEnabled(false);
    receipt.receiptContext = true;
    if (t.IsEmpty()) {
      Refuse(*this,
             "Lokalna baza nije sinhronizovana sa bazom u fiskalnom stampacu.Uradite citanje artikala iz fiskalnog "
             "stampaca.");
      return;
    }
    if (t.RecordCount() >= Model(4).capacity) {
      Refuse(*this, "Napunili ste bazu artikala. Uradite praznjenje fiskalnog stampaca!");
      return;
    }
    // The printer's answers call Provera for each line after the opening.
    receipt.nextArticleNumber = NextNumber(t);
    Send();
    return;
  }
  BitBtn1.SetEnabled(false);
  receipt.receiptContext = true;
  // The check starts at the first item line. A receipt with more than one
  // header line would otherwise end the check at its second header and sell
  // every item under article number 0.
  receipt.checkIndex = 1;
  while (receipt.checkIndex < kReceiptLines - 1 && receipt.receiptLines[receipt.checkIndex].tag == kTagHeader)
    ++receipt.checkIndex;
  if (modelIndex == 3) {
    // Model 3 takes article writes only inside an open receipt; the answer
    // to this opening starts the check, and Send opens it again after it.
    receipt.checkAfterOpen = true;
    Prijava(receipt.receiptLines[0]);
    return;
  }
  Provera(receipt.checkIndex);
}

void TForm1::Provera(int index) {
  intake::ClearCheckFlags(*this);
  if (index < 0 || index >= kReceiptLines) return;
  racun& line = receipt.receiptLines[index];
  platform::DataSet& t = setArtikli;
  // The check's first item line: the walk through the receipt's items starts.
  if (line.tag == kTagItem && (index == 0 || receipt.receiptLines[index - 1].tag != kTagItem))
    BringArticlesNear(t, receipt.receiptLines, index);

  if (modelIndex == 4) {
    if (receipt.receiptInProgress && !Journaled(journal.Acknowledged(index, line.tag == kTagEnd))) return;
    // Reached when the line before it was refused and skipped: the end goes
    // out as after a payment. As a payment of nothing its answer would
    // step past the end with nothing sent, the bridge started and idle.
    if (line.tag == kTagEnd) {
      KrajRacuna();
      return;
    }
    if (line.tag != kTagItem) {
      if (!intake::SyncArticles(*this)) return;
      Placanje(line);
      return;
    }
    for (const int row : RowsWithCode(t, line.code)) {
      t.SetRecNo(row);
      if (SameNameAndGroup(t, line)) {
        // The sale carries the receipt's price; the printer takes it as is.
        line.articleNumber = t.FieldByName("SIFRA").AsInteger();
        ProdajaArt(line);
      } else {
        // The item becomes a new article; the old one is rewritten without
        // its code first, and the printer's answer goes on with the sale.
        line.articleNumber = receipt.nextArticleNumber++;
        receipt.rewritingOldArticle = true;
        UpisArtikla(t.FieldByName("SIFRA").AsInteger(), t.FieldByName("NAZIV").AsString(), "",
                    t.FieldByName("PORESKA_GRUPA").AsInteger(), t.FieldByName("CENA").AsFloat());
      }
      return;
    }
    // The printer stores a new article from the sale itself.
    line.articleNumber = receipt.nextArticleNumber++;
    if (!Is_Number(line.code)) line.deviceCode = PaddedNumber(line.articleNumber);
    ProdajaArt(line);
    return;
  }

  // Past the last item the receipt is opened. The walk ends here before the
  // table is looked at, so that the article that has just filled the table
  // is still sold; the next item or receipt finds the table full.
  if (line.tag != kTagItem) {
    if (!intake::SyncArticles(*this)) return;
    Send();
    return;
  }
  if (t.IsEmpty()) {
    Refuse(*this, "Lokalna baza nije sinhronizovana sa bazom u kasi.Uradite citanje iz kase.");
    return;
  }
  // A table that has grown past the device's memory (by an import, say) is
  // as full as one that has just reached it.
  if (t.RecordCount() >= Model(modelIndex).capacity) {
    Refuse(*this, "Napunili ste bazu artikala. Uraditi praznjenje kase!");
    return;
  }
  int32_t next = NextNumber(t);
  if (Model(modelIndex).skips704 && next == 704) next = 705;
  // Numbers with gaps (rows deleted in the article window, an import) put
  // the next number past the device's last position before the table has
  // as many rows: the device would refuse the write, so the table is as
  // full as one that has reached the device's memory.
  // Models 1 and 5 number their memory from 0, model 3 from 1.
  const int32_t lastPosition = Model(modelIndex).capacity - (Model(modelIndex).family == Family::Tessaro ? 1 : 0);
  auto nextFits = [&] {
    if (next <= lastPosition) return true;
    Refuse(*this, "Napunili ste bazu artikala. Uraditi praznjenje kase!");
    return false;
  };

  if (modelIndex == 2) {
    // Model 2 sells only what its memory holds as it is: articles are
    // written to it from the article window, never during a receipt.
    for (const int row : RowsWithCode(t, line.code, true)) {
      t.SetRecNo(row);
      if (SameNameAndGroup(t, line) && t.FieldByName("CENA").AsFloat() == line.price) {
        line.articleNumber = t.FieldByName("SIFRA").AsInteger();
        ++receipt.checkIndex;
        Provera(receipt.checkIndex);
        return;
      }
    }
    AddError("Pokusana prodaja artikla koji se ne nalazi u bazi kase!");
    PrebaciGreska(receipt.bonFileName, true);
    intake::ResumePoll(*this);
    return;
  }

  for (const int row : RowsWithCode(t, line.code)) {
    t.SetRecNo(row);
    if (SameNameAndGroup(t, line)) {
      line.articleNumber = t.FieldByName("SIFRA").AsInteger();
      if (t.FieldByName("CENA").AsFloat() == line.price) {
        ++receipt.checkIndex;
        Provera(receipt.checkIndex);
        return;
      }
      // Same article, new price: it keeps its number. The flag marks the
      // write as the check's, so that its answer is told from a stray one.
      receipt.articlePriceChanged = true;
      UpisArtikla(line.articleNumber, line.name, t.FieldByName("BARKOD").AsString(), line.taxGroup, line.price);
      return;
    }
    // Another article under this code: the item is stored under the next
    // number with the old bar code, and the old article then loses its code.
    if (!nextFits()) return;
    receipt.articleReplaced = true;
    receipt.movedArticleCode = t.FieldByName("KSIFRA").AsString();
    receipt.movedArticleBarcode = t.FieldByName("BARKOD").AsString();
    line.articleNumber = next;
    UpisArtikla(next, line.name, receipt.movedArticleBarcode, line.taxGroup, line.price);
    return;
  }

  if (!nextFits()) return;
  receipt.articleNew = true;
  line.articleNumber = next;
  if (!Is_Number(line.code)) line.deviceCode = PaddedNumber(line.articleNumber);
  UpisArtikla(line.articleNumber, line.name, line.deviceCode, line.taxGroup, line.price);
}

void TForm1::Send() {
  receipt.receiptEndSent = false;
  receipt.receiptInProgress = true;
  Prijava(receipt.receiptLines[0]);
}
