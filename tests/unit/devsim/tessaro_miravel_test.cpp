// Models 1 and 5: receipts acknowledged with 0x1F and closed with 0x1C, the
// article record of 0x73/0x74, the drawer and the fiscal printer mode.
#include <gtest/gtest.h>

#include "unit/devsim/Helpers.h"

namespace devsim::test {
namespace {

// The command bytes in which models 1 and 5 differ. Opening, article and drawer commands are the
// same for both and are written out in the fixture and tests.
struct Commands {
  int model;
  uint8_t sale, voided, payment;
};

class FamilyA : public ::testing::TestWithParam<Commands> {
 protected:
  int model() const { return GetParam().model; }
  // The date is packed into 16 bits: 0xD06F has day 15 in the low five bits, month 3 in the next
  // four and 104 in the top seven, which counts from 1920 and gives 2024.
  std::string Open(uint8_t header = 3) {
    // 15 March 2024, 09:41
    return Request(model(), 0x01, Payload(5).Byte(9, header).Le(10, 2, 0xD06F).Byte(12, 9).Byte(13, 41), seq++);
  }
  // A voided line has the same layout as a sale and differs in the command byte. The quantity is
  // in thousandths.
  std::string Sale(uint16_t article, uint32_t qty, bool voided = false) {
    return Request(model(), voided ? GetParam().voided : GetParam().sale, Payload(13).Le(16, 2, article).Le(18, 4, qty),
                   seq++);
  }
  std::string Pay(uint8_t type, uint32_t units, uint8_t hundredths) {
    return Request(model(), GetParam().payment, Payload(7).Byte(9, type).Le(11, 4, units).Byte(15, hundredths), seq++);
  }
  // An empty name is sent as 37 bytes of 0xFF, which clears the position. `bcd` must be 7 bytes
  // long to fill bytes 48 to 54 just before the tax group.
  std::string Write(uint16_t n, const std::string& name, const std::string& bcd, uint8_t tax, uint32_t price) {
    Payload p(56);
    p.Le(9, 2, n).Put(11, name.empty() ? std::string(37, '\xFF') : name).Byte(47, 0xFF).Put(48, bcd).Byte(55, tax);
    p.Byte(56, 1).Le(57, 4, price);
    return Request(model(), 0x74, p, seq++);
  }
  std::string Read(uint16_t n) { return Request(model(), 0x73, Payload(2).Le(9, 2, n), seq++); }
  // Both models answer with 1 in the header, model 5 too. Status 0 means done and 0xFF refused,
  // with the reason in `kind`.
  std::string Ack(uint8_t sequence, uint8_t status = 0, uint8_t kind = 0) {
    return LongFrame(1, 0x11, FactoryBcd("000000"), sequence, 0x1F, std::string{char(status), char(kind)});
  }

