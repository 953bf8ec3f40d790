// Stream readers and writers, requests and responses, and the stream
// resource handler.

#include <gtest/gtest.h>

#include <string>

#include "include/cef_request.h"
#include "include/cef_response.h"
#include "include/cef_stream.h"
#include "include/wrapper/cef_stream_resource_handler.h"
#include "support/temp_dir.h"

namespace {

// Each test gets a fresh temporary directory, and SetUp fails the test if the directory could not
// be made. dir_ is declared after temp_ because members initialise in declaration order; its
// initialiser reads temp_.
class TempDir : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(temp_.valid()); }
  testing_support::TempDir temp_{"runtime-core"};
  const std::string dir_ = temp_.path().string();
};

// Reads three bytes at a time until Read returns 0, so the chunk and the short final read are both
// exercised. The 11 bytes of "hello world" come in reads of 3, 3, 3 and 2.
std::string ReadAll(CefRefPtr<CefStreamReader> reader) {
  std::string out;
  char buffer[3];
  while (size_t got = reader->Read(buffer, 1, sizeof(buffer))) {
    out.append(buffer, got);
  }
  return out;
}

using StreamFileTest = TempDir;

TEST_F(StreamFileTest, WritesThenReadsAFile) {
  const std::string path = dir_ + "/key";
  CefRefPtr<CefStreamWriter> writer = CefStreamWriter::CreateForFile(path);
  ASSERT_TRUE(writer);
  // Write takes an item size and count and returns the number of items written, here 11 one-byte
  // items.
  EXPECT_EQ(writer->Write("hello world", 1, 11), 11u);
  // Dropping the last reference closes the writer, so the bytes are on disk before the reader
  // opens the file.
  writer = nullptr;

  CefRefPtr<CefStreamReader> reader = CefStreamReader::CreateForFile(path);
  ASSERT_TRUE(reader);
  EXPECT_EQ(ReadAll(reader), "hello world");
  EXPECT_TRUE(reader->Eof());
  // Seek returns 0 on success. From offset 6, Tell reports 6 and the rest of the file reads as
  // "world".
  EXPECT_EQ(reader->Seek(6, SEEK_SET), 0);
  EXPECT_EQ(reader->Tell(), 6);
  EXPECT_EQ(ReadAll(reader), "world");

  // A writer empties an existing file.
  writer = CefStreamWriter::CreateForFile(path);
  // Opening the writer already truncated the file, so releasing it without writing leaves the file
  // empty.
  writer = nullptr;
  EXPECT_EQ(ReadAll(CefStreamReader::CreateForFile(path)), "");
}

TEST_F(StreamFileTest, MissingFilesGiveNoStream) {
  // A missing file, an empty path and a missing parent directory each produce a null stream
  // instead of a stream that fails later.
  EXPECT_FALSE(CefStreamReader::CreateForFile(dir_ + "/absent"));
  EXPECT_FALSE(CefStreamReader::CreateForFile(""));
  EXPECT_FALSE(CefStreamWriter::CreateForFile(dir_ + "/no/such/dir/f"));
}

TEST(StreamDataTest, ReadsSeeksAndStopsAtTheEnd) {
  char data[] = "0123456789";
  CefRefPtr<CefStreamReader> reader = CefStreamReader::CreateForData(data, 10);
  data[0] = 'X';  // The reader holds its own copy.
  char two[2];
  // Read counts whole items: one 2-byte item returns 1, not 2.
  EXPECT_EQ(reader->Read(two, 2, 1), 1u);
  EXPECT_EQ(std::string(two, 2), "01");
  // SEEK_END with -2 lands at offset 8 of 10, leaving "89".
  EXPECT_EQ(reader->Seek(-2, SEEK_END), 0);
  EXPECT_EQ(ReadAll(reader), "89");
  EXPECT_TRUE(reader->Eof());
  EXPECT_EQ(reader->Seek(11, SEEK_SET), -1);
  EXPECT_EQ(reader->Seek(-1, SEEK_SET), -1);
  // Items larger than what is left are not read partly.
  EXPECT_EQ(reader->Seek(9, SEEK_SET), 0);
  // At offset 9 only one byte remains, which is less than one 2-byte item, so nothing is read and
  // 0 is returned.
  EXPECT_EQ(reader->Read(two, 2, 1), 0u);
}

