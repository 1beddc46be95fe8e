// Every command builder against the frame it must write, and the session
// state each leaves behind for the answer timer.
#include <algorithm>
#include <fstream>
#include <functional>

#include "CommandsFixture.h"
#include "commands/Commands.h"
#include "shell/dialogunit.h"

namespace commands_test {
namespace {

// Which re-send regime a frame leaves armed.
enum class Regime { Receipt, Service, None };
// Which copy of the frame is kept for re-sending.
enum class Copy { None, Receipt, Last, Short };

// One case of a table. Check selects the model and link, calls send once, and holds the written
// bytes and the session state against the other fields. The rows are filled by position, so a
// field inserted in the middle shifts the values of every row after it.
struct Row {
  const char* name;
  int model;
  bool tcp;  // the printer on its TCP link
  std::function<void(TForm1&)> send;
  std::string frame;  // the one block written; empty: nothing
  Regime regime;
  // True where the builder must clear the reception state; false demands that the marks put there
  // before the send are still in place.
  bool rxReset;
  // Receipt and Last are fixed-size buffers, Short is a string. Check also demands that the copies
  // a row does not name are unchanged.
  Copy copy;
  // Milliseconds the builder itself spends pausing on the virtual loop. The 3000 ms wait for the
  // answer is not part of it.
  int pauseMs;
};

// Builds a block of the given size from zero bytes and lays each fill at its absolute offset, for
// commands that do not have the layout Frame produces. With size 56, "SOK" at 5 and 13 bytes at
// 43, bytes 8 to 42 stay zero and the last fill ends exactly at 56. A fill running past the end
// would make the string longer, and an offset beyond the size throws.
std::string Placed(size_t size, const Fill& fill) {
  std::string s(size, '\0');
  for (const auto& [offset, bytes] : fill) s.replace(static_cast<size_t>(offset), bytes.size(), bytes);
  return s;
}

// Forty different characters, so a cut at 32 or at 37 shows exactly where it fell.
const std::string kName40 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
// Twenty-five characters: split into lines of 18 this leaves 7 for the second one.
const std::string kName25 = "ABCDEFGHIJKLMNOPQRSTUVWXY";
// Thirteen zeros count as having no bar code: the article rows of models 1 and 2 expect seven FF
// bytes in its place.
const std::string kNoBarcode = "0000000000000";
// Shared by the opening rows. For models 2 and 3 the tail E8 03 0F 09 29 is the low byte of 2024
// followed by 3, 15, 9 and 41.
const racun kHeader = Header(3, 2024, 3, 15, 9, 41);

// The rows show who keeps a frame for re-sending: models 2, 3 and 4 store a receipt copy, while
// models 1 and 5 store none and have it rebuilt from the line. Reception is cleared for model 4
// and left alone for the others. Closing a receipt on models 1 and 5 writes nothing, so no wait
// may start there.
std::vector<Row> ReceiptRows() {
  // The third argument of Frame is the length of the data, which begins at offset 9; the fills use
  // absolute offsets. Numbers go low byte first: 2500 is 09C4 hex and appears as C4 09 00 00, a
  // price of 99.99 is 9999 and appears as 0F 27 00 00. A payment is split into units and
  // hundredths instead: 150.75 gives 96 hex for 150 and 4B for 75.
  return {
      {"model 1 opening", 1, false, [](TForm1& f) { f.Prijava(kHeader); },
       Frame(1, 0x01, 5, {{9, Hex("03 6F D0 09 29")}}), Regime::Receipt, false, Copy::None, 0},
      {"model 5 opening", 5, false, [](TForm1& f) { f.Prijava(kHeader); },
       Frame(1, 0x01, 5, {{9, Hex("03 6F D0 09 29")}}), Regime::Receipt, false, Copy::None, 0},
      {"model 2 opening", 2, false, [](TForm1& f) { f.Prijava(kHeader); },
       Frame(2, 0x01, 25, {{9, Hex("03 64 64")}, {29, Hex("E8 03 0F 09 29")}}), Regime::Receipt, false, Copy::Receipt,
       0},
      {"model 3 opening", 3, false, [](TForm1& f) { f.Prijava(kHeader); },
       Frame(2, 0x01, 25, {{9, Hex("03 64 64")}, {29, Hex("E8 03 0F 09 29")}}), Regime::Receipt, false, Copy::Receipt,
       0},
      {"printer opening", 4, true, [](TForm1& f) { f.Prijava(kHeader); }, Frame(4, 0x01, 1, {{9, Hex("03")}}),
       Regime::Receipt, true, Copy::Receipt, 0},

      // Quantities go as absolute thousandths: -2.5 is 2500.
      {"model 1 sale", 1, false, [](TForm1& f) { f.ProdajaArt(Item(7, -2.5)); },
       Frame(1, 0x0B, 13, {{16, Hex("07 00 C4 09 00 00")}}), Regime::Receipt, false, Copy::None, 50},
      {"model 1 voided item", 1, false, [](TForm1& f) { f.ProdajaArt(Item(7, 1, true)); },
       Frame(1, 0x0C, 13, {{16, Hex("07 00 E8 03 00 00")}}), Regime::Receipt, false, Copy::None, 50},
      {"model 5 sale", 5, false, [](TForm1& f) { f.ProdajaArt(Item(7, 1)); },
       Frame(1, 0x05, 13, {{16, Hex("07 00 E8 03 00 00")}}), Regime::Receipt, false, Copy::None, 50},
      {"model 5 voided item", 5, false, [](TForm1& f) { f.ProdajaArt(Item(7, 1, true)); },
       Frame(1, 0x06, 13, {{16, Hex("07 00 E8 03 00 00")}}), Regime::Receipt, false, Copy::None, 50},
      {"model 2 sale", 2, false, [](TForm1& f) { f.ProdajaArt(Item(300, 1.5)); },
       Frame(2, 0x03, 18, {{9, Hex("2C 01")}, {18, Hex("DC 05 00 00")}}), Regime::Receipt, false, Copy::Receipt, 50},
      {"model 2 voided item", 2, false, [](TForm1& f) { f.ProdajaArt(Item(300, 1.5, true)); },
       Frame(2, 0x04, 18, {{9, Hex("2C 01")}, {18, Hex("DC 05 00 00")}}), Regime::Receipt, false, Copy::Receipt, 50},
      {"model 3 sale", 3, false, [](TForm1& f) { f.ProdajaArt(Item(300, 1.5)); },
       Frame(2, 0x03, 18, {{9, Hex("2C 01")}, {18, Hex("DC 05 00 00")}}), Regime::Receipt, false, Copy::Receipt, 50},
      // The printer sells by name and price; a name of 40 is cut to 32.
      {"printer sale", 4, true, [](TForm1& f) { f.ProdajaArt(Item(12, 2, false, "5901234123457", kName40, 99.99, 3)); },
       Frame(4, 0x03, 52,
             {{9, Hex("0C 00")},
              {11, Hex("F5 90 12 34 12 34 57")},
              {18, Hex("D0 07 00 00")},
              {22, kName40.substr(0, 32)},
              {55, Hex("0F 27 00 00 03 01")}}),
       Regime::Receipt, true, Copy::Receipt, 300},
      {"printer voided item", 4, true, [](TForm1& f) { f.ProdajaArt(Item(12, 2, true, "12345678", "X", 1.5, 1)); },
       Frame(4, 0x04, 18,
             {{9, Hex("0C 00")}, {11, Hex("FF FF FF 12 34 56 78")}, {18, Hex("D0 07 00 00 96 00 00 00 01")}}),
       Regime::Receipt, true, Copy::Receipt, 100},

      {"model 1 payment 150.75", 1, false, [](TForm1& f) { f.Placanje(Payment(2, 150.75)); },
       Frame(1, 0x15, 7, {{9, Hex("02 00 96 00 00 00 4B")}}), Regime::Receipt, false, Copy::None, 50},
      {"model 5 payment 12.5", 5, false, [](TForm1& f) { f.Placanje(Payment(0, 12.5)); },
       Frame(1, 0x13, 7, {{9, Hex("00 00 0C 00 00 00 32")}}), Regime::Receipt, false, Copy::None, 50},
      {"model 1 end marker pays nothing in cash", 1, false, [](TForm1& f) { f.Placanje(EndMarker()); },
       Frame(1, 0x15, 7), Regime::Receipt, false, Copy::None, 50},
      {"model 3 payment 0.07", 3, false, [](TForm1& f) { f.Placanje(Payment(1, 0.07)); },
       Frame(2, 0x09, 49, {{9, Hex("01")}, {53, Hex("00 00 00 00 07")}}), Regime::Receipt, false, Copy::Receipt, 50},
      {"model 2 payment", 2, false, [](TForm1& f) { f.Placanje(Payment(2, 1000)); },
       Frame(2, 0x09, 49, {{9, Hex("02")}, {53, Hex("E8 03 00 00 00")}}), Regime::Receipt, false, Copy::Receipt, 50},
      {"printer payment", 4, true, [](TForm1& f) { f.Placanje(Payment(2, 150.75)); },
       Frame(4, 0x09, 6, {{9, Hex("02 96 00 00 00 4B")}}), Regime::Receipt, true, Copy::Receipt, 0},

      {"model 2 end of receipt", 2, false, [](TForm1& f) { f.KrajRacuna(); }, Frame(2, 0x0B, 0), Regime::Receipt, false,
       Copy::Receipt, 0},
      {"model 3 end of receipt", 3, false, [](TForm1& f) { f.KrajRacuna(); }, Frame(2, 0x0B, 0), Regime::Receipt, false,
       Copy::Receipt, 0},
      {"printer end of receipt", 4, true, [](TForm1& f) { f.KrajRacuna(); }, Frame(4, 0x0B, 0), Regime::Receipt, true,
       Copy::Receipt, 0},
      {"model 1 ends its receipt by itself", 1, false, [](TForm1& f) { f.KrajRacuna(); }, "", Regime::None, false,
       Copy::None, 0},
      {"model 5 ends its receipt by itself", 5, false, [](TForm1& f) { f.KrajRacuna(); }, "", Regime::None, false,
       Copy::None, 0},
      {"printer receipt cancel", 4, true, [](TForm1& f) { f.StornirajRacun(); }, Frame(4, 0x0C, 0), Regime::Receipt,
       true, Copy::Receipt, 0},
      {"printer operator log-in", 4, true, [](TForm1& f) { f.PrijavaOperatera(); }, Frame(4, 0x01, 1, {{9, Hex("01")}}),
       Regime::Receipt, true, Copy::Receipt, 0},
  };
}

// Every row here starts the service regime, clears reception and pauses for 0 ms. What differs is
// the copy: the article writes and reads of model 2 are kept as the short command, while the
// printer's equally short reads are kept as the last frame.
std::vector<Row> ArticleRows() {
  // The price 120.50 goes out as 12050, 2F12 hex, so 12 2F 00 00. Model 3 splits it instead: 78
  // hex is 120 and 32 hex is 50. The upper limit 60000 is EA60 hex and needs the full two bytes,
  // as 60 EA. Reading article 255 on model 2 asks for 256, which carries into the high byte and
  // gives 01 00.
  return {
      {"model 1 article without bar code", 1, false, [](TForm1& f) { f.UpisArtikla(7, "SOK", kNoBarcode, 2, 120.50); },
       Frame(1, 0x74, 56, {{9, Hex("07 00")}, {11, "SOK"}, {47, Hex("FF FF FF FF FF FF FF FF 02 01 12 2F 00 00")}}),
       Regime::Service, true, Copy::Last, 0},
      // Names go through the device's character set; the bar code is trimmed.
      {"model 5 article with Cyrillic name", 5, false,
       [](TForm1& f) { f.UpisArtikla(7, "\x8A\xD3\xD2\xCE", " 12345678 ", 1, 1); },
       Frame(1, 0x74, 56,
             {{9, Hex("07 00")}, {11, Hex("9F 93 92 8E")}, {47, Hex("FF FF FF FF 12 34 56 78 01 01 64 00 00 00")}}),
       Regime::Service, true, Copy::Last, 0},
      {"model 1 article with empty name", 1, false, [](TForm1& f) { f.UpisArtikla(1, "", "123", 0, 0); },
       Frame(1, 0x74, 56, {{9, Hex("01 00")}, {11, std::string(37, '\xFF')}, {48, Hex("FF FF FF FF FF F1 23 00 01")}}),
       Regime::Service, true, Copy::Last, 0},
      {"model 2 article without bar code", 2, false, [](TForm1& f) { f.UpisArtikla(7, "SOK", kNoBarcode, 2, 120.50); },
       Placed(56, {{0, Hex("5F 85 34 00 07")}, {5, "SOK"}, {43, Hex("12 2F 00 00 02 FF FF FF FF FF FF FF 0D")}}),
       Regime::Service, true, Copy::Short, 0},
      {"model 2 article, bar code left-aligned", 2, false,
       [](TForm1& f) { f.UpisArtikla(300, kName40, "12345678", 1, 1); },
       Placed(56, {{0, Hex("5F 85 34 01 2C")},
                   {5, kName40.substr(0, 37)},
                   {43, Hex("64 00 00 00 01 12 34 56 78 FF FF FF 0D")}}),
       Regime::Service, true, Copy::Short, 0},
      // Two lines of 18; the price as whole units and hundredths.
      {"model 3 article, name of 25", 3, false, [](TForm1& f) { f.UpisArtikla(300, kName25, "12345678", 4, 120.50); },
       Frame(2, 0x15, 54,
             {{9, Hex("2C 01")},
              {11, kName25.substr(0, 18)},
              {30, kName25.substr(18)},
              {50, Hex("04 78 00 00 00 32 12 34 56 78 FF FF FF")}}),
       Regime::Service, true, Copy::Last, 0},
      {"printer article, bar code with blanks", 4, true,
       [](TForm1& f) { f.UpisArtikla(5, kName40, " 123 ", 2, 120.5); },
       Frame(4, 0x13, 48,
             {{9, Hex("05 00")},
              {11, Hex("FF FF FF FF FF F1 23")},
              {18, kName40.substr(0, 32)},
              {51, Hex("12 2F 00 00 02 01")}}),
       Regime::Service, true, Copy::Last, 0},

      {"model 1 article read", 1, false, [](TForm1& f) { f.CitanjeArtikla(7); }, Frame(1, 0x73, 2, {{9, Hex("07 00")}}),
       Regime::Service, true, Copy::Last, 0},
      {"model 5 article read", 5, false, [](TForm1& f) { f.CitanjeArtikla(7); }, Frame(1, 0x73, 2, {{9, Hex("07 00")}}),
       Regime::Service, true, Copy::Last, 0},
      {"model 3 article read", 3, false, [](TForm1& f) { f.CitanjeArtikla(300); },
       Frame(2, 0x14, 2, {{9, Hex("2C 01")}}), Regime::Service, true, Copy::Last, 0},
      // Model 2 counts positions from 1, high byte first.
      {"model 2 reads article 0", 2, false, [](TForm1& f) { f.CitanjeArtikla(0); }, Hex("5F 80 02 00 01 0D"),
       Regime::Service, true, Copy::Short, 0},
      {"model 2 reads article 255", 2, false, [](TForm1& f) { f.CitanjeArtikla(255); }, Hex("5F 80 02 01 00 0D"),
       Regime::Service, true, Copy::Short, 0},
      {"printer article read", 4, true, [](TForm1& f) { f.CitanjeArtikla(300); }, Hex("5F 82 02 2C 01 0D"),
       Regime::Service, true, Copy::Last, 0},
      {"printer next article", 4, true, [](TForm1& f) { f.CitajSledeci(); }, Hex("5F 84 00 0D"), Regime::Service, true,
       Copy::Last, 0},
      {"printer clock query", 4, true, [](TForm1& f) { f.DatumVreme(); }, Hex("5F 60 00 0D"), Regime::Service, true,
       Copy::Last, 0},
      {"printer empties articles 1 to 60000", 4, true, [](TForm1& f) { f.IsprazniStampac(1, 60000); },
       Frame(4, 0x0F, 4, {{9, Hex("01 00 60 EA")}}), Regime::Service, true, Copy::Last, 0},
      {"printer clears article totals", 4, true, [](TForm1& f) { f.IsprazniTotal(); }, Frame(4, 0x12, 0),
       Regime::Service, true, Copy::Last, 0},
  };
}

std::vector<Row> ServiceRows() {
  // Captured by copy in the lambdas below, because the rows are returned and run after these
  // locals are gone. Cut to 20 characters the text ends in the blank before the last word.
  const std::string text25 = "Dobar dan, izvolite racun";
  // Exactly the length of a free text line, so one row proves that nothing is lost at the limit
  // and the next that "tail" is dropped.
  const std::string line32 = "12345678901234567890123456789012";
  // A report carries one byte for its kind and two bounds of four bytes, low byte first. The day
  // number 240315 is 03AABB hex and goes as BB AA 03 00; 90305 is 0160C1 hex and goes as C1 60 01
  // 00. The periodic row has its later day first and expects that order unchanged. The blank in "
  // 2" is accepted.
  return {
      {"daily report", 4, true, [](TForm1& f) { f.Izvestaj(0, "0", "0"); }, Frame(4, 0x08, 9), Regime::Service, true,
       Copy::Last, 0},
      {"state report", 4, true, [](TForm1& f) { f.Izvestaj(1, "0", "0"); }, Frame(4, 0x08, 9, {{9, Hex("01")}}),
       Regime::Service, true, Copy::Last, 0},
      {"report by article 1 to 60000", 4, true, [](TForm1& f) { f.Izvestaj(3, "1", "60000"); },
       Frame(4, 0x08, 9, {{9, Hex("03 01 00 00 00 60 EA 00 00")}}), Regime::Service, true, Copy::Last, 0},
      {"report by operator", 4, true, [](TForm1& f) { f.Izvestaj(5, " 2", "64"); },
       Frame(4, 0x08, 9, {{9, Hex("05 02 00 00 00 40 00 00 00")}}), Regime::Service, true, Copy::Last, 0},
      // Days as yymmdd numbers: 240315 and 090305.
      {"periodic report", 4, true, [](TForm1& f) { f.Izvestaj(2, "15.03.2024", "05.03.2009"); },
       Frame(4, 0x08, 9, {{9, Hex("02 BB AA 03 00 C1 60 01 00")}}), Regime::Service, true, Copy::Last, 0},
      {"display text cut to 20", 4, true, [text25](TForm1& f) { f.LcdShow(text25, 0); },
       Frame(4, 0x1D, 21, {{10, text25.substr(0, 20)}}), Regime::Service, true, Copy::Last, 0},
      {"display mode 1", 4, true, [](TForm1& f) { f.LcdShow("Hvala", 1); },
       Frame(4, 0x1D, 21, {{9, Hex("01")}, {10, "Hvala"}}), Regime::Service, true, Copy::Last, 0},
      {"display mode 2 sends no text", 4, true, [text25](TForm1& f) { f.LcdShow(text25, 2); },
       Frame(4, 0x1D, 1, {{9, Hex("02")}}), Regime::Service, true, Copy::Last, 0},
      {"free text begin", 4, true, [](TForm1& f) { f.FreeTextBegin(); }, Frame(4, 0x07, 0), Regime::Service, true,
       Copy::Last, 0},
      {"free text line of 32", 4, true, [line32](TForm1& f) { f.FreeTextPrint(line32); },
       Frame(4, 0x05, 33, {{10, line32}}), Regime::Service, true, Copy::Last, 0},
      {"free text line cut to 32", 4, true, [line32](TForm1& f) { f.FreeTextPrint(line32 + "tail"); },
       Frame(4, 0x05, 33, {{10, line32}}), Regime::Service, true, Copy::Last, 0},
      {"free text end", 4, true, [](TForm1& f) { f.FreeTextEnd(); }, Frame(4, 0x06, 0), Regime::Service, true,
       Copy::Last, 0},
      {"status query", 4, true, [](TForm1& f) { f.GetStatus(); }, Frame(4, 0x0D, 0), Regime::Service, true, Copy::Last,
       0},
      {"status query on the printer's serial link", 4, false, [](TForm1& f) { f.GetStatus(); }, Frame(4, 0x0D, 0),
       Regime::Service, true, Copy::Last, 0},

      // The cash registers' drawer needs no answer: nothing is armed.
      {"model 1 drawer", 1, false, [](TForm1& f) { f.OtvoriFioku(); }, Frame(1, 0x29, 0), Regime::None, false,
       Copy::None, 0},
      {"model 5 drawer", 5, false, [](TForm1& f) { f.OtvoriFioku(); }, Frame(1, 0x29, 0), Regime::None, false,
       Copy::None, 0},
      {"printer drawer", 4, true, [](TForm1& f) { f.OtvoriFioku(); }, Frame(4, 0x15, 2, {{9, Hex("64 00")}}),
       Regime::Service, true, Copy::Last, 0},
      {"model 2 has no drawer", 2, false, [](TForm1& f) { f.OtvoriFioku(); }, "", Regime::None, false, Copy::None, 0},
      {"model 3 has no drawer", 3, false, [](TForm1& f) { f.OtvoriFioku(); }, "", Regime::None, false, Copy::None, 0},
      {"model 5 leaves the printer mode", 5, false, [](TForm1& f) { f.IzlazPrinter(); },
       LongFrame(5, 0x11, Hex("00 47 11"), kSeq, 0x1F, 0), Regime::None, false, Copy::None, 0},
  };
}

// Adds the one routine that the three table tests share, so that every builder is held to the same
// list of effects.
struct BuildersTest : CommandsFixture {
  // Marks the session with Dirty, runs the builder, then checks every effect, including those that
  // must not happen. A failed ASSERT leaves only this method, so the calling loop still goes on to
  // the next row.
  void Check(const Row& row) {
    SCOPED_TRACE(row.name);
    UseModel(row.model, row.tcp);
    Dirty();
    // The loop adds up its pauses over all rows of a test, so only the difference belongs to this
    // one.
    const int64_t pausedBefore = loop.PausedMs();
    row.send(f());

    // The printer can be on either link. The block must appear on the chosen one, and the other
    // one must stay silent.
    const auto& wire = row.tcp ? tcp.writes : port.writes;
    const auto& other = row.tcp ? port.writes : tcp.writes;
    if (row.frame.empty()) {
      EXPECT_TRUE(wire.empty());
    } else {
      // Has to be an ASSERT: with no block written, the next line would index an empty vector.
      ASSERT_EQ(wire.size(), 1u);
      EXPECT_EQ(Spaced(wire[0]), Spaced(row.frame));
    }
    EXPECT_TRUE(other.empty());
    EXPECT_EQ(loop.PausedMs() - pausedBefore, row.pauseMs);

    // A reset counter reads 0, and 5 is what remains in a counter the builder did not touch. A
    // receipt frame and a service frame each reset their own counter and leave the other at 5, so
    // the answer timer can tell which kind to repeat.
    switch (row.regime) {
      case Regime::Receipt:
        EXPECT_EQ(f().link.receiptResendCount, 0);
        EXPECT_EQ(f().link.resendCount, 5);
        EXPECT_FALSE(f().link.answerPending);
        break;
      case Regime::Service:
        EXPECT_EQ(f().link.resendCount, 0);
        EXPECT_TRUE(f().link.answerPending);
        EXPECT_EQ(f().link.receiptResendCount, 5);
        break;
      case Regime::None:
        EXPECT_EQ(f().link.resendCount, 5);
        EXPECT_EQ(f().link.receiptResendCount, 5);
        EXPECT_FALSE(f().link.answerPending);
        break;
    }
    // The wait for the answer counts from the write, after any pause.
    EXPECT_EQ(f().TimerKasa.Enabled(), row.regime != Regime::None);
    if (f().TimerKasa.Enabled()) {
      EXPECT_EQ(f().TimerKasa.Due(), loop.NowMs() + 3000);
    }
    EXPECT_TRUE(row.rxReset ? RxReset() : RxUntouched());

    // The buffers are compared at full size with the padded frame, so remains of a longer earlier
    // frame behind the new one would be found. A copy the row does not name must still hold the
    // marks.
    EXPECT_EQ(Stored(f().link.lastReceiptFrame), row.copy == Copy::Receipt ? Padded(row.frame) : Untouched());
    EXPECT_EQ(Stored(f().link.lastFrame), row.copy == Copy::Last ? Padded(row.frame) : Untouched());
    EXPECT_EQ(f().link.lastShortCommand, row.copy == Copy::Short ? row.frame : "old");
    // No length is stored beside a copy; FrameLength works it out from the last byte that is not
    // zero. That gives the right size here because the frames end in 0D.
    if (row.copy == Copy::Last || row.copy == Copy::Receipt) {
      EXPECT_EQ(f().FrameLength(row.copy == Copy::Last ? f().link.lastFrame : f().link.lastReceiptFrame),
                static_cast<int>(row.frame.size()));
    }
  }
};

// All rows run in one session, one after the other. UseModel and Dirty at the start of Check keep
// a row from seeing what the row before it left.
TEST_F(BuildersTest, ReceiptCommands) {
  for (const Row& row : ReceiptRows()) Check(row);
}

TEST_F(BuildersTest, ArticleAndClockCommands) {
  for (const Row& row : ArticleRows()) Check(row);
}

TEST_F(BuildersTest, ReportAndServiceCommands) {
  // The periodic row passes its days as text, so the format is fixed here rather than taken from
  // the surroundings.
  setenv("BRELINT_DATE_FORMAT", "%d.%m.%Y", 1);
  for (const Row& row : ServiceRows()) Check(row);
  // Reached even when a row fails, as Check's ASSERT does not leave this test. Otherwise the
  // format would stay set for later tests in the same process.
  unsetenv("BRELINT_DATE_FORMAT");
}

// Frames written out byte for byte, independent of the test encoder.
TEST_F(BuildersTest, LiteralFrames) {
  // The two bytes before the final 0D are the sum and the XOR of all bytes before them. In the
  // first frame AA + 04 + 01 + 05 + 0B is BF hex and their XOR is A1. In the last one the sum is
  // 15C hex, of which only 5C is sent. The number "123" is filled with zeros on the left: 00 01
  // 23.
  struct Case {
    const char* factory;
    int32_t sequence;
    std::function<void(TForm1&)> send;
    std::string bytes;
  } cases[] = {
      {"0", 5, [](TForm1& f) { f.KrajRacuna(); }, "AA 04 01 00 00 00 05 0B 00 BF A1 0D"},
      {"123", 5, [](TForm1& f) { f.KrajRacuna(); }, "AA 04 01 00 01 23 05 0B 00 E3 83 0D"},
      // The low byte of the sequence: 254 + 2 goes out as 00.
      {"123456", 254 + 2, [](TForm1& f) { f.Izvestaj(0, "0", "0"); },
       "AA 04 01 12 34 56 00 08 09 00 00 00 00 00 00 00 00 00 5C DE 0D"},
  };
  UseModel(4, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    // Also empties the list of writes, without which the check for exactly one block would fail
    // from the second case on.
    Dirty();
    f().factoryNumber = c.factory;
    f().link.frameSequence = c.sequence;
    c.send(f());
    ASSERT_EQ(tcp.writes.size(), 1u);
    EXPECT_EQ(Spaced(tcp.writes[0]), c.bytes);
  }
}

TEST_F(BuildersTest, FreeTextAndStatusStartAtStepOne) {
  UseModel(4, true);
  // The plus turns each lambda into a plain function pointer. Lambdas have types of their own, and
  // a braced list needs one common type.
  for (auto send : {+[](TForm1& f) { f.FreeTextBegin(); }, +[](TForm1& f) { f.FreeTextPrint("x"); },
                    +[](TForm1& f) { f.FreeTextEnd(); }, +[](TForm1& f) { f.GetStatus(); }}) {
    // Set again for each command, since the one before leaves 1 and would hide a builder that does
    // not touch the step.
    f().receipt.stepIndex = 7;
    send(f());
    EXPECT_EQ(f().receipt.stepIndex, 1);
  }
}

TEST_F(BuildersTest, Model2RefusesANegativePrice) {
  UseModel(2);
  // Both flags are switched on first, so the plain answer expected below proves that the builder
  // cleared them before it showed the message.
  app->Dialog.SetModes(true, true);
  // Disabled beforehand, so that finding them enabled afterwards can only be the work of the
  // refusal.
  app->frmArt.BtnKasaWrite.SetEnabled(false);
  app->frmArt.BtnFileRead.SetEnabled(false);
  Dirty();
  f().UpisArtikla(7, "SOK", kNoBarcode, 2, -1.0);

  ASSERT_EQ(host.shown.size(), 1u);
  EXPECT_EQ(host.shown[0].title, "Greska!!!");
  EXPECT_EQ(host.shown[0].text, "Greska u podacima");
  EXPECT_EQ(host.shown[0].answer, "U redu");  // plain mode: both flags cleared
  EXPECT_TRUE(app->frmArt.BtnKasaWrite.Enabled());
  EXPECT_TRUE(app->frmArt.BtnFileRead.Enabled());
  // Only the close of the article mode goes out, and nothing waits for it.
  EXPECT_EQ(port.writes, std::vector<std::string>{Hex("5F 10 00 0D")});
  EXPECT_FALSE(f().TimerKasa.Enabled());
  EXPECT_FALSE(f().link.answerPending);
  EXPECT_EQ(f().link.resendCount, 5);
  EXPECT_EQ(f().link.lastShortCommand, "old");
  EXPECT_TRUE(RxReset());
}

TEST_F(BuildersTest, PeriodicReportRefusesAnUnreadableDate) {
  setenv("BRELINT_DATE_FORMAT", "%d.%m.%Y", 1);
  // The message shows today's date as its example of the format, so the clock must stand still: 7
  // June 2025 becomes 07.06.2025.
  clock.Set({2025, 6, 7, 10, 0, 0, 0});
  UseModel(4, true);
  // The first pair has a day that does not exist as its start, the second a word as its end, so
  // each of the two bounds is shown to be checked.
  for (auto dates : {std::pair<std::string, std::string>{"32.01.2024", "01.02.2024"}, {"01.01.2024", "jucer"}}) {
    host.shown.clear();
    Dirty();
    f().Izvestaj(2, dates.first, dates.second);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].title, "Greska");
    EXPECT_EQ(host.shown[0].text, "Losa vrednost ulaznog parametra! Datum mora biti u formatu kao 07.06.2025");
    EXPECT_TRUE(tcp.writes.empty());
    EXPECT_FALSE(f().TimerKasa.Enabled());
    EXPECT_FALSE(f().link.answerPending);
    // Reception is cleared even though the report is refused and nothing goes out.
    EXPECT_TRUE(RxReset());
  }
  unsetenv("BRELINT_DATE_FORMAT");
}

