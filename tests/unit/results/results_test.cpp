/*
 * Checks how the bridge files a processed input: refused ones go to the error folder with a
 * description beside them, finished ones to a day folder in the archive. The fixture builds the
 * four folders on disk and enters their paths in the configuration window, so each test writes an
 * input, calls one of the form's move methods and then reads the folders back. Refusals first
 * collect messages with AddError, which PrebaciGreska writes out and clears. The tests also cover
 * name clashes, failed moves, links, overlong names and the emptying of the receipt folder at
 * start.
 */
#include <algorithm>

#include "unit/config/BridgeFixture.h"

using namespace bridge_test;

namespace {

// Build must run before the edits are filled, since they belong to the form it creates. The day
// folder is deliberately not created here: the moves have to make it themselves under the archive
// root.
struct ResultsTest : BridgeFixture {
  std::string bon, komanda, greska, arhiva;

  void SetUp() override {
    BridgeFixture::SetUp();
    Build();
    bon = Path("Bon");
    komanda = Path("UKasu");
    greska = Path("IzKase");
    arhiva = Path("Arhiva");
    for (const auto& d : {bon, komanda, greska, arhiva}) stdfs::create_directory(d);
    konf().EdtTraceBon.SetText(bon);
    konf().EdtTraceToCam.SetText(komanda);
    konf().EdtTraceFromCam.SetText(greska);
    konf().EdtTraceArh.SetText(arhiva);
    f().link.frameSequence = 17;
  }

