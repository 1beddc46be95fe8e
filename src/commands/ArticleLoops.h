// The article window's device operations: each button only starts its
// loop (flag set, buttons disabled, table prepared, first frame sent); the
// answers carry it on. The emptying is also started by the command file
// IK.sys, without the window.
//
//   model 1, 5   read: 0x73 per position    write: 0x74 per row
//   model 2      article mode first (5F 00 02 02 11 0D), then short frames
//   model 3      every operation starts with the opening frame
//   model 4      the printer's own commands; its answers end the loops
#pragma once

#include <string>

#include "core/MainForm.h"

namespace commands {

// The point-of-sale application's code of an article without a bar code.
inline const std::string kNoBarcode = "0000000000000";
// The article the emptying leaves in position 1 of models 2 and 3 (code
// page 1251): "ТЕСТ АРТИКАЛ 1".
extern const std::string kTestArticle;
// Model 2's ready answer writes it without the blank: "ТЕСТ АРТИКАЛ1".
extern const std::string kTestArticleQuadrel;

void StartReadAll(TForm1& f);
void StartWriteTable(TForm1& f);
void StartWriteAll(TForm1& f);
void StartEmptying(TForm1& f);
// Model 4: the computer's clock from the printer's.
void StartClockSync(TForm1& f);

// Model 3: the opening frame every article operation starts with.
void OpenArticleWork(TForm1& f);
// Model 2's article mode: the request, the continue frame after its
// answer, and the close frame that ends every loop.
void RequestArticleMode(TForm1& f);
void ContinueArticleMode(TForm1& f);
void CloseArticleMode(TForm1& f);

// UpisArtikla with the loop's current row: its SIFRA, NAZIV, BARKOD,
// PORESKA_GRUPA and CENA.
void WriteLoopRow(TForm1& f);

// Every loop flag cleared: nothing of the article window runs any more.
void ClearLoopFlags(TForm1& f);

}  // namespace commands