TEST_F(BuildersTest, ReportNumberThatIsNotANumberEndsTheBuilder) {
  UseModel(4, true);
  // No digits, digits with a letter behind them, no text, and a number too large for 32 bits. Each
  // one raises the error before a block is written or the timer starts, so no half-built report is
  // left waiting for an answer.
  for (auto text : {"abc", "12x", "", "99999999999"}) {
    Dirty();
    EXPECT_THROW(f().Izvestaj(3, text, "10"), platform::Error) << text;
    EXPECT_TRUE(tcp.writes.empty());
    EXPECT_FALSE(f().TimerKasa.Enabled());
  }
}

// Here the device sets the computer's clock. The milliseconds, which the call does not pass, must
// be 0.
TEST_F(BuildersTest, ClockIsSetFromThePrinter) {
  f().PodesiVreme(2024, 3, 15, 9, 41, 30);
  ASSERT_EQ(clock.sets.size(), 1u);
  const platform::DateTime& t = clock.sets[0];
  EXPECT_EQ((std::vector<int>{t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond}),
            (std::vector<int>{2024, 3, 15, 9, 41, 30, 0}));
}

// A send while an earlier wait runs gives the new frame its full interval.
TEST_F(BuildersTest, EverySendStartsTheWaitAfresh) {
  UseModel(1);
  f().ProdajaArt(Item(7, 1));
  // After these 2000 ms and the 50 ms pause of the payment, the first wait would have only 950 ms
  // left. The payment must get the whole 3000.
  loop.Sleep(2000);
  f().Placanje(Payment(0, 5));
  EXPECT_EQ(f().TimerKasa.Due(), loop.NowMs() + 3000);
}

