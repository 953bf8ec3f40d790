#ifndef CEF_RUNTIME_ENGINE_X_WINDOWS_H_
#define CEF_RUNTIME_ENGINE_X_WINDOWS_H_

#include <sys/types.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "runtime/engine/chromium_notices.h"

typedef struct _XDisplay Display;

namespace runtime::engine {

using XWindowId = unsigned long;

// The runtime's own X connection for Chromium's top-level windows: it finds
// them through the window manager's client list and the windows' pids, and
// asks for title, decoration, full-screen and focus changes with the EWMH
// messages a window manager understands. Used on the UI thread only.
class XWindows {
 public:
  struct Observer {
    // The window manager's client list changed (a window came or went).
    std::function<void()> on_client_list_changed;
    // A watched window was iconified (minimised).
    std::function<void(XWindowId)> on_iconified;
    // A watched window was destroyed.
    std::function<void(XWindowId)> on_destroyed;
    // The _NET_WM_STATE of a watched window changed.
    std::function<void(XWindowId)> on_state_changed;
    // A window that bypasses the window manager was mapped, moved or
    // resized.
    std::function<void(XWindowId)> on_popup_placed;
    // A watched window was moved or resized.
    std::function<void(XWindowId)> on_configured;
  };

  XWindows();
  ~XWindows();

  XWindows(const XWindows&) = delete;
  XWindows& operator=(const XWindows&) = delete;

  bool Open();
  bool is_open() const { return display_ != nullptr; }
  int fd() const;

  void SetObserver(Observer observer) { observer_ = std::move(observer); }

  // Reads and handles every queued event. Returns false when the connection
  // broke.
  bool ProcessEvents();

  // Managed top-level windows whose _NET_WM_PID is `pid`, in the window
  // manager's order (oldest first).
  std::vector<XWindowId> ClientWindowsOfPid(pid_t pid);

  // The owner, type and place of a shown window that bypasses the window
  // manager; nothing when it is not shown.
  std::optional<PopupWindow> DescribePopup(XWindowId window);
  // Where the inside of `window` lies on the screen; nothing when it is gone.
  std::optional<ScreenRect> ScreenBounds(XWindowId window);
  // The whole screen.
  ScreenRect Screen();
  // Takes a window that bypasses the window manager off the screen.
  void Unmap(XWindowId window);

  // Starts watching `window` for iconification and destruction.
  void Watch(XWindowId window);

  void SetTitle(XWindowId window, const std::string& title);
  std::string GetTitle(XWindowId window);
  // Sets WM_CLASS (instance name and class).
  void SetClass(XWindowId window,
                const std::string& name,
                const std::string& class_name);
  void SetDecorated(XWindowId window, bool decorated, bool can_minimize);
  void SetFullscreen(XWindowId window, bool fullscreen);
  bool IsFullscreen(XWindowId window);
  bool IsIconified(XWindowId window);
  void SetMaximized(XWindowId window, bool maximized);
  void SetAbove(XWindowId window, bool above);
  bool HasState(XWindowId window, const char* state);
  // Whether the window manager names `window` its active window.
  bool IsActive(XWindowId window);
  void Iconify(XWindowId window);
  // Moves (when `move`) and resizes the window.
  void SetBounds(XWindowId window,
                 bool move,
                 int x,
                 int y,
                 int width,
                 int height);
  // The smallest size the window manager lets the user give the window.
  void SetMinimumSize(XWindowId window, int width, int height);
  void Hide(XWindowId window);
  void Show(XWindowId window);
  void Activate(XWindowId window);
  void Close(XWindowId window);

 private:
  // Reads and handles the events queued now.
  void HandleEvents();
  void SendWmState(XWindowId window,
                   bool add,
                   const char* atom1,
                   const char* atom2);
  // Sends a 32-bit client message of `type` about `window` to the root
  // window, where the window manager picks it up.
  void SendRootMessage(XWindowId window,
                       const char* type,
                       std::initializer_list<long> data);
  unsigned long InternAtom(const char* name);
  void Flush();

  Display* display_ = nullptr;
  unsigned long root_ = 0;
  Observer observer_;
};

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_X_WINDOWS_H_
