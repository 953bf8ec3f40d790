#ifndef CEF_RUNTIME_NET_CURL_ERRORS_H_
#define CEF_RUNTIME_NET_CURL_ERRORS_H_

#include <curl/curl.h>

#include "include/internal/cef_types.h"

namespace runtime::net {

// Chromium's network error for a failed libcurl transfer. `os_errno` is
// CURLINFO_OS_ERRNO of the transfer (0 when unknown).
cef_errorcode_t NetErrorFromCurl(CURLcode code, long os_errno);

}  // namespace runtime::net

#endif  // CEF_RUNTIME_NET_CURL_ERRORS_H_
