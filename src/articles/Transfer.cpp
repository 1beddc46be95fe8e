// The five device buttons of the article window. Each starts its loop and
// returns; the device's answers carry the loop on (cashregister/ for the
// cash registers, printer/ for the fiscal printer).
#include "articles/ArtUnit.h"
#include "commands/ArticleLoops.h"
#include "core/MainForm.h"

void TfrmArt::BtnKasaReadClick() { commands::StartReadAll(form1_); }
void TfrmArt::BtnKasaWriteClick() { commands::StartWriteTable(form1_); }
void TfrmArt::BtnKWriteAllClick() { commands::StartWriteAll(form1_); }
void TfrmArt::BtnKEmptyClick() { commands::StartEmptying(form1_); }
void TfrmArt::BtnSyncClick() { commands::StartClockSync(form1_); }
