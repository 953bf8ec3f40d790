#include "runtime/core/shared_library.h"

#include <dlfcn.h>

namespace runtime::core {

SharedLibrary::SharedLibrary(const char* file)
    : file_(file), handle_(dlopen(file, RTLD_NOW | RTLD_LOCAL)) {}

SharedLibrary::~SharedLibrary() {
  if (handle_) {
    dlclose(handle_);
  }
}

void* SharedLibrary::Symbol(const char* name) const {
  // A null handle would make dlsym search the whole process.
  return handle_ ? dlsym(handle_, name) : nullptr;
}

std::string SharedLibrary::Error() const {
  const char* reason = dlerror();
  return std::string(file_) +
         " cannot be loaded: " + (reason ? reason : "unknown reason");
}

}  // namespace runtime::core
