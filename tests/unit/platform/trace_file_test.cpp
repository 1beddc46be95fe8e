// The trace file: time-stamped lines, rotated at its size limit into a
// fixed number of files, never a line split between two.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Tracing.h"

namespace {

namespace stdfs = std::filesystem;

struct TraceFileTest : ::testing::Test {
  std::string dir;
  void SetUp() override {
    char pattern[] = "/tmp/brelint-trace-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { stdfs::remove_all(dir); }
  std::string Path() const { return dir + "/trace.log"; }

  static std::vector<std::string> LinesOf(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  // Every line kept, oldest first.
  std::vector<std::string> AllLines(int files) const {
    std::vector<std::string> all;
    for (int i = files - 1; i >= 0; --i) {
      const std::string file = i == 0 ? Path() : Path() + "." + std::to_string(i);
      for (const std::string& l : LinesOf(file)) all.push_back(l);
    }
    return all;
  }
};

// A line of 19 bytes with its stamp and line end: "S TX COM1 nn nn 0d\n".
std::string Payload(int i) {
  char text[32];
  std::snprintf(text, sizeof text, "TX COM1 %02x %02x %02x", i & 0xff, (i >> 8) & 0xff, 0x0d);
  return text;
}

TEST_F(TraceFileTest, RotatesAtTheLimitKeepingTheNewestLinesWhole) {
  {
    platform::RotatingTraceFile trace(Path(), 70, 3, [] { return std::string("S"); });
    for (int i = 0; i < 20; ++i) trace.Line(Payload(i));
  }
  // Three lines of 19 bytes fit under 70; the fourth starts a new file.
  // Twenty lines make seven files, of which three are kept.
  EXPECT_FALSE(stdfs::exists(Path() + ".3"));
  for (const std::string& f : {Path(), Path() + ".1", Path() + ".2"}) {
    ASSERT_TRUE(stdfs::exists(f)) << f;
    EXPECT_LE(stdfs::file_size(f), 70u) << f;
  }
  std::vector<std::string> expected;
  for (int i = 12; i < 20; ++i) expected.push_back("S " + Payload(i));
  EXPECT_EQ(AllLines(3), expected);
  EXPECT_EQ(LinesOf(Path()), (std::vector<std::string>{"S " + Payload(18), "S " + Payload(19)}));
}

TEST_F(TraceFileTest, ARestartAppendsAndALongLineTakesAFileOfItsOwn) {
  const std::string longLine = "RX COM1" + std::string(100, 'f');
  {
    platform::RotatingTraceFile trace(Path(), 70, 2, [] { return std::string("S"); });
    trace.Line(Payload(1));
  }
  {
    platform::RotatingTraceFile trace(Path(), 70, 2, [] { return std::string("S"); });
    trace.Line(Payload(2));
    trace.Line(longLine);
  }
  EXPECT_EQ(LinesOf(Path() + ".1"), (std::vector<std::string>{"S " + Payload(1), "S " + Payload(2)}));
  EXPECT_EQ(LinesOf(Path()), std::vector<std::string>{"S " + longLine});
  // With one file kept the old lines go.
  platform::RotatingTraceFile single(Path(), 70, 1, [] { return std::string("S"); });
  single.Line(Payload(3));
  EXPECT_EQ(LinesOf(Path()), std::vector<std::string>{"S " + Payload(3)});
}

TEST_F(TraceFileTest, LinesCarryTheLocalTimeToTheMillisecond) {
  {
    platform::RotatingTraceFile trace(Path());
    trace.Line("TX TCP 5f");
  }
  const std::vector<std::string> lines = LinesOf(Path());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} TX TCP 5f)"))) << lines[0];
}

TEST_F(TraceFileTest, AFileThatCannotBeOpenedIsReported) {
  EXPECT_THROW(platform::RotatingTraceFile(dir + "/no-such-folder/trace.log"), platform::Error);
}

}  // namespace