TEST(RequestTest, HeadersIgnoreCaseAndPostDataMakesPost) {
  CefRefPtr<CefRequest> request = CefRequest::Create();
  EXPECT_EQ(request->GetMethod().ToString(), "GET");
  request->SetURL("https://a/");
  request->SetHeaderByName("Cookie", "a=1", false);
  request->SetHeaderByName("cookie", "b=2", false);
  // Without replace, a second set under a different case of the same name keeps the first value,
  // because header names match ignoring case.
  EXPECT_EQ(request->GetHeaderByName("COOKIE").ToString(), "a=1");
  request->SetHeaderByName("cookie", "b=2", true);
  CefRequest::HeaderMap headers;
  request->GetHeaderMap(headers);
  // With replace set, the value is overwritten, leaving one entry that holds "b=2".
  ASSERT_EQ(headers.size(), 1u);
  EXPECT_EQ(headers.begin()->second.ToString(), "b=2");

  CefRefPtr<CefPostDataElement> element = CefPostDataElement::Create();
  element->SetToBytes(3, "abc");
  CefRefPtr<CefPostData> post = CefPostData::Create();
  EXPECT_TRUE(post->AddElement(element));
  request->SetPostData(post);
  // Attaching post data turns the default GET into POST.
  EXPECT_EQ(request->GetMethod().ToString(), "POST");
  EXPECT_EQ(request->GetPostData()->GetElementCount(), 1u);
}

TEST(StreamResourceHandlerTest, AnswersWithTheStream) {
  char body[] = "<html>kiosk</html>";
  // sizeof(body) - 1 leaves out the terminating NUL, so only the markup is served.
  CefRefPtr<CefResourceHandler> handler = new CefStreamResourceHandler(
      "text/html", CefStreamReader::CreateForData(body, sizeof(body) - 1));

  bool handle_request = false;
  EXPECT_TRUE(handler->Open(CefRequest::Create(), handle_request, nullptr));
  EXPECT_TRUE(handle_request);

  CefRefPtr<CefResponse> response = CefResponse::Create();
  int64_t length = 0;
  CefString redirect;
  handler->GetResponseHeaders(response, length, redirect);
  EXPECT_EQ(response->GetStatus(), 200);
  EXPECT_EQ(response->GetStatusText().ToString(), "OK");
  EXPECT_EQ(response->GetMimeType().ToString(), "text/html");
  // This constructor takes only a mime type and a stream, so the length is reported as -1, meaning
  // unknown.
  EXPECT_EQ(length, -1);
  EXPECT_TRUE(redirect.empty());

  int64_t skipped = 0;
  EXPECT_TRUE(handler->Skip(6, skipped, nullptr));
  // Skipping 6 bytes passes over "<html>", so reading starts at "kiosk".
  EXPECT_EQ(skipped, 6);

  std::string read;
  char buffer[4];
  int bytes_read = 0;
  // Read returns true while data remains, at most 4 bytes at a time, and false with bytes_read 0
  // once the stream is exhausted.
  while (handler->Read(buffer, sizeof(buffer), bytes_read, nullptr)) {
    ASSERT_GT(bytes_read, 0);
    read.append(buffer, static_cast<size_t>(bytes_read));
  }
  EXPECT_EQ(bytes_read, 0);
  EXPECT_EQ(read, "kiosk</html>");

  int64_t past_end = 0;
  // Skipping past the end fails and reports a negative count in the out-parameter.
  EXPECT_FALSE(handler->Skip(1, past_end, nullptr));
  EXPECT_LT(past_end, 0);
}

TEST(StreamResourceHandlerTest, OldApiAndCustomStatus) {
  char body[] = "gone";
  CefResponse::HeaderMap headers;
  headers.emplace("Cache-Control", "no-store");
  CefRefPtr<CefResourceHandler> handler =
      new CefStreamResourceHandler(404, "Not Found", "text/plain", headers,
                                   CefStreamReader::CreateForData(body, 4));
  CefRefPtr<CefResponse> response = CefResponse::Create();
  int64_t length = 0;
  CefString redirect;
  handler->GetResponseHeaders(response, length, redirect);
  EXPECT_EQ(response->GetStatus(), 404);
  // Header lookup on the response ignores case: "cache-control" finds "Cache-Control".
  EXPECT_EQ(response->GetHeaderByName("cache-control").ToString(), "no-store");
  char buffer[16];
  int bytes_read = 0;
  // ReadResponse is the older read call. The 16-byte buffer takes all four bytes at once, and the
  // second call returns false because the stream is empty.
  EXPECT_TRUE(
      handler->ReadResponse(buffer, sizeof(buffer), bytes_read, nullptr));
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(bytes_read)), "gone");
  EXPECT_FALSE(
      handler->ReadResponse(buffer, sizeof(buffer), bytes_read, nullptr));
}

TEST(StreamResourceHandlerTest, NullStreamIsAnEmptyBody) {
  CefRefPtr<CefResourceHandler> handler =
      new CefStreamResourceHandler("text/plain", nullptr);
  char buffer[4];
  // Starting at -1 shows that a failed Read still writes 0 into bytes_read when there is no
  // stream.
  int bytes_read = -1;
  EXPECT_FALSE(handler->Read(buffer, sizeof(buffer), bytes_read, nullptr));
  EXPECT_EQ(bytes_read, 0);
}

}  // namespace
