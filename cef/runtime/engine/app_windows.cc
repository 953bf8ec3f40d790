/*
 * Pairs each browser with one of Chromium's X windows. The first browser takes over the
 * placeholder page that Chromium opens at start; each later one starts Chromium again with a
 * marker in its app URL, and OnTargetCreated matches the new page by that marker. Once the
 * DevTools target is attached, the browser joins a queue that AssignXWindows empties as Chromium's
 * unclaimed client windows appear, with polling every 250 ms and a 30 s fallback. SetChromium must
 * run first, since pairing waits for a pid. X notices also drive the screening of Chromium popups,
 * which takes full-screen notices off the screen.
 */
#include "runtime/engine/app_windows.h"

#include <unistd.h>

#include "include/base/cef_logging.h"
#include "runtime/engine/chromium_arguments.h"
#include "runtime/engine/chromium_process.h"
#include "runtime/engine/fd_watch.h"
#include "runtime/engine/json_fields.h"
#include "runtime/engine/target_manager.h"
#include "runtime/engine/task_util.h"
#include "runtime/engine/views_impl.h"

namespace runtime::engine {

using nlohmann::json;

namespace {

// How long a new app window may take to be mapped and listed by the window
// manager. Windows are claimed as soon as they appear; the bound only matters
// on a machine so busy that mapping takes seconds.
constexpr int kXWindowWaitMs = 30000;
// The interval between polls; a wait of 30000 ms allows about 120 polls.
constexpr int kXWindowPollMs = 250;

}  // namespace

AppWindows::AppWindows(std::shared_ptr<DevToolsClient> devtools,
                       TargetManager& targets,
                       RunWatch run,
                       Delegate delegate)
    : devtools_(std::move(devtools)),
      targets_(targets),
      run_(std::move(run)),
      delegate_(std::move(delegate)) {}

AppWindows::~AppWindows() = default;

// Until this is called, |chromium_pid_| is zero and AssignXWindows pairs nothing.
void AppWindows::SetChromium(pid_t pid,
                             std::string executable,
                             std::string user_data_dir,
                             std::string program_name) {
  chromium_pid_ = pid;
  executable_ = std::move(executable);
  user_data_dir_ = std::move(user_data_dir);
  program_name_ = std::move(program_name);
}

// In the order given, the handlers re-run pairing, pass the iconified and WM-state notices to
// every window that shows the named X window, re-check a single popup, and re-check every known
// popup when a claimed browser window changes; one slot is left null.
bool AppWindows::OpenX() {
  if (!x_.Open()) {
    return false;
  }
  x_.SetObserver(
      XWindows::Observer{[this] { AssignXWindows(); },
                         [this](XWindowId window) {
                           for (auto& w : windows_) {
                             if (w->x_window() == window) {
                               w->OnIconified();
                             }
                           }
                         },
                         nullptr,
                         [this](XWindowId window) {
                           for (auto& w : windows_) {
                             if (w->x_window() == window) {
                               w->OnWmStateChanged();
                             }
                           }
                         },
                         [this](XWindowId window) { CheckPopup(window); },
                         [this](XWindowId window) {
                           if (claimed_x_windows_.count(window)) {
                             // Copied because CheckPopup erases from |chromium_popups_| while the
                             // loop is still running.
                             const auto popups = chromium_popups_;
                             for (XWindowId popup : popups) {
                               CheckPopup(popup);
                             }
                           }
                         }});
  return true;
}

void AppWindows::OnXReadable() {
  if (!x_.ProcessEvents()) {
    LOG(ERROR) << "The X connection of the runtime broke";
    // Stops watching a dead connection, so it is not reported readable over and over.
    UnwatchFd(x_.fd());
  }
}

// Keeps |chromium_popups_| to the notification popups of Chromium's own process. Each is tested
// against the whole screen and against the bounds of each claimed browser window, and a notice
// that matches any of them is unmapped.
void AppWindows::CheckPopup(XWindowId window) {
  const std::optional<PopupWindow> popup = x_.DescribePopup(window);
  if (!popup || popup->pid != chromium_pid_ || !popup->notification) {
    chromium_popups_.erase(window);
    return;
  }
  // Over a window that goes full screen, Chromium places the notice for the
  // whole screen before the window manager has made the window so.
  std::vector<ScreenRect> areas = {x_.Screen()};
  for (XWindowId browser_window : claimed_x_windows_) {
    if (std::optional<ScreenRect> area = x_.ScreenBounds(browser_window)) {
      areas.push_back(*area);
    }
  }
  for (const ScreenRect& area : areas) {
    if (IsExclusiveAccessNotice(*popup, chromium_pid_, area)) {
      // Alloy style shows no interface of Chromium's: the page alone
      // decides what the user sees in full screen.
      chromium_popups_.erase(window);
      x_.Unmap(window);
      LOG(INFO) << "Chromium's full-screen notice was taken off the screen";
      return;
    }
  }
  chromium_popups_.insert(window);
}

// Returns true only when the page is taken: either as the placeholder, while one is awaited and
// none has been seen, or as the target of a pending marker.
bool AppWindows::OnTargetCreated(const json& info) {
  const std::string target_id = JsonString(info, "targetId");
  const std::string url = JsonString(info, "url");
  if (JsonString(info, "type") != "page") {
    return false;
  }
  if (awaiting_placeholder_ && placeholder_target_.empty() &&
      url == kPlaceholderUrl) {
    placeholder_target_ = target_id;
    delegate_.placeholder_found();
    return true;
  }
  for (auto it = window_markers_.begin(); it != window_markers_.end(); ++it) {
    // A substring test, because the marker sits inside the app URL. The matched entry is erased
    // before the claim, so one page never serves two browsers.
    if (url.find(it->first) != std::string::npos) {
      CefRefPtr<BrowserImpl> browser = it->second;
      window_markers_.erase(it);
      ClaimAppWindow(browser, target_id);
      return true;
    }
  }
  return false;
}

// A placeholder that has closed is counted as used, so no later browser tries to claim it.
void AppWindows::OnTargetDestroyed(const std::string& target_id) {
  if (target_id == placeholder_target_) {
    placeholder_target_.clear();
    placeholder_claimed_ = true;
  }
}

// Does nothing once the placeholder has been used or has closed, and nothing after Chromium has
// gone.
void AppWindows::DisposeUnusedPlaceholder() {
  if (placeholder_claimed_ || placeholder_target_.empty() ||
      delegate_.chromium_gone()) {
    return;
  }
  // No views window took Chromium's first window: it goes. Chromium stays
  // (--keep-alive-for-test); later views windows get windows of their own.
  placeholder_claimed_ = true;
  devtools_->Send("Target.closeTarget", {{"targetId", placeholder_target_}});
}

void AppWindows::CreateInWindow(CefRefPtr<BrowserImpl> browser,
                                CefRefPtr<WindowImpl> /*window*/) {
  if (delegate_.chromium_gone()) {
    return;
  }
  // Only the first browser, and only while the placeholder page exists, takes it over instead of
  // starting a new window.
  if (!placeholder_claimed_ && !placeholder_target_.empty()) {
    placeholder_claimed_ = true;
    ClaimAppWindow(browser, placeholder_target_);
    return;
  }
  // Chromium is running: a second start with the same profile hands the
  // new app window to it. The marker tells us which page is ours.
  const std::string marker = "runtime-window-" + std::to_string(next_marker_++);
  window_markers_[marker] = browser;
  std::vector<std::string> args = {"--user-data-dir=" + user_data_dir_};
  // Chromium does not start as root without --no-sandbox.
  if (geteuid() == 0) {
    args.push_back("--no-sandbox");
    args.push_back("--test-type");
  }
  // The marker goes in an HTML comment at the end of the app URL, and OnTargetCreated finds it
  // there by substring search.
  args.push_back(std::string("--app=") + kPlaceholderUrl + "<!--" + marker +
                 "-->");
  if (!SpawnDetached(executable_, args, ChromiumEnvironment(user_data_dir_))) {
    LOG(ERROR) << "Cannot open another Chromium window";
  }
}

// Queuing, pairing and polling begin only once the target is attached. If no X window turns up
// within kXWindowWaitMs, the browser is reported as created anyway, so its creation is never left
// waiting.
void AppWindows::ClaimAppWindow(CefRefPtr<BrowserImpl> browser,
                                const std::string& target_id) {
  targets_.Attach(browser, target_id, [this, browser] {
    awaiting_x_window_.push_back(browser);
    AssignXWindows();
    PollForXWindows();
    PostOnDelayed(
        TID_UI,
        [this, browser] {
          // The delayed task can run after the run loop has ended, when nothing should be
          // reported.
          if (!run_.running()) {
            return;
          }
          for (auto it = awaiting_x_window_.begin();
               it != awaiting_x_window_.end(); ++it) {
            if (it->get() == browser.get()) {
              LOG(ERROR) << "Chromium's window for browser "
                         << browser->GetIdentifier() << " was not found";
              awaiting_x_window_.erase(it);
              delegate_.browser_created(browser);
              return;
            }
          }
        },
        kXWindowWaitMs);
  });
}

// Queues the browser without polling or a deadline, so it is paired only when the X observer or a
// poll already under way calls AssignXWindows.
void AppWindows::AwaitWindow(CefRefPtr<BrowserImpl> browser) {
  awaiting_x_window_.push_back(browser);
  AssignXWindows();
}

// Reschedules itself for as long as the queue is not empty, and reads X events itself in case the
// watched descriptor has gone quiet.
void AppWindows::PollForXWindows() {
  if (awaiting_x_window_.empty()) {
    return;
  }
  PostOnDelayed(
      TID_UI,
      [this] {
        if (!run_.running() || awaiting_x_window_.empty()) {
          return;
        }
        if (x_.is_open()) {
          OnXReadable();
        }
        AssignXWindows();
        PollForXWindows();
      },
      kXWindowPollMs);
}

// Hands windows out in first-come order: the oldest queued browser gets the first unclaimed window
// that ClientWindowsOfPid returns. For example, with two browsers queued and windows A (already
// claimed), B and C, the first browser gets B and the second gets C. Without an X connection,
// every queued browser is reported as created with no window.
void AppWindows::AssignXWindows() {
  if (awaiting_x_window_.empty() || !chromium_pid_) {
    return;
  }
  if (!x_.is_open()) {
    // Moving the queue out first means that a delegate call which queues another browser does not
    // change the list being walked.
    auto waiting = std::move(awaiting_x_window_);
    awaiting_x_window_.clear();
    for (auto& browser : waiting) {
      delegate_.browser_created(browser);
    }
    return;
  }
  for (XWindowId window : x_.ClientWindowsOfPid(chromium_pid_)) {
    if (awaiting_x_window_.empty()) {
      break;
    }
    if (claimed_x_windows_.count(window)) {
      continue;
    }
    CefRefPtr<BrowserImpl> browser = awaiting_x_window_.front();
    awaiting_x_window_.erase(awaiting_x_window_.begin());
    // The window is marked as claimed before the callbacks run, so a nested AssignXWindows call
    // cannot hand it out a second time.
    claimed_x_windows_.insert(window);
    browser->set_x_window(window);
    // Chromium names an app window after its first URL; the window is the
    // program's.
    x_.SetClass(window, program_name_, program_name_);
    if (BrowserViewImpl* view = browser->view()) {
      if (WindowImpl* w = view->window()) {
        w->OnXWindowReady(window);
      }
    }
    delegate_.browser_created(browser);
  }
}

void AppWindows::CloseAllWindows() {
  // Copied because OnBrowserClosed can remove the window from |windows_| during the loop.
  auto windows = windows_;
  for (auto& window : windows) {
    window->OnBrowserClosed();
  }
}

// Removes every queued entry for this browser, so the timeout and poll tasks find nothing to
// report for it.
void AppWindows::Forget(CefRefPtr<BrowserImpl> browser) {
  for (auto it = awaiting_x_window_.begin(); it != awaiting_x_window_.end();) {
    it = it->get() == browser.get() ? awaiting_x_window_.erase(it)
                                    : std::next(it);
  }
}

// Frees the browser's X window, so a later AssignXWindows call can hand it to another browser.
void AppWindows::Release(CefRefPtr<BrowserImpl> browser) {
  claimed_x_windows_.erase(browser->x_window());
}

// Leaves |claimed_x_windows_| and the placeholder state as they are.
void AppWindows::Clear() {
  awaiting_x_window_.clear();
  window_markers_.clear();
  windows_.clear();
}

void AppWindows::AddWindow(CefRefPtr<WindowImpl> window) {
  windows_.push_back(window);
}

void AppWindows::RemoveWindow(WindowImpl* window) {
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if (it->get() == window) {
      windows_.erase(it);
      return;
    }
  }
}

void AppWindows::OnPageFullscreenChanged(CefRefPtr<BrowserImpl> browser) {
  if (BrowserViewImpl* view = browser->view()) {
    if (WindowImpl* window = view->window()) {
      window->OnPageFullscreenChanged();
    }
  }
}

// Raises the X window only if one has been paired and the connection is open; a windowless browser
// skips the DevTools request to bring its page to the front.
void AppWindows::Focus(CefRefPtr<BrowserImpl> browser) {
  if (browser->x_window() && x_.is_open()) {
    x_.Activate(browser->x_window());
  }
  if (!browser->windowless()) {
    browser->Send("Page.bringToFront");
  }
}

// False whenever no X window has been paired or the connection is closed.
bool AppWindows::IsFullscreen(CefRefPtr<BrowserImpl> browser) {
  return browser->x_window() && x_.is_open() &&
         x_.IsFullscreen(browser->x_window());
}

}  // namespace runtime::engine
