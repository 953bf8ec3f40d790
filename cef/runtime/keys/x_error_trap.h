#ifndef CEF_RUNTIME_KEYS_X_ERROR_TRAP_H_
#define CEF_RUNTIME_KEYS_X_ERROR_TRAP_H_

#include <X11/Xlib.h>

namespace runtime::keys {

// Keeps the X protocol errors of one private connection away from the
// process-wide Xlib error handler (which may exit the process): they are
// counted instead. Uses Xlib's per-display extension error hook, so other
// connections of the process are not affected. Destroy the trap after
// XCloseDisplay, so that errors flushed by the close are trapped too.
class XErrorTrap {
 public:
  explicit XErrorTrap(Display* display);
  ~XErrorTrap();

  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;

  // Errors seen since the last call (call after XSync to include the
  // requests sent so far). Only the thread that uses the connection calls it.
  int TakeErrorCount();
  // The error code of the last error seen, 0 when none.
  int last_error_code() const { return last_error_code_; }

 private:
  friend struct XErrorTrapAccess;

  Display* display_;
  XExtCodes* codes_ = nullptr;
  int error_count_ = 0;
  int last_error_code_ = 0;
};

}  // namespace runtime::keys

#endif  // CEF_RUNTIME_KEYS_X_ERROR_TRAP_H_
