#ifndef CEF_RUNTIME_NET_CURL_LIBRARY_H_
#define CEF_RUNTIME_NET_CURL_LIBRARY_H_

#include <curl/curl.h>

#include <optional>
#include <string>

namespace runtime::net {

// The libcurl functions the runtime calls. The programs do not link
// libcurl: it and the libraries it needs are loaded on the first URL
// request, so the processes that never make one (the renderer helpers) do
// not carry them.
struct CurlApi {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_free) free = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_reset) easy_reset = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  // Variadic, as declared: CURLcode (*)(CURL*, CURLoption, ...).
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
  decltype(&curl_multi_init) multi_init = nullptr;
  decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
  decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
  decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
  decltype(&curl_multi_perform) multi_perform = nullptr;
  decltype(&curl_multi_info_read) multi_info_read = nullptr;
  decltype(&curl_multi_timeout) multi_timeout = nullptr;
  decltype(&curl_url) url = nullptr;
  decltype(&curl_url_cleanup) url_cleanup = nullptr;
  decltype(&curl_url_set) url_set = nullptr;
  decltype(&curl_url_get) url_get = nullptr;
};

// Loads `file` and resolves every function of CurlApi from it, as
// SharedLibrary::Load does.
std::optional<CurlApi> LoadCurl(const char* file, std::string* error);

// The process's libcurl ("libcurl.so.4"), loaded by the first call from any
// thread. Null, with the reason logged once, when it cannot be loaded.
const CurlApi* Curl();

}  // namespace runtime::net

#endif  // CEF_RUNTIME_NET_CURL_LIBRARY_H_
