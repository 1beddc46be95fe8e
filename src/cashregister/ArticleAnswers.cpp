// Answers that drive the article window's device loops on the cash
// registers: read the whole memory, write the table, write it and clear
// every other position, empty the memory. One frame per answer; each answer
// updates the table and the counter and sends the next frame, until the
// loop reaches the model's last position, runs out of rows, or the window
// has been closed.
//
// Emptying, models 1 and 5: the check article (a random name) is written to
// position 0 and read back. A name that comes back different means the
// device takes no article changes before its daily report: nothing is
// cleared. Model 3 checks the same way in position 1; model 2 has no check,
// its article mode is refused instead.
#include <cstdint>
#include <string>

#include "cashregister/Answers.h"
#include "commands/ArticleLoops.h"
#include "core/ArticleLoop.h"
#include "core/Models.h"
#include "core/Text.h"

namespace cashregister {

namespace {

using commands::kNoBarcode;
using commands::kTestArticle;

constexpr const char* kReportFirst = "Morate prvo uraditi dnevni izvestaj da bi ispraznili kasu!";
constexpr const char* kReportDue = "Morate uraditi dnevni izvestaj da bi ispraznili kasu!";
constexpr const char* kLimitedMode = "Nije uradjen dnevni izvestaj.Ogranicene mogucnosti!!";

// Positions 1 to 3000 of models 2 and 3.
constexpr int kQuadrelLast = 3000;

ArticleLoopState& Loop(TForm1& f) { return f.articleLoop; }
int32_t& Step(TForm1& f) { return f.receipt.stepIndex; }

uint32_t Le32(const Answer& a, int at) {
  return static_cast<uint32_t>(a[at]) | (static_cast<uint32_t>(a[at + 1]) << 8) |
         (static_cast<uint32_t>(a[at + 2]) << 16) | (static_cast<uint32_t>(a[at + 3]) << 24);
}

void Counter(TForm1& f, const std::string& text) { f.windows->SetArticleCounter(text); }
void Counter(TForm1& f, int32_t n) { Counter(f, std::to_string(n)); }

void DefaultCursor(TForm1& f) { f.windows->SetWaitCursor(false); }

// The common loop end: the nine article buttons and the default cursor.
void LoopEnd(TForm1& f) { f.windows->EnableArticleButtons(ArticleButtons::Article); }

void Clear(TForm1& f, int32_t position) { f.UpisArtikla(position, "", kNoBarcode, 0, 0); }

// A row read from the device: both codes get the decoded bar code.
void AppendRead(TForm1& f, int32_t number, const std::string& name, const std::string& barcode, double price,
                int32_t tax) {
  if (name.empty()) return;
  articleloop::Append(f, {number, barcode, barcode, name, price, tax});
}

// The test row the emptying leaves, so that the table is never empty (the
// receipt's article check refuses an empty table).
void AppendTestRow(TForm1& f, int32_t sifra, double cena) {
  articleloop::Append(f, {sifra, "0000000000000", "", kTestArticle, cena, 0});
}

// The emptying's table step: the row of the position whose clearing has
// just been acknowledged goes, and the test row takes the first position.
void FollowDevice(TForm1& f, int32_t position, int32_t testPosition, int32_t testSifra, double testCena) {
  if (articleloop::AtEnd(f)) {
    if (position == testPosition) AppendTestRow(f, testSifra, testCena);
  } else if (articleloop::Sifra(f) == position) {
    articleloop::DeleteCurrent(f);
    if (position == testPosition) AppendTestRow(f, testSifra, testCena);
  }
  SaveArticles(f);
}

// The command file of an emptying that the check refused goes to the error
// folder with the reason, and the next file is taken.
void CheckFailedCommand(TForm1& f) {
  if (!f.command.commandActive) return;
  GiveUpCommand(f, kReportDue);
  GoOn(f);
}

// A finished emptying ends its command file in the error folder with an
// empty description: that is how the point-of-sale application learns it
// is done.
void EmptyingDoneCommand(TForm1& f) {
  if (!f.command.commandActive) return;
  f.PrebaciGreska(f.command.commandFileName, false);
  f.command.commandActive = false;
  ResumePoll(f);
  f.windows->ShowReady(false);
}

// A loop the device refused: it ends there with a message naming what was
// refused; an emptying's command file goes to the error folder with it.
void LoopRefused(TForm1& f, const std::string& text) {
  const bool command = f.command.commandActive && Loop(f).emptyingRunning;
  commands::ClearLoopFlags(f);
  Counter(f, "");
  LoopEnd(f);
  if (command) {
    GiveUpCommand(f, text);
    GoOn(f);
  }
  f.windows->WhenDialogFree([&f, text] { f.windows->ShowMessage(MessageMode::Plain, "Greska!", text); });
}

bool AnyLoop(TForm1& f) { return Loop(f).readAllRunning || Loop(f).WriteLoopRunning(); }

// What the last article frame asked for, as the operator's texts name it.
std::string RefusedRequest(TForm1& f) {
  const uint8_t* frame = f.link.lastFrame;
  const int number = frame[9] | (frame[10] << 8);
  switch (frame[7]) {
    case 0x01:
      return "Kasa je odbila otvaranje rada sa artiklima!";
    case 0x73:
    case 0x14:
      return "Kasa je odbila citanje artikla " + std::to_string(number) + "!";
    default:
      return "Kasa je odbila upis artikla " + std::to_string(number) + "!";
  }
}

// Bytes of a name field: control bytes (and 0xFF) left out, up to the
// first 0x00 when stopAtZero.
std::string NameBytes(const Answer& a, int from, int to, bool stopAtZero, bool dropFF) {
  std::string name;
  for (int i = from; i <= to; ++i) {
    const uint8_t b = a[i];
    if (stopAtZero && b == 0x00) break;
    if (b < 0x20 || (dropFF && b == 0xFF)) continue;
    name += static_cast<char>(b);
  }
  return name;
}

// ---- Models 1 and 5 -------------------------------------------------------

int32_t TessaroLast(const TForm1& f) { return Model(f.modelIndex).capacity; }

void TessaroCheckAnswer(TForm1& f, const std::string& name) {
  ArticleLoopState& l = Loop(f);
  if (text::Trim(name) != l.testArticleName || l.articleWindowClosed) {
    l.emptyCheckPending = false;
    l.emptyingRunning = false;
    LoopEnd(f);
    if (f.modelIndex == 5)
      f.windows->ShowWarning(kReportDue);
    else
      f.windows->ShowMessage(MessageMode::Plain, "Upozorenje!", kReportFirst);
    CheckFailedCommand(f);
    return;
  }
  l.emptyCheckPending = false;
  Clear(f, Step(f));
}

void TessaroEmptyingWritten(TForm1& f) {
  ArticleLoopState& l = Loop(f);
  const int32_t last = TessaroLast(f);
  if (l.emptyCheckPending && !l.articleWindowClosed) {
    f.CitanjeArtikla(0);  // the check article read back
    return;
  }
  if (Step(f) >= last - 1 || l.articleWindowClosed) {
    // The last position's clearing has been acknowledged too: its row goes
    // as every other one did, so that the table keeps nothing the device
    // no longer holds.
    if (!l.articleWindowClosed) FollowDevice(f, Step(f), 0, 0, 1);
    l.emptyingRunning = false;
    l.emptyCheckPending = false;
    LoopEnd(f);
    Counter(f, "");
    f.Labela.SetCaption("");
    SaveArticles(f);
    EmptyingDoneCommand(f);
    return;
  }
  FollowDevice(f, Step(f), 0, 0, 1);
  ++Step(f);
  Counter(f, Step(f) + 1);
  f.Labela.SetCaption(std::to_string(Step(f) + 1));
  Clear(f, Step(f));
}

// Model 1 keeps no article in position 704: a row of that number is never
// written.
void NextWritableRow(TForm1& f) {
  articleloop::Next(f);
  if (Model(f.modelIndex).skips704 && !articleloop::AtEnd(f) && articleloop::Sifra(f) == 704) articleloop::Next(f);
}

void TessaroWriteAllWritten(TForm1& f) {
  ArticleLoopState& l = Loop(f);
  const int32_t last = TessaroLast(f);
  auto end = [&] {
    l.writeAllRunning = false;
    l.fillingEmpty = false;
    LoopEnd(f);
    Counter(f, "");
  };
  if (Step(f) >= last || l.articleWindowClosed) return end();
  if (!articleloop::AtEnd(f) && !l.fillingEmpty) {
    NextWritableRow(f);
    // Past the last row the last row is written once more, unless it is
    // the row the device has no position for.
    if (!(articleloop::AtEnd(f) && Model(f.modelIndex).skips704 && articleloop::Sifra(f) == 704)) {
      Step(f) = articleloop::Sifra(f);
      Counter(f, Step(f));
      commands::WriteLoopRow(f);
      return;
    }
  }
  // Fill phase: every position after the table's last row is cleared.
  l.fillingEmpty = true;
  ++Step(f);
  Counter(f, Step(f));
  if (Step(f) >= last) return end();
  Clear(f, Step(f));
}

void TessaroWriteTableWritten(TForm1& f) {
  NextWritableRow(f);
  if (!articleloop::AtEnd(f) && articleloop::Sifra(f) < TessaroLast(f)) {
    Step(f) = articleloop::Sifra(f);
    Counter(f, Step(f));
    commands::WriteLoopRow(f);
    return;
  }
  Loop(f).writeTableRunning = false;
  LoopEnd(f);
  Counter(f, "");
}

// ---- Model 2 --------------------------------------------------------------

void QuadrelFinishEmptying(TForm1& f) {
  Loop(f).emptyingRunning = false;
  DefaultCursor(f);
  Counter(f, "");
  platform::DataSet& t = f.setArtikli;
  t.EmptyDataSet();
  t.Recreate();
  articleloop::First(f);
  articleloop::Append(f, {0, "0000000000000", "", kTestArticle, 0, 0});
  SaveArticles(f);
  EmptyingDoneCommand(f);
  commands::CloseArticleMode(f);
}

// An IK.sys emptying after the article window was closed in this run: the
// closed window ends the loop at its first answer, as on the other cash
// registers, and the command file is finished as a complete emptying is,
// so that the bridge takes the next file. Nothing has been cleared, so the
// table stays as it is.
bool QuadrelClosedEmptyingCommand(TForm1& f) {
  if (!Loop(f).emptyingRunning || !f.command.commandActive) return false;
  Loop(f).emptyingRunning = false;
  DefaultCursor(f);
  Counter(f, "");
  EmptyingDoneCommand(f);
  commands::CloseArticleMode(f);
  return true;
}

void QuadrelReady(TForm1& f) {
  ArticleLoopState& l = Loop(f);
  if (l.articleWindowClosed) {
    QuadrelClosedEmptyingCommand(f);
    return;
  }
  if (l.writeTableRunning || l.writeAllRunning) {
    if (!articleloop::AtEnd(f) && articleloop::Sifra(f) <= kQuadrelLast) {
      commands::WriteLoopRow(f);
      return;
    }
    // Nothing left to write: the loop ends here rather than stand still
    // with the buttons off; the close frame's answer brings them back.
    l.writeTableRunning = false;
    l.writeAllRunning = false;
    l.fillingEmpty = false;
    Counter(f, "");
    commands::CloseArticleMode(f);
  } else if (l.emptyingRunning) {
    f.UpisArtikla(Step(f), commands::kTestArticleQuadrel, kNoBarcode, 0, 0);
  } else {
    f.CitanjeArtikla(Step(f));
  }
}

void QuadrelWritten(TForm1& f) {
  ArticleLoopState& l = Loop(f);
  if (l.articleWindowClosed) {
    LoopEnd(f);
    QuadrelClosedEmptyingCommand(f);
    return;
  }
  if (l.writeTableRunning) {
    articleloop::Next(f);
    ++Step(f);
    if (!articleloop::AtEnd(f) && articleloop::Sifra(f) <= kQuadrelLast) {
      Counter(f, articleloop::Sifra(f));
      commands::WriteLoopRow(f);
    } else {
      l.writeTableRunning = false;
      commands::CloseArticleMode(f);
    }
    return;
  }
  if (l.writeAllRunning) {
    auto end = [&] {
      l.writeAllRunning = false;
      l.fillingEmpty = false;
      DefaultCursor(f);
      Counter(f, "");
      commands::CloseArticleMode(f);
    };
    if (articleloop::Sifra(f) > kQuadrelLast) return end();
    if (articleloop::AtEnd(f) || l.fillingEmpty) {
      l.fillingEmpty = true;
      ++Step(f);
      if (Step(f) > kQuadrelLast) return end();
      Counter(f, Step(f));
      Clear(f, Step(f));
      return;
    }
    articleloop::Next(f);
    Step(f) = articleloop::Sifra(f);
    Counter(f, Step(f));
    commands::WriteLoopRow(f);
    return;
  }
  if (l.emptyingRunning) {
    if (Step(f) >= kQuadrelLast - 1) {
      // The last position is cleared without waiting for its answer.
      Clear(f, kQuadrelLast);
      QuadrelFinishEmptying(f);
      return;
    }
    FollowDevice(f, Step(f), 1, 1, 1);
    ++Step(f);
    Counter(f, Step(f));
    Clear(f, Step(f));
  }
}

void QuadrelRead(TForm1& f, const Answer& a) {
  const int32_t number = (a[3] << 8) | a[4];
  const std::string name = NameBytes(a, 5, 22, true, false) + NameBytes(a, 23, 40, true, false);
  Counter(f, number);
  AppendRead(f, number, name, f.BCDToBarkod(&a.bytes[48]), Le32(a, 43) / 100.0, a[47]);
  ++Step(f);
  if (Step(f) >= kQuadrelLast || Loop(f).articleWindowClosed) {
    Loop(f).readAllRunning = false;
    commands::CloseArticleMode(f);  // its answer brings the buttons back
    return;
  }
  f.CitanjeArtikla(Step(f));
}

// ---- Model 3 --------------------------------------------------------------

void NoviEmptyingAcknowledged(TForm1& f, int32_t s) {
  ArticleLoopState& l = Loop(f);
  if (l.emptyCheckPending) {
    if (s == 0)
      f.UpisArtikla(1, l.testArticleName, " ", 0, 0);  // the check article
    else if (s + 1 == 2)
      f.CitanjeArtikla(1);  // and read back
    return;
  }
  if (s == 0) {
    Counter(f, Step(f));
    f.UpisArtikla(Step(f), kTestArticle, kNoBarcode, 0, 0);
    return;
  }
  if (Step(f) >= kQuadrelLast || l.articleWindowClosed) {
    // The last position is cleared without waiting for its answer. The
    // rows of the last two positions go as every other one did.
    const bool reachedEnd = !l.articleWindowClosed;
    Clear(f, kQuadrelLast);
    if (reachedEnd) {
      FollowDevice(f, Step(f) - 1, 1, 1, 1);
      FollowDevice(f, kQuadrelLast, 1, 1, 1);
    }
    l.emptyingRunning = false;
    DefaultCursor(f);
    Counter(f, "");
    f.Labela.SetCaption("");
    SaveArticles(f);
    LoopEnd(f);
    EmptyingDoneCommand(f);
    return;
  }
  // The position acknowledged is the one before stepIndex.
  FollowDevice(f, Step(f) - 1, 1, 1, 1);
  Counter(f, Step(f));
  f.Labela.SetCaption(std::to_string(Step(f)));
  Clear(f, Step(f));
}

}  // namespace

// ---- Entry points -----------------------------------------------------------

void TessaroArticleRead(TForm1& f, const Answer& a) {
  const std::string name = f.dekodiraj(NameBytes(a, 11, 46, false, true));
  if (Loop(f).emptyCheckPending) {
    TessaroCheckAnswer(f, name);
    return;
  }
  // Every read answer without a check is a step of the read loop.
  const int32_t number = a[9] | (a[10] << 8);
  Counter(f, number + 1);
  AppendRead(f, number, name, f.BCDToBarkod(&a.bytes[48]), Le32(a, 57) / 100.0, a[55] & 0x0F);
  ++Step(f);
  if (Step(f) >= TessaroLast(f) || Loop(f).articleWindowClosed) {
    Loop(f).readAllRunning = false;
    LoopEnd(f);
    Counter(f, "");
    return;
  }
  if (Model(f.modelIndex).skips704 && Step(f) == 704) Step(f) = 705;
  f.CitanjeArtikla(Step(f));
}

bool TessaroArticleLoopWritten(TForm1& f, const Answer& a) {
  ArticleLoopState& l = Loop(f);
  if (!l.WriteLoopRunning()) return false;
  if (a[9] == 0xFF) {
    LoopRefused(f, RefusedRequest(f));
    return true;
  }
  if (l.emptyingRunning)
    TessaroEmptyingWritten(f);
  else if (l.writeAllRunning)
    TessaroWriteAllWritten(f);
  else
    TessaroWriteTableWritten(f);
  return true;
}

bool TessaroArticleLoopRefused(TForm1& f, const Answer& a) {
  if (a[9] != 0xFF || f.receipt.receiptInProgress || !AnyLoop(f)) return false;
  LoopRefused(f, RefusedRequest(f));
  return true;
}

void QuadrelArticleModeAnswer(TForm1& f, uint8_t code, const Answer& a) {
  ArticleLoopState& l = Loop(f);
  switch (code) {
    case 0xFD:
    case 0x00:
    case 0x20:
    case 0x10:
      // The article-mode frames wait under the answer timer too.
      f.TimerKasa.SetEnabled(false);
      f.link.answerPending = false;
      break;
    default:
      break;
  }
  switch (code) {
    case 0xFD:
      if (l.emptyingRunning) {
        l.emptyingRunning = false;
        f.windows->ShowMessage(MessageMode::Plain, "Upozorenje!", kReportFirst);
        CheckFailedCommand(f);
        commands::CloseArticleMode(f);
        return;
      }
      f.windows->ShowMessage(MessageMode::Plain, "Greska", kLimitedMode);
      if (!l.writeTableRunning && !l.writeAllRunning) f.setArtikli.EmptyDataSet();
      commands::ContinueArticleMode(f);
      return;
    case 0x00:
      l.articleModeOpen = true;
      if (!l.WriteLoopRunning()) f.setArtikli.EmptyDataSet();
      commands::ContinueArticleMode(f);
      return;
    case 0x20:
      QuadrelReady(f);
      return;
    case 0x10:
      DefaultCursor(f);
      l.articleModeOpen = false;
      l.readAllRunning = false;
      LoopEnd(f);
      return;
    case 0x85:
      QuadrelWritten(f);
      return;
    case 0x80:
      QuadrelRead(f, a);
      return;
    default:
      return;
  }
}

void NoviArticleRead(TForm1& f, const Answer& a) {
  ArticleLoopState& l = Loop(f);
  const std::string name = f.dekodiraj(NameBytes(a, 11, 28, true, false) + NameBytes(a, 30, 47, true, false));
  if (l.emptyCheckPending) {
    if (text::Trim(name) != l.testArticleName || l.articleWindowClosed) {
      l.emptyCheckPending = false;
      l.emptyingRunning = false;
      LoopEnd(f);
      f.windows->ShowMessage(MessageMode::Plain, "Upozorenje!", kReportFirst);
      CheckFailedCommand(f);
      return;
    }
    l.emptyCheckPending = false;
    Step(f) = 1;
    f.UpisArtikla(1, kTestArticle, kNoBarcode, 0, 0);
    return;
  }
  const int32_t number = a[9] | (a[10] << 8);
  Counter(f, number);
  AppendRead(f, number, name, f.BCDToBarkod(&a.bytes[56]), (Le32(a, 51) * 100.0 + a[55]) / 100.0, a[50]);
  ++Step(f);
  if (Step(f) >= kQuadrelLast + 1 || l.articleWindowClosed) {
    l.readAllRunning = false;
    LoopEnd(f);
    Counter(f, "");
    return;
  }
  f.CitanjeArtikla(Step(f));
}

void NoviArticleWindowAcknowledged(TForm1& f, const Answer& a) {
  ArticleLoopState& l = Loop(f);
  // A late answer after the loop has ended (the last clearing of an
  // emptying is not waited for) changes nothing.
  if (!AnyLoop(f)) return;
  const int32_t s = Step(f);
  Step(f) = s + 1;
  if (a[9] != 0xFF) {
    // Refused without a re-send before it: the loop cannot go on, and
    // standing still would leave the window waiting with its buttons off.
    LoopRefused(f, RefusedRequest(f));
    return;
  }
  if (l.readAllRunning) {
    Step(f) = 1;
    if (!l.articleWindowClosed) f.CitanjeArtikla(1);
  } else if (l.writeTableRunning) {
    if (!articleloop::AtEnd(f) && articleloop::Sifra(f) <= kQuadrelLast) {
      Counter(f, Step(f));
      commands::WriteLoopRow(f);
      articleloop::Next(f);
    } else {
      DefaultCursor(f);
      l.writeTableRunning = false;
      LoopEnd(f);
    }
  } else if (l.writeAllRunning) {
    auto end = [&] {
      l.writeAllRunning = false;
      l.fillingEmpty = false;
      DefaultCursor(f);
      Counter(f, "");
      LoopEnd(f);
    };
    if (l.articleWindowClosed || articleloop::Sifra(f) > kQuadrelLast) return end();
    if (!articleloop::AtEnd(f) && !l.fillingEmpty) {
      Step(f) = articleloop::Sifra(f);
      Counter(f, Step(f));
      commands::WriteLoopRow(f);
      articleloop::Next(f);
      return;
    }
    l.fillingEmpty = true;
    if (Step(f) > kQuadrelLast) return end();
    Counter(f, Step(f));
    Clear(f, Step(f));
  } else if (l.emptyingRunning) {
    NoviEmptyingAcknowledged(f, s);
  }
}

}  // namespace cashregister
