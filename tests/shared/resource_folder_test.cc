// Copyright 2026 The Tarnwell Kiosk Authors.
//
// The resource folder lies beside the executable: these tests copy a probe
// program into a temporary folder, lay out files beside it, and ask it.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class ResourceFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/resource-folder-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    program_ = root_ / "kiosk";
    fs::copy_file(RESOURCE_PROBE_PATH, program_);
    fs::create_directory(root_ / "kiosk_files");
  }
  void TearDown() override { fs::remove_all(root_); }

  void WriteResource(const std::string& name, const std::string& content) {
    std::ofstream(root_ / "kiosk_files" / name, std::ios::binary) << content;
  }

  // Runs the copied probe and returns what it printed.
  std::string Probe(const std::string& args) {
    std::string output;
    FILE* pipe = popen((program_.string() + " " + args).c_str(), "r");
    if (!pipe) {
      return "<popen failed>";
    }
    std::array<char, 4096> buffer;
    size_t read = 0;
    while ((read = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
      output.append(buffer.data(), read);
    }
    EXPECT_EQ(pclose(pipe), 0) << args;
    return output;
  }

  fs::path root_;
  fs::path program_;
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
