/*
 * Checks form controls, Cp1251 conversion and file moves, in tests that share no state. The
 * control tests build forms on a ScriptedHost and call the controls' methods directly. The disk
 * test moves real files between two temporary directories and removes both when it reaches its
 * end.
 */
#include "platform/Controls.h"

#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "platform/testing/ScriptedHost.h"

using namespace platform;

TEST(Controls, RadioButtonsOfAGroupExcludeEachOtherAndSettingDoesNotClick) {
  platform::testing::ScriptedHost host;
  TForm form(host, "f");
  TControl a(&form, ControlKind::RadioButton, "a"), b(&form, ControlKind::RadioButton, "b");
  a.SetRadioGroup({&a, &b});
  b.SetRadioGroup({&a, &b});
  int clicks = 0;
  // Only b counts clicks, so SetChecked(true) on b would leave 1 here if setting a control ran its
  // handler.
  b.OnClick = [&] { ++clicks; };
  a.SetChecked(true);
  b.SetChecked(true);
  EXPECT_FALSE(a.Checked());
  EXPECT_EQ(clicks, 0);
  a.Click();
  EXPECT_TRUE(a.Checked());
  EXPECT_FALSE(b.Checked());
  b.SetEnabled(false);
  b.Click();  // a disabled control ignores the user
  EXPECT_EQ(clicks, 0);
}

TEST(Controls, ClosingAModalFormActivatesTheOneBelow) {
  platform::testing::ScriptedHost host;
  TForm main(host, "main"), modal(host, "modal");
  TControl ok(&modal, ControlKind::Button, "ok", "OK");
  ok.OnClick = [&] { modal.Close(); };
  int activations = 0;
  main.OnActivate = [&] { ++activations; };
  main.Show();
  modal.ShowModal();
  // Show() accounts for the first activation, the closing of the modal form for the second.
  EXPECT_EQ(activations, 2);
  EXPECT_FALSE(modal.Showing());
}

TEST(Cp1251, RoundTripsCyrillicAndMarksWhatItLacks) {
  const std::string cp = "\xD2\xC5\xD1\xD2 \xC0\xD0\xD2\xC8\xCA\xC0\xCB 1";  // ТЕСТ АРТИКАЛ 1
  const std::string utf8 = Cp1251ToUtf8(cp);
  EXPECT_EQ(utf8, "\xD0\xA2\xD0\x95\xD0\xA1\xD0\xA2 \xD0\x90\xD0\xA0\xD0\xA2\xD0\x98\xD0\x9A\xD0\x90\xD0\x9B 1");
  EXPECT_EQ(Utf8ToCp1251(utf8), cp);
  // Cp1251 has the euro sign at 0x88; the other letter has no code, so its three UTF-8 bytes
  // become one question mark.
  EXPECT_EQ(Utf8ToCp1251("\xE2\x82\xAC \xE4\xB8\xAD"), "\x88 ?");  // euro sign, and a letter outside
}

#include <filesystem>
#include <fstream>

#include "platform/FileSystem.h"

// The archive may lie on another file system than the receipt folder
// (/dev/shm is one here): the move still happens, and still never replaces
// a file that is already there.
TEST(DiskFileSystem, MovesToAnotherFileSystemWithoutReplacing) {
  namespace stdfs = std::filesystem;
  if (!stdfs::is_directory("/dev/shm")) GTEST_SKIP() << "no second file system";
  char a[] = "/tmp/brelint-move-XXXXXX";
  char b[] = "/dev/shm/brelint-move-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so a and b must be writable arrays.
  ASSERT_NE(mkdtemp(a), nullptr);
  ASSERT_NE(mkdtemp(b), nullptr);
  const std::string from = std::string(a) + "/00017.bon", to = std::string(b) + "/00017.bon";
  // The unnamed stream is destroyed at the end of the statement, so the content is written out and
  // the file closed before the move.
  std::ofstream(from, std::ios::binary) << "racun\r\n";
  DiskFileSystem fs;
  EXPECT_TRUE(fs.RenameFile(from, to));
  EXPECT_FALSE(fs.FileExists(from));
  EXPECT_EQ(fs.ReadFile(to).value_or(""), "racun\r\n");

  std::ofstream(from, std::ios::binary) << "drugi";
  EXPECT_FALSE(fs.RenameFile(from, to));  // the destination exists
  EXPECT_EQ(fs.ReadFile(to).value_or(""), "racun\r\n");
  EXPECT_TRUE(fs.FileExists(from));
  stdfs::remove_all(a);
  stdfs::remove_all(b);
}