  // Lists files, hidden files and subfolders alike. The error_code overload turns a folder that
  // cannot be opened into an empty list instead of an exception, and sorting is needed because
  // directory iteration has no defined order; expected lists must therefore be written in sorted
  // order.
  static std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : stdfs::directory_iterator(folder, ec)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // Day and month carry no leading zeros. The default serves the tests that leave the fixture's
  // clock alone.
  std::string Day(const std::string& name = "1-1-2025") const { return arhiva + "/" + name; }
};

// Two naming rules meet here. A receipt gives its first five characters to both files, so
// 00017.bon becomes 00017.err and 00017.opis, while 7.bon, exactly five long, keeps its extension
// inside the new name. A command gives only its first two characters to the .err file but its full
// name to the description: AIB.sys becomes AI.err and AIB.sys.opis.
TEST_F(ResultsTest, ErrorFilesAreNamedByTheInputFile) {
  struct Case {
    std::string name;
    bool receipt;
    std::vector<std::string> files;
  } cases[] = {
      {"00017.bon", true, {"00017.err", "00017.opis"}},
      {"PI.sys", false, {"PI.err", "PI.sys.opis"}},
      {"AIB.sys", false, {"AI.err", "AIB.sys.opis"}},
      {"7.bon", true, {"7.bon.err", "7.bon.opis"}},  // shorter than five characters: taken whole
  };
  for (const Case& c : cases) {
    // Start each case with an empty error folder, so the listing holds this case's pair alone.
    stdfs::remove_all(greska);
    stdfs::create_directory(greska);
    const std::string from = (c.receipt ? bon : komanda) + "/" + c.name;
    Write(from, "sadrzaj " + c.name);
    f().AddError("Greska u liniji 2");
    f().AddError("Neispravan iznos");
    f().PrebaciGreska(c.name, c.receipt);
    EXPECT_EQ(Names(greska), c.files) << c.name;
    EXPECT_FALSE(Exists(from)) << c.name;
    // Index 0 is the moved input and index 1 the description, because .err sorts before the other
    // name in each case.
    EXPECT_EQ(Read(greska + "/" + c.files[0]), "sadrzaj " + c.name);
    // Two messages: an empty first line, then one message a line.
    EXPECT_EQ(Read(greska + "/" + c.files[1]), "\r\nGreska u liniji 2\r\nNeispravan iznos\r\n");
    // The collected messages must be gone after the move, or they would turn up in the next file's
    // description.
    EXPECT_EQ(f().errorText, "") << c.name;
  }
}

// The point-of-sale application reads the newest file under the name it
// expects; the one it would have replaced stays beside it.
TEST_F(ResultsTest, LaterFailureWithTheSameFirstFiveCharactersKeepsTheEarlierBeside) {
  // All three names shorten to 00017. The file in the way takes the next free number, so numbers
  // grow with age reversed: .1 is the first failure, .2 the second, and the plain name is the
  // latest.
  for (const char* name : {"00017.bon", "00017a.bon", "00017b.bon"}) {
    Write(bon + "/" + name, name);
    f().AddError(std::string("greska ") + name);
    f().PrebaciGreska(name, true);
  }
  EXPECT_EQ(Names(greska), (std::vector<std::string>{"00017.err", "00017.err.1", "00017.err.2", "00017.opis",
                                                     "00017.opis.1", "00017.opis.2"}));
  EXPECT_EQ(Read(greska + "/00017.err"), "00017b.bon");
  EXPECT_EQ(Read(greska + "/00017.opis"), "\r\ngreska 00017b.bon\r\n");
  EXPECT_EQ(Read(greska + "/00017.err.1"), "00017.bon");
  EXPECT_EQ(Read(greska + "/00017.opis.1"), "\r\ngreska 00017.bon\r\n");
  EXPECT_EQ(Read(greska + "/00017.err.2"), "00017a.bon");
}

// Prebaci keeps the whole name, while PrebaciTessaro keeps five characters and puts its number
// before the extension: 00017x.bon with 0 becomes 00017.0.bon, so the x is lost.
TEST_F(ResultsTest, ArchiveNamesGoIntoTheDayFolder) {
  struct Case {
    platform::DateTime today;
    std::function<void(TForm1&)> move;
    std::string input, archived;
  } cases[] = {
      {{2025, 1, 1, 9, 0, 0, 0},
       [](TForm1& f) { f.PrebaciTessaro("00017.bon", true, 1234); },
       "Bon/00017.bon",
       "1-1-2025/00017.1234.bon"},
      {{2025, 1, 1, 9, 0, 0, 0},
       [](TForm1& f) { f.PrebaciTessaro("00017x.bon", true, 0); },
       "Bon/00017x.bon",
       "1-1-2025/00017.0.bon"},
      {{2024, 3, 5, 9, 0, 0, 0},
       [](TForm1& f) { f.Prebaci("00018.bon", true); },
       "Bon/00018.bon",
       "5-3-2024/00018.bon"},
      {{2025, 12, 31, 23, 59, 0, 0},
       [](TForm1& f) { f.Prebaci("OF.sys", false); },
       "UKasu/OF.sys",
       "31-12-2025/OF.sys"},
  };
  for (const Case& c : cases) {
    // The day folder follows the clock at the moment of the move, so the date has to be set first.
    clock.Set(c.today);
    Write(Path(c.input), c.input);
    c.move(f());
    EXPECT_FALSE(Exists(Path(c.input))) << c.archived;
    EXPECT_EQ(Read(arhiva + "/" + c.archived), c.input) << c.archived;
  }
  EXPECT_TRUE(host.shown.empty());
}

TEST_F(ResultsTest, ArchivingTheSameNameAgainKeepsTheEarlierCopyBeside) {
  Write(bon + "/00017.bon", "prvi");
  f().Prebaci("00017.bon", true);
  Write(bon + "/00017.bon", "drugi");
  f().Prebaci("00017.bon", true);
  EXPECT_EQ(Names(Day()), (std::vector<std::string>{"00017.bon", "00017.bon.1"}));
  EXPECT_EQ(Read(Day() + "/00017.bon"), "drugi");
  EXPECT_EQ(Read(Day() + "/00017.bon.1"), "prvi");
  EXPECT_TRUE(Names(bon).empty());
}

// The earlier copy may be set aside only when there is a file to take its place. Otherwise the
// second call would rename 00017.bon to 00017.bon.1 and leave nothing under the plain name.
TEST_F(ResultsTest, MoveWithoutItsSourceLeavesTheArchiveAlone) {
  Write(bon + "/00017.bon", "arhiviran");
  f().Prebaci("00017.bon", true);
  // The same name again, but the file is already gone from the input folder.
  f().Prebaci("00017.bon", true);
  f().PrebaciTessaro("00017.bon", true, 5);
  EXPECT_EQ(Names(Day()), std::vector<std::string>{"00017.bon"});
  EXPECT_EQ(Read(Day() + "/00017.bon"), "arhiviran");
}

TEST_F(ResultsTest, AFolderInTheWayIsKeptBesideAsAFileWouldBe) {
  // The nested folder shows that the obstacle is renamed with its contents, not deleted or merged.
  stdfs::create_directories(Day() + "/00017.bon/sadrzaj");  // a folder of that name
  Write(bon + "/00017.bon", "racun");
  EXPECT_TRUE(f().Prebaci("00017.bon", true));
  EXPECT_EQ(Read(Day() + "/00017.bon"), "racun");
  EXPECT_TRUE(stdfs::is_directory(Day() + "/00017.bon.1/sadrzaj"));
  EXPECT_FALSE(Exists(bon + "/00017.bon"));
}

// A move that fails is never quiet: the file stays in its folder, the
// operator reads which folder and why, and the bridge stops.
TEST_F(ResultsTest, FileStaysWhereItIsWhenItCannotBeFiled) {
  const std::string stopped = "Rad je zaustavljen. Proverite folder i pritisnite Start.";
  // Set to running so that the drop to 0 can be seen; it is set again before the second half for
  // the same reason.
  f().running = 1;
  // A move creates the day folder but not the archive root above it, so removing the root is
  // enough to make it fail.
  stdfs::remove_all(arhiva);
  Write(bon + "/00017.bon", "racun");
  EXPECT_FALSE(f().Prebaci("00017.bon", true));
  EXPECT_TRUE(Exists(bon + "/00017.bon"));
  EXPECT_EQ(f().running, 0);
  EXPECT_EQ(MessagesSince(0), std::vector<std::string>{"Greska|Fajl 00017.bon nije moguce premestiti u folder " +
                                                       arhiva + " (No such file or directory). " + stopped});

  // No error folder: without its description the file is not given up.
  f().running = 1;
  stdfs::remove_all(greska);
  f().AddError("Neispravan iznos");
  EXPECT_FALSE(f().PrebaciGreska("00017.bon", true));
  EXPECT_TRUE(Exists(bon + "/00017.bon"));
  EXPECT_EQ(f().running, 0);
  EXPECT_EQ(MessagesSince(1), std::vector<std::string>{"Greska|Fajl 00017.bon nije moguce premestiti u folder " +
                                                       greska + " (No such file or directory). " + stopped});
  // The messages are dropped even though the move failed, so a later attempt starts without them.
  EXPECT_EQ(f().errorText, "");
}

// A move restores both input folders whichever one it was called for: here a command brings back
// the receipt folder too, with no message.
TEST_F(ResultsTest, MissingInputFoldersAreCreatedAgain) {
  stdfs::remove_all(bon);
  stdfs::remove_all(komanda);
  f().AddError("x");
  f().PrebaciGreska("OF.sys", false);  // its source is gone as well
  EXPECT_TRUE(stdfs::is_directory(bon));
  EXPECT_TRUE(stdfs::is_directory(komanda));
  EXPECT_TRUE(host.shown.empty());

  // A receipt folder that cannot be created is reported, even though the
  // command folder after it could be.
  konf().EdtTraceBon.SetText(Path("nema/Bon"));
  // The receipt path lies under a parent that does not exist, and the move does not create
  // parents, so that folder fails while this one can still be made.
  stdfs::remove_all(komanda);
  f().Prebaci("OF.sys", false);
  EXPECT_TRUE(stdfs::is_directory(komanda));
  EXPECT_EQ(MessagesSince(0), std::vector<std::string>{"Greska|Proverite ulazne direktorijume!"});
}

TEST_F(ResultsTest, ReceiptFolderModeAtStart) {
  struct Case {
    int mode;  // position in the list: 0 "NE", 1 "DA", 2 "DA, SA UPOZORENJEM"
    // The answer matters only in mode 2 with files present. An empty folder raises no question,
    // and mode 1 deletes without asking.
    bool filesThere, answer, asked, emptied;
  } cases[] = {
      {0, true, false, false, false}, {1, true, false, false, true}, {2, false, false, false, false},
      {2, true, true, true, true},    {2, true, false, true, false},
  };
  for (const Case& c : cases) {
    stdfs::remove_all(bon);
    stdfs::create_directory(bon);
    if (c.filesThere) {
      stdfs::create_directory(bon + "/stari");  // a subfolder stays
      Write(bon + "/00017.bon", "x");
      Write(bon + "/.skriven", "x");
    }
    konf().CBIsprazniBonFolder.SetItemIndex(c.mode);
    host.confirmAnswer = c.answer;
    const size_t mark = host.shown.size();
    f().IsprazniBonFolder();
    const bool asked = host.shown.size() > mark;
    EXPECT_EQ(asked, c.asked) << c.mode << c.filesThere;
    if (asked) {
      EXPECT_EQ(MessagesSince(mark),
                std::vector<std::string>{"Potvrda!|U folderu za racune pronadjene su datoteke sa racunima. Da li "
                                         "zelite da obrisete ove datoteke?"});
    }
    std::vector<std::string> left;
    // Emptying removes hidden files as well but leaves the subfolder; a declined question leaves
    // all three entries.
    if (c.filesThere)
      left = c.emptied ? std::vector<std::string>{"stari"} : std::vector<std::string>{".skriven", "00017.bon", "stari"};
    EXPECT_EQ(Names(bon), left) << c.mode << c.filesThere;
  }
}

TEST_F(ResultsTest, FolderIsEmptyOnlyWithoutAnyEntry) {
  EXPECT_TRUE(f().IsEmpty(bon));
  EXPECT_TRUE(f().IsEmpty(Path("nema")));  // cannot be listed
  // A lone subfolder is enough to make the folder count as not empty, although emptying would
  // leave it there.
  stdfs::create_directory(bon + "/sub");
  EXPECT_FALSE(f().IsEmpty(bon));
}

}  // namespace

