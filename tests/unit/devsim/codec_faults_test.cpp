// The device's frame codec, the pacing of answers on the line, and the
// faults that shape or replace an answer.
#include <gtest/gtest.h>

#include "devsim/Script.h"
#include "unit/devsim/Helpers.h"

namespace devsim::test {
namespace {

// Factory numbers become three BCD bytes: shorter ones are filled with zeros on the left, and of
// longer ones the first six digits count, so 1234567 gives 12 34 56.
TEST(Codec, FactoryNumberChecksAndCodes) {
  const struct {
    const char* text;
    std::string bcd;
  } factory[] = {{"4711", H("00 47 11")},
                 {"123456", H("12 34 56")},
                 {"123", H("00 01 23")},
                 {"000000", H("00 00 00")},
                 {"1234567", H("12 34 56")}};
  for (const auto& f : factory) {
    const Bcd3 b = FactoryBcd(f.text);
    EXPECT_EQ(std::string(b.begin(), b.end()), f.bcd) << f.text;
  }
  // The smallest long frame, 12 bytes: start byte, family, a fixed byte, three factory bytes,
  // sequence, command, payload length 0, two check bytes and CR.
  const std::string frame = LongFrame(4, 0x01, FactoryBcd("0"), 5, 0x0B, "");
  EXPECT_EQ(frame, H("AA 04 01 00 00 00 05 0B 00 BF A1 0D"));

  EXPECT_EQ(BcdRight("12345678"), H("FF FF FF 12 34 56 78"));
  EXPECT_EQ(BcdLeft("12345678"), H("12 34 56 78 FF FF FF"));
  EXPECT_EQ(BcdRight(""), std::string(7, '\xFF'));
  EXPECT_EQ(BcdDigits(H("12 34 56 78 90 12 34")), "12345678901234");
  // A half byte of F is filler and yields no digit, so seven bytes give back the 13 digits of this
  // code.
  EXPECT_EQ(BcdDigits(H("F3 86 00 01 23 45 67")), "3860001234567");
}

TEST(Codec, ReaderFindsFramesBetweenNoiseAndAcrossPieces) {
  FrameReader r;
  const std::string a = LongFrame(1, 0x11, FactoryBcd("0"), 1, 0x29, "");
  const std::string b = ShortFrame(0x10, "");
  // Noise, a start byte whose frame does not end in CR, then two frames,
  // the second in two pieces.
  r.Push(H("41 42 AA 01 02 03 04 05 06 07 00 09 0A 0B") + a + b.substr(0, 2));
  auto f = r.Next();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->bytes, a);
  // Two bytes of the short frame are there but not its length, so the reader has nothing to return
  // yet and must keep them for the next Push.
  EXPECT_FALSE(r.Next());
  r.Push(b.substr(2));
  f = r.Next();
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->isShort);
  EXPECT_EQ(f->command(), 0x10);
  // The two noise bytes and the 12 of the false frame. Its length byte is 0, so CR was due at its
  // twelfth byte, where 0B stands.
  EXPECT_EQ(r.TakeSkipped().size(), 14u);
}

std::string Drawer(uint8_t seq) { return Request(1, 0x29, "", seq); }

// Takes all that falls due in the first 1000 seconds, so late and split answers are included. Each
// chunk keeps its own atMs, which lets the caller check the timing afterwards.
std::vector<Chunk> AnswerTo(Device& d, const std::string& request, int64_t at = 0) {
  d.Receive(request, at);
  return d.Take(1'000'000);
}

