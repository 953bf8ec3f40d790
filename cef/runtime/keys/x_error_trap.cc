#include "runtime/keys/x_error_trap.h"

#include <map>
#include <mutex>

// For XESetError and xError; after the C++ headers, since it defines min and
// max as macros.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace runtime::keys {
namespace {

// Xlib's hook has no user pointer: find the trap by its connection.
std::mutex& TrapsMutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<Display*, XErrorTrap*>& Traps() {
  static std::map<Display*, XErrorTrap*> traps;
  return traps;
}

int OnTrappedError(Display* display,
                   xError* error,
                   XExtCodes* codes,
                   int* ret_code);

}  // namespace

struct XErrorTrapAccess {
  static void Record(XErrorTrap* trap, int code) {
    ++trap->error_count_;
    trap->last_error_code_ = code;
  }
};

namespace {

int OnTrappedError(Display* display,
                   xError* error,
                   XExtCodes* /*codes*/,
                   int* ret_code) {
  std::lock_guard<std::mutex> lock(TrapsMutex());
  auto it = Traps().find(display);
  if (it == Traps().end()) {
    return 0;  // not ours: let the process handler see it
  }
  XErrorTrapAccess::Record(it->second, error->errorCode);
  *ret_code = 0;
  return 1;  // handled
}

}  // namespace

XErrorTrap::XErrorTrap(Display* display) : display_(display) {
  {
    std::lock_guard<std::mutex> lock(TrapsMutex());
    Traps()[display] = this;
  }
  // A private "extension" of this connection only; its error hook sees every
  // error of the connection before the global handler does.
  codes_ = XAddExtension(display);
  if (codes_ != nullptr) {
    XESetError(display, codes_->extension, &OnTrappedError);
  }
}

XErrorTrap::~XErrorTrap() {
  // The hook itself goes with the connection; without the entry it passes
  // errors on.
  std::lock_guard<std::mutex> lock(TrapsMutex());
  Traps().erase(display_);
}

int XErrorTrap::TakeErrorCount() {
  const int count = error_count_;
  error_count_ = 0;
  return count;
}

}  // namespace runtime::keys
