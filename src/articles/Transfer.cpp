#include "articles/ArtUnit.h"
#include "core/MainForm.h"

namespace {

// The transfer of the article memory to and from the device is not part of
// the bridge yet. The buttons say so instead of starting nothing, so that an
// operator never waits for a transfer that does not run.
void NotAvailable(TForm1& form1) {
  form1.windows->ShowMessage(MessageMode::OkOnly, "Obavestenje!",
                             "Prenos artikala sa uredjajem trenutno nije moguce koristiti!");
}

}  // namespace

void TfrmArt::BtnKasaReadClick() { NotAvailable(form1_); }
void TfrmArt::BtnKasaWriteClick() { NotAvailable(form1_); }
void TfrmArt::BtnKWriteAllClick() { NotAvailable(form1_); }
void TfrmArt::BtnKEmptyClick() { NotAvailable(form1_); }
void TfrmArt::BtnSyncClick() { NotAvailable(form1_); }
