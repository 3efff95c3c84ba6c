#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/standard_output.h"
#include "cli/version_banner.h"
#include "tests/fake/fake_process_table.h"
#include "tests/unit/capture.h"

namespace {

std::string Banner(const std::string& name, const std::string& version) {
  return name + " Version " + version + "\n" + ATTRIBUTION_LINE + "\n";
}

CapturedRun ShowBanner(const char* name) {
  return RunCaptured([&] {
    ShowVersion(GetModuleHandleA(nullptr), name);
    return 0;
  });
}

class VersionBanner : public testing::Test {
 protected:
  void SetUp() override { FakeReset(); }
};

TEST_F(VersionBanner, ReadsFileVersionOfTheModulesOwnFile) {
  FakeSetVersion("7, 8, 9, 10");
  EXPECT_EQ(ShowBanner("Volmo").output, Banner("Volmo", "7, 8, 9, 10"));
  EXPECT_EQ(FakeVersionFilePaths(),
            (std::vector<std::string>{"C:\\volmo\\volmo.exe", "C:\\volmo\\volmo.exe"}));
  EXPECT_EQ(FakeVersionQueries(),
            std::vector<std::string>{"\\StringFileInfo\\0c0904b0\\FileVersion"});
}

TEST_F(VersionBanner, NameAndVersionArePrintedAsTheyAre) {
  FakeSetVersion("");
  EXPECT_EQ(ShowBanner("").output, Banner("", ""));
  FakeSetVersion("%s %n");
  EXPECT_EQ(ShowBanner("A much longer name").output, Banner("A much longer name", "%s %n"));
}

TEST_F(VersionBanner, WithoutReadableVersionTheVersionIsUnknown) {
  for (FakeVersionFault fault :
       {FAKE_PATH_FAILS, FAKE_PATH_TRUNCATED, FAKE_NO_VERSION_INFO, FAKE_NO_FILE_VERSION}) {
    FakeReset();
    FakeSetVersion("1, 0, 0, 2", fault);
    EXPECT_EQ(ShowBanner("Volmo").output, Banner("Volmo", "Unknown")) << fault;
  }
}

// The executable's path is read whole, however long (a folder path of any length), into a buffer
// that grows as far as the longest path the system gives; one that never fits is "Unknown".
TEST_F(VersionBanner, ReadsTheVersionFromAPathOfAnyLength) {
  for (size_t length : {size_t{259}, size_t{260}, size_t{1100}, size_t{MAX_LONG_PATH - 1}}) {
    FakeReset();
    const std::string path = "C:\\" + std::string(length - 3, 'd');
    FakeSetModulePath(path);
    EXPECT_EQ(ShowBanner("Volmo").output, Banner("Volmo", "1, 0, 0, 2")) << length;
    EXPECT_EQ(FakeVersionFilePaths(), (std::vector<std::string>{path, path})) << length;
  }
  FakeReset();
  FakeSetModulePath("C:\\" + std::string(MAX_LONG_PATH, 'd'));
  EXPECT_EQ(ShowBanner("Volmo").output, Banner("Volmo", "Unknown"));
  EXPECT_TRUE(FakeVersionFilePaths().empty());
}

TEST_F(VersionBanner, LongVersionTextIsCutAt1023Bytes) {
  FakeSetVersion(std::string(1023, 'v') + "TAIL");
  EXPECT_EQ(ShowBanner("Volmo").output, Banner("Volmo", std::string(1023, 'v')));
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A banner line and formatted printing share standard output's one buffer, and the line is
// flushed: once it is written, it and everything printed before it are in the file, and what
// is printed after it is not yet.
TEST_F(VersionBanner, ALineLeavesTheProgramWithAllPrintedBeforeIt) {
#ifdef _WIN32
  const std::string line_end = "\r\n";  // a file in text mode
#else
  const std::string line_end = "\n";
#endif
  const std::string path = testing::TempDir() + "volmo-banner-flush";
  std::fflush(stdout);
  const int saved = dup(1);
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  dup2(file, 1);
  close(file);
  BeginStandardOutput();
  PrintOutput("before ");
  WriteOutputLine("the line");
  PrintOutput("after");
  const std::string at_once = ReadFileBytes(path);
  const bool written = EndStandardOutput();
  std::fflush(stdout);
  const std::string at_end = ReadFileBytes(path);
  dup2(saved, 1);
  close(saved);
  std::remove(path.c_str());
  EXPECT_TRUE(written);
  EXPECT_EQ(at_once, "before the line" + line_end);
  EXPECT_EQ(at_end, "before the line" + line_end + "after");
}

TEST_F(VersionBanner, AttributionLineHasTheFixedShape) {
  // " <credit> (<e-mail>) - <web address>": one leading space, nothing after the address.
  const std::string line = ATTRIBUTION_LINE;
  ASSERT_GT(line.size(), 2u);
  EXPECT_EQ(line[0], ' ');
  EXPECT_NE(line[1], ' ');
  size_t open = line.find(" (");
  size_t close = line.find(") - ");
  ASSERT_NE(open, std::string::npos);
  ASSERT_NE(close, std::string::npos);
  EXPECT_NE(line.substr(open + 2, close - open - 2).find('@'), std::string::npos);
  EXPECT_EQ(line.find(' ', close + 4), std::string::npos);
  EXPECT_NE(line.back(), ' ');
}

}  // namespace
