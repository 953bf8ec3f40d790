#ifndef CEF_RUNTIME_ENGINE_APP_WINDOWS_H_
#define CEF_RUNTIME_ENGINE_APP_WINDOWS_H_

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/engine/browser_impl.h"
#include "runtime/engine/devtools_client.h"
#include "runtime/engine/run_token.h"
#include "runtime/engine/window_owner.h"
#include "runtime/engine/x_windows.h"

namespace runtime::engine {

class TargetManager;

// Chromium app windows for browsers, and the views windows around them.
// Chromium opens one app window (a placeholder page) when it starts: the
// first views browser takes it over; later ones get windows of their own,
// opened by a second start of Chromium with a marker in the placeholder page
// that tells which page is whose. A browser is created once the X window of
// its app window is known, found in the window manager's client list by
// Chromium's pid. The hint to press Esc that Chromium shows over a page in
// element full screen is taken off the screen as soon as it is mapped. UI
// thread.
class AppWindows : public WindowOwner {
 public:
  struct Delegate {
    // True once Chromium has gone.
    std::function<bool()> chromium_gone;
    // Chromium's first app window has been seen.
    std::function<void()> placeholder_found;
    // The browser's window is known, or will not be: it is created.
    std::function<void(CefRefPtr<BrowserImpl>)> browser_created;
  };

  AppWindows(std::shared_ptr<DevToolsClient> devtools,
             TargetManager& targets,
             RunWatch run,
             Delegate delegate);
  ~AppWindows() override;
  AppWindows(const AppWindows&) = delete;
  AppWindows& operator=(const AppWindows&) = delete;

  // The Chromium child that shows the windows, how to start another
  // instance of it for a further window, and the program's name, which its
  // windows are known by.
  void SetChromium(pid_t pid,
                   std::string executable,
                   std::string user_data_dir,
                   std::string program_name);

  // Opens the runtime's X connection; false when there is no display.
  bool OpenX();
  // The connection's socket is readable.
  void OnXReadable();

  // A new page target; true when it is an app window of ours (the first
  // window, or one opened for a browser).
  bool OnTargetCreated(const nlohmann::json& info);
  void OnTargetDestroyed(const std::string& target_id);
  // Chromium's first app window is known and not closed.
  bool has_placeholder() const { return !placeholder_target_.empty(); }
  // The first window is no longer looked for (the engine is ready).
  void StopAwaitingPlaceholder() { awaiting_placeholder_ = false; }
  // Closes the first window when no views window took it.
  void DisposeUnusedPlaceholder();

  // A popup's page is attached: its browser waits for its window.
  void AwaitWindow(CefRefPtr<BrowserImpl> browser);
  // Chromium has gone: windows that never got a browser close too.
  void CloseAllWindows();
  // The browser has closed: it waits for no window any more ...
  void Forget(CefRefPtr<BrowserImpl> browser);
  // ... and its X window may be someone else's later.
  void Release(CefRefPtr<BrowserImpl> browser);
  void Clear();

  void AddWindow(CefRefPtr<WindowImpl> window);
  // The page of `browser` entered or left element full screen.
  void OnPageFullscreenChanged(CefRefPtr<BrowserImpl> browser);
  void Focus(CefRefPtr<BrowserImpl> browser);
  bool IsFullscreen(CefRefPtr<BrowserImpl> browser);

  // WindowOwner:
  XWindows* x() override { return x_.is_open() ? &x_ : nullptr; }
  std::string program_name() override { return program_name_; }
  void CreateInWindow(CefRefPtr<BrowserImpl> browser,
                      CefRefPtr<WindowImpl> window) override;
  void RemoveWindow(WindowImpl* window) override;

 private:
  void ClaimAppWindow(CefRefPtr<BrowserImpl> browser,
                      const std::string& target_id);
  void AssignXWindows();
  // Keeps Chromium's exclusive-access notice off the screen: a notification
  // popup of Chromium's is looked at whenever it or a browser window is
  // placed anew, since Chromium may show the notice before its window has
  // reached its full-screen place.
  void CheckPopup(XWindowId window);
  // Looks for awaited app windows again every little while: Xlib may hold a
  // client-list event in its queue, read during another request, that no
  // readable socket will announce.
  void PollForXWindows();

  std::shared_ptr<DevToolsClient> devtools_;
  TargetManager& targets_;
  RunWatch run_;
  Delegate delegate_;
  XWindows x_;
  pid_t chromium_pid_ = 0;
  std::string executable_;
  std::string user_data_dir_;
  std::string program_name_;

  // The app window Chromium opens at start, until a views window takes it.
  bool awaiting_placeholder_ = true;
  std::string placeholder_target_;
  bool placeholder_claimed_ = false;
  // Views browsers waiting for their own app window (second and later).
  std::map<std::string, CefRefPtr<BrowserImpl>> window_markers_;
  int next_marker_ = 1;
  // Browsers waiting for their X window, oldest first.
  std::vector<CefRefPtr<BrowserImpl>> awaiting_x_window_;
  std::set<unsigned long> claimed_x_windows_;
  // Notification popups of Chromium's that are shown and are not its notice
  // (yet).
  std::set<XWindowId> chromium_popups_;
  std::vector<CefRefPtr<WindowImpl>> windows_;
};

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_APP_WINDOWS_H_