  // Each request built takes the next number, so the sequence expected in an Ack depends on how
  // many were built before it in the test.
  uint8_t seq = 0x10;
};

TEST_P(FamilyA, ReceiptIsAcknowledgedLineByLineAndClosedWithItsNumber) {
  Options o;
  o.model = model();
  o.paced = false;
  // A number above 255 fills two bytes, so the test also proves their order: 300 is 0x012C.
  o.firstReceiptNumber = 300;
  Rig rig(o);
  rig.dev->articles().Set(7, {"SOK", "", 2, 12050});

  EXPECT_EQ(rig.Ask(Open()), Ack(0x10));
  EXPECT_EQ(rig.Ask(Sale(7, 1000)), Ack(0x11));
  EXPECT_EQ(rig.Ask(Pay(0, 150, 75)), Ack(0x12));
  // A payment of zero ends the receipt; these models use no separate closing command here.
  const std::string end = rig.Ask(Pay(0, 0, 0));
  // 0x1F, then 0x1C whose bytes 11..14 carry the number, high byte first.
  const std::string closed = LongFrame(1, 0x11, FactoryBcd("000000"), 0x13, 0x1C, H("00 00 00 00 01 2C"));
  // One request brings two frames, the acknowledgement and then the closing frame, both with
  // sequence 0x13.
  EXPECT_EQ(end, Ack(0x13) + closed);

  EXPECT_EQ(rig.dev->journal().Text(),
            "RECEIPT OPEN header=3 date=2024-03-15 time=09:41\n"
            "SALE article=7 qty=1.000 price=120.50 tax=2 code= name=\"SOK\"\n"
            "PAYMENT type=0 amount=150.75\n"
            "RECEIPT CLOSED number=300\n");
}

TEST_P(FamilyA, RefusalsCarryTheErrorKindInByte10) {
  Rig rig(model());
  rig.dev->articles().Set(7, {"SOK", "", 2, 12050});
  EXPECT_EQ(rig.Ask(Sale(7, 1000)), Ack(0x10, 0xFF, 0x01)) << "no receipt open";
  rig.Ask(Open());
  // The sequence is 0x12 because the opening above, whose answer is not checked, took 0x11.
  EXPECT_EQ(rig.Ask(Sale(8, 1000)), Ack(0x12, 0xFF, 0x04)) << "article not in the memory";
  EXPECT_EQ(rig.Ask(Sale(7, 0)), Ack(0x13, 0xFF, 0x02)) << "quantity 0";
  EXPECT_EQ(rig.Ask(Pay(5, 1, 0)), Ack(0x14, 0xFF, 0x02)) << "payment type";
  EXPECT_EQ(rig.Ask(Sale(7, 2500, true)), Ack(0x15)) << "a voided line";
  // The voided line is the first item, since the refused lines before it added none.
  EXPECT_EQ(rig.dev->journal().Receipts().at(0).items.at(0).voided, true);
}

TEST_P(FamilyA, ArticleRecordRoundTripsInTheWriteLayout) {
  Rig rig(model());
  const std::string write = Write(7, "SOK", std::string(7, '\xFF'), 2, 12050);
  const std::string ack = rig.Ask(write);
  // A write is acknowledged under its own command 0x74 and not with 0x1F.
  EXPECT_EQ(B(ack, 7), 0x74);
  EXPECT_EQ(B(ack, 9), 0x00);
  EXPECT_EQ(rig.dev->articles().Get(7), (Article{"SOK", "", 2, 12050}));

  const std::string read = rig.Ask(Read(7));
  ASSERT_EQ(read.size(), 68u);
  EXPECT_EQ(B(read, 7), 0x73);
  // Everything after the header is the record as written.
  EXPECT_EQ(read.substr(8, 57), write.substr(8, 57));
  // 12050 is 0x2F12, sent low byte first.
  EXPECT_EQ(read.substr(57, 4), H("12 2F 00 00"));

  // A 13-digit code comes back right-aligned behind one 0xF nibble.
  rig.Ask(Write(8, "X", H("F3 86 00 01 23 45 67"), 1, 100));
  EXPECT_EQ(rig.dev->articles().Get(8)->barcode, "3860001234567");
  EXPECT_EQ(rig.Ask(Read(8)).substr(48, 7), H("F3 86 00 01 23 45 67"));

  // An empty position: name bytes 0xFF.
  const std::string empty = rig.Ask(Read(9));
  EXPECT_EQ(empty.substr(11, 36), std::string(36, '\xFF'));
  // Writing the empty name clears a position.
  rig.Ask(Write(7, "", std::string(7, '\xFF'), 0, 0));
  // A cleared position is gone from the memory, not kept as an article without a name.
  EXPECT_FALSE(rig.dev->articles().Get(7));
}

TEST_P(FamilyA, WritesAcknowledgedButNotStoredWhileAFaultSaysSo) {
  // Tries two faults that look alike from outside: NotStored(1) loses one write, while a due daily
  // report blocks both.
  for (bool dailyReport : {false, true}) {
    Rig rig(model());
    if (dailyReport)
      rig.dev->faults().DailyReportDue();
    else
      rig.dev->faults().NotStored(1);
    const std::string ack = rig.Ask(Write(0, "ABCDEFGH", std::string(7, '\xFF'), 0, 0));
    EXPECT_EQ(B(ack, 9), 0x00);
    EXPECT_EQ(rig.Ask(Read(0)).substr(11, 8), std::string(8, '\xFF')) << "read-back differs";
    // Building the write anew gives it a new sequence number, so it is not taken for a repeat of
    // the first.
    rig.Ask(Write(0, "ABCDEFGH", std::string(7, '\xFF'), 0, 0));
    EXPECT_EQ(rig.dev->articles().Count(), dailyReport ? 0u : 1u) << "a single fault is used up";
  }
}

TEST_P(FamilyA, DrawerIsAcknowledgedAndJournalled) {
  Rig rig(model());
  EXPECT_EQ(rig.Ask(Request(model(), 0x29, "", 0x21)), Ack(0x21));
  EXPECT_EQ(rig.dev->journal().Text(), "DRAWER OPEN\n");
}

TEST_P(FamilyA, FramesOfAnotherDeviceOrWithWrongCheckBytesGetNoAnswer) {
  Rig rig(model());
  std::string bad = Request(model(), 0x29, "", 1);
  // Byte 9 is the first after the header in a frame without data, so this spoils the check bytes
  // and leaves the rest intact.
  bad[9] = static_cast<char>(bad[9] + 1);
  EXPECT_EQ(rig.Ask(bad), "");
  EXPECT_EQ(rig.Ask(Request(model(), 0x29, "", 1, "123456")), "");
  EXPECT_EQ(rig.Ask(Request(4, 0x29, "", 1)), "") << "family 4";
  EXPECT_TRUE(rig.dev->journal().documents().empty());
}

TEST_P(FamilyA, ARepeatedFrameIsAnsweredAgainButSoldOnce) {
  Rig rig(model());
  rig.dev->articles().Set(7, {"SOK", "", 2, 12050});
  rig.Ask(Open());
  // The frame is kept because another call of Sale would take the next sequence number and count
  // as a second sale.
  const std::string sale = Sale(7, 1000);
  const std::string first = rig.Ask(sale);
  EXPECT_EQ(rig.Ask(sale), first);
  EXPECT_EQ(rig.dev->journal().Receipts().at(0).items.size(), 1u);
}

// The same byte can mean different things by model: 0x0B is a sale for model 1, but closes the
// receipt for models 2 and 3.
INSTANTIATE_TEST_SUITE_P(Models, FamilyA,
                         ::testing::Values(Commands{1, 0x0B, 0x0C, 0x15}, Commands{5, 0x05, 0x06, 0x13}),
                         [](const auto& info) { return info.param.model == 1 ? "Tessaro" : "Miravel"; });

TEST(Miravel, LeavesItsPrinterModeOnTheFrameCarryingItsModelIndex) {
  // The header carries 5 here, while the acknowledgements of this model carry 1. Model 1 must stay
  // silent on the same frame.
  const std::string leave = LongFrame(5, 0x11, FactoryBcd("000000"), 3, 0x1F, "");
  Rig miravel(5);
  EXPECT_EQ(B(miravel.Ask(leave), 7), 0x1F);
  Rig tessaro(1);
  EXPECT_EQ(tessaro.Ask(leave), "");
}

TEST(Tessaro, AReceiptLeftOpenIsCancelledByTheNextOpening) {
  Rig rig(1);
  rig.dev->articles().Set(7, {"SOK", "", 2, 12050});
  // Takes the sequence number as an argument, since each opening needs a new one to count as a new
  // request.
  const auto open = [](uint8_t s) { return Request(1, 0x01, Payload(5).Byte(9, 1).Le(10, 2, 0xD06F), s); };
  rig.Ask(open(1));
  rig.Ask(open(3));  // nothing sold yet: only the header is replaced
  rig.Ask(Request(1, 0x0B, Payload(13).Le(16, 2, 7).Le(18, 4, 1000), 5));
  rig.Ask(open(7));
  const auto receipts = rig.dev->journal().Receipts();
  // Three openings leave one receipt: the first two merge because nothing was sold between them,
  // and the third has no sale yet, so it is not in the journal.
  ASSERT_EQ(receipts.size(), 1u);
  EXPECT_EQ(receipts[0].end, JournalReceipt::End::Cancelled);
}

}  // namespace
}  // namespace devsim::test