TEST(Pacing, AnswersTakeTheirLineTimeOneAfterAnother) {
  Options o;
  o.model = 1;
  o.thinkMs = 5;
  auto d = Device::Create(o);
  d->articles().Set(1, {"A", "", 1, 100});
  d->Receive(Request(1, 0x01, Payload(5).Le(10, 2, 0xD06F), 1), 100);
  d->Receive(Request(1, 0x0B, Payload(13).Le(16, 2, 1).Le(18, 4, 1000), 3), 100);
  d->Receive(Request(1, 0x15, Payload(7), 5), 100);
  // 14 bytes take ten bit times each at 57600 baud: 2.4 ms, 3 on the clock.
  EXPECT_EQ(d->NextDue(), 108);
  const auto chunks = d->Take(1000);
  ASSERT_EQ(chunks.size(), 4u);  // open, sale, end marker: 0x1F and 0x1C
  // All three requests came at 100, yet each answer waits for the one before: 5 ms of thinking and
  // 3 on the line give 108, 116 and 124. The 18 bytes need 3.125 ms, counted as 4, hence 133.
  EXPECT_EQ(chunks[1].atMs, 116);
  EXPECT_EQ(chunks[2].atMs, 124);
  EXPECT_EQ(chunks[3].atMs, 133) << "0x1C (18 bytes) follows the 0x1F";
  EXPECT_EQ(d->NextDue(), -1);
}

TEST(Faults, CountsAnyCommandAndAfter) {
  Rig rig(1);
  // The count is used up by matching requests: two stay silent and the third is answered and
  // carried out, which leaves the one document in the journal.
  rig.dev->faults().NoAnswer(0x29, 2);
  EXPECT_EQ(rig.Ask(Drawer(1)), "");
  EXPECT_EQ(rig.Ask(Drawer(1)), "");
  EXPECT_NE(rig.Ask(Drawer(1)), "");
  EXPECT_EQ(rig.dev->journal().documents().size(), 1u) << "silent requests are not carried out";

  // After(1) lets the first matching request through before the fault starts; with kAlways it then
  // lasts until Clear.
  rig.dev->faults().Negative(kAnyCommand, 0x40, kAlways).After(1);
  // For this model 0x00 in byte 9 is the positive answer and FF, followed by the error code, the
  // negative one. The fiscal printer uses the two values the other way round.
  EXPECT_EQ(B(rig.Ask(Drawer(3)), 9), 0x00);
  for (uint8_t s : {5, 7, 9}) EXPECT_EQ(rig.Ask(Drawer(s)).substr(9, 2), H("FF 40"));
  rig.dev->faults().Clear();
  EXPECT_EQ(B(rig.Ask(Drawer(11)), 9), 0x00);
}

TEST(Faults, ShapeTheAnswerOnTheLine) {
  // The reference comes from an undisturbed device. Every block below starts a new device and
  // sends the same request with sequence 1, so any difference comes from the fault.
  const std::string clean = [] {
    Rig r(1);
    return r.Ask(Drawer(1));
  }();
  Options o;
  o.model = 1;
  o.paced = false;

  {  // stray bytes first, as their own piece
    auto d = Device::Create(o);
    d->faults().Garbage(0x29, 3);
    const auto c = AnswerTo(*d, Drawer(1));
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].bytes, H("00 41 42"));
    EXPECT_EQ(c[1].bytes, clean);
  }
  {  // pieces of 5, 20 (here the rest) with 30 ms between
    auto d = Device::Create(o);
    // The listed sizes are cut from the front and what is left forms a last piece: 14 bytes go out
    // as 5, 4 and 5.
    d->faults().Split(0x29, {5, 4}, 30);
    const auto c = AnswerTo(*d, Drawer(1));
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].bytes + c[1].bytes + c[2].bytes, clean);
    EXPECT_EQ(c[0].bytes.size(), 5u);
    EXPECT_EQ(c[1].bytes.size(), 4u);
    EXPECT_EQ(c[1].atMs - c[0].atMs, 30);
    EXPECT_EQ(c[2].atMs - c[1].atMs, 30);
  }
  {  // late
    auto d = Device::Create(o);
    d->faults().Late(0x29, 4000);
    d->Receive(Drawer(1), 10);
    // Unpaced, the delay is all that is added: received at 10, due at 4010.
    EXPECT_EQ(d->NextDue(), 4010);
  }
  {  // wrong check bytes, the rest intact
    auto d = Device::Create(o);
    d->faults().BadCheck(0x29);
    const std::string a = AnswerTo(*d, Drawer(1)).at(0).bytes;
    EXPECT_EQ(a.size(), clean.size());
    // Bytes 0 to 10 are the header and the two payload bytes, and 11 and 12 the check bytes. The
    // length stays the same, so a receiver can notice the fault only by checking them.
    EXPECT_EQ(a.substr(0, 11), clean.substr(0, 11));
    EXPECT_NE(a.substr(11, 2), clean.substr(11, 2));
  }
  {  // the connection is dropped instead
    auto d = Device::Create(o);
    d->faults().DropConnection(kAnyCommand);
    const auto c = AnswerTo(*d, Drawer(1));
    ASSERT_EQ(c.size(), 1u);
    EXPECT_TRUE(c[0].dropConnection);
    EXPECT_TRUE(d->journal().documents().empty());
  }
}