namespace {

// Description, error and archive files are made inside the bridge's
// folders only: a link planted under their name is moved aside, never
// written through, and a day folder that is a link is not used.
TEST_F(ResultsTest, ALinkUnderAResultNameIsNeverFollowed) {
  const std::string outside = Path("izvan.txt");
  Write(outside, "tudje");
  stdfs::create_symlink(outside, greska + "/00017.opis");
  // A dangling link looks absent to a check that follows links, yet writing through it would
  // create its target. The link itself has to be noticed and renamed.
  stdfs::create_symlink(Path("nema.txt"), greska + "/00017.err");  // pointing nowhere
  Write(bon + "/00017.bon", "racun");
  f().AddError("Neispravan iznos");
  ASSERT_TRUE(f().PrebaciGreska("00017.bon", true));
  EXPECT_EQ(Read(outside), "tudje");
  EXPECT_FALSE(Exists(Path("nema.txt")));
  EXPECT_FALSE(stdfs::is_symlink(greska + "/00017.opis"));
  EXPECT_EQ(Read(greska + "/00017.opis"), "\r\nNeispravan iznos\r\n");
  EXPECT_EQ(Read(greska + "/00017.err"), "racun");
  EXPECT_TRUE(stdfs::is_symlink(greska + "/00017.opis.1"));
  EXPECT_TRUE(stdfs::is_symlink(greska + "/00017.err.1"));

  stdfs::create_directory(Path("drugde"));
  // Unlike a link under a file name, a link in place of the day folder is not moved aside: the
  // move fails, the file stays and the bridge stops.
  stdfs::create_directory_symlink(Path("drugde"), Day());
  Write(bon + "/00018.bon", "racun");
  f().running = 1;
  EXPECT_FALSE(f().Prebaci("00018.bon", true));
  EXPECT_TRUE(stdfs::is_empty(Path("drugde")));
  EXPECT_TRUE(Exists(bon + "/00018.bon"));
  EXPECT_EQ(f().running, 0);
}

// A name that would pass the system's 255 bytes keeps its first bytes and
// ends in '~', eight hexadecimal digits and its ending; two such names
// that start alike still differ.
TEST_F(ResultsTest, NamesPastTheSystemsLimitAreShortened) {
  // Both names fit the limit until .opis makes them 260 bytes. The shortened form fills it
  // exactly: 241 kept bytes, the tilde, 8 digits and 5 for .opis make 255.
  const std::string a(255, 'A'), b = std::string(254, 'A') + "B";
  for (const std::string& name : {a, b}) {
    Write(komanda + "/" + name, name);
    f().AddError("Nepoznata komanda!");
    ASSERT_TRUE(f().PrebaciGreska(name, false)) << MessagesSince(0).size();
    EXPECT_FALSE(Exists(komanda + "/" + name));
  }
  std::vector<std::string> opis;
  for (const std::string& n : Names(greska)) {
    EXPECT_LE(n.size(), 255u) << n;
    // Picks out the long description names; the error files are just AA.err and AA.err.1.
    if (n.size() > 200) opis.push_back(n);
  }
  ASSERT_EQ(opis.size(), 2u);
  for (const std::string& n : opis) {
    EXPECT_EQ(n.substr(0, 241), std::string(241, 'A'));
    EXPECT_EQ(n[241], '~');
    EXPECT_EQ(n.substr(250), ".opis");
  }
  // The names differ only in their last byte, which the cut drops, so the digits must depend on
  // the part that is lost.
  EXPECT_NE(opis[0], opis[1]);
  EXPECT_EQ(Read(greska + "/AA.err"), b);
  EXPECT_EQ(Read(greska + "/AA.err.1"), a);
}

}  // namespace
