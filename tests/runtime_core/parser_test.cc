// CefParseURL / CefCreateURL canonicalisation, CefGetMimeType, base64, URI
// escapes and JSON.

#include <gtest/gtest.h>

#include <string>

#include "include/cef_parser.h"

namespace {

// One row of the URL table: the input string and the expected canonical spec and parts. An empty
// string means the part is absent, as with a dropped default port.
struct UrlCase {
  const char* name;
  std::string input;
  std::string spec;
  std::string origin;
  std::string host;
  std::string port;
  std::string path;
  std::string query;
  std::string fragment;
};

class ParseUrlTest : public testing::TestWithParam<UrlCase> {};

TEST_P(ParseUrlTest, Canonicalizes) {
  const UrlCase& c = GetParam();
  CefURLParts parts;
  // ASSERT stops the row here, so the part checks never read fields from a failed parse.
  ASSERT_TRUE(CefParseURL(c.input, parts)) << c.input;
  EXPECT_EQ(CefString(&parts.spec).ToString(), c.spec);
  EXPECT_EQ(CefString(&parts.origin).ToString(), c.origin);
  EXPECT_EQ(CefString(&parts.host).ToString(), c.host);
  EXPECT_EQ(CefString(&parts.port).ToString(), c.port);
  EXPECT_EQ(CefString(&parts.path).ToString(), c.path);
  EXPECT_EQ(CefString(&parts.query).ToString(), c.query);
  EXPECT_EQ(CefString(&parts.fragment).ToString(), c.fragment);
}

// The origin shared by every row that uses the default https port. It ends with '/', as
// CefParseURL reports origins.
constexpr char kOrigin[] = "https://app.tarnwell.test/";

// A port is dropped from spec, origin and port when it is the scheme's default (443 for https, 80
// for http), but 443 on http is kept. Scheme and host are lowercased while the path keeps its
// case. Dot segments, including percent-encoded %2e forms, are resolved, and climbing stops at the
// root; ".%2E%2e" becomes an ordinary "..." segment. Backslashes act as slashes, but %2f is not a
// separator and only its hex is uppercased. Dots in the query are left alone. Outer whitespace is
// trimmed and an inner space becomes %20. The IPv4 shorthand 127.1 expands to 127.0.0.1.
INSTANTIATE_TEST_SUITE_P(
    Routing,
    ParseUrlTest,
    testing::Values(
        UrlCase{"Plain", "https://app.tarnwell.test/student",
                "https://app.tarnwell.test/student", kOrigin,
                "app.tarnwell.test", "", "/student", "", ""},
        UrlCase{"EmptyPathIsSlash", "https://app.tarnwell.test",
                "https://app.tarnwell.test/", kOrigin, "app.tarnwell.test", "",
                "/", "", ""},
        UrlCase{"SchemeAndHostLowered", "HTTPS://App.Tarnwell.TEST/Main.JS",
                "https://app.tarnwell.test/Main.JS", kOrigin,
                "app.tarnwell.test", "", "/Main.JS", "", ""},
        UrlCase{"DefaultPortDropped", "https://app.tarnwell.test:443/a",
                "https://app.tarnwell.test/a", kOrigin, "app.tarnwell.test", "",
                "/a", "", ""},
        UrlCase{"OtherPortKept", "https://app.tarnwell.test:8443/a",
                "https://app.tarnwell.test:8443/a",
                "https://app.tarnwell.test:8443/", "app.tarnwell.test", "8443",
                "/a", "", ""},
        UrlCase{"HttpDefaultPort", "http://monitor:80/x?y#z",
                "http://monitor/x?y#z", "http://monitor/", "monitor", "", "/x",
                "y", "z"},
        UrlCase{"HttpsPortOnHttp", "http://monitor:443/", "http://monitor:443/",
                "http://monitor:443/", "monitor", "443", "/", "", ""},
        UrlCase{"QueryAndFragmentKept",
                "https://app.tarnwell.test/app/main.js?v=3#top",
                "https://app.tarnwell.test/app/main.js?v=3#top", kOrigin,
                "app.tarnwell.test", "", "/app/main.js", "v=3", "top"},
        UrlCase{"DotSegments", "https://app.tarnwell.test/a/./b/../c",
                "https://app.tarnwell.test/a/c", kOrigin, "app.tarnwell.test",
                "", "/a/c", "", ""},
        UrlCase{"ClimbStopsAtRoot",
                "https://app.tarnwell.test/../../../etc/passwd",
                "https://app.tarnwell.test/etc/passwd", kOrigin,
                "app.tarnwell.test", "", "/etc/passwd", "", ""},
        UrlCase{"EncodedDots", "https://app.tarnwell.test/a/%2e%2E/%2e/secret",
                "https://app.tarnwell.test/secret", kOrigin,
                "app.tarnwell.test", "", "/secret", "", ""},
        UrlCase{"MixedEncodedDots",
                "https://app.tarnwell.test/a/b/.%2e/.%2E%2e/x",
                "https://app.tarnwell.test/a/.../x", kOrigin,
                "app.tarnwell.test", "", "/a/.../x", "", ""},
        UrlCase{"TrailingDotDot", "https://app.tarnwell.test/a/b/..",
                "https://app.tarnwell.test/a/", kOrigin, "app.tarnwell.test",
                "", "/a/", "", ""},
        UrlCase{"BackslashIsSlash", "https://app.tarnwell.test\\a\\..\\..\\b",
                "https://app.tarnwell.test/b", kOrigin, "app.tarnwell.test", "",
                "/b", "", ""},
        UrlCase{"EncodedSlashStaysEncoded",
                "https://app.tarnwell.test/a%2f..%2fb",
                "https://app.tarnwell.test/a%2F..%2Fb", kOrigin,
                "app.tarnwell.test", "", "/a%2F..%2Fb", "", ""},
        UrlCase{"DotsInQueryUntouched", "https://app.tarnwell.test/a?../../b",
                "https://app.tarnwell.test/a?../../b", kOrigin,
                "app.tarnwell.test", "", "/a", "../../b", ""},
        UrlCase{"UnreservedUnescaped", "https://app.tarnwell.test/%41%7e",
                "https://app.tarnwell.test/A~", kOrigin, "app.tarnwell.test",
                "", "/A~", "", ""},
        UrlCase{"SpacesEscaped", " https://app.tarnwell.test/a b\t ",
                "https://app.tarnwell.test/a%20b", kOrigin, "app.tarnwell.test",
                "", "/a%20b", "", ""},
        UrlCase{"Ipv4Canonical", "http://127.1:8080/", "http://127.0.0.1:8080/",
                "http://127.0.0.1:8080/", "127.0.0.1", "8080", "/", "", ""},
        UrlCase{"TestAssetsHost", "https://TestAssets:8443/a/b.png",
                "https://testassets:8443/a/b.png", "https://testassets:8443/",
                "testassets", "8443", "/a/b.png", "", ""}),
    [](const testing::TestParamInfo<UrlCase>& info) {
      // Each row's name field becomes the test suffix, so every name has to be unique.
      return std::string(info.param.name);
    });

TEST(ParseUrlTest, RefusesInvalidUrls) {
  // Refused inputs: empty, no scheme, a scheme starting with a digit, no host, a port above 65535
  // or with letters, a space, an escaped NUL or angle brackets in the host, an unclosed IPv6
  // bracket, and an IPv4 octet above 255.
  for (const char* url :
       {"", "no scheme", "://x", "1http://a/", "https://", "https://a:65536/",
        "https://a:12x/", "https://a b/", "https://a%00b/",
        "https://bad<host>/", "http://[::1/", "http://256.1.1.1/"}) {
    // Fresh parts are declared for each URL, so no field from an earlier attempt carries over.
    CefURLParts parts;
    EXPECT_FALSE(CefParseURL(url, parts)) << url;
  }
}

TEST(ParseUrlTest, KeepsNonSpecialUrlsOpaque) {
  CefURLParts parts;
  // Non-special schemes stay opaque: everything after "data:" is kept verbatim as the path, spaces
  // and angle brackets included, and the origin is empty.
  ASSERT_TRUE(CefParseURL("data:text/html,<p>a b</p>", parts));
  EXPECT_EQ(CefString(&parts.scheme).ToString(), "data");
  EXPECT_EQ(CefString(&parts.path).ToString(), "text/html,<p>a b</p>");
  EXPECT_EQ(CefString(&parts.origin).ToString(), "");
  ASSERT_TRUE(CefParseURL("about:blank", parts));
  EXPECT_EQ(CefString(&parts.spec).ToString(), "about:blank");
}

TEST(CreateUrlTest, BuildsFromPartsOrSpec) {
  CefURLParts parts;
  CefString(&parts.scheme) = "HTTPS";
  CefString(&parts.host) = "App.Tarnwell.Test";
  CefString(&parts.port) = "443";
  CefString(&parts.path) = "/x/../error.html";
  CefString(&parts.query) = "a=1";
  CefString url;
  // CefCreateURL canonicalises just as parsing does. It lowercases the scheme and host, drops the
  // default port 443 and resolves "/x/../", which leaves "/error.html".
  ASSERT_TRUE(CefCreateURL(parts, url));
  EXPECT_EQ(url.ToString(), "https://app.tarnwell.test/error.html?a=1");

  CefURLParts empty;
  // With neither scheme nor host set there is nothing to build from, so creation fails.
  EXPECT_FALSE(CefCreateURL(empty, url));
}

TEST(MimeTypeTest, KnowsChromiumsExtensions) {
  const std::pair<const char*, const char*> cases[] = {
      {"html", "text/html"},        {"htm", "text/html"},
      {"HTML", "text/html"},        {"css", "text/css"},
      {"js", "text/javascript"},    {"mjs", "text/javascript"},
      {"json", "application/json"}, {"png", "image/png"},
      {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},         {"svg", "image/svg+xml"},
      {"webp", "image/webp"},       {"wasm", "application/wasm"},
      {"txt", "text/plain"},        {"xml", "text/xml"},
      {"pdf", "application/pdf"},   {"mp3", "audio/mpeg"},
      {"mp4", "video/mp4"},         {"ogg", "audio/ogg"},
      {"wav", "audio/wav"},         {"woff", "font/woff"},
      {"woff2", "font/woff2"},      {"gz", "application/gzip"},
      {"zip", "application/zip"},   {"ico", "image/vnd.microsoft.icon"},
      {"unknownext", ""},           {"", ""},
  };
  // Lookup ignores case, so "HTML" matches. An unknown or empty extension gives an empty string
  // rather than a fallback type.
  for (const auto& [extension, mime_type] : cases) {
    EXPECT_EQ(CefGetMimeType(extension).ToString(), mime_type) << extension;
  }
  std::vector<CefString> extensions;
  CefGetExtensionsForMimeType("text/html", extensions);
  ASSERT_FALSE(extensions.empty());
  // The reverse lookup lists "html" first for text/html.
  EXPECT_EQ(extensions[0].ToString(), "html");
}

TEST(Base64Test, EncodesWithPadding) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {std::string("\0\xFF\x10", 3), "AP8Q"}};
  for (const auto& [plain, encoded] : cases) {
    // Padding follows the input length modulo 3: one byte gives two characters plus "==", two
    // bytes give three plus "=", and three bytes give four with no padding. The size is passed
    // explicitly, so the NUL byte in the last case is encoded too.
    EXPECT_EQ(CefBase64Encode(plain.data(), plain.size()).ToString(), encoded);
  }
}

