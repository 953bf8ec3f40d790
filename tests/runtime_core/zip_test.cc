// CefZipArchive over an archive made with libzip.

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "include/cef_stream.h"
#include "include/cef_zip_reader.h"
#include "include/wrapper/cef_zip_archive.h"

namespace {

// Makes a zip archive in memory with the given (name, content) entries.
std::vector<char> MakeZip(
    const std::vector<std::pair<std::string, std::string>>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  // The archive is written into an in-memory buffer source. zip_source_keep holds an extra
  // reference, so the buffer survives zip_close and the finished bytes can be read back from it.
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
  zip_source_keep(target);
  for (const auto& [name, content] : entries) {
    // A name ending in "/" becomes a directory entry, and its content is ignored.
    if (name.back() == '/') {
      zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8);
      continue;
    }
    // The buffer is neither copied nor freed here, so the content must live until zip_close writes
    // the archive. The caller's entries do.
    zip_source_t* source =
        zip_source_buffer(archive, content.data(), content.size(), 0);
    zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  }
  zip_close(archive);
  std::vector<char> bytes;
  zip_stat_t stat;
  // If stat or open fails, the result stays empty, which the tests assert against.
  if (zip_source_stat(target, &stat) == 0 && zip_source_open(target) == 0) {
    bytes.resize(stat.size);
    zip_source_read(target, bytes.data(), bytes.size());
    zip_source_close(target);
  }
  zip_source_free(target);
  zip_error_fini(&error);
  return bytes;
}

std::string ReadAll(CefRefPtr<CefStreamReader> reader) {
  std::string out;
  char buffer[64];
  // This reads up to 64 one-byte items at a time and stops at the first read that returns 0.
  while (size_t got = reader->Read(buffer, 1, sizeof(buffer))) {
    out.append(buffer, got);
  }
  return out;
}

TEST(ZipArchiveTest, LoadsFilesWithCaseInsensitiveNames) {
  // The directory entry is not counted as a file, so three of the four entries load.
  std::vector<char> zip = MakeZip({{"Index.HTML", "<p>hi</p>"},
                                   {"img/", ""},
                                   {"img/Logo.png", std::string("\x89PNG", 4)},
                                   {"empty.txt", ""}});
  ASSERT_FALSE(zip.empty());
  scoped_refptr<CefZipArchive> archive = new CefZipArchive();
  EXPECT_EQ(archive->GetFileCount(), 0u);
  EXPECT_EQ(
      archive->Load(CefStreamReader::CreateForData(zip.data(), zip.size()),
                    CefString(), false),
      3u);
  EXPECT_EQ(archive->GetFileCount(), 3u);
  // Lookups ignore case in both the stored names and the name asked for.
  EXPECT_TRUE(archive->HasFile("index.html"));
  EXPECT_TRUE(archive->HasFile("INDEX.html"));
  EXPECT_TRUE(archive->HasFile("img/logo.PNG"));
  EXPECT_FALSE(archive->HasFile("img/"));
  EXPECT_FALSE(archive->HasFile("missing"));
  EXPECT_FALSE(archive->GetFile("missing"));

  CefRefPtr<CefZipArchive::File> file = archive->GetFile("Index.html");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->GetDataSize(), 9u);
  EXPECT_EQ(ReadAll(file->GetStreamReader()), "<p>hi</p>");
  EXPECT_EQ(ReadAll(archive->GetFile("empty.txt")->GetStreamReader()), "");

  // Removal also ignores case.
  EXPECT_TRUE(archive->RemoveFile("EMPTY.TXT"));
  EXPECT_EQ(archive->GetFileCount(), 2u);
  archive->Clear();
  EXPECT_EQ(archive->GetFileCount(), 0u);
  // The file read before stays usable.
  EXPECT_EQ(ReadAll(file->GetStreamReader()), "<p>hi</p>");
}

TEST(ZipArchiveTest, OverwriteOnlyWhenAsked) {
  std::vector<char> first = MakeZip({{"a.txt", "one"}});
  // "A.txt" collides with "a.txt" because names ignore case. Without overwrite nothing loads and
  // "one" stays; with overwrite the one entry is replaced.
  std::vector<char> second = MakeZip({{"A.txt", "two"}});
  scoped_refptr<CefZipArchive> archive = new CefZipArchive();
  archive->Load(CefStreamReader::CreateForData(first.data(), first.size()),
                CefString(), false);
  EXPECT_EQ(archive->Load(
                CefStreamReader::CreateForData(second.data(), second.size()),
                CefString(), false),
            0u);
  EXPECT_EQ(ReadAll(archive->GetFile("a.txt")->GetStreamReader()), "one");
  EXPECT_EQ(archive->Load(
                CefStreamReader::CreateForData(second.data(), second.size()),
                CefString(), true),
            1u);
  EXPECT_EQ(ReadAll(archive->GetFile("a.txt")->GetStreamReader()), "two");
}

TEST(ZipArchiveTest, BadDataLoadsNothing) {
  scoped_refptr<CefZipArchive> archive = new CefZipArchive();
  // Even data that begins the way a zip archive does loads nothing.
  char junk[] = "PK\x03\x04 this is not really a zip archive";
  EXPECT_EQ(archive->Load(CefStreamReader::CreateForData(junk, sizeof(junk)),
                          CefString(), true),
            0u);
  // A null stream loads nothing.
  EXPECT_EQ(archive->Load(nullptr, CefString(), true), 0u);
  std::vector<char> zip = MakeZip({{"a.txt", "data"}});
  // A truncated archive.
  EXPECT_EQ(
      archive->Load(CefStreamReader::CreateForData(zip.data(), zip.size() / 2),
                    CefString(), true),
      0u);
  // A reader cannot be created over only four bytes of junk.
  EXPECT_FALSE(CefZipReader::Create(CefStreamReader::CreateForData(junk, 4)));
}

}  // namespace
