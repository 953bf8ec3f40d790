#include "runtime/net/curl_library.h"

#include <dlfcn.h>

#include <memory>

#include "include/base/cef_logging.h"

namespace runtime::net {
namespace {

constexpr char kLibcurl[] = "libcurl.so.4";

struct LibraryCloser {
  void operator()(void* library) const { dlclose(library); }
};

// Points `*function` at the symbol `name` of `library`; false when the
// library has no such symbol.
template <typename Function>
bool Resolve(void* library, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(dlsym(library, name));
  return *function != nullptr;
}

}  // namespace

std::optional<CurlApi> LoadCurl(const char* file, std::string* error) {
  std::unique_ptr<void, LibraryCloser> library(
      dlopen(file, RTLD_NOW | RTLD_LOCAL));
  void* const handle = library.get();
  CurlApi api;
  const bool loaded =
      handle && Resolve(handle, "curl_global_init", &api.global_init) &&
      Resolve(handle, "curl_free", &api.free) &&
      Resolve(handle, "curl_easy_init", &api.easy_init) &&
      Resolve(handle, "curl_easy_reset", &api.easy_reset) &&
      Resolve(handle, "curl_easy_cleanup", &api.easy_cleanup) &&
      Resolve(handle, "curl_easy_setopt", &api.easy_setopt) &&
      Resolve(handle, "curl_easy_getinfo", &api.easy_getinfo) &&
      Resolve(handle, "curl_slist_append", &api.slist_append) &&
      Resolve(handle, "curl_slist_free_all", &api.slist_free_all) &&
      Resolve(handle, "curl_multi_init", &api.multi_init) &&
      Resolve(handle, "curl_multi_cleanup", &api.multi_cleanup) &&
      Resolve(handle, "curl_multi_add_handle", &api.multi_add_handle) &&
      Resolve(handle, "curl_multi_remove_handle", &api.multi_remove_handle) &&
      Resolve(handle, "curl_multi_perform", &api.multi_perform) &&
      Resolve(handle, "curl_multi_info_read", &api.multi_info_read) &&
      Resolve(handle, "curl_multi_timeout", &api.multi_timeout) &&
      Resolve(handle, "curl_url", &api.url) &&
      Resolve(handle, "curl_url_cleanup", &api.url_cleanup) &&
      Resolve(handle, "curl_url_set", &api.url_set) &&
      Resolve(handle, "curl_url_get", &api.url_get);
  if (!loaded) {
    const char* reason = dlerror();
    *error = std::string(file) +
             " cannot be loaded: " + (reason ? reason : "unknown reason");
    return std::nullopt;
  }
  // Never unloaded: handles and callbacks of libcurl live as long as the
  // process.
  library.release();
  return api;
}

const CurlApi* Curl() {
  static const std::optional<CurlApi> api = [] {
    std::string error;
    std::optional<CurlApi> loaded = LoadCurl(kLibcurl, &error);
    if (!loaded) {
      LOG(ERROR) << "URL requests fail: " << error;
    }
    return loaded;
  }();
  return api ? &*api : nullptr;
}

}  // namespace runtime::net