// Models 1 and 5 keep no copy of a receipt frame; the answer timer rebuilds
// it from the line, the same bytes with the current sequence and pause, and
// leaves its own counting alone.
TEST_F(BuildersTest, ReceiptLinesRebuiltForAResend) {
  struct Case {
    int model;
    racun line;
  } cases[] = {
      {1, kHeader}, {1, Item(7, 2)}, {5, Item(7, 2, true)}, {5, Payment(1, 3.5)}, {1, EndMarker()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.tag);
    UseModel(c.model);
    Dirty();
    switch (c.line.tag) {
      case kTagHeader:
        f().Prijava(c.line);
        break;
      case kTagItem:
        f().ProdajaArt(c.line);
        break;
      default:
        f().Placanje(c.line);
        break;
    }
    // at() throws when nothing was written, where plain indexing would read past the end.
    const std::string built = port.writes.at(0);
    // Marks the session a second time, so what follows can only come from the rebuild.
    Dirty();
    // Neither 0 nor 5, so both a reset and an increment by the rebuild would be seen.
    f().link.receiptResendCount = 2;
    const int64_t before = loop.PausedMs();
    EXPECT_TRUE(commands::ResendReceiptLine(f(), c.line));
    EXPECT_EQ(port.writes, std::vector<std::string>{built});
    // The same pauses as at the first sending: none before an opening, 50 ms before an item or a
    // payment.
    EXPECT_EQ(loop.PausedMs() - before, c.line.tag == kTagHeader ? 0 : 50);
    EXPECT_EQ(f().link.receiptResendCount, 2);
    // The rebuild does not start the wait. Its caller is the answer timer, which looks after its
    // own interval.
    EXPECT_FALSE(f().TimerKasa.Enabled());
  }
  // A line that is none of the known kinds gives false and writes nothing, so the caller can tell
  // that there was nothing to repeat.
  Dirty();
  racun nothing;
  EXPECT_FALSE(commands::ResendReceiptLine(f(), nothing));
  EXPECT_TRUE(port.writes.empty());
}