TEST(Base64Test, DecodesStrictly) {
  // The 24-character input decodes to 16 bytes, and the loop below expects each byte to equal its
  // index.
  CefRefPtr<CefBinaryValue> value = CefBase64Decode("AAECAwQFBgcICQoLDA0ODw==");
  ASSERT_TRUE(value);
  ASSERT_EQ(value->GetSize(), 16u);
  const auto* bytes = static_cast<const unsigned char*>(value->GetRawData());
  for (unsigned i = 0; i < 16; ++i) {
    EXPECT_EQ(bytes[i], i);
  }
  // The decoder is strict. It rejects empty input, padding that is short, missing or excessive,
  // data after padding, '=' inside the data or at the start, whitespace, and characters outside
  // the alphabet.
  for (const char* bad : {"", "Zg=", "Zg", "Z===", "Zg==Zg==", "Z=g=", "Zm9v\n",
                          "Zm 9v", "Zm9v!!!!", "=Zm9"}) {
    EXPECT_FALSE(CefBase64Decode(bad)) << bad;
  }
}

TEST(UriTest, EncodesAndDecodes) {
  // With false, a space becomes %20, and '&', '/' and non-ASCII bytes are percent-escaped. With
  // true, a space becomes '+'.
  EXPECT_EQ(CefURIEncode("a b&c/\xC3\xBC", false).ToString(),
            "a%20b%26c%2F%C3%BC");
  EXPECT_EQ(CefURIEncode("a b", true).ToString(), "a+b");
  // This rule combination unescapes spaces, '&' and UTF-8 bytes, but leaves %2F encoded, as the
  // expected result shows.
  const auto rule = static_cast<cef_uri_unescape_rule_t>(
      UU_SPACES | UU_URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS | UU_NORMAL);
  EXPECT_EQ(CefURIDecode("a%20b%26c%2Fd%C3%BC", true, rule).ToString(),
            "a b&c%2Fd\xC3\xBC");
}

