/*
 * Drives TDialog through two hosts and checks the buttons it offers, the results it leaves and the
 * lines printed for it. A test sets the mode or captions, tells the scripted host how to answer,
 * then calls Prikazi or AskChoice, which return with the dialog already answered, so the answer
 * has to be registered first. The headless host takes no script: it answers from its AnswerPolicy
 * and writes to a stream that the test reads back. Results stay in the dialog and carry over
 * between calls within one test.
 */
#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/HeadlessHost.h"
#include "platform/VirtualLoop.h"
#include "platform/testing/ScriptedHost.h"
#include "platform/testing/TestDevices.h"
#include "shell/dialogunit.h"

using namespace platform;
using namespace platform::testing;

namespace {

// The message dialog alone, on the host given.
template <class HostT>
struct DialogBench {
  template <class... HostArgs>
  explicit DialogBench(HostArgs&&... args) : host(std::forward<HostArgs>(args)...) {}
  VirtualLoop loop;
  HostT host;
  DiskFileSystem fs;
  TestClock clock{loop, {2025, 1, 1, 8, 0, 0, 0}};
  FakeSerialPort port;
  FakeTcpClient tcp;
  TestRandom rnd;
  // Members are built in the order they are declared. env takes the members above it and dialog
  // takes env, so both have to stay below what they use.
  Env env{loop, host, fs, clock, port, tcp, rnd, ""};
  TDialog dialog{env};
};

struct DialogFixture : ::testing::Test, DialogBench<ScriptedHost> {
  std::vector<std::string> VisibleButtons() {
    std::vector<std::string> out;
    for (TControl* c : dialog.Controls())
      if (c->Kind() == ControlKind::Button && c->Visible()) out.push_back(c->Caption());
    return out;
  }
};

TEST_F(DialogFixture, ModeFlagsChooseTheButtonSet) {
  struct Case {
    bool errorChoice, okOnly;
    std::vector<std::string> buttons;
  } cases[] = {
      {false, false, {"U redu", "Otkaz"}},
      {true, false, {"Nastavi", "Zaustavi", "Ponovi"}},
      {false, true, {"OK"}},
      {true, true, {"OK"}},  // OK-only wins
  };
  for (const Case& c : cases) {
    std::vector<std::string> seen;
    host.Clear();
    // The buttons are read inside the callback, while the dialog is being shown, and compared
    // after Prikazi has returned.
    host.On(
        "", "", "", [&](TForm&) { seen = VisibleButtons(); }, 1);
    dialog.SetModes(c.errorChoice, c.okOnly);
    dialog.Prikazi("Naslov", "tekst");
    EXPECT_EQ(seen, c.buttons) << c.errorChoice << c.okOnly;
  }
}

TEST_F(DialogFixture, ResultsAndACloseWithoutAChoice) {
  dialog.SetModes(false, false);
  host.On("", "", "Button1", {}, 1);
  dialog.Prikazi("Greska", "poruka");
  EXPECT_EQ(dialog.confirmed, 1);

  // Closed by the window's close box: confirmed reads 0 again.
  host.On(
      "", "", "", [](TForm& f) { f.Close(); }, 1);
  dialog.Prikazi("Greska", "poruka");
  EXPECT_EQ(dialog.confirmed, 0);

  host.On("", "", "BtnRepeat", {}, 1);
  EXPECT_EQ(dialog.AskChoice("Greska!", "izbor"), 3);
  // A later question closed by program code (a late device answer) sets no
  // result: errorChoice keeps 3, and AskChoice tells that nothing was chosen.
  host.On(
      "", "", "", [](TForm& f) { f.Close(); }, 1);
  EXPECT_EQ(dialog.AskChoice("Greska!", "izbor"), 0);
  EXPECT_EQ(dialog.errorChoice, 3);
}

TEST_F(DialogFixture, ChoiceCaptionsStayUntilSetAgain) {
  dialog.SetChoiceCaptions("Zatvori prethodni", "Storniraj prethodni", "Nastavi dalje");
  host.On("", "", "BtnErrOk", {}, 1);
  EXPECT_EQ(dialog.AskChoice("Greska!", "x"), 1);
  // The host records the caption of the pressed button, not its control name, so this also proves
  // that the new caption was in place when the question was shown.
  EXPECT_EQ(host.shown.back().answer, "Zatvori prethodni");
  EXPECT_EQ(dialog.BtnErrStop.Caption(), "Storniraj prethodni");
}

TEST(HeadlessHost, PrintsOneUtf8LinePerDialogAndAnswersByPolicy) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* out = open_memstream(&buf, &len);
  DialogBench<HeadlessHost> bench(AnswerPolicy{2, false}, out);
  HeadlessHost& host = bench.host;
  TDialog& dialog = bench.dialog;

  EXPECT_EQ(dialog.AskChoice("Greska!", "Doslo je do greske\r\n\xD0\xE0\xF7\xF3\xED"), 2);
  dialog.SetModes(false, false);
  dialog.Prikazi("Greska", "Proverite ulazne direktorijume!");
  EXPECT_FALSE(host.Confirm("Obrisati?"));
  // The stream has to be closed before buf and len are read, because open_memstream brings them up
  // to date only on a flush or close. The buffer then belongs to the test, which frees it after
  // copying.
  std::fclose(out);
  std::string printed(buf, len);
  std::free(buf);
  EXPECT_EQ(printed,
            "DIALOG Greska! | Doslo je do greske / \xD0\xA0\xD0\xB0\xD1\x87\xD1\x83\xD0\xBD -> Zaustavi\n"
            "DIALOG Greska | Proverite ulazne direktorijume! -> U redu\n"
            "DIALOG Potvrda! | Obrisati? -> Ne\n");
}

}  // namespace
