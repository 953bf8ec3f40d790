#ifndef CEF_RUNTIME_ENGINE_TARGET_MANAGER_H_
#define CEF_RUNTIME_ENGINE_TARGET_MANAGER_H_

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "include/cef_client.h"
#include "runtime/engine/browser_impl.h"
#include "runtime/engine/devtools_client.h"
#include "runtime/engine/foreign_targets.h"
#include "runtime/engine/run_token.h"
#include "runtime/engine/window_open.h"

namespace runtime::engine {

class BrowserRegistry;
class CloseSequencer;
class LoadTracker;
class PageBridge;

// The life of page targets and their sessions: attaching a browser to its
// target and preparing the session (load tracking, page bridge), hidden
// targets for windowless browsers, popups opened by our pages, and targets
// that Chromium destroys or whose renderer crashes. UI thread.
class TargetManager {
 public:
  struct Delegate {
    // Makes (and registers) a browser for `client`.
    std::function<CefRefPtr<BrowserImpl>(CefRefPtr<CefClient> client)>
        new_browser;
    // A popup's session is ready; its window is still to be found.
    std::function<void(CefRefPtr<BrowserImpl> popup)> popup_attached;
    // A page session of `browser` was attached, before it is prepared.
    std::function<void(CefRefPtr<BrowserImpl> browser,
                       const std::string& session_id)>
        session_attached;
  };

  TargetManager(std::shared_ptr<DevToolsClient> devtools,
                BrowserRegistry& registry,
                PageBridge& page_bridge,
                LoadTracker& loads,
                CloseSequencer& close,
                RunWatch run,
                Delegate delegate);
  ~TargetManager();
  TargetManager(const TargetManager&) = delete;
  TargetManager& operator=(const TargetManager&) = delete;

  // Attaches to `target_id`, prepares the session and calls `done`. A
  // browser that cannot attach is closed.
  void Attach(CefRefPtr<BrowserImpl> browser,
              const std::string& target_id,
              std::function<void()> done);
  // Opens a hidden target for a windowless browser, attaches, calls `done`.
  void CreateWindowless(CefRefPtr<BrowserImpl> browser,
                        std::function<void()> done);

  // Sets a windowless browser's viewport to the render handler's view size.
  void UpdateViewRect(CefRefPtr<BrowserImpl> browser);
  // Opens Chromium's developer tools for the browser's page.
  void ShowDevTools(CefRefPtr<BrowserImpl> browser);

  // Page targets not claimed otherwise: popups of our pages; targets that
  // no browser of the program stands for are closed.
  void OnTargetCreated(const nlohmann::json& info);
  void OnTargetDestroyed(const std::string& target_id);
  void OnTargetCrashed(const nlohmann::json& params);
  // Page.windowOpen of one of `opener`'s sessions.
  void OnWindowOpen(CefRefPtr<BrowserImpl> opener,
                    const nlohmann::json& params);
  // The browser has closed.
  void Forget(int browser_id);

 private:
  // A page target with one of our browsers as opener: it waits for the
  // opener's Page.windowOpen report, which says how it was asked for.
  void AwaitWindowOpen(CefRefPtr<BrowserImpl> opener,
                       const nlohmann::json& info);
  void OnPopupTarget(CefRefPtr<BrowserImpl> opener,
                     const nlohmann::json& info,
                     const WindowOpen& open);
  // Closes page targets that no browser of the program stands for.
  void CloseForeignTargets(const std::vector<std::string>& targets);

  std::shared_ptr<DevToolsClient> devtools_;
  BrowserRegistry& registry_;
  PageBridge& page_bridge_;
  LoadTracker& loads_;
  CloseSequencer& close_;
  RunWatch run_;
  Delegate delegate_;
  int next_popup_id_ = 1;
  // Page.windowOpen reports not yet matched to a target, by opener
  // browser; popup targets waiting for theirs, by target id.
  std::map<int, std::deque<WindowOpen>> window_opens_;
  std::map<std::string, std::pair<int, nlohmann::json>> popups_waiting_;
  ForeignTargets foreign_targets_;
  // Developer tools windows are the program's own once it asked for one.
  bool devtools_shown_ = false;
};

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_TARGET_MANAGER_H_
