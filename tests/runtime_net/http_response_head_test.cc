/*
 * Tests response-head parsing by feeding it header lines one at a time, the way a transfer
 * delivers them. It then reads back status, MIME type, charset and header values. A second group
 * checks scheme extraction and same-origin comparison from url_util.
 */
#include "runtime/net/http_response_head.h"

#include "gtest/gtest.h"
#include "runtime/net/url_util.h"

namespace runtime::net {
namespace {

// Each string must carry its own CRLF, and the blank line ends a block.
HttpResponseHead Parse(const std::vector<std::string>& lines) {
  HttpResponseHead head;
  for (const std::string& line : lines) {
    head.AddLine(line);
  }
  return head;
}

TEST(HttpResponseHeadTest, ParsesTheFinalBlock) {
  // The 100 Continue block is followed by the final block, and only the final one should be kept.
  // The indented "  two" continues X-Long, and the colon-less line is dropped. Only Content-Type
  // and X-Long remain as headers.
  const HttpResponseHead head = Parse({
      "HTTP/1.1 100 Continue\r\n",
      "\r\n",
      "HTTP/1.1 404 Not Found\r\n",
      "Content-Type: Text/HTML; Charset=\"UTF-8\"\r\n",
      "X-Long: one\r\n",
      "  two\r\n",
      "no colon here\r\n",
      "\r\n",
  });
  EXPECT_TRUE(head.complete());
  EXPECT_EQ(head.status(), 404);
  EXPECT_EQ(head.status_text(), "Not Found");
  // MIME type and charset come back lower-cased and without quotes, even though the header has
  // "Text/HTML" and a quoted "UTF-8".
  EXPECT_EQ(head.MimeType(), "text/html");
  EXPECT_EQ(head.Charset(), "utf-8");
  // The lookup ignores case, and a folded continuation is joined to the value with one space:
  // "one" + " " + "two".
  EXPECT_EQ(head.Get("x-long"), "one two");
  EXPECT_EQ(head.headers().size(), 2u);
}

TEST(HttpResponseHeadTest, ToleratesHttp2AndGarbage) {
  // HTTP/2 status lines carry no reason phrase, so the status text stays empty.
  EXPECT_EQ(Parse({"HTTP/2 200\r\n", "\r\n"}).status(), 200);
  EXPECT_EQ(Parse({"HTTP/2 200\r\n", "\r\n"}).status_text(), "");
  EXPECT_FALSE(Parse({"garbage\r\n", "\r\n"}).complete());
  // A status code containing a non-digit leaves the head incomplete, just like a line that is not
  // a status line at all.
  EXPECT_FALSE(Parse({"HTTP/1.1 2x0 Bad\r\n", "\r\n"}).complete());
}

TEST(UrlUtilTest, OriginsAndSchemes) {
  EXPECT_EQ(SchemeOf("HTTPS://a.example/"), "https");
  EXPECT_EQ(SchemeOf("no scheme"), "");
  // The host comparison ignores case, and an explicit :80 equals the default port of http.
  EXPECT_TRUE(SameOrigin("http://a.example/x", "http://A.example:80/y"));
  EXPECT_FALSE(SameOrigin("http://a.example/", "https://a.example/"));
  // Hosts are compared as written: a loopback IP and a name for it count as different origins.
  EXPECT_FALSE(SameOrigin("http://127.0.0.1:8000/", "http://localhost:8000/"));
  EXPECT_FALSE(SameOrigin("http://a.example:81/", "http://a.example/"));
  EXPECT_FALSE(SameOrigin("::", "http://a.example/"));
}

}  // namespace
}  // namespace runtime::net