TEST(JsonTest, ParsesAndWrites) {
  CefRefPtr<CefValue> value =
      CefParseJSON("{\"a\":[1,2.5,\"x\",true,null],\"b\":{}}", JSON_PARSER_RFC);
  ASSERT_TRUE(value);
  ASSERT_EQ(value->GetType(), VTYPE_DICTIONARY);
  CefRefPtr<CefListValue> list = value->GetDictionary()->GetList("a");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->GetInt(0), 1);
  EXPECT_EQ(list->GetDouble(1), 2.5);
  EXPECT_EQ(list->GetString(2).ToString(), "x");
  EXPECT_TRUE(list->GetBool(3));
  EXPECT_EQ(list->GetType(4), VTYPE_NULL);
  // The default writer reproduces this compact input exactly, with no added whitespace; the
  // integer 1 stays an integer and 2.5 stays a double.
  EXPECT_EQ(CefWriteJSON(value, JSON_WRITER_DEFAULT).ToString(),
            "{\"a\":[1,2.5,\"x\",true,null],\"b\":{}}");
  EXPECT_FALSE(CefParseJSON("{bad", JSON_PARSER_RFC));
  CefString error;
  EXPECT_FALSE(CefParseJSONAndReturnError("[1,", JSON_PARSER_RFC, error));
  // On a parse failure the error out-parameter receives a non-empty message.
  EXPECT_FALSE(error.empty());
}

}  // namespace
