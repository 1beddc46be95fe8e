// Headless as a service, in process: a start that cannot be names its
// cause and tries again every 10 s, saying the cause only when it changes;
// --once ends the program instead.
#include "shell/Service.h"

#include <gmock/gmock.h>

#include "unit/config/BridgeFixture.h"

using namespace bridge_test;
using ::testing::ElementsAre;

namespace {

// The disk, with one folder that takes no new file, as a folder of another
// user does.
struct ReadOnlyFolder : platform::DiskFileSystem {
  // Empty means that every folder takes files. Paths are matched with a slash added, so "/t/Err"
  // covers "/t/Err/a" but not "/t/Err2/a".
  std::string folder;
  bool WriteFile(const std::string& path, const std::string& content) override {
    if (!folder.empty() && path.rfind(folder + "/", 0) == 0) return false;
    return DiskFileSystem::WriteFile(path, content);
  }
  bool CreateNewFile(const std::string& path, const std::string& content) override {
    if (!folder.empty() && path.rfind(folder + "/", 0) == 0) {
      error = "Permission denied";
      return false;
    }
    // Forgets an earlier refusal, so that LastError gives the disk's own reason again.
    error.clear();
    return DiskFileSystem::CreateNewFile(path, content);
  }
  std::string LastError() const override { return error.empty() ? DiskFileSystem::LastError() : error; }
  std::string error;
};

struct ServiceTest : BridgeFixture {
  ReadOnlyFolder fs;
  std::vector<std::string> lines;
  // Stays -1 until the service asks for the program to end.
  int exitCode = -1;

  void SetUp() override {
    BridgeFixture::SetUp();
    MakeFolders();
    CreateApp(fs);
    StoreRecord(1, 0, 0);
  }

  std::unique_ptr<HeadlessService> Service(ServiceOptions o) {
    // Both callbacks write into the fixture, so the service must not outlive the test that made
    // it.
    return std::make_unique<HeadlessService>(
        *app, o, [this](const std::string& l) { lines.push_back(l); }, [this](int code) { exitCode = code; });
  }
};

TEST_F(ServiceTest, AnUnwritableFolderIsNamedOnceAndTheStartFollowsWhenItIsWritable) {
  fs.folder = greska;
  auto service = Service({});
  app->Run();
  service->Begin();
  EXPECT_EQ(f().running, 1) << "the start itself checks only that the folders exist";
  // The startup has already started the bridge, as it does not try writing to the folder. It is
  // stopped and the lines cleared so that the next Begin has to make the start itself.
  f().Stop();
  lines.clear();

  service->Begin();
  // Begin and two retries make three failed attempts, yet one line is expected, because the cause
  // stays the same.
  loop.Advance(HeadlessService::kRetryMs);
  loop.Advance(HeadlessService::kRetryMs);
  EXPECT_THAT(lines, ElementsAre("STATUS cannot-start u folder za greske nije moguce pisati: " + greska +
                                 " (Permission denied)"));
  EXPECT_EQ(f().running, 0);

  fs.folder.clear();
  // The service is not called again: its own retry, still waiting, finds the folder writable and
  // starts the bridge.
  loop.Advance(HeadlessService::kRetryMs);
  EXPECT_EQ(f().running, 1);
  EXPECT_EQ(lines.back(), "STATUS started");
  EXPECT_EQ(exitCode, -1);
  EXPECT_TRUE(stdfs::is_empty(greska)) << "the probe leaves nothing behind";
}

TEST_F(ServiceTest, OnceEndsWithExitCodeOneInsteadOfRetrying) {
  // Removed before Run, so that neither the startup nor Begin can start the bridge.
  stdfs::remove(komanda);
  auto service = Service({.once = true});
  app->Run();
  service->Begin();
  EXPECT_EQ(exitCode, 1);
  EXPECT_EQ(lines.back(), "STATUS cannot-start folder za komande ne postoji: " + komanda);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "STATUS stopped"), 0) << "not before a first start";
}

}  // namespace
