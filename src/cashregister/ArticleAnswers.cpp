// Answers that drive the article window's device loops.
//
// NOTE: the loops themselves (read all, write the table, write all, empty
// the device, model 2's article mode) come with the article transfer, which
// fills in these functions. Until then they take the answer after its first
// steps and do nothing more; the one thing a receipt needs from them is
// that a 0x74 with no write loop running is left to the article check.
#include "cashregister/Answers.h"

namespace cashregister {

void TessaroArticleRead(TForm1& f, const Answer& a) {
  (void)f;
  (void)a;
}

bool TessaroArticleLoopWritten(TForm1& f, const Answer& a) {
  (void)a;
  return f.articleLoop.WriteLoopRunning();
}

void QuadrelArticleModeAnswer(TForm1& f, uint8_t code, const Answer& a) {
  (void)f;
  (void)code;
  (void)a;
}

void NoviArticleRead(TForm1& f, const Answer& a) {
  (void)f;
  (void)a;
}

void NoviArticleWindowAcknowledged(TForm1& f, const Answer& a) {
  (void)f;
  (void)a;
}

}  // namespace cashregister
