#include "articles/ArtUnit.h"

// The device loops of the article window (read, write, write-all, empty,
// clock) come with the article transfer; until then the buttons start
// nothing.
void TfrmArt::BtnKasaReadClick() {}
void TfrmArt::BtnKasaWriteClick() {}
void TfrmArt::BtnKWriteAllClick() {}
void TfrmArt::BtnKEmptyClick() {}
void TfrmArt::BtnSyncClick() {}
