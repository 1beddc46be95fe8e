// What the answer targets share: a bridge configured for a model with the
// four folders, a parsed receipt per model to put back in hand before each
// input, and the state an input picks (its first two bytes) from the places
// the bridge can be in when an answer arrives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "Scratch.h"
#include "core/ArticleTable.h"
#include "support/TestBridge.h"

namespace fuzzrig {

// Two items, a void and a payment, for a name length of 33: every kind of
// receipt line.
inline std::string Receipt() {
  auto item = [](std::string name, const char* price, const char* quantity, const char* voided, const char* code) {
    name.resize(33, ' ');
    return "200" + name + price + quantity + voided + code + " 2\r\n";
  };
  return "100"
         "01012025"
         "1230"
         "0000000"
         "07\r\n" +
         item("HLEB", "    5000", "    1000", "00", "8600000000017") +
         item("MLEKO", "    7000", "    2000", "00", "8600000000024") +
         item("HLEB", "    5000", "    1000", "01", "8600000000017") +
         "300"
         "   14000"
         " 0\r\n";
}

template <typename Bridge>
struct AnswerRig {
  Bridge b;
  std::map<int, ReceiptState> inHand;  // the receipt as each model's start left it

  explicit AnswerRig(bool tcp) {
    fuzzrig::Assemble(b, "brelint-fuzz-answers");
    b.EnterDevice(1, tcp);
    b.f().nameLength = 33;
    for (int model = 1; model <= 5; ++model) {
      Model(model);
      b.Write(b.bon + "/00017.bon", Receipt());
      b.f().receipt = ReceiptState{};
      b.f().receipt.bonFileName = "00017.bon";
      try {
        b.f().Obrada();
      } catch (const std::exception&) {
      }
      inHand[model] = b.f().receipt;
      Settle();
    }
  }

  void Model(int model) {
    b.app->FrmKonf.CBModel.SetItemIndex(model - 1);
    b.f().modelIndex = model;
  }

  // The state the two leading bytes pick: the model, and what is in flight.
  void Enter(uint8_t model, uint8_t flags, bool printerOnly) {
    Model(printerOnly ? 4 : 1 + model % 5);
    TForm1& f = b.f();
    f.link = LinkState{};
    f.link.frameSequence = 11;
    f.receipt = (flags & 1) ? inHand[f.modelIndex] : ReceiptState{};
    f.receipt.receiptContext = (flags & 1) != 0;
    f.receipt.receiptInProgress = (flags & 1) != 0;
    if (flags & 1) f.receipt.stepIndex = model / 5 % 6;
    f.articleLoop = ArticleLoopState{};
    f.articleLoop.readAllRunning = (flags & 2) != 0;
    f.articleLoop.writeTableRunning = (flags & 4) != 0;
    f.articleLoop.emptyingRunning = (flags & 8) != 0;
    f.command = CommandState{};
    f.command.commandActive = (flags & 16) != 0;
    if (flags & 16) f.command.commandFileName = "OF.sys";
    f.command.reportActive = (flags & 32) != 0;
    f.printer = PrinterSession{};
    f.printer.endConfirmed = (flags & 64) != 0;
    f.printer.awaitingReady = (flags & 128) != 0;
    f.running = 1;
    f.errorText.clear();
    // Answers add articles (reads, the printer's new articles): each input
    // starts from the table of one row again.
    if (f.setArtikli.RecordCount() != 1) {
      f.setArtikli.EmptyDataSet();
      AppendInitialArticle(f.setArtikli);
    }
    if (!b.Exists(b.bon + "/00017.bon")) b.Write(b.bon + "/00017.bon", Receipt());
  }

  // Nothing of one input reaches the next: timers off, the record gone,
  // the files it filed removed.
  void Settle() {
    TForm1& f = b.f();
    f.Timer.SetEnabled(false);
    f.TimerKasa.SetEnabled(false);
    f.journal.Clear();
    b.host.shown.clear();
    b.errors.clear();
    b.port.written.clear();
    b.port.writes.clear();
    std::error_code ec;
    for (const std::string& d : {b.greska, b.arhiva}) {
      if (std::filesystem::is_empty(d, ec)) continue;
      std::filesystem::remove_all(d, ec);
      std::filesystem::create_directory(d, ec);
    }
  }
};

}  // namespace fuzzrig
