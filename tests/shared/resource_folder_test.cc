// Copyright 2026 The Tarnwell Kiosk Authors.
//
// The resource folder lies beside the executable: these tests copy a probe
// program into a temporary folder, lay out files beside it, and ask it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_shell.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class ResourceFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.valid());
    fs::copy_file(RESOURCE_PROBE_PATH, program_);
    fs::create_directory(root_ / "kiosk_files");
  }

  void WriteResource(const std::string& name, const std::string& content) {
    testing_support::WriteFile(root_ / "kiosk_files" / name, content);
  }

  // Runs the copied probe and returns what it printed.
  std::string Probe(const std::string& args) {
    const testing_support::ShellResult shell =
        testing_support::RunShell(program_.string() + " " + args);
    if (!shell.started) {
      return "<popen failed>";
    }
    EXPECT_EQ(shell.status, 0) << args;
    return shell.output;
  }

  testing_support::TempDir temp_{"resource-folder"};
  const fs::path root_ = temp_.path();
  const fs::path program_ = root_ / "kiosk";
};

TEST_F(ResourceFolderTest, FolderIsTheExecutablePathWithFilesSuffix) {
  EXPECT_EQ(Probe("dir"), program_.string() + "_files");
}

TEST_F(ResourceFolderTest, ReaderOpensFileBelowTheFolder) {
  WriteResource("testmonitor_shell.html", "<p>shell</p>");
  // A leading slash gives a double slash, which the file system accepts.
  EXPECT_EQ(Probe("reader /testmonitor_shell.html"), "<p>shell</p>");
  EXPECT_EQ(Probe("reader testmonitor_shell.html"), "<p>shell</p>");
  EXPECT_EQ(Probe("handler /testmonitor_shell.html"), "<handler>");
}

TEST_F(ResourceFolderTest, MissingFileGivesNoReaderAndNoHandler) {
  EXPECT_EQ(Probe("reader /missing.html"), "<null>");
  EXPECT_EQ(Probe("handler /missing.html"), "<null>");
  EXPECT_EQ(Probe("string /missing.html 1"), "<false>");
}

TEST_F(ResourceFolderTest, FolderPathIsHandedOnLikeAFile) {
  EXPECT_EQ(Probe("handler /"), "<handler>");
  EXPECT_EQ(Probe("handler \"\""), "<handler>");
}

TEST_F(ResourceFolderTest, StringReadsAppendWholeFiles) {
  WriteResource("empty.txt", "");
  EXPECT_EQ(Probe("string empty.txt 1"), "");

  WriteResource("twice.txt", "ab");
  EXPECT_EQ(Probe("string twice.txt 2"), "abab");

  // Larger than the 64 KiB read buffer, with bytes of every value.
  std::string big;
  for (int i = 0; i < 200000; ++i) {
    big.push_back(static_cast<char>(i % 251));
  }
  WriteResource("big.bin", big);
  EXPECT_EQ(Probe("string big.bin 1"), big);
  EXPECT_EQ(Probe("reader big.bin"), big);
}

}  // namespace
