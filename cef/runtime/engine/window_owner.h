#ifndef CEF_RUNTIME_ENGINE_WINDOW_OWNER_H_
#define CEF_RUNTIME_ENGINE_WINDOW_OWNER_H_

#include <string>

#include "include/internal/cef_ptr.h"

namespace runtime::engine {

class BrowserImpl;
class WindowImpl;
class XWindows;

// What a views window asks of the engine that places it. Views windows hold
// it weakly: once the engine has stopped, their calls do nothing. UI thread.
class WindowOwner {
 public:
  virtual ~WindowOwner() = default;

  // The runtime's X connection, or null when it is not open.
  virtual XWindows* x() = 0;
  // The program's file name: the name and class of its X windows.
  virtual std::string program_name() = 0;
  // A browser view has been added to `window`: its browser gets an app
  // window.
  virtual void CreateInWindow(CefRefPtr<BrowserImpl> browser,
                              CefRefPtr<WindowImpl> window) = 0;
  // The window has closed.
  virtual void RemoveWindow(WindowImpl* window) = 0;
};

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_WINDOW_OWNER_H_
