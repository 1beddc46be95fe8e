// Models 2 and 3: framed 0x20 acknowledgements in receipts, model 2's short
// article mode, model 3's framed article records.
#include <gtest/gtest.h>

#include "unit/devsim/Helpers.h"

namespace devsim::test {
namespace {

// Models 2 and 3 both answer with 2 in the header. The status comes first, 0xFF for done and 0x00
// for refused, the reverse of models 1 and 5. The braces build a two-byte string, so the zero byte
// is kept.
std::string Ack20(uint8_t sequence, uint8_t status) {
  return LongFrame(2, 0x11, FactoryBcd("000000"), sequence, 0x20, std::string{char(status), '\0'});
}

// Payload positions count from the start of the frame, so data begins at byte 9. Byte 29 is 0xE8,
// the low byte of 2024 (0x07E8); month, day, hour and minute follow in bytes 30 to 33.
std::string Opening(int model, uint8_t sequence) {
  // Header 1, 15 March 2024 09:41
  return Request(
      model, 0x01,
      Payload(25).Byte(9, 1).Byte(10, 0x64).Byte(11, 0x64).Byte(29, 0xE8).Byte(30, 3).Byte(31, 15).Byte(32, 9).Byte(33,
                                                                                                                    41),
      sequence);
}

class Receipts : public ::testing::TestWithParam<int> {};

TEST_P(Receipts, AreAcknowledgedWith0x20AndEndedWith0x0B) {
  const int model = GetParam();
  Rig rig(model);
  // Prices are held in hundredths, so 12050 is 120.50.
  rig.dev->articles().Set(7, {"SOK", "", 2, 12050});
  EXPECT_EQ(rig.Ask(Opening(model, 1)), Ack20(1, 0xFF));
  // The quantity is in thousandths: 2500 is journalled as 2.500.
  EXPECT_EQ(rig.Ask(Request(model, 0x03, Payload(18).Le(9, 2, 7).Le(18, 4, 2500), 3)), Ack20(3, 0xFF));
  EXPECT_EQ(rig.Ask(Request(model, 0x03, Payload(18).Le(9, 2, 8).Le(18, 4, 1000), 5)), Ack20(5, 0x00))
      << "an article not in the memory";
  // The amount is split into whole units in bytes 53 to 56 and hundredths in byte 57, here 301 and
  // 25.
  EXPECT_EQ(rig.Ask(Request(model, 0x09, Payload(49).Byte(9, 2).Le(53, 4, 301).Byte(57, 25), 7)), Ack20(7, 0xFF));
  EXPECT_EQ(rig.Ask(Request(model, 0x0B, "", 9)), Ack20(9, 0xFF));
  EXPECT_EQ(rig.Ask(Request(model, 0x0B, "", 11)), Ack20(11, 0x00)) << "no receipt open";
  // The refused sale of article 8 and the second closing leave no trace here, and the refusal did
  // not end the receipt.
  EXPECT_EQ(rig.dev->journal().Text(),
            "RECEIPT OPEN header=1 date=2024-03-15 time=09:41\n"
            "SALE article=7 qty=2.500 price=120.50 tax=2 code= name=\"SOK\"\n"
            "PAYMENT type=2 amount=301.25\n"
            "RECEIPT CLOSED number=1\n");
}

TEST_P(Receipts, NegativeFaultSetsTheStatusByte) {
  const int model = GetParam();
  Rig rig(model);
  rig.dev->faults().Negative(0x01, 0x07);
  EXPECT_EQ(rig.Ask(Opening(model, 1)), Ack20(1, 0x07));
  // A refused frame must not be remembered as done: the repeat has the same sequence number and
  // still has to open the receipt. The fault applies to one frame.
  EXPECT_EQ(rig.Ask(Opening(model, 1)), Ack20(1, 0xFF)) << "the same frame again is carried out this time";
}

INSTANTIATE_TEST_SUITE_P(Models, Receipts, ::testing::Values(2, 3),
                         [](const auto& info) { return info.param == 2 ? "Quadrel" : "QuadrelNovi"; });

// Model 2's article write for article 7, SOK, 120.50, tax group 2, no barcode.
std::string Write85(uint16_t n, const std::string& name) {
  // The data has 52 bytes: number at 0, name at 2, price at 40, tax group at 44 and barcode at 45.
  // ShortFrame puts 3 bytes before it, so the name begins at byte 5 of the frame.
  std::string d(52, '\0');
  PutBe(d, 0, 2, n);
  // Replaces as many zero bytes as the name has, which keeps the length at 52 and the later
  // offsets valid. A name over 38 characters would run into the price.
  d.replace(2, name.size(), name);
  PutLe(d, 40, 4, 12050);
  d[44] = 2;
  // Seven 0xFF bytes stand for no barcode.
  d.replace(45, 7, std::string(7, '\xFF'));
  return ShortFrame(0x85, d);
}

TEST(Quadrel, ArticleModeAnswersEachShortRequest) {
  Rig rig(2);
  const std::string write = Write85(7, "SOK");
  ASSERT_EQ(write.substr(0, 5), H("5F 85 34 00 07"));
  // The order matters, as the first request opens the mode in which the others are sent. The write
  // is answered with the article number alone, high byte first.
  const struct {
    std::string request, answer;
  } exchange[] = {
      {H("5F 00 02 02 11 0D"), H("5F 00 00 0D")},
      {H("5F 20 00 0D"), H("5F 20 00 0D")},
      {write, H("5F 85 02 00 07 0D")},
      {H("5F 10 00 0D"), H("5F 10 00 0D")},
  };
  for (const auto& e : exchange) EXPECT_EQ(rig.Ask(e.request), e.answer);
  EXPECT_EQ(rig.dev->articles().Get(7), (Article{"SOK", "", 2, 12050}));

  // The read answer is the record in the write layout.
  std::string expected = write;
  // The read answer differs from the write in its command byte alone.
  expected[1] = '\x80';
  EXPECT_EQ(rig.Ask(H("5F 80 02 00 07 0D")), expected);
  // An empty position: no name.
  const std::string empty = rig.Ask(H("5F 80 02 0B B8 0D"));
  // 0x0BB8 is article 3000, which nothing has written. Even so the answer has full length: 3 + 52
  // + 1 bytes.
  ASSERT_EQ(empty.size(), 56u);
  EXPECT_EQ(empty.substr(3, 2), H("0B B8"));
  EXPECT_EQ(empty.substr(5, 37), std::string(37, '\0'));
}

TEST(Quadrel, ReadsBackALongNameAsTwoLines) {
  Rig rig(2);
  rig.Ask(Write85(3000, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
  const std::string read = rig.Ask(H("5F 80 02 0B B8 0D"));
  // The first line takes 18 characters from byte 5, and the other 8 of the 26 letters follow at
  // byte 23.
  EXPECT_EQ(read.substr(5, 18), "ABCDEFGHIJKLMNOPQR");
  EXPECT_EQ(read.substr(23, 8), "STUVWXYZ");
}

TEST(Quadrel, DailyReportDueRefusesTheModeAndKeepsTheMemory) {
  Rig rig(2);
  rig.dev->faults().DailyReportDue();
  EXPECT_EQ(rig.Ask(H("5F 00 02 02 11 0D")), H("5F FD 00 0D"));
  EXPECT_EQ(rig.Ask(H("5F 20 00 0D")), H("5F 20 00 0D"));
  // The write is acknowledged as if it had worked although the mode was refused, so the count is
  // what shows that nothing was stored.
  EXPECT_EQ(rig.Ask(Write85(1, "TEST")), H("5F 85 02 00 01 0D"));
  EXPECT_EQ(rig.dev->articles().Count(), 0u);
}

// Model 3's article write: a 25-character name, price 120.50, code 123.
std::string Write15(uint16_t n, const std::string& name) {
  Payload p(54);
  // The price 120.50 is split into 120 in bytes 51 to 54 and 50 in byte 55, unlike model 2's
  // single number in hundredths.
  p.Le(9, 2, n).Put(11, name.substr(0, 18)).Byte(50, 2).Le(51, 4, 120).Byte(55, 50).Put(56, BcdLeft("123"));
  // The second name line starts at byte 30. The first ends at byte 28, so byte 29 between them
  // stays zero.
  if (name.size() > 18) p.Put(30, name.substr(18));
  return Request(3, 0x15, p, 0x21);
}

TEST(QuadrelNovi, ArticleRecordRoundTripsInTheWriteLayout) {
  Rig rig(3);
  const std::string name = "ABCDEFGHIJKLMNOPQRSTUVWXY";
  const std::string write = Write15(12, name);
  EXPECT_EQ(rig.Ask(write), Ack20(0x21, 0xFF));
  EXPECT_EQ(rig.dev->articles().Get(12), (Article{name, "123", 2, 12050}));

  const std::string read = rig.Ask(Request(3, 0x14, Payload(2).Le(9, 2, 12), 0x23));
  ASSERT_EQ(read.size(), 66u);
  EXPECT_EQ(B(read, 7), 0x16);
  // Skips the 9 header bytes, since the answer has command 0x16 and its own sequence number, and
  // compares the 54 data bytes.
  EXPECT_EQ(read.substr(9, 54), write.substr(9, 54));
  EXPECT_EQ(read.substr(51, 5), H("78 00 00 00 32"));
  // The code 123 is left-aligned BCD, with the unused half bytes filled with 0xF.
  EXPECT_EQ(read.substr(56, 7), H("12 3F FF FF FF FF FF"));
}

TEST(QuadrelNovi, TheArticleOpeningIsAcknowledgedAndWritesWaitForTheDailyReport) {
  Rig rig(3);
  rig.dev->faults().DailyReportDue();
  EXPECT_EQ(rig.Ask(Opening(3, 0x01)), Ack20(0x01, 0xFF));
  // The acknowledgement says 0xFF although nothing is stored; the difference shows when the
  // article is read back.
  EXPECT_EQ(rig.Ask(Write15(1, "TESTARTICLE")), Ack20(0x21, 0xFF));
  const std::string read = rig.Ask(Request(3, 0x14, Payload(2).Le(9, 2, 1), 0x23));
  EXPECT_EQ(read.substr(11, 18), std::string(18, '\0')) << "the read-back differs from the write";
  EXPECT_TRUE(rig.dev->journal().documents().empty()) << "an opening with nothing sold is not printed";
}

}  // namespace
}  // namespace devsim::test
