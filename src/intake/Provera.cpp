// The article check and the receipt start. A device sells only what it has
// stored under an article number, so every item line is looked up in the
// local article table, which mirrors the device's article memory: a known,
// unchanged article is sold under its number, anything else is written to
// the device first and enters the table on the device's confirmation.
#include "articles/ArtUnit.h"
#include "cashregister/Answers.h"
#include "core/MainForm.h"
#include "shell/dialogunit.h"

namespace {

// Rows of the local table each model's article memory holds.
int Capacity(int model) {
  switch (model) {
    case 1:
      return 4000;
    case 2:
    case 3:
      return 3000;
    case 4:
      return 60000;
    case 5:
      return 12000;
    default:
      return 0;
  }
}

// Texts are compared with blanks removed at both ends, letter case counting.
std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

std::string Text(platform::DataSet& t, const char* field) { return Trim(t.FieldByName(field).AsString()); }

// The rows, in SIFRA order, whose point-of-sale code or bar code is the
// line's code; through the table's lookup index, not a walk. Model 2 counts
// a field without a value as an empty code.
std::vector<int> RowsWithCode(platform::DataSet& t, const std::string& code, bool noValueIsEmpty = false) {
  return t.LocateTrimmed({"KSIFRA", "BARKOD"}, code, noValueIsEmpty);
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
  f.BtnStart1Click();
  // The check can run from an answer that has just closed a question still
  // leaving the screen; the refusal waits for it instead of being lost.
  cashregister::WhenDialogFree(f, [&f, text] {
    f.Dialog->SetModes(false, true);
    f.Dialog->Prikazi("GRESKA", text);
  });
}

}  // namespace

void TForm1::PocetakRacuna() {
  platform::DataSet& t = frmArt->setArtikli;
  if (modelIndex == 4) {
    BitBtn1.SetEnabled(false);
    BtnIzvestaji.SetEnabled(false);
    receiptContext = true;
    if (t.IsEmpty()) {
      Refuse(*this,
             "Lokalna baza nije sinhronizovana sa bazom u fiskalnom stampacu.Uradite citanje artikala iz fiskalnog "
             "stampaca.");
      return;
    }
    if (t.RecordCount() >= Capacity(4)) {
      Refuse(*this, "Napunili ste bazu artikala. Uradite praznjenje fiskalnog stampaca!");
      return;
    }
    // The printer's answers call Provera for each line after the opening.
    nextArticleNumber = NextNumber(t);
    receiptEndSent = false;
    receiptInProgress = true;
    Prijava(receiptLines[0]);
    return;
  }
  BitBtn1.SetEnabled(false);
  receiptContext = true;
  // The check starts at the first item line. A receipt with more than one
  // header line would otherwise end the check at its second header and sell
  // every item under article number 0.
  checkIndex = 1;
  while (checkIndex < kReceiptLines - 1 && receiptLines[checkIndex].tag == kTagHeader) ++checkIndex;
  if (modelIndex == 3) {
    // Model 3 takes article writes only inside an open receipt; the answer
    // to this opening starts the check, and Send opens it again after it.
    checkAfterOpen = true;
    Prijava(receiptLines[0]);
    return;
  }
  Provera(checkIndex);
}

void TForm1::Provera(int index) {
  articleNew = false;
  articleReplaced = false;
  articlePriceChanged = false;
  rewritingOldArticle = false;
  if (index < 0 || index >= kReceiptLines) return;
  racun& line = receiptLines[index];
  platform::DataSet& t = frmArt->setArtikli;

  if (modelIndex == 4) {
    if (line.tag != kTagItem) {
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
        line.articleNumber = nextArticleNumber++;
        rewritingOldArticle = true;
        UpisArtikla(t.FieldByName("SIFRA").AsInteger(), t.FieldByName("NAZIV").AsString(), "",
                    t.FieldByName("PORESKA_GRUPA").AsInteger(), t.FieldByName("CENA").AsFloat());
      }
      return;
    }
    // The printer stores a new article from the sale itself.
    line.articleNumber = nextArticleNumber++;
    if (!Is_Number(line.code)) line.deviceCode = PaddedNumber(line.articleNumber);
    ProdajaArt(line);
    return;
  }

  // Past the last item the receipt is opened. The walk ends here before the
  // table is looked at, so that the article that has just filled the table
  // is still sold; the next item or receipt finds the table full.
  if (line.tag != kTagItem) {
    Send();
    return;
  }
  if (t.IsEmpty()) {
    Refuse(*this, "Lokalna baza nije sinhronizovana sa bazom u kasi.Uradite citanje iz kase.");
    return;
  }
  // A table that has grown past the device's memory (by an import, say) is
  // as full as one that has just reached it.
  if (t.RecordCount() >= Capacity(modelIndex)) {
    Refuse(*this, "Napunili ste bazu artikala. Uraditi praznjenje kase!");
    return;
  }
  int32_t next = NextNumber(t);
  // Position 704 of the Tessaro is not an article position.
  if (modelIndex == 1 && next == 704) next = 705;

  if (modelIndex == 2) {
    // Model 2 sells only what its memory holds as it is: articles are
    // written to it from the article window, never during a receipt.
    for (const int row : RowsWithCode(t, line.code, true)) {
      t.SetRecNo(row);
      if (SameNameAndGroup(t, line) && t.FieldByName("CENA").AsFloat() == line.price) {
        line.articleNumber = t.FieldByName("SIFRA").AsInteger();
        ++checkIndex;
        Provera(checkIndex);
        return;
      }
    }
    AddError("Pokusana prodaja artikla koji se ne nalazi u bazi kase!");
    PrebaciGreska(bonFileName, true);
    if (running) Timer.SetEnabled(true);
    return;
  }

  for (const int row : RowsWithCode(t, line.code)) {
    t.SetRecNo(row);
    if (SameNameAndGroup(t, line)) {
      line.articleNumber = t.FieldByName("SIFRA").AsInteger();
      if (t.FieldByName("CENA").AsFloat() == line.price) {
        ++checkIndex;
        Provera(checkIndex);
        return;
      }
      // Same article, new price: it keeps its number. The flag marks the
      // write as the check's, so that its answer is told from a stray one.
      articlePriceChanged = true;
      UpisArtikla(line.articleNumber, line.name, t.FieldByName("BARKOD").AsString(), line.taxGroup, line.price);
      return;
    }
    // Another article under this code: the item is stored under the next
    // number with the old bar code, and the old article then loses its code.
    articleReplaced = true;
    movedArticleCode = t.FieldByName("KSIFRA").AsString();
    movedArticleBarcode = t.FieldByName("BARKOD").AsString();
    line.articleNumber = next;
    UpisArtikla(next, line.name, movedArticleBarcode, line.taxGroup, line.price);
    return;
  }

  articleNew = true;
  line.articleNumber = next;
  if (!Is_Number(line.code)) line.deviceCode = PaddedNumber(line.articleNumber);
  UpisArtikla(line.articleNumber, line.name, line.deviceCode, line.taxGroup, line.price);
}

void TForm1::Send() {
  receiptEndSent = false;
  receiptInProgress = true;
  Prijava(receiptLines[0]);
}
