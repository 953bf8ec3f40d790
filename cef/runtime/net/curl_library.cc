/*
 * Loads libcurl at run time and fills CurlApi with its function pointers. ResolveCurl chains the
 * lookups with &&, so the first symbol that cannot be found stops resolution and fails the whole
 * load. Curl() loads the library once for the process and hands out the same table afterwards.
 */
#include "runtime/net/curl_library.h"

#include "runtime/core/shared_library.h"

namespace runtime::net {
namespace {

// The versioned soname, so the shared library is found without its development symlink.
constexpr char kLibcurl[] = "libcurl.so.4";

// All or nothing: a library missing any of these functions gives no CurlApi at all.
bool ResolveCurl(core::SharedLibrary& library, CurlApi& api) {
  return library.Resolve("curl_global_init", &api.global_init) &&
         library.Resolve("curl_free", &api.free) &&
         library.Resolve("curl_easy_init", &api.easy_init) &&
         library.Resolve("curl_easy_reset", &api.easy_reset) &&
         library.Resolve("curl_easy_cleanup", &api.easy_cleanup) &&
         library.Resolve("curl_easy_setopt", &api.easy_setopt) &&
         library.Resolve("curl_easy_getinfo", &api.easy_getinfo) &&
         library.Resolve("curl_slist_append", &api.slist_append) &&
         library.Resolve("curl_slist_free_all", &api.slist_free_all) &&
         library.Resolve("curl_multi_init", &api.multi_init) &&
         library.Resolve("curl_multi_cleanup", &api.multi_cleanup) &&
         library.Resolve("curl_multi_add_handle", &api.multi_add_handle) &&
         library.Resolve("curl_multi_remove_handle",
                         &api.multi_remove_handle) &&
         library.Resolve("curl_multi_perform", &api.multi_perform) &&
         library.Resolve("curl_multi_info_read", &api.multi_info_read) &&
         library.Resolve("curl_multi_timeout", &api.multi_timeout) &&
         library.Resolve("curl_url", &api.url) &&
         library.Resolve("curl_url_cleanup", &api.url_cleanup) &&
         library.Resolve("curl_url_set", &api.url_set) &&
         library.Resolve("curl_url_get", &api.url_get);
}

}  // namespace

std::optional<CurlApi> LoadCurl(const char* file, std::string* error) {
  return core::SharedLibrary::Load<CurlApi>(file, ResolveCurl, error);
}

const CurlApi* Curl() {
  // The prefix goes before the logged reason when the load fails.
  return core::LoadOnce<CurlApi>(kLibcurl, ResolveCurl, "URL requests fail: ");
}

}  // namespace runtime::net
