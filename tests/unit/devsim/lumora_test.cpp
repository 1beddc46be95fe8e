// Model 4, the fiscal printer: short answers, the status answer, command
// answers with their state, error word and article fields.
#include <gtest/gtest.h>

#include "unit/devsim/Helpers.h"

namespace devsim::test {
namespace {
using namespace std::string_literals;

// Unpaced, so answers cost no line time, and with a fixed clock, which is why receipts in the
// journals below open at 2024-06-15 14:45.
Options Printer() {
  Options o;
  o.model = 4;
  o.paced = false;
  o.clockAtZero = {2024, 6, 15, 14, 45, 30};
  return o;
}

// The 52 payload bytes fill frame offsets 9 to 60. The name has 33 bytes, 22 to 54, and the price
// follows directly, so a longer name would be overwritten by it. Quantity is in thousandths, price
// in hundredths, and the code is fixed at 123.
std::string SaleFrame(uint16_t n, const std::string& name, uint32_t price, uint32_t qty = 1000, uint8_t seq = 9,
                      uint8_t tax = 2) {
  return Request(4, 0x03,
                 Payload(52)
                     .Le(9, 2, n)
                     .Put(11, BcdRight("123"))
                     .Le(18, 4, qty)
                     .Put(22, name)
                     .Le(55, 4, price)
                     .Byte(59, tax)
                     .Byte(60, 1),
                 seq);
}

// Like the sale but without a quantity, so name, price and tax group each sit four bytes earlier.
// An empty code is sent as seven FF bytes.
std::string WriteFrame(uint16_t n, const std::string& name, const std::string& code, uint8_t tax, uint32_t price,
                       uint8_t seq = 21) {
  return Request(4, 0x13,
                 Payload(48)
                     .Le(9, 2, n)
                     .Put(11, code.empty() ? std::string(7, '\xFF') : BcdRight(code))
                     .Put(18, name)
                     .Le(51, 4, price)
                     .Byte(55, tax)
                     .Byte(56, 1),
                 seq);
}

// The answer repeats the sequence number 0x31, so the tests that compare a whole status answer
// expect it there.
const std::string kStatusRequest = Request(4, 0x0D, "", 0x31);

// The amount is split into whole units and a separate byte of hundredths: 301.25 would be 301 and
// 25. The sequence is fixed at 11, so a payment that needs another one builds its own request.
std::string Pay(uint32_t units, uint8_t hundredths, uint8_t type = 0) {
  return Request(4, 0x09, Payload(6).Byte(9, type).Le(10, 4, units).Byte(14, hundredths), 11);
}

// Reads the fields of a long answer by frame offset. Result 0xFF means carried out and 0x00
// refused. B reads with at(), so an empty or cut answer throws and the test fails instead of
// reading past the end.
struct Long {
  explicit Long(const std::string& a) : bytes(a) {}
  uint8_t kind() const { return B(bytes, 7); }
  uint8_t result() const { return B(bytes, 9); }
  uint8_t state() const { return B(bytes, 10); }
  // The error word has its high byte first, unlike the article and receipt numbers below, which
  // have the low byte first.
  uint32_t error() const { return GetBe(bytes, 11, 4); }
  uint8_t code() const { return B(bytes, 15); }
  uint32_t article() const { return GetLe(bytes, 16, 2); }
  uint32_t receipt() const { return GetLe(bytes, 21, 4); }
  // Shares byte 24 with the top byte of receipt(): a sale's answer has its flags there, a status
  // answer the end of the receipt number. Use the one that fits the kind of answer.
  uint8_t flags() const { return B(bytes, 24); }
  std::string bytes;
};

TEST(Lumora, ClockAnswerCarriesThePrinterTime) {
  Rig rig(Printer());
  // After the length 07 come seconds 30, minutes 45 and hour 14; the last three bytes before CR
  // are day 15, month 6 and the year counted from 1900, 0x7C being 124 for 2024.
  EXPECT_EQ(rig.Ask(H("5F 60 00 0D")), H("5F 60 07 1E 2D 0E 03 0F 06 7C 0D"));
}

TEST(Lumora, StatusAnswerLayout) {
  Options o = Printer();
  o.firstReceiptNumber = 4712;  // the last receipt was 4711
  Rig rig(o);
  const std::string status = rig.Ask(Request(4, 0x0D, "", 0x31));
  // The last receipt, 4711, is 0x1267 and stands low byte first at offsets 21 to 24. Byte 10 is
  // the state and bytes 11 to 14 the error word, both 0 here, and byte 15 repeats command 0x0D.
  EXPECT_EQ(status, H("AA 04 01 00 00 00 31 23 10"
                      "FF 00 00 00 00 00 0D 00 00 00 00 00 67 12 00 00"
                      "98 2A 0D"));
}

TEST(Lumora, ReceiptAnswersAndTheReadyNoticeAfterIt) {
  Rig rig(Printer());
  Long login(rig.Ask(Request(4, 0x01, H("01"), 1)));
  EXPECT_EQ(login.code(), 1);
  EXPECT_EQ(login.result(), 0xFF);

  Long created(rig.Ask(SaleFrame(42, "SOK", 12050)));
  EXPECT_EQ(created.kind(), 0x22);
  EXPECT_EQ(created.code(), 3);
  EXPECT_EQ(created.article(), 42u);
  // 0x07 tells that the sale created the article. The next two sales show the other cases: 0x00
  // when nothing changed and 0x02 when only the price did, which also updates the memory.
  EXPECT_EQ(created.flags(), 0x07);
  EXPECT_EQ(created.state(), 2);
  EXPECT_EQ(rig.dev->articles().Get(42), (Article{"SOK", "123", 2, 12050}));
  EXPECT_EQ(Long(rig.Ask(SaleFrame(42, "SOK", 12050, 1000, 10))).flags(), 0x00);
  EXPECT_EQ(Long(rig.Ask(SaleFrame(42, "SOK", 13000, 1000, 11))).flags(), 0x02);
  EXPECT_EQ(rig.dev->articles().Get(42)->price, 13000u);

  // The three sales come to 120.50 + 120.50 + 130.00 = 371.00. Paying 100 leaves the receipt in
  // state 3, and the remaining 271 takes it to state 4, fully paid.
  EXPECT_EQ(Long(rig.Ask(Pay(100, 0))).state(), 3) << "part paid";
  Long paid(rig.Ask(Request(4, 0x09, Payload(6).Le(10, 4, 271).Byte(14, 0), 14)));
  EXPECT_EQ(paid.code(), 9);
  EXPECT_EQ(paid.state(), 4);

  // Sent and collected separately to keep two answers apart: the first 100 ms bring the answer to
  // the end command, the next 200 ms the notice that nobody asked for.
  rig.dev->Receive(Request(4, 0x0B, "", 15), rig.now);
  Long end(rig.Collect(100));
  EXPECT_EQ(end.code(), 11);
  Long notice(rig.Collect(200));
  EXPECT_EQ(notice.code(), 13) << "the printer's own status answer";
  EXPECT_EQ(notice.state(), 0);
  EXPECT_EQ(notice.receipt(), 1u);

  EXPECT_EQ(rig.dev->journal().Text(),
            "RECEIPT OPEN header=1 date=2024-06-15 time=14:45\n"
            "SALE article=42 qty=1.000 price=120.50 tax=2 code=123 name=\"SOK\"\n"
            "SALE article=42 qty=1.000 price=120.50 tax=2 code=123 name=\"SOK\"\n"
            "SALE article=42 qty=1.000 price=130.00 tax=2 code=123 name=\"SOK\"\n"
            "PAYMENT type=0 amount=100.00\n"
            "PAYMENT type=0 amount=271.00\n"
            "RECEIPT CLOSED number=1\n");
}

TEST(Lumora, NoReadyNoticeWhenTurnedOff) {
  Options o = Printer();
  o.printerReadyNotice = false;
  Rig rig(o);
  // No log-in is needed first: a sale on an idle printer opens the receipt itself.
  rig.Ask(SaleFrame(1, "A", 100));
  EXPECT_EQ(Long(rig.Ask(Request(4, 0x0C, "", 5), 5000)).code(), 12);
  EXPECT_EQ(rig.dev->journal().Receipts().at(0).end, JournalReceipt::End::Cancelled);
}

TEST(Lumora, RefusesWhatItsStateOrTheFieldsDoNotAllow) {
  // Each refusal sets one bit of the error word: 25 when the command does not fit the state, 26
  // for a bad parameter, others for single fields. The void asks for 2.000 of an article of which
  // 1.000 was sold, which gives bit 18.
  const struct {
    const char* what;
    std::string before;  // puts the printer in a state
    std::string request;
    int bit;
  } cases[] = {
      {"payment without a receipt", "", Pay(1, 0), 25},
      {"end without a receipt", "", Request(4, 0x0B, "", 3), 25},
      {"article number 0", "", SaleFrame(0, "A", 100), 11},
      {"price 0", "", SaleFrame(5, "A", 0), 12},
      {"sale in a free text", Request(4, 0x07, "", 2), SaleFrame(5, "A", 100), 25},
      {"free text line outside a free text", "", Request(4, 0x05, Payload(33).Put(10, "X"), 3), 25},
      {"void of an article not sold", SaleFrame(5, "A", 100),
       Request(4, 0x04, Payload(18).Le(9, 2, 5).Le(18, 4, 2000), 4), 18},
      {"payment type", SaleFrame(5, "A", 100), Pay(1, 0, 3), 22},
      {"unknown command", "", Request(4, 0x30, "", 3), 8},
      {"report kind", "", Request(4, 0x08, Payload(9).Byte(9, 6), 3), 26},
      {"log-in in an open receipt", SaleFrame(5, "A", 100), Request(4, 0x01, H("01"), 3), 25},
      {"clearing totals in an open receipt", SaleFrame(5, "A", 100), Request(4, 0x12, "", 3), 25},
      {"clearing articles in an open receipt", SaleFrame(5, "A", 100),
       Request(4, 0x0F, Payload(4).Le(9, 2, 1).Le(11, 2, 10), 3), 25},
      {"report in a free text", Request(4, 0x07, "", 2), Request(4, 0x08, Payload(9), 3), 25},
      {"display mode 3", "", Request(4, 0x1D, Payload(21).Byte(9, 3), 3), 26},
  };
  for (const auto& c : cases) {
    // A new printer for each case, so that a receipt or free text opened by one does not decide
    // the next.
    Rig rig(Printer());
    if (!c.before.empty()) rig.Ask(c.before);
    Long a(rig.Ask(c.request));
    EXPECT_EQ(a.result(), 0x00) << c.what;
    EXPECT_EQ(a.error(), 1u << c.bit) << c.what;
    // A refusal still names the command it answers, even one the printer does not know.
    EXPECT_EQ(a.code(), B(c.request, 7)) << c.what;
  }
}

TEST(Lumora, ArticleRecordsReadInNumberOrder) {
  Rig rig(Printer());
  rig.dev->articles().Set(5, {"ABC", "3860001234567", 4, 10000});
  rig.dev->articles().Set(9, {"D", "", 1, 1});
  // Asks for the first record from number 1 upwards, so the answer is article 5. Each 0x84 request
  // then moves on to the next number in use, and number 0 marks the end.
  const std::string first = rig.Ask(H("5F 82 02 01 00 0D"));
  ASSERT_EQ(first.size(), 53u);
  EXPECT_EQ(first.substr(0, 5), H("5F 84 31 05 00"));
  // The s suffix keeps the zero byte in the string, so this also checks that the name is followed
  // by a zero.
  EXPECT_EQ(first.substr(5, 4), "ABC\0"s);
  // 10000 is 0x2710, low byte first.
  EXPECT_EQ(first.substr(39, 4), H("10 27 00 00"));
  EXPECT_EQ(B(first, 44), 4);
  EXPECT_EQ(first.substr(45, 7), H("F3 86 00 01 23 45 67"));
  EXPECT_EQ(rig.Ask(H("5F 84 00 0D")).substr(3, 2), H("09 00"));
  EXPECT_EQ(rig.Ask(H("5F 84 00 0D")), H("5F 84 02 00 00 0D")) << "none left";
}

TEST(Lumora, ArticleWriteAndClearing) {
  Rig rig(Printer());
  Long w(rig.Ask(Request(4, 0x13,
                         Payload(48)
                             .Le(9, 2, 60000)
                             .Put(11, std::string(7, '\xFF'))
                             .Put(18, "SOK")
                             .Le(51, 4, 12050)
                             .Byte(55, 2)
                             .Byte(56, 1),
                         3)));
  EXPECT_EQ(w.kind(), 0x25);
  EXPECT_EQ(w.article(), 60000u);
  // Seven FF bytes in the code field are stored as no code at all.
  EXPECT_EQ(rig.dev->articles().Get(60000), (Article{"SOK", "", 2, 12050}));
  // Clears every number from the first to the last given, both included.
  EXPECT_EQ(Long(rig.Ask(Request(4, 0x0F, Payload(4).Le(9, 2, 1).Le(11, 2, 60000), 5))).result(), 0xFF);
  EXPECT_EQ(rig.dev->articles().Count(), 0u);
}

TEST(Lumora, FreeTextReportDisplayAndDrawerAreJournalled) {
  Rig rig(Printer());
  rig.Ask(Request(4, 0x07, "", 1));
  // The status requests leave no journal line. They show the free text in state 30 while it is
  // empty and in 31 once a line has been printed.
  EXPECT_EQ(Long(rig.Ask(Request(4, 0x0D, "", 2))).state(), 30);
  rig.Ask(Request(4, 0x05, Payload(33).Put(10, "PRVI RED"), 3));
  EXPECT_EQ(Long(rig.Ask(Request(4, 0x0D, "", 4))).state(), 31);
  rig.Ask(Request(4, 0x06, "", 5));
  // Waits 2000 ms so that the printer is done with the report; while busy it would refuse the
  // display command that follows.
  rig.Ask(Request(4, 0x08, Payload(9).Byte(9, 3).Le(10, 4, 1).Le(14, 4, 60000), 6), 2000);
  rig.Ask(Request(4, 0x1D, Payload(21).Byte(9, 0).Put(10, "DOBRO DOSLI"), 8));
  rig.Ask(Request(4, 0x1D, H("02"), 9));
  rig.Ask(Request(4, 0x15, H("64 00"), 10));
  EXPECT_EQ(rig.dev->journal().Text(),
            "FREETEXT BEGIN\n"
            "FREETEXT LINE \"PRVI RED\"\n"
            "FREETEXT END\n"
            "REPORT kind=3 first=1 last=60000\n"
            "DISPLAY mode=0 text=\"DOBRO DOSLI\"\n"
            "DISPLAY mode=2 text=\"\"\n"
            "DRAWER OPEN\n");
}

TEST(Lumora, FaultsOfThePrinter) {
  Rig rig(Printer());
  // Only the next two status answers report the busy state 12. The third shows 0, so the sale
  // after it meets the set error and not a busy printer.
  rig.dev->faults().PrinterBusy(2);
  rig.dev->faults().PrinterError(0x03, 0x00000008, 2);
  rig.dev->faults().Refusal(0x84, 0x32);
  const std::string status = Request(4, 0x0D, "", 1);
  EXPECT_EQ(Long(rig.Ask(status)).state(), 12);
  EXPECT_EQ(Long(rig.Ask(Request(4, 0x0D, "", 3))).state(), 12);
  EXPECT_EQ(Long(rig.Ask(Request(4, 0x0D, "", 5))).state(), 0);

  Long refused(rig.Ask(SaleFrame(1, "A", 100)));
  EXPECT_EQ(refused.result(), 0x00);
  EXPECT_EQ(refused.state(), 2);
  EXPECT_EQ(refused.bytes.substr(11, 4), H("00 00 00 08"));
  // The refused sale must not open a receipt either, although its answer reports state 2.
  EXPECT_TRUE(rig.dev->journal().documents().empty()) << "a refused sale is not printed";

  // A refused short request gets the notice F5 instead of its answer, with the refused command in
  // byte 3 and the reason in byte 5.
  EXPECT_EQ(rig.Ask(H("5F 84 00 0D")), H("5F F5 03 84 00 32 0D"));
}

// The printer left in a state (as at the bridge's start after a power cut):
// the status answer reports it and the printer acts on it.
TEST(Lumora, StatesOnCommandAreReportedAndActedOn) {
  // A set state works as if the document had really been started: the first command carried out
  // also journals its opening, as state 2 followed by the end gives RECEIPT OPEN and RECEIPT
  // CLOSED. A refused command journals nothing.
  const struct {
    int state;
    std::string next;
    uint8_t result;
    int stateAfter;
    int errorBit;  // -1 none
    const char* journal;
  } cases[] = {
      {1, SaleFrame(5, "A", 100), 0xFF, 2, -1,
       "RECEIPT OPEN header=1 date=2024-06-15 time=14:45\nSALE article=5 qty=1.000 price=1.00 tax=2 code=123 "
       "name=\"A\"\n"},
      {2, Request(4, 0x0B, "", 3), 0xFF, 0, -1,
       "RECEIPT OPEN header=1 date=2024-06-15 time=14:45\nRECEIPT CLOSED number=1\n"},
      {3, Pay(1, 0), 0xFF, 4, -1, "RECEIPT OPEN header=1 date=2024-06-15 time=14:45\nPAYMENT type=0 amount=1.00\n"},
      {4, Pay(1, 0), 0x00, 4, 25, ""},
      {4, Request(4, 0x0C, "", 3), 0xFF, 0, -1,
       "RECEIPT OPEN header=1 date=2024-06-15 time=14:45\nRECEIPT CANCELLED\n"},
      {30, Request(4, 0x05, Payload(33).Put(10, "X"), 3), 0xFF, 31, -1, "FREETEXT BEGIN\nFREETEXT LINE \"X\"\n"},
      {31, Request(4, 0x06, "", 3), 0xFF, 0, -1, "FREETEXT BEGIN\nFREETEXT END\n"},
      {12, SaleFrame(5, "A", 100), 0x00, 12, 25, ""},
      {70, Request(4, 0x1D, Payload(21).Put(10, "X"), 3), 0x00, 70, 25, ""},
      {22, Request(4, 0x15, H("64 00"), 3), 0x00, 22, 25, ""},
  };
  for (const auto& c : cases) {
    const std::string what = "state " + std::to_string(c.state);
    Rig rig(Printer());
    rig.dev->faults().PrinterState(c.state);
    // Asking for the status neither uses up nor changes the state, so the command after it still
    // meets the same printer.
    const std::string status = rig.Ask(kStatusRequest);
    EXPECT_EQ(status, LongFrame(4, 0x01, FactoryBcd("000000"), 0x31, 0x23,
                                Payload(16).Byte(9, 0xFF).Byte(10, static_cast<uint8_t>(c.state)).Byte(15, 13)))
        << what;
    Long a(rig.Ask(c.next));
    EXPECT_EQ(a.result(), c.result) << what;
    EXPECT_EQ(a.state(), c.stateAfter) << what;
    EXPECT_EQ(a.error(), c.errorBit < 0 ? 0u : 1u << c.errorBit) << what;
    EXPECT_EQ(rig.dev->journal().Text(), c.journal) << what;
  }
}

TEST(Lumora, ABusyPrinterRefusesShortRequestsWithANotice) {
  Rig rig(Printer());
  // In this state short requests get the notice with reason 0x01, both for the clock and for the
  // article memory.
  rig.dev->faults().PrinterState(21);
  EXPECT_EQ(rig.Ask(H("5F 60 00 0D")), H("5F F5 03 60 00 01 0D"));
  EXPECT_EQ(rig.Ask(H("5F 82 02 01 00 0D")), H("5F F5 03 82 00 01 0D"));
  rig.dev->faults().PrinterState(0);
  EXPECT_EQ(rig.Ask(H("5F 82 02 01 00 0D")), H("5F 84 02 00 00 0D")) << "ready again";
}

// A report is printed at once; meanwhile the printer is busy, then ready
// after a report until the next document.
TEST(Lumora, AReportKeepsThePrinterBusyForAWhile) {
  // A busy time of -1 keeps the defaults of Options, the second entry sets both values, and 0
  // makes the printer ready at once.
  const struct { int busyMs, busyState; } timings[] = {{-1, -1}, {6000, 20}, {0, 0}};
  for (const auto& t : timings) {
    Options o = Printer();
    if (t.busyMs >= 0) {
      o.reportBusyMs = t.busyMs;
      o.reportBusyState = t.busyState;
    }
    const std::string what = "busy " + std::to_string(o.reportBusyMs) + " ms";
    Rig rig(o);
    rig.now = 1000;
    // Ask moves the clock on by its wait, so a wait of 0 here and below keeps it exactly where the
    // test puts it.
    Long report(rig.Ask(Request(4, 0x08, Payload(9).Byte(9, 0), 1), 0));
    EXPECT_EQ(report.result(), 0xFF) << what;
    EXPECT_EQ(report.code(), 8) << what;
    if (o.reportBusyMs > 0) {
      // The last busy millisecond: with 6000 ms from 1000 the printer still refuses at 6999 and is
      // ready at 7000.
      rig.now = 1000 + o.reportBusyMs - 1;
      EXPECT_EQ(Long(rig.Ask(Request(4, 0x0D, "", 3), 0)).state(), o.reportBusyState) << what;
      Long display(rig.Ask(Request(4, 0x1D, Payload(21).Put(10, "X"), 5), 0));
      EXPECT_EQ(display.result(), 0x00) << what;
      EXPECT_EQ(display.error(), 1u << 25) << what;
      EXPECT_EQ(display.state(), o.reportBusyState) << what;
    }
    rig.now = 1000 + o.reportBusyMs;
    // State 1, not 0, is the ready state after a report. It remains through clearing the totals
    // and ends with the sale, which moves the printer to state 2.
    EXPECT_EQ(Long(rig.Ask(Request(4, 0x0D, "", 7), 0)).state(), 1) << what;
    EXPECT_EQ(Long(rig.Ask(Request(4, 0x12, "", 9), 0)).result(), 0xFF) << what << ": totals cleared";
    EXPECT_EQ(Long(rig.Ask(SaleFrame(5, "A", 100, 1000, 11), 0)).state(), 2) << what << ": the next document";
    // The display command refused while busy must not be in the journal, so the report is its
    // first line.
    EXPECT_EQ(rig.dev->journal().Lines().at(0), "REPORT kind=0 first=0 last=0") << what;
  }
}

TEST(Lumora, ReportKindsAndTheirRanges) {
  // Kind 2 takes dates as YYMMDD, so 241332 fails as month 13, day 32. Kinds 3, 4 and 5 count from
  // 1 up to 60000, 16 and 64. A first value above the last is refused, and kinds 0 and 1 are sent
  // with zeros.
  const struct {
    int kind;
    uint32_t first, last;
    bool printed;
  } cases[] = {
      {0, 0, 0, true},
      {1, 0, 0, true},
      {2, 240301, 240315, true},
      {2, 240315, 241332, false},
      {2, 240315, 240301, false},
      {3, 1, 60000, true},
      {3, 0, 10, false},
      {3, 1, 60001, false},
      {4, 1, 16, true},
      {4, 1, 17, false},
      {5, 1, 64, true},
      {5, 50, 10, false},
      {6, 0, 0, false},
  };
  for (const auto& c : cases) {
    const std::string what =
        "kind " + std::to_string(c.kind) + " " + std::to_string(c.first) + ".." + std::to_string(c.last);
    // A new printer each time, since a printed report would leave it busy for the next case.
    Rig rig(Printer());
    Long a(rig.Ask(
        Request(4, 0x08, Payload(9).Byte(9, static_cast<uint8_t>(c.kind)).Le(10, 4, c.first).Le(14, 4, c.last), 3)));
    EXPECT_EQ(a.result(), c.printed ? 0xFF : 0x00) << what;
    EXPECT_EQ(a.error(), c.printed ? 0u : 1u << 26) << what;
    EXPECT_EQ(rig.dev->journal().Text(), c.printed ? "REPORT kind=" + std::to_string(c.kind) +
                                                         " first=" + std::to_string(c.first) +
                                                         " last=" + std::to_string(c.last) + "\n"
                                                   : "")
        << what;
  }
}

TEST(Lumora, ADailyReportLetsArticleWritesThroughAgain) {
  Options o = Printer();
  // Without this the writes sent right after a report would meet a busy printer, and the test
  // could not tell that from a missing daily report.
  o.reportBusyMs = 0;
  Rig rig(o);
  rig.dev->faults().DailyReportDue();
  rig.Ask(WriteFrame(7, "SOK", "", 2, 100));
  EXPECT_FALSE(rig.dev->articles().Get(7)) << "acknowledged, not stored";
  rig.Ask(Request(4, 0x08, Payload(9).Byte(9, 1), 3));
  rig.Ask(WriteFrame(7, "SOK", "", 2, 100, 5));
  EXPECT_FALSE(rig.dev->articles().Get(7)) << "a state report is not a daily report";
  // Kind 0 is the daily report that lifts the block; kind 1 before it did not.
  rig.Ask(Request(4, 0x08, Payload(9).Byte(9, 0), 7));
  rig.Ask(WriteFrame(7, "SOK", "", 2, 100, 9));
  EXPECT_TRUE(rig.dev->articles().Get(7));
}

// The printer knows an article by its number, name and tax group. A sale
// under a free number creates the article there; under a number that holds
// another article it creates it under a number of its own choosing and
// says which.
TEST(Lumora, SalesCreateArticlesAndTellTheirNumber) {
  const Article kSok{"SOK", "123", 2, 12050};
  // The number chosen is one above the highest in use: 42 and 50 taken gives 51. With 60000 taken
  // there is none above, so the lowest free number is used, 2 when 1 and 42 are taken.
  const struct {
    const char* what;
    std::vector<std::pair<int, Article>> memory;
    uint16_t number;
    uint8_t tax;
    uint32_t answered;
    uint8_t flags;
  } cases[] = {
      {"free number", {}, 42, 2, 42, 0x07},
      {"the same article", {{42, kSok}}, 42, 2, 42, 0x00},
      {"a new price", {{42, {"SOK", "123", 2, 9900}}}, 42, 2, 42, 0x02},
      {"another name there", {{42, {"MLEKO", "", 2, 9900}}, {50, {"X", "", 1, 1}}}, 42, 2, 51, 0x07},
      {"another tax group there", {{42, {"SOK", "123", 1, 12050}}}, 42, 2, 43, 0x07},
      {"the top number taken",
       {{1, {"X", "", 1, 1}}, {42, {"MLEKO", "", 2, 1}}, {60000, {"Y", "", 1, 1}}},
       42,
       2,
       2,
       0x07},
  };
  for (const auto& c : cases) {
    Rig rig(Printer());
    for (const auto& [n, a] : c.memory) rig.dev->articles().Set(n, a);
    Long a(rig.Ask(SaleFrame(c.number, "SOK", 12050, 1000, 9, c.tax)));
    EXPECT_EQ(a.result(), 0xFF) << c.what;
    EXPECT_EQ(a.article(), c.answered) << c.what;
    EXPECT_EQ(a.flags(), c.flags) << c.what;
    EXPECT_EQ(rig.dev->articles().Get(static_cast<int>(c.answered)), (Article{"SOK", "123", c.tax, 12050})) << c.what;
    // A sale moved to another number must leave the article under the requested number as it was.
    // The entry at the answered number is left out, since its price may have changed.
    for (const auto& [n, stored] : c.memory)
      if (n != static_cast<int>(c.answered)) {
        EXPECT_EQ(rig.dev->articles().Get(n), stored) << c.what << ": kept";
      }
    // The journal shows the number the printer chose, not the one asked for, so the two agree with
    // the answer's article field.
    EXPECT_EQ(rig.dev->journal().Receipts().at(0).items.at(0).article, c.answered) << c.what;
  }

  Rig full(Printer());
  // Fills all 60000 numbers with a different article, so the sale finds neither a match at 42 nor
  // a free number to move to.
  for (int n = 1; n <= 60000; ++n) full.dev->articles().Set(n, {"X", "", 1, 1});
  Long refused(full.Ask(SaleFrame(42, "SOK", 12050)));
  EXPECT_EQ(refused.result(), 0x00);
  EXPECT_EQ(refused.error(), 1u << 31) << "no room for another article";
}

// What the bridge writes comes back, byte for byte, in the article record.
TEST(Lumora, ArticleReadGivesBackWhatWasWritten) {
  // The cases reach the edges: no code, a name of 32 characters in the 33-byte field, the highest
  // number, a price of eight digits, a name with bytes above 0x7F, and a short code with filler
  // before it.
  const struct {
    uint16_t number;
    std::string name, code;
    uint8_t tax;
    uint32_t price;
    std::string codeBytes;  // frame offsets 45-51 of the record
  } cases[] = {
      {7, "SOK", "", 2, 12050, H("FF FF FF FF FF FF FF")},
      {60000, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "3860001234567", 4, 99999999, H("F3 86 00 01 23 45 67")},
      {1, "\xD0\x9C\xD0\x9B\xD0\x95\xD0\x9A\xD0\x9E", "123", 1, 1, H("FF FF FF FF FF F1 23")},
  };
  for (const auto& c : cases) {
    Rig rig(Printer());
    Long w(rig.Ask(WriteFrame(c.number, c.name, c.code, c.tax, c.price)));
    EXPECT_EQ(w.result(), 0xFF);
    EXPECT_EQ(w.article(), c.number);
    std::string record = H("5F 84 31");
    // Low byte first: 60000 is 0xEA60 and goes out as 60 EA.
    record += std::string{static_cast<char>(c.number & 0xFF), static_cast<char>(c.number >> 8)};
    std::string name = c.name;
    name.resize(34, '\0');  // 33 bytes of name field and the unused byte 38
    record += name;
    std::string price(4, '\0');
    PutLe(price, 0, 4, c.price);
    // Adding single characters puts in one byte each: the zero at offset 43, the tax group at 44,
    // and CR after the seven code bytes, for 53 bytes in all.
    record += price + '\0' + static_cast<char>(c.tax) + c.codeBytes + '\x0D';
    // Reading starts at the number itself, so asking from the written number returns that very
    // article.
    EXPECT_EQ(
        rig.Ask(ShortFrame(0x82, std::string{static_cast<char>(c.number & 0xFF), static_cast<char>(c.number >> 8)})),
        record)
        << c.name;
  }
}

// The write loops and the read loop of the article window against one
// memory: writes in any order, a rewrite, single clearings, then the read.
TEST(Lumora, ArticleLoopsKeepOneMemory) {
  Rig rig(Printer());
  uint8_t seq = 1;
  // Written out of order on purpose, because the read below must return them by number. seq grows
  // by 2 within each call, so each request has its own sequence number.
  for (uint16_t n : {9, 5, 7, 11}) rig.Ask(WriteFrame(n, "A" + std::to_string(n), "", 1, n * 100u, seq += 2));
  rig.Ask(WriteFrame(7, "NOVO", "", 3, 1, seq += 2));
  // First and last are equal, so only number 11 is cleared.
  rig.Ask(Request(4, 0x0F, Payload(4).Le(9, 2, 11).Le(11, 2, 11), seq += 2));
  std::vector<std::string> read;
  // A record is 53 bytes long and the end answer, 5F 84 02 00 00 0D, only 6, so the size alone
  // ends the loop.
  for (std::string r = rig.Ask(H("5F 82 02 01 00 0D")); r.size() > 6; r = rig.Ask(H("5F 84 00 0D")))
    read.push_back(std::to_string(GetLe(r, 3, 2)) + " " + r.substr(5, r.find('\0', 5) - 5));
  EXPECT_EQ(read, (std::vector<std::string>{"5 A5", "7 NOVO", "9 A9"}));

  Long emptied(rig.Ask(Request(4, 0x0F, Payload(4).Le(9, 2, 1).Le(11, 2, 60000), seq += 2)));
  EXPECT_EQ(emptied.kind(), 0x25);
  EXPECT_EQ(emptied.code(), 15);
  EXPECT_EQ(rig.Ask(H("5F 82 02 01 00 0D")), H("5F 84 02 00 00 0D"));
}

TEST(Lumora, ClearingManyPositionsKeepsTheArticleMemoryBusy) {
  Options o = Printer();
  o.clearingMs = 800;
  Rig rig(o);
  rig.dev->articles().Set(3, {"A", "", 1, 1});
  rig.Ask(Request(4, 0x0F, Payload(4).Le(9, 2, 1).Le(11, 2, 60000), 1), 0);
  // While clearing, article commands get the notice with reason 0x32. The write below gets it too,
  // as a short frame, although it was itself sent as a long one.
  EXPECT_EQ(rig.Ask(H("5F 82 02 01 00 0D"), 0), H("5F F5 03 82 00 32 0D"));
  EXPECT_EQ(rig.Ask(WriteFrame(3, "A", "", 1, 1, 3), 0), H("5F F5 03 13 00 32 0D"));
  EXPECT_EQ(Long(rig.Ask(Request(4, 0x0D, "", 5), 0)).result(), 0xFF) << "the status is still answered";
  // The clearing began at 0, so at exactly 800 the memory answers again, and article 3 is gone.
  rig.now = 800;
  EXPECT_EQ(rig.Ask(H("5F 82 02 01 00 0D"), 0), H("5F 84 02 00 00 0D"));
  rig.Ask(Request(4, 0x0F, Payload(4).Le(9, 2, 5).Le(11, 2, 5), 7), 0);
  EXPECT_EQ(rig.Ask(H("5F 82 02 01 00 0D"), 0), H("5F 84 02 00 00 0D")) << "one position is cleared at once";
}

TEST(Lumora, NoReadyReportAfterADocumentOnCommand) {
  Rig rig(Printer());
  rig.dev->faults().NoReadyNotice(1);
  uint8_t seq = 1;
  std::vector<size_t> answers;
  for (int document = 0; document < 2; ++document) {
    rig.Ask(Request(4, 0x07, "", seq += 2));
    // Waits well past the time of the ready report, so that its absence shows. An answer to the
    // end is 28 bytes, and the report adds another 28 in the second round.
    answers.push_back(rig.Ask(Request(4, 0x06, "", seq += 2), 5000).size());
  }
  EXPECT_EQ(answers, (std::vector<size_t>{28, 56})) << "the end's answer alone, then with the ready report";
}

TEST(Lumora, StatusAnswerInSingleBytes) {
  // Taken from a second printer without the fault, for comparison with the joined bytes.
  const std::string whole = Rig(Printer()).Ask(kStatusRequest);
  Rig rig(Printer());
  rig.dev->faults().SingleBytes(0x0D, 3);
  rig.dev->Receive(kStatusRequest, 0);
  std::vector<Chunk> chunks;
  // Polls every millisecond, as a reader on the line would. At a gap of 3 ms the 28 bytes need 81
  // ms, well within the 1000.
  for (int64_t t = 0; t <= 1000; ++t)
    for (Chunk& c : rig.dev->Take(t)) chunks.push_back(c);
  ASSERT_EQ(chunks.size(), whole.size());
  std::string joined;
  for (size_t i = 0; i < chunks.size(); ++i) {
    joined += chunks[i].bytes;
    if (i > 0) {
      EXPECT_EQ(chunks[i].atMs - chunks[i - 1].atMs, 3);
    }
  }
  EXPECT_EQ(joined, whole);
}

TEST(Lumora, RefusedStatusCarriesTheErrorWordAndTheReceiptNumber) {
  Options o = Printer();
  // Numbering starts at 8, so the last receipt is 7, and the refused answer must still report it.
  o.firstReceiptNumber = 8;
  Rig rig(o);
  rig.dev->faults().Negative(0x0D, 0x08);
  // Byte 9 is left at the payload's zero, which is the refusal. The error word is put in high byte
  // first and the receipt number low byte first.
  EXPECT_EQ(rig.Ask(kStatusRequest), LongFrame(4, 0x01, FactoryBcd("000000"), 0x31, 0x23,
                                               Payload(16).Byte(10, 0).Be(11, 4, 0x08).Byte(15, 13).Le(21, 4, 7)));
}

}  // namespace
}  // namespace devsim::test
