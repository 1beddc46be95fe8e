// Answers to the printer's commands. The answer does not say which activity
// it belongs to; the session flags do, tested in a fixed order: a command
// file, a report of the reports window, the article window's emptying, the
// rewrite of a moved article, the article window's write loops, and last a
// receipt.
#include "printer/PrinterAnswers.h"

namespace printer {

namespace {

constexpr int kFreeTextPauseMs = 100;
constexpr int kReportPrintMs = 5000;
constexpr int kOperatorReportMs = 10000;
constexpr int kCommandSettleMs = 500;
constexpr int kLastDevicePosition = 60000;

int32_t ArticleNumber(const Answer& a) { return a[16] | (a[17] << 8); }

bool LineInRange(const TForm1& f) { return f.receipt.stepIndex >= 0 && f.receipt.stepIndex < kReceiptLines; }

std::string PaddedNumber(int32_t number) {
  std::string s = std::to_string(number);
  if (s.size() < 13) s.insert(0, 13 - s.size(), ' ');
  return s;
}

bool AtLastRow(platform::DataSet& t) { return t.IsEmpty() || t.RecNo() >= t.RecordCount(); }

void WriteCurrentRow(TForm1& f, platform::DataSet& t) {
  f.UpisArtikla(t.FieldByName("SIFRA").AsInteger(), t.FieldByName("NAZIV").AsString(),
                t.FieldByName("BARKOD").AsString(), t.FieldByName("PORESKA_GRUPA").AsInteger(),
                t.FieldByName("CENA").AsFloat());
}

// ---- Carried out -------------------------------------------------------------

void DeviceEmptied(TForm1& f);

void CommandFileStep(TForm1& f, uint8_t code) {
  switch (code) {
    case 7:
      f.ResetRx();
      f.command.freeTextLines[0].printed = true;
      f.FreeTextPrint(f.command.freeTextLines[0].text);
      return;
    case 5:
      for (freetext& line : f.command.freeTextLines) {
        if (line.lineNumber != 0 && line.printed) continue;
        if (line.lineNumber == 0) break;
        line.printed = true;
        f.env.loop.Sleep(kFreeTextPauseMs);
        f.FreeTextPrint(line.text);
        return;
      }
      f.FreeTextEnd();
      return;
    case 6:
      f.command.commandActive = false;
      f.ResetRx();
      ArchiveCommand(f);
      AwaitReady(f);
      return;
    case 8:
      f.ResetRx();
      ArchiveCommand(f);
      f.env.loop.Sleep(kReportPrintMs);
      // The status answer ends the command.
      f.GetStatus();
      return;
    case 18:
      f.ResetRx();
      f.GetStatus();
      return;
    default:
      f.command.commandActive = false;
      // IK.sys: the printer's article memory is empty now, and the table
      // follows it as after the window's emptying; without the window it
      // is saved here.
      if (code == 0x0F && f.articleLoop.emptyingRunning) {
        DeviceEmptied(f);
        intake::SaveArticles(f);
      }
      f.ResetRx();
      ArchiveCommand(f);
      f.env.loop.Sleep(kCommandSettleMs);
      intake::ResumePoll(f);
      return;
  }
}

void DeviceEmptied(TForm1& f) {
  f.ResetRx();
  platform::DataSet& t = f.setArtikli;
  t.First();
  const std::string name = t.IsEmpty() ? std::string() : t.FieldByName("NAZIV").AsString();
  t.EmptyDataSet();
  t.Append();
  t.FieldByName("KSIFRA").SetAsString("");
  t.FieldByName("BARKOD").SetAsString("");
  t.FieldByName("SIFRA").SetAsInteger(1);
  t.FieldByName("NAZIV").SetAsString(name);
  t.FieldByName("CENA").SetAsFloat(0);
  t.FieldByName("PORESKA_GRUPA").SetAsInteger(0);
  t.Post();
  f.articleLoop.emptyingRunning = false;
  EnableArticleButtons(f);
}

// The old article of a moved code has lost its code on the printer; the
// item is now sold as the new article the sale creates.
void OldArticleRewritten(TForm1& f) {
  f.ResetRx();
  f.receipt.rewritingOldArticle = false;
  platform::DataSet& t = f.setArtikli;
  t.Edit();
  t.FieldByName("KSIFRA").Clear();
  t.FieldByName("BARKOD").Clear();
  t.Post();
  if (!intake::SaveArticles(f)) return;
  if (!LineInRange(f)) return;
  racun& line = f.receipt.receiptLines[f.receipt.stepIndex];
  line.deviceCode = f.Is_Number(line.code) ? line.code : PaddedNumber(line.articleNumber);
  f.ProdajaArt(line);
}

void WriteLoopStep(TForm1& f, const Answer& a) {
  platform::DataSet& t = f.setArtikli;
  f.windows->SetArticleCounter(std::to_string(f.receipt.stepIndex));
  ++f.receipt.stepIndex;
  if (!f.articleLoop.fillingEmpty && !t.IsEmpty()) {
    t.Edit();
    t.FieldByName("SIFRA").SetAsInteger(ArticleNumber(a));
    t.Post();
  }
  f.ResetRx();
  if (f.articleLoop.writeTableRunning) {
    if (!t.IsEmpty() && t.FieldByName("SIFRA").AsInteger() < kLastDevicePosition + 1 && !AtLastRow(t)) {
      t.Next();
      WriteCurrentRow(f, t);
    } else {
      f.articleLoop.writeTableRunning = false;
      EnableArticleButtons(f);
    }
    return;
  }
  if (f.articleLoop.articleWindowClosed) return;
  if (!f.articleLoop.fillingEmpty && !AtLastRow(t)) {
    t.Next();
    f.receipt.stepIndex = t.FieldByName("SIFRA").AsInteger();
    WriteCurrentRow(f, t);
    return;
  }
  f.articleLoop.fillingEmpty = true;
  if (f.receipt.stepIndex <= kLastDevicePosition) {
    f.IsprazniStampac(f.receipt.stepIndex, f.receipt.stepIndex);
    return;
  }
  f.articleLoop.writeAllRunning = false;
  f.articleLoop.fillingEmpty = false;
  EnableArticleButtons(f);
  f.windows->SetArticleCounter("");
}

void ReceiptStep(TForm1& f, const Answer& a) {
  switch (a[15]) {
    case 1:
      f.operatorLoggedIn = true;
      f.ResetRx();
      ++f.receipt.stepIndex;
      if (f.receipt.receiptInProgress) f.Provera(f.receipt.stepIndex);
      return;
    case 3:
    case 4:
      // A late answer of a receipt that has been given up carries nothing on.
      if (!f.receipt.receiptInProgress) return;
      MirrorArticle(f, a);
      f.printer.ownLinesTaken = true;
      f.ResetRx();
      ++f.receipt.stepIndex;
      f.Provera(f.receipt.stepIndex);
      return;
    case 9: {
      if (!f.receipt.receiptInProgress) return;
      f.ResetRx();
      ++f.receipt.stepIndex;
      if (!LineInRange(f)) return;
      const racun& line = f.receipt.receiptLines[f.receipt.stepIndex];
      if (line.tag == kTagPayment)
        f.Placanje(line);
      else if (line.tag == kTagEnd)
        f.KrajRacuna();
      return;
    }
    case 11:
    case 12: {
      f.TimerKasa.SetEnabled(false);
      f.ResetRx();
      const bool ours = f.receipt.receiptInProgress && !f.receipt.bonFileName.empty();
      f.receipt.receiptContext = false;
      f.receipt.receiptInProgress = false;
      if (ours) {
        if (a[15] == 12 || f.printer.cutShort) {
          // Cancelled, or closed without all its lines: not what the file
          // asked for, so it is not archived as printed.
          f.AddError(intake::kSaleError);
          f.PrebaciGreska(f.receipt.bonFileName, true);
        } else {
          // Archived when the printer reports ready, under its number.
          f.printer.endConfirmed = true;
        }
      }
      f.printer.cutShort = false;
      f.printer.ownLinesTaken = false;
      AwaitReady(f);
      return;
    }
    default:
      return;
  }
}

void CarriedOut(TForm1& f, const Answer& a) {
  if (f.command.commandActive) {
    CommandFileStep(f, a[15]);
  } else if (f.command.reportActive) {
    f.ResetRx();
    f.env.loop.Sleep(kOperatorReportMs);
    f.GetStatus();
  } else if (f.articleLoop.emptyingRunning) {
    DeviceEmptied(f);
  } else if (f.receipt.rewritingOldArticle) {
    OldArticleRewritten(f);
  } else if (f.articleLoop.writeTableRunning || f.articleLoop.writeAllRunning) {
    WriteLoopStep(f, a);
  } else {
    ReceiptStep(f, a);
  }
}

// ---- Refused -----------------------------------------------------------------

void ClearArticleFlags(TForm1& f) {
  f.receipt.rewritingOldArticle = false;
  f.articleLoop.writeTableRunning = false;
  f.articleLoop.writeAllRunning = false;
  f.articleLoop.emptyingRunning = false;
}

void ReceiptLineRefusedInSale(TForm1& f, const std::string& text) {
  f.windows->WhenDialogFree([&f, text] {
    const int choice = Ask(f, text, "Zatvori prethodni", "Storniraj prethodni", "Nastavi dalje");
    if (choice == 0) return;
    f.ResetRx();
    if (choice == 1) {
      f.printer.cutShort = true;
      f.KrajRacuna();
    } else if (choice == 2) {
      f.StornirajRacun();
    } else {
      // The refused line is skipped.
      f.printer.cutShort = true;
      ++f.receipt.stepIndex;
      f.Provera(f.receipt.stepIndex);
    }
  });
}

void OpenReceiptRefused(TForm1& f, const std::string& text) {
  f.windows->WhenDialogFree([&f, text] {
    const int choice = Ask(f, text, "Zatvori prethodni", "Storniraj prethodni", "Odustani");
    if (choice == 0) return;
    f.ResetRx();
    if (choice == 1 || choice == 2) {
      f.command.commandActive = false;
      CloseOnPrinter(f, choice == 2);
      return;
    }
    if (f.command.commandActive) {
      f.command.commandActive = false;
      RefuseCommand(f);
      intake::ResumePoll(f);
      return;
    }
    NothingLeft(f);
  });
}

void CommandRefused(TForm1& f, const std::string& text) {
  f.windows->WhenDialogFree([&f, text] {
    const bool confirmed = f.windows->AskConfirm(kTitle, text);
    f.ResetRx();
    if (confirmed) {
      RefuseCommand(f);
      intake::ResumePoll(f);
    } else {
      intake::StopBridge(f);
    }
  });
}

void Inform(TForm1& f, const std::string& text) {
  f.windows->WhenDialogFree([&f, text] {
    f.windows->ShowMessage(MessageMode::OkOnly, kTitle, text);
    f.ResetRx();
    // The refused write was the article check's: the receipt cannot go on.
    // The printer may hold it open, so the bridge stops and Start asks.
    if (f.receipt.receiptInProgress && !f.TimerKasa.Enabled()) {
      RefuseReceipt(f);
      intake::StopBridge(f);
    }
  });
}

void LineRefused(TForm1& f, const std::string& text) {
  f.windows->WhenDialogFree([&f, text] {
    const int choice = Ask(f, text, "Nastavi", "Zaustavi", "Ponovi");
    if (choice == 0) return;
    f.ResetRx();
    if (choice == 3) {
      f.Write_(f.link.lastReceiptFrame, f.FrameLength(f.link.lastReceiptFrame));
      f.TimerKasa.SetEnabled(true);
      return;
    }
    // Given up, the receipt was not printed as the file asks: it goes to
    // the error folder with its message, whichever way the bridge goes on.
    RefuseReceipt(f);
    if (choice == 1)
      intake::ResumePoll(f);
    else
      intake::StopBridge(f);
  });
}

void Refused(TForm1& f, const Answer& a) {
  const uint8_t state = a[10];
  const std::string errors = f.DekodirajGresku(a[11], a[12], a[13], a[14]);
  const std::string saleText = "Doslo je do greske prilikom prodaje" + errors + kChooseSuffix;
  const std::string commandText =
      "Doslo je do greske prilikom izvrsenja komande(" + std::to_string(a[15]) + ") " + errors;
  if (state == 3 || state == 4) {
    ClearArticleFlags(f);
    f.command.reportActive = false;
    f.command.commandActive = false;
    f.ResetRx();
    if (f.receipt.receiptInProgress && f.printer.ownLinesTaken) {
      // The receipt in payment is this file's own: closing it prints it,
      // so the file is not taken again. Its close answer files it, in the
      // archive when only the refused end was missing.
      const int i = f.receipt.stepIndex;
      const bool endRefused = i >= 0 && i < kReceiptLines && f.receipt.receiptLines[i].tag == kTagEnd;
      if (!endRefused) f.printer.cutShort = true;
      f.KrajRacuna();
      return;
    }
    // A receipt left from before: the file stays in its folder and is
    // taken again.
    f.receipt.bonFileName.clear();
    CloseOnPrinter(f, false);
    return;
  }
  if (state == 2) {
    ClearArticleFlags(f);
    f.command.reportActive = false;
    if (f.receipt.receiptInProgress) {
      if (a[7] == 0x22) MirrorArticle(f, a);
      f.command.commandActive = false;
      f.ResetRx();
      ReceiptLineRefusedInSale(f, saleText);
    } else {
      f.ResetRx();
      OpenReceiptRefused(f, saleText);
    }
    return;
  }
  if (state == 30 || state == 31) {
    ClearArticleFlags(f);
    f.command.reportActive = false;
    f.command.commandActive = true;
    f.ResetRx();
    if (state == 30)
      f.FreeTextPrint(" ");
    else
      f.FreeTextEnd();
    return;
  }
  if (f.command.commandActive) {
    f.command.clearTotalsAfterReport = false;
    f.command.commandActive = false;
    f.articleLoop.emptyingRunning = false;
    f.ResetRx();
    CommandRefused(f, commandText);
    return;
  }
  if (f.command.reportActive) {
    f.command.clearTotalsAfterReport = false;
    f.command.reportActive = false;
    f.ResetRx();
    Inform(f, commandText);
    return;
  }
  if (f.receipt.rewritingOldArticle || f.articleLoop.writeTableRunning || f.articleLoop.writeAllRunning ||
      f.articleLoop.emptyingRunning) {
    EnableArticleButtons(f);
    f.windows->SetArticleCounter("");
    ClearArticleFlags(f);
    f.ResetRx();
    Inform(f, commandText);
    return;
  }
  if (a[7] == 0x22) MirrorArticle(f, a);
  f.ResetRx();
  LineRefused(f, saleText);
}

}  // namespace

void CommandAnswer(TForm1& f, const Answer& a) {
  if (a[9] == 0xFF)
    CarriedOut(f, a);
  else
    Refused(f, a);
}

}  // namespace printer
