// The serial receive path: how bytes become recognised answers.
#include "ReceiptFixture.h"

namespace cashregister_test {
namespace {

TEST(BCDToBarkod, DecodesPackedDigits) {
  struct Case {
    std::vector<int> bytes;
    std::string digits;
  } cases[] = {
      {{0xF3, 0x86, 0x00, 0x01, 0x23, 0x45, 0x67}, "3860001234567"},
      {{0x03, 0x86, 0x00, 0x01, 0x23, 0x45, 0x67}, "3860001234567"},  // fourteen digits: the first dropped
      {{0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34}, "2345678901234"},
      {{0xFF, 0xFF, 0xFF, 0x12, 0x34, 0x56, 0x78}, "12345678"},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, ""},
  };
  testsupport::TestBridge bridge;
  bridge.root = "/nonexistent";
  bridge.CreateApp();
  for (const Case& c : cases) {
    uint8_t b[7];
    for (int i = 0; i < 7; ++i) b[i] = static_cast<uint8_t>(c.bytes[i]);
    EXPECT_EQ(bridge.f().BCDToBarkod(b), c.digits);
  }
}

const std::vector<Row> kTable = {{1, "8600000000017", "8600000000017", "HLEB", 50.00, 2}};

// An acknowledgement with a longer payload than usual, so that it can come
// in the pieces a slow line delivers.
const std::string kAck = LongAnswer(0x1F, std::string(20, '\x00'));

std::string WithBadCheck(std::string frame) {
  frame[frame.size() - 3] = static_cast<char>(frame[frame.size() - 3] ^ 0x55);
  frame[frame.size() - 2] = static_cast<char>(frame[frame.size() - 2] ^ 0x55);
  return frame;
}

// The length byte says one payload byte more than the frame holds.
std::string OneShort() {
  std::string frame = LongAnswer(0x1F, std::string(10, '\x00'));
  frame[8] = 11;
  return frame;
}

struct ReceptionCase {
  std::string name;
  std::vector<std::string> chunks;
  int recognisedAt;  // index of the chunk that completes the answer; -1 for none
};

class Reception : public ReceiptFixture, public ::testing::WithParamInterface<ReceptionCase> {};

// The receipt's opening is out and unanswered; the answer is played in by
// hand. A recognised acknowledgement sends the sale line.
TEST_P(Reception, AnswerRecognisedWhenComplete) {
  const ReceptionCase c = GetParam();
  Start(1, kTable);
  sim->muted = true;
  Drop("00017.bon", ReceiptFile({{5000, 1000, "HLEB", "8600000000017"}}));
  Run(100);
  ASSERT_EQ(Sent(0x01), 1);
  const int32_t sequence = f().link.frameSequence;
  for (size_t i = 0; i < c.chunks.size(); ++i) {
    port.Deliver(c.chunks[i]);
    const bool recognised = c.recognisedAt >= 0 && static_cast<int>(i) >= c.recognisedAt;
    EXPECT_EQ(Sent(0x0B), recognised ? 1 : 0) << "after chunk " << i;
  }
  EXPECT_EQ(f().link.frameSequence, sequence + (c.recognisedAt >= 0 ? 2 : 0));
  EXPECT_TRUE(Shown().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Reception,
    ::testing::Values(ReceptionCase{"Whole", {kAck}, 0},
                      ReceptionCase{"ThreePieces", {kAck.substr(0, 5), kAck.substr(5, 20), kAck.substr(25)}, 2},
                      ReceptionCase{"GarbageFirst", {"AB", kAck}, 1},
                      // Stray bytes in front of the answer in the same event
                      // are dropped up to its start byte.
                      ReceptionCase{"GarbageInFront", {std::string("\x00", 1) + "AB" + kAck}, 0},
                      ReceptionCase{"TrailingBytes", {kAck + "XY"}, 0},
                      ReceptionCase{"WrongCheckBytes", {WithBadCheck(kAck)}, 0},
                      ReceptionCase{"LengthByteOneMore", {OneShort()}, -1},
                      // More than the buffer holds without a frame: thrown
                      // away, and the next answer is taken.
                      ReceptionCase{"Overflow", {"\xAA" + std::string(300, '\x01'), kAck}, 1}),
    [](const auto& info) { return info.param.name; });

// The line is read now and then, so that the acknowledgement of the last
// payment and the closing answer arrive in one event: both are handled.
TEST_F(ReceiptFixture, TwoAnswersInOneEvent) {
  devsim::Options o;
  o.firstReceiptNumber = 300;
  Start(1, kTable, o);
  sim->batchMs = 50;
  Drop("00017.bon", ReceiptFile({{5000, 1000, "HLEB", "8600000000017"}}));
  Run(5000);
  EXPECT_TRUE(Exists(Archived("00017.300.bon")));
  const bool together = std::any_of(sim->delivered.begin(), sim->delivered.end(), [](const std::string& chunk) {
    return chunk.size() > 14 && static_cast<uint8_t>(chunk[7]) == 0x1F &&
           chunk.find("\xAA\x01", 1) != std::string::npos;
  });
  EXPECT_TRUE(together);
}

// Stray bytes the device sends before an answer cost no re-send.
TEST_F(ReceiptFixture, GarbageBeforeAnAnswerCostsNoResend) {
  Start(5, kTable);
  sim->batchMs = 50;
  sim->faults().Garbage(0x05, 7);
  Drop("00017.bon", ReceiptFile({{5000, 1000, "HLEB", "8600000000017"}}));
  Run(5000);
  EXPECT_EQ(Sent(0x05), 1);
  EXPECT_TRUE(Exists(Archived("00017.1.bon")));
}

}  // namespace
}  // namespace cashregister_test
