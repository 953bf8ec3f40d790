// A shared library the runtime loads when it first needs it instead of
// linking it, so the processes that never use it do not carry it.

#ifndef CEF_RUNTIME_CORE_SHARED_LIBRARY_H_
#define CEF_RUNTIME_CORE_SHARED_LIBRARY_H_

#include <optional>
#include <string>

#include "include/base/cef_logging.h"

namespace runtime::core {

// Opens a library with RTLD_NOW | RTLD_LOCAL and closes it again on
// destruction, unless Keep() was called.
class SharedLibrary {
 public:
  // Fills an `Api` (a table of function pointers) by Resolve()ing each of
  // its functions; false when one is missing.
  template <typename Api>
  using Resolver = bool (*)(SharedLibrary& library, Api& api);

  explicit SharedLibrary(const char* file);
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  ~SharedLibrary();

  // Loads `file` and fills an `Api` through `resolve`. When every function
  // is there the library stays loaded for the rest of the process: what it
  // made (handles, threads, state) may live as long. Otherwise nothing
  // stays loaded and `error` names the library and the loader's reason.
  template <typename Api>
  static std::optional<Api> Load(const char* file,
                                 Resolver<Api> resolve,
                                 std::string* error) {
    SharedLibrary library(file);
    Api api;
    if (!resolve(library, api)) {
      *error = library.Error();
      return std::nullopt;
    }
    library.Keep();
    return api;
  }

  // Points `*function` at the symbol `name`; false when the library did not
  // load or has no such symbol.
  template <typename Function>
  bool Resolve(const char* name, Function* function) {
    *function = reinterpret_cast<Function>(Symbol(name));
    return *function != nullptr;
  }

 private:
  void* Symbol(const char* name) const;
  // After a failed load or Resolve(): the library's name and the loader's
  // reason.
  std::string Error() const;
  // Leaves the library loaded for the rest of the process.
  void Keep() { handle_ = nullptr; }

  const char* file_;
  void* handle_;
};

// The process's `Api` from `file`, loaded by the first call from any thread
// (once for each `Api`). Null when it cannot be loaded; `failure` and the
// reason are logged once.
template <typename Api>
const Api* LoadOnce(const char* file,
                    SharedLibrary::Resolver<Api> resolve,
                    const char* failure) {
  static const std::optional<Api> api = [&] {
    std::string error;
    std::optional<Api> loaded = SharedLibrary::Load(file, resolve, &error);
    if (!loaded) {
      LOG(ERROR) << failure << error;
    }
    return loaded;
  }();
  return api ? &*api : nullptr;
}

}  // namespace runtime::core

#endif  // CEF_RUNTIME_CORE_SHARED_LIBRARY_H_