// The cash register's pause before a sale counts from the answer to the
// line before: the record of the acknowledged lines, written in between,
// is part of it and lengthens the receipt only where it takes longer.
TEST_F(BuildersTest, TheRecordOfTheAcknowledgedLinesIsWrittenWithinThePauseBeforeTheNextLine) {
  // The real disk, except that a durable save takes ms on the virtual clock. The duration is exact
  // and the test does not really wait.
  struct SlowDisk : platform::DiskFileSystem {
    platform::VirtualLoop& clock;
    int64_t ms = 0;
    explicit SlowDisk(platform::VirtualLoop& l) : clock(l) {}
    bool ReplaceFileDurably(const std::string& path, const std::string& content) override {
      clock.Advance(ms);
      return DiskFileSystem::ReplaceFileDurably(path, content);
    }
  } slow(loop);
  // The program is created anew on the slow disk, so the factory number, the sequence and the
  // model have to be set again before frames can match.
  CreateApp(slow);
  f().factoryNumber = "4711";
  f().link.frameSequence = kSeq;
  UseModel(1);
  MakeFolders();
  std::ofstream(bon + "/00001.bon") << "receipt";
  // The pause is 50 ms. A save of 0 leaves all of it, a save of 20 leaves 30 and the total stays
  // 50, and a save of 70 uses it up, so nothing is added and the total is 70.
  for (const int64_t saveMs : {0, 20, 70}) {
    SCOPED_TRACE(saveMs);
    Dirty();
    // Opening the journal also belongs to the preparation, so it must not cost time. The delay is
    // switched on just before the measured call.
    slow.ms = 0;
    ASSERT_TRUE(f().journal.Begin(bon, "00001.bon", true, 1));
    f().receipt.receiptLines[0] = kHeader;
    f().receipt.receiptLines[1] = Item(7, 1);
    // With the step at 1, NextLine sends receiptLines[1], the item, which is the frame expected
    // below.
    f().receipt.stepIndex = 1;
    slow.ms = saveMs;
    // Taken before NextLine, so the measured span holds both the save of the record and whatever
    // is left of the pause.
    const int64_t answered = loop.NowMs();
    commands::NextLine(f());
    EXPECT_EQ(port.writes, std::vector<std::string>{Frame(1, 0x0B, 13, {{16, Hex("07 00 E8 03 00 00")}})});
    EXPECT_EQ(loop.NowMs() - answered, std::max<int64_t>(50, saveMs));
    EXPECT_EQ(f().receipt.answeredAtUs, -1) << "a later pause is whole again";
    // Ends the record of this round, so that Begin can open the same receipt again in the next
    // one.
    f().journal.Clear();
  }
}

}  // namespace
}  // namespace commands_test
