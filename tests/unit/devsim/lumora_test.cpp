// Model 4, the fiscal printer: short answers, the status answer, command
// answers with their state, error word and article fields.
#include <gtest/gtest.h>

#include "unit/devsim/Helpers.h"

namespace devsim::test {
namespace {
using namespace std::string_literals;

Options Printer() {
  Options o;
  o.model = 4;
  o.paced = false;
  o.clockAtZero = {2024, 6, 15, 14, 45, 30};
  return o;
}

std::string SaleFrame(uint16_t n, const std::string& name, uint32_t price, uint32_t qty = 1000, uint8_t seq = 9) {
  return Request(4, 0x03,
                 Payload(52).Le(9, 2, n).Put(11, BcdRight("123")).Le(18, 4, qty).Put(22, name).Le(55, 4, price)
                     .Byte(59, 2).Byte(60, 1),
                 seq);
}

std::string Pay(uint32_t units, uint8_t hundredths, uint8_t type = 0) {
  return Request(4, 0x09, Payload(6).Byte(9, type).Le(10, 4, units).Byte(14, hundredths), 11);
}

struct Long {
  explicit Long(const std::string& a) : bytes(a) {}
  uint8_t kind() const { return B(bytes, 7); }
  uint8_t result() const { return B(bytes, 9); }
  uint8_t state() const { return B(bytes, 10); }
  uint32_t error() const { return GetBe(bytes, 11, 4); }
  uint8_t code() const { return B(bytes, 15); }
  uint32_t article() const { return GetLe(bytes, 16, 2); }
  uint32_t receipt() const { return GetLe(bytes, 21, 4); }
  uint8_t flags() const { return B(bytes, 24); }
  std::string bytes;
};

TEST(Lumora, ClockAnswerCarriesThePrinterTime) {
  Rig rig(Printer());
  EXPECT_EQ(rig.Ask(H("5F 60 00 0D")), H("5F 60 07 1E 2D 0E 03 0F 06 7C 0D"));
}

TEST(Lumora, StatusAnswerLayout) {
  Options o = Printer();
  o.firstReceiptNumber = 4712;  // the last receipt was 4711
  Rig rig(o);
  const std::string status = rig.Ask(Request(4, 0x0D, "", 0x31));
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
  EXPECT_EQ(created.flags(), 0x07);
  EXPECT_EQ(created.state(), 2);
  EXPECT_EQ(rig.dev->articles().Get(42), (Article{"SOK", "123", 2, 12050}));
  EXPECT_EQ(Long(rig.Ask(SaleFrame(42, "SOK", 12050, 1000, 10))).flags(), 0x00);
  EXPECT_EQ(Long(rig.Ask(SaleFrame(42, "SOK", 13000, 1000, 11))).flags(), 0x02);
  EXPECT_EQ(rig.dev->articles().Get(42)->price, 13000u);

  EXPECT_EQ(Long(rig.Ask(Pay(100, 0))).state(), 3) << "part paid";
  Long paid(rig.Ask(Request(4, 0x09, Payload(6).Le(10, 4, 271).Byte(14, 0), 14)));
  EXPECT_EQ(paid.code(), 9);
  EXPECT_EQ(paid.state(), 4);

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
  rig.Ask(SaleFrame(1, "A", 100));
  EXPECT_EQ(Long(rig.Ask(Request(4, 0x0C, "", 5), 5000)).code(), 12);
  EXPECT_EQ(rig.dev->journal().Receipts().at(0).end, JournalReceipt::End::Cancelled);
}

TEST(Lumora, RefusesWhatItsStateOrTheFieldsDoNotAllow) {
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
      {"void of an article not sold", SaleFrame(5, "A", 100), Request(4, 0x04, Payload(18).Le(9, 2, 5).Le(18, 4, 2000), 4), 18},
      {"payment type", SaleFrame(5, "A", 100), Pay(1, 0, 3), 22},
      {"unknown command", "", Request(4, 0x30, "", 3), 8},
      {"report kind", "", Request(4, 0x08, Payload(9).Byte(9, 6), 3), 26},
  };
  for (const auto& c : cases) {
    Rig rig(Printer());
    if (!c.before.empty()) rig.Ask(c.before);
    Long a(rig.Ask(c.request));
    EXPECT_EQ(a.result(), 0x00) << c.what;
    EXPECT_EQ(a.error(), 1u << c.bit) << c.what;
    EXPECT_EQ(a.code(), B(c.request, 7)) << c.what;
  }
}

TEST(Lumora, ArticleRecordsReadInNumberOrder) {
  Rig rig(Printer());
  rig.dev->articles().Set(5, {"ABC", "3860001234567", 4, 10000});
  rig.dev->articles().Set(9, {"D", "", 1, 1});
  const std::string first = rig.Ask(H("5F 82 02 01 00 0D"));
  ASSERT_EQ(first.size(), 53u);
  EXPECT_EQ(first.substr(0, 5), H("5F 84 31 05 00"));
  EXPECT_EQ(first.substr(5, 4), "ABC\0"s);
  EXPECT_EQ(first.substr(39, 4), H("10 27 00 00"));
  EXPECT_EQ(B(first, 44), 4);
  EXPECT_EQ(first.substr(45, 7), H("F3 86 00 01 23 45 67"));
  EXPECT_EQ(rig.Ask(H("5F 84 00 0D")).substr(3, 2), H("09 00"));
  EXPECT_EQ(rig.Ask(H("5F 84 00 0D")), H("5F 84 02 00 00 0D")) << "none left";
}

TEST(Lumora, ArticleWriteAndClearing) {
  Rig rig(Printer());
  Long w(rig.Ask(Request(4, 0x13,
                         Payload(48).Le(9, 2, 60000).Put(11, std::string(7, '\xFF')).Put(18, "SOK").Le(51, 4, 12050)
                             .Byte(55, 2).Byte(56, 1),
                         3)));
  EXPECT_EQ(w.kind(), 0x25);
  EXPECT_EQ(w.article(), 60000u);
  EXPECT_EQ(rig.dev->articles().Get(60000), (Article{"SOK", "", 2, 12050}));
  EXPECT_EQ(Long(rig.Ask(Request(4, 0x0F, Payload(4).Le(9, 2, 1).Le(11, 2, 60000), 5))).result(), 0xFF);
  EXPECT_EQ(rig.dev->articles().Count(), 0u);
}

TEST(Lumora, FreeTextReportDisplayAndDrawerAreJournalled) {
  Rig rig(Printer());
  rig.Ask(Request(4, 0x07, "", 1));
  EXPECT_EQ(Long(rig.Ask(Request(4, 0x0D, "", 2))).state(), 30);
  rig.Ask(Request(4, 0x05, Payload(33).Put(10, "PRVI RED"), 3));
  EXPECT_EQ(Long(rig.Ask(Request(4, 0x0D, "", 4))).state(), 31);
  rig.Ask(Request(4, 0x06, "", 5));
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
  EXPECT_TRUE(rig.dev->journal().documents().empty()) << "a refused sale is not printed";

  EXPECT_EQ(rig.Ask(H("5F 84 00 0D")), H("5F F5 03 84 00 32 0D"));
}

}  // namespace
}  // namespace devsim::test
