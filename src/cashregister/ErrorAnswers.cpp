// A refusal of the cash register is put to the operator: "Nastavi" gives
// the file up and goes on, "Zaustavi" gives it up and stops the bridge,
// "Ponovi" sends the refused command again. Everything a choice depends on
// is read before the question is shown, because answers keep arriving while
// it is open; a question that an answer closes carries out no choice.
#include <algorithm>
#include <cctype>

#include "cashregister/Answers.h"
#include "core/Frames.h"

namespace cashregister {

namespace {

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// Model 5 names the kind of refusal in byte 10; model 1 gets the general
// text.
std::string TessaroLineText(int model, uint8_t errorKind) {
  if (model == 5) {
    switch (errorKind) {
      case 0x08:
        return "Doslo je do prepunjenja po racunima.Izaberite neku opciju za nastavak rada.";
      case 0x02:
        return "Kolicina ili iznos je izvan dozvoljenog opsega.Izaberite neku opciju za nastavak rada.";
      case 0x10:
        return "Morate prvo odstampati dnevni izvestaj.Izaberite neku opciju za nastavak rada.";
      default:
        return "Doslo je do greske prilikom prodaje. Izaberite neku opciju za nastavak rada.";
    }
  }
  return kCommandErrorText;
}

// Asks the operator and runs the branch chosen; "Ponovi" runs repeat.
void AskForReceipt(TForm1& f, const std::string& text, std::function<void()> repeat) {
  f.windows->WhenDialogFree([&f, text, repeat = std::move(repeat)] {
    const int choice = f.windows->AskChoice(kChoiceTitle, text);
    if (choice == 0) return;  // an answer closed the question and carries the receipt on
    f.ResetRx();
    switch (choice) {
      case 1:
        GiveUpReceipt(f);
        GoOn(f);
        break;
      case 2:
        GiveUpReceipt(f);
        StopBridge(f);
        break;
      default:
        repeat();
        break;
    }
  });
}

// The refused line is sent again.
void RepeatLine(TForm1& f) {
  --f.receipt.stepIndex;
  NextLine(f);
}

}  // namespace

void TessaroCommandRefused(TForm1& f) {
  const std::string message = f.modelIndex == 5 ? "Greska prilikom izvrsavanja komande!" : kSaleError;
  f.windows->WhenDialogFree([&f, message] {
    const int choice = f.windows->AskChoice(kChoiceTitle, kCommandErrorText);
    if (choice == 0) return;
    f.ResetRx();
    if (choice == 3 && Upper(f.command.commandFileName) == "OF.SYS") {
      f.OtvoriFioku();
      return;
    }
    // Only the drawer command can be sent again; any other refused command
    // is given up as "Nastavi" does, so that the bridge does not wait for an
    // answer that cannot come.
    GiveUpCommand(f, message);
    if (choice == 2)
      StopBridge(f);
    else
      GoOn(f);
  });
}

void TessaroLineRefused(TForm1& f, uint8_t errorKind) {
  if (errorKind == 0x40) {
    // Paper out: once the operator has put paper in, the line goes again.
    f.windows->WhenDialogFree([&f] {
      const int32_t sequence = f.link.frameSequence;
      f.windows->ShowMessage(MessageMode::OkOnly, kChoiceTitle, "Namestite papir i pritisnite OK.");
      // An answer closed the message and its handler has gone on.
      if (f.link.frameSequence != sequence || f.TimerKasa.Enabled()) return;
      f.ResetRx();
      RepeatLine(f);
    });
    return;
  }
  AskForReceipt(f, TessaroLineText(f.modelIndex, errorKind), [&f] { RepeatLine(f); });
}

void TessaroCheckWriteRefused(TForm1& f, uint8_t errorKind) {
  // "Ponovi" takes the line's check again, which writes the same article
  // under a fresh sequence byte.
  AskForReceipt(f, TessaroLineText(f.modelIndex, errorKind), [&f] { f.Provera(f.receipt.checkIndex); });
}

void QuadrelLineRefused(TForm1& f) {
  AskForReceipt(f, kCommandErrorText, [&f] {
    --f.receipt.stepIndex;
    if (!f.receipt.receiptEndSent) {
      NextLine(f);
      return;
    }
    // The device refuses the end of a receipt it has already closed: the
    // receipt is taken as done.
    f.Prebaci(f.receipt.bonFileName, true);
    GoOn(f);
    f.receipt.receiptContext = false;
    f.receipt.receiptInProgress = false;
  });
}

void NoviCheckWriteRefused(TForm1& f) {
  AskForReceipt(f, kCommandErrorText, [&f] {
    // The device takes a repeated write only under a new sequence byte, and
    // only with check bytes that cover it.
    const int n = f.link.lastFrame[8];
    if (9 + n + 2 >= kStoredFrameSize) return;
    f.link.lastFrame[6] = static_cast<uint8_t>(f.link.lastFrame[6] + 2);
    f.link.lastFrame[9 + n] = f.CRC1(8 + n, f.link.lastFrame);
    f.link.lastFrame[10 + n] = f.CRC2(8 + n, f.link.lastFrame);
    // Under the answer timer like the first write, so that silence is
    // re-sent and reported rather than waited for.
    f.link.answerPending = true;
    f.link.resendCount = 0;
    frames::StartAnswerTimer(f);
    f.Write_(f.link.lastFrame, f.FrameLength(f.link.lastFrame));
  });
}

void NoviLineRefused(TForm1& f) {
  AskForReceipt(f, kCommandErrorText, [&f] { RepeatLine(f); });
}

}  // namespace cashregister