TEST(Link, APartialRequestIsForgottenAfterAPauseAndOnDisconnect) {
  Options o;
  o.model = 1;
  o.paced = false;
  auto d = Device::Create(o);
  const std::string f = Drawer(1);
  d->Receive(f.substr(0, 6), 0);
  // The six old bytes must be dropped by now, or they would be taken for the head of this frame
  // and spoil it.
  d->Receive(f, 600);
  EXPECT_EQ(d->Take(600).size(), 1u);

  d->Receive(f.substr(0, 6), 700);
  d->Disconnected();
  // Only 10 ms have passed since the partial request, so here it is the disconnect, not the pause,
  // that clears it.
  d->Receive(f, 710);
  d->Disconnected();
  EXPECT_EQ(d->NextDue(), -1) << "answers not yet sent are forgotten too";
  d->Receive(f.substr(0, 6), 720);
  d->Disconnected();
  d->Receive(Drawer(3), 730);
  EXPECT_EQ(d->Take(730).size(), 1u);
}

TEST(Script, SetsUpFaultsAndArticles) {
  Options o;
  o.model = 4;
  auto d = Device::Create(o);
  const std::string script =
      "# a comment\n"
      "on 0x0B silent 4\n"
      "on any garbage 3\n"
      "on 0x15 negative 0x40 once\n"
      "on 3 printer-error 0x08 2 always after 2\n"
      "on 0x84 split 10 5,20\n"
      "printer busy 3\n"
      "not-stored\n"
      "article 42 price=12050 tax=2 code=123 name=SOK # i NAPITAK\n";
  ASSERT_EQ(ApplyScript(script, *d), "");
  const auto& f = d->faults().list();
  // Eight statements make six faults: the busy printer and the article go elsewhere in the device
  // and are checked separately below.
  ASSERT_EQ(f.size(), 6u);
  EXPECT_EQ(f[0].kind, FaultKind::NoAnswer);
  EXPECT_EQ(f[0].times, 4);
  EXPECT_EQ(f[1].command, kAnyCommand);
  EXPECT_EQ(f[1].value, 3u);
  EXPECT_EQ(f[2].value, 0x40u);
  EXPECT_EQ(f[2].times, 1);
  EXPECT_EQ(f[3].state, 2);
  EXPECT_EQ(f[3].times, kAlways);
  EXPECT_EQ(f[3].skip, 2);
  EXPECT_EQ(f[4].pieces, (std::vector<int>{5, 20}));
  EXPECT_EQ(f[5].kind, FaultKind::NotStored);
  // The name runs to the end of the line, # included, so it has to be the last field of the
  // statement.
  EXPECT_EQ(d->articles().Get(42), (Article{"SOK # i NAPITAK", "123", 2, 12050}));
  // No state was given in the script, so the printer reports its default busy state, 12.
  EXPECT_EQ(d->faults().TakeBusyState(), 12);
}

