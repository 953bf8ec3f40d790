// URL, MIME type, base64, URI and JSON helpers.

#ifndef CEF_INCLUDE_CEF_PARSER_H_
#define CEF_INCLUDE_CEF_PARSER_H_

#include <vector>

#include "include/cef_base.h"
#include "include/cef_values.h"

// Parses and canonicalises |url| into |parts| (scheme and host in lower
// case, default port dropped, "." and ".." path segments resolved). False
// when it is not a valid URL.
bool CefParseURL(const CefString& url, CefURLParts& parts);

// Builds a URL from |parts| (spec, or scheme with host or path). False when
// the result is not a valid URL.
bool CefCreateURL(const CefURLParts& parts, CefString& url);

// The origin of |origin_url| in a form for security displays.
CefString CefFormatUrlForSecurityDisplay(const CefString& origin_url);

// The MIME type of a file extension (without the dot); empty when unknown.
CefString CefGetMimeType(const CefString& extension);

// The known extensions of |mime_type| ("image/*" style types included).
void CefGetExtensionsForMimeType(const CefString& mime_type,
                                 std::vector<CefString>& extensions);

CefString CefBase64Encode(const void* data, size_t data_size);

// Null when |data| is not valid base64.
CefRefPtr<CefBinaryValue> CefBase64Decode(const CefString& data);

// Escapes characters that are not allowed in a URI component.
CefString CefURIEncode(const CefString& text, bool use_plus);

// Unescapes %XX sequences according to |unescape_rule|.
CefString CefURIDecode(const CefString& text,
                       bool convert_to_utf8,
                       cef_uri_unescape_rule_t unescape_rule);

// Parses JSON; null on error.
CefRefPtr<CefValue> CefParseJSON(const CefString& json_string,
                                 cef_json_parser_options_t options);
CefRefPtr<CefValue> CefParseJSON(const void* json,
                                 size_t json_size,
                                 cef_json_parser_options_t options);
CefRefPtr<CefValue> CefParseJSONAndReturnError(
    const CefString& json_string,
    cef_json_parser_options_t options,
    CefString& error_msg_out);

// Writes |node| as JSON; empty on error.
CefString CefWriteJSON(CefRefPtr<CefValue> node,
                       cef_json_writer_options_t options);

#endif  // CEF_INCLUDE_CEF_PARSER_H_
