// A shared library the runtime loads when it first needs it instead of
// linking it, so the processes that never use it do not carry it.

#ifndef CEF_RUNTIME_CORE_SHARED_LIBRARY_H_
#define CEF_RUNTIME_CORE_SHARED_LIBRARY_H_

#include <string>

namespace runtime::core {

// Opens a library with RTLD_NOW | RTLD_LOCAL and closes it again on
// destruction, unless Keep() was called.
class SharedLibrary {
 public:
  explicit SharedLibrary(const char* file);
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  ~SharedLibrary();

  // Points `*function` at the symbol `name`; false when the library did not
  // load or has no such symbol.
  template <typename Function>
  bool Resolve(const char* name, Function* function) {
    *function = reinterpret_cast<Function>(Symbol(name));
    return *function != nullptr;
  }

  // After a failed load or Resolve(): the library's name and the loader's
  // reason.
  std::string Error() const;

  // Leaves the library loaded for the rest of the process.
  void Keep() { handle_ = nullptr; }

 private:
  void* Symbol(const char* name) const;

  const char* file_;
  void* handle_;
};

}  // namespace runtime::core

#endif  // CEF_RUNTIME_CORE_SHARED_LIBRARY_H_
