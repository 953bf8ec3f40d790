#ifndef CEF_RUNTIME_ENGINE_LOAD_TRACKER_H_
#define CEF_RUNTIME_ENGINE_LOAD_TRACKER_H_

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/engine/browser_impl.h"
#include "runtime/engine/run_token.h"

namespace runtime::engine {

class BrowserRegistry;

// Follows what each browser's page does: its frames (tree, URLs, names),
// navigations, document requests and their HTTP status, load errors and the
// page title, and tells the client's load and display handlers. Until a
// browser's first navigation of ours has committed, load and title events
// belong to the placeholder page it started on and are not told. UI thread.
class LoadTracker {
 public:
  LoadTracker(BrowserRegistry& registry, RunWatch run);
  ~LoadTracker();
  LoadTracker(const LoadTracker&) = delete;
  LoadTracker& operator=(const LoadTracker&) = delete;

  // The commands a new page session needs for the tracking (domains,
  // the title binding and its script).
  static std::vector<std::pair<std::string, nlohmann::json>> SessionCommands();

  // A DevTools event of one of the browser's sessions.
  void OnSessionEvent(CefRefPtr<BrowserImpl> browser,
                      const std::string& method,
                      const nlohmann::json& params);

  // Loads the browser's initial URL: its first navigation of ours.
  void StartFirstNavigation(CefRefPtr<BrowserImpl> browser);

  // The browser's renderer has died: true the first time, until the client
  // loads a page again.
  bool MarkCrashed(CefRefPtr<BrowserImpl> browser);
  // Chromium's crash page has links and a reload button: the window shows
  // an empty page instead, with no history to go back to, and the client
  // hears nothing of it until it loads a page again.
  void ShowCrashedPage(CefRefPtr<BrowserImpl> browser);

  // The browser has closed: its bookkeeping goes.
  void Forget(int browser_id);

 private:
  struct DocumentRequest {
    int browser_id;
    std::string frame_id;
    std::string url;
  };

  void Navigate(CefRefPtr<BrowserImpl> browser,
                const std::string& frame_id,
                const std::string& url);
  // Asks Chromium where the browser stands in its history (CanGoBack).
  void RefreshHistory(CefRefPtr<BrowserImpl> browser);
  // Drops the history entries before the browser's current page.
  void ForgetPlaceholderHistory(CefRefPtr<BrowserImpl> browser);
  void OnFrameNavigated(CefRefPtr<BrowserImpl> browser,
                        const nlohmann::json& params);
  void OnFrameStoppedLoading(CefRefPtr<BrowserImpl> browser,
                             const std::string& frame_id);
  void OnLoadingFailed(CefRefPtr<BrowserImpl> browser,
                       const nlohmann::json& params);
  void ReportTitle(CefRefPtr<BrowserImpl> browser, const std::string& title);
  void ReportLoadError(CefRefPtr<BrowserImpl> browser,
                       const std::string& frame_id,
                       const std::string& loader_id,
                       const std::string& error_text,
                       bool canceled,
                       const std::string& url);
  bool committed(int browser_id) const {
    return committed_browsers_.count(browser_id) > 0;
  }
  // The window of `browser` shows the empty page of a crashed renderer.
  bool ShowsCrashedPage(CefRefPtr<BrowserImpl> browser) const {
    return !browser->windowless() && crashed_.count(browser->GetIdentifier());
  }

  BrowserRegistry& registry_;
  RunWatch run_;

  std::map<std::string, DocumentRequest> document_requests_;
  std::set<std::string> reported_load_errors_;  // loader ids
  std::map<std::string, int> frame_status_;     // frame id → HTTP status
  std::set<std::string> failed_frames_;
  std::map<int, std::string> last_titles_;
  // Browsers whose first real navigation has been asked for / committed.
  std::set<int> navigation_started_;
  std::set<int> committed_browsers_;
  std::map<int, std::string> first_loaders_;
  // Browsers whose renderer died, until the client loads a page again.
  std::set<int> crashed_;
  // Browsers whose placeholder history has been dropped after a load.
  std::set<int> history_forgotten_;
};

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_LOAD_TRACKER_H_