TEST(Script, SetsUpThePrinter) {
  Options o;
  o.model = 4;
  o.paced = false;
  auto d = Device::Create(o);
  const std::string script =
      "printer state 31\n"
      "printer report 9000 20\n"
      "printer clearing 700\n"
      "no-ready-notice after 1\n"
      "on 0x0D bytewise 2 always\n"
      "on 0x82 refuse clearing\n"
      "on 0x84 refuse parameter\n"
      "on 0x60 refuse unable\n"
      "on 0x20 refuse 0x77\n";
  ASSERT_EQ(ApplyScript(script, *d), "");
  // The report and clearing times land in the device's options, not in its fault list, which
  // therefore holds six entries for nine statements with the printer state kept apart too.
  EXPECT_EQ(d->options().reportBusyMs, 9000);
  EXPECT_EQ(d->options().reportBusyState, 20);
  EXPECT_EQ(d->options().clearingMs, 700);
  const auto& f = d->faults().list();
  ASSERT_EQ(f.size(), 6u);
  EXPECT_EQ(f[0].kind, FaultKind::NoReadyNotice);
  EXPECT_EQ(f[0].times, 1);
  EXPECT_EQ(f[0].skip, 1);
  EXPECT_EQ(f[1].kind, FaultKind::Bytewise);
  EXPECT_EQ(f[1].value, 2u);
  EXPECT_EQ(f[1].times, kAlways);
  std::vector<uint32_t> reasons;
  for (size_t i = 2; i < f.size(); ++i) reasons.push_back(f[i].value);
  // The words stand for reason codes: clearing is 0x32, parameter 0x10 and unable 0x01. Another
  // reason is given as a number.
  EXPECT_EQ(reasons, (std::vector<uint32_t>{0x32, 0x10, 0x01, 0x77}));
  EXPECT_EQ(d->faults().TakePrinterState(), 31);
}

TEST(Script, ReportsTheFirstBadLineAndAppliesNothing) {
  const struct {
    std::string text, problem;
  } cases[] = {
      {"on 0x0B silent\non 0x0B explode\n", "line 2: unknown action 'explode'"},
      {"on 0x100 silent\n", "line 1: command must be any or a byte: '0x100'"},
      {"on 1 late\n", "line 1: missing delay"},
      {"on 1 silent twice\n", "line 1: count must be once, always or a number above 0: 'twice'"},
      {"printer busy x\n", "line 1: not a number for request count: 'x'"},
      {"article 5000 price=1 tax=1 name=A\n", "line 1: position 5000 is not in the article memory"},
      {"article 5 tax=1 name=A\n", "line 1: an article needs price= and tax="},
      {"launch\n", "line 1: unknown statement 'launch'"},
      {"printer state\n", "line 1: missing state"},
      {"printer state 256\n", "line 1: a printer state is a byte: 256"},
      {"printer report -1\n", "line 1: milliseconds must be 0 to 3600000: -1"},
      {"printer clearing 5 6\n", "line 1: unexpected '6'"},
      {"printer asleep\n",
       "line 1: printer takes: busy <N> [<state>], state <S>, report <ms> [<state>] or clearing <ms>"},
      {"on 0x0D bytewise\n", "line 1: missing gap"},
      {"on 0x84 refuse sometimes\n", "line 1: not a number for reason: 'sometimes'"},
      {"no-ready-notice twice\n", "line 1: count must be once, always or a number above 0: 'twice'"},
  };
  for (const auto& c : cases) {
    Options o;
    // The model matters to the article case: position 5000 lies outside this model's memory, while
    // the fiscal printer takes numbers up to 60000.
    o.model = 1;
    auto d = Device::Create(o);
    EXPECT_EQ(ApplyScript(c.text, *d), c.problem);
    EXPECT_TRUE(d->faults().list().empty()) << c.text;
  }
}

}  // namespace
}  // namespace devsim::test
