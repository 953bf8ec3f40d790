#ifndef CEF_RUNTIME_ENGINE_ENGINE_CONTEXT_H_
#define CEF_RUNTIME_ENGINE_ENGINE_CONTEXT_H_

#include <sys/types.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "include/cef_app.h"
#include "include/cef_client.h"
#include "runtime/engine/browser_impl.h"
#include "runtime/engine/chromium_process.h"
#include "runtime/engine/devtools_client.h"
#include "runtime/engine/fetch_router.h"
#include "runtime/engine/foreign_targets.h"
#include "runtime/engine/page_bridge.h"
#include "runtime/engine/single_instance.h"
#include "runtime/engine/views_impl.h"
#include "runtime/engine/window_open.h"
#include "runtime/engine/x_windows.h"
#include "runtime/keys/key_grabber.h"

namespace runtime::engine {

class FileDialogs;

// The running engine: the Chromium child, its DevTools connection, the X
// helper connection and every browser. Lives from CefInitialize to
// CefShutdown; every member function runs on the UI thread unless it says
// otherwise.
class Context {
 public:
  // The running context, or null before Start and after Stop. Any thread;
  // the caller must not keep the pointer across tasks.
  static Context* Get();

  Context();
  ~Context();

  bool Start(const CefMainArgs& args,
             const CefSettings& settings,
             CefRefPtr<CefApp> app);
  void Stop();

  std::shared_ptr<DevToolsClient> devtools() { return devtools_; }
  XWindows& x() { return x_; }
  bool chromium_gone() const { return chromium_gone_; }

  // --- Browsers ---
  CefRefPtr<BrowserImpl> NewBrowser(CefRefPtr<CefClient> client,
                                    const std::string& url,
                                    bool windowless);
  // Starts a windowless browser (a hidden target).
  void CreateWindowless(CefRefPtr<BrowserImpl> browser);
  // Starts a browser in an app window for a views window.
  void CreateInWindow(CefRefPtr<BrowserImpl> browser,
                      CefRefPtr<WindowImpl> window);
  // Any thread.
  void CloseBrowser(CefRefPtr<BrowserImpl> browser, bool force);
  void SetZoomLevel(CefRefPtr<BrowserImpl> browser, double level);
  void ShowDevTools(CefRefPtr<BrowserImpl> browser);
  void Focus(CefRefPtr<BrowserImpl> browser);
  void UpdateViewRect(CefRefPtr<BrowserImpl> browser);

  // The next navigation request of the frame for `url` goes out as
  // CefFrame::LoadRequest asked.
  void OverrideNextNavigation(const std::string& frame_id,
                              const std::string& url,
                              FetchRouter::RequestOverride request_override);

  // Any thread.
  CefRefPtr<BrowserImpl> FindBrowser(int id);
  CefRefPtr<BrowserImpl> BrowserForFrame(const std::string& frame_id);
  std::vector<CefRefPtr<BrowserImpl>> OpenBrowsers();

  // --- Windows ---
  void AddWindow(CefRefPtr<WindowImpl> window);
  void RemoveWindow(WindowImpl* window);

  // The page bridge: renderer helper, V8 contexts, process messages.
  PageBridge* page_bridge() { return page_bridge_.get(); }
  // Sessions of out-of-process iframes, added by the page bridge.
  void AddSession(const std::string& session_id,
                  CefRefPtr<BrowserImpl> browser,
                  const std::string& frame_id);
  void RemoveSession(const std::string& session_id);

  CefRefPtr<CefApp> app() { return app_; }
  const std::string& cache_path() const { return cache_path_; }
  // The file name of the program: the name and class of its X windows.
  const std::string& program_name() const { return program_name_; }
  // True when the cache folder is a temporary one of the runtime's own
  // (the program set no cache path).
  bool owns_cache_path() const { return owns_cache_path_; }

 private:
  friend class FetchRouter;

  void OnPipeReadable();
  void OnXReadable();
  void OnRelaunchReadable();
  void OnEvent(const std::string& method,
               const nlohmann::json& params,
               const std::string& session_id);
  void OnSessionEvent(CefRefPtr<BrowserImpl> browser,
                      const std::string& method,
                      const nlohmann::json& params,
                      const std::string& session_id);
  void OnTargetCreated(const nlohmann::json& info);
  void OnTargetDestroyed(const std::string& target_id);
  void OnTargetCrashed(const nlohmann::json& params);
  void RenderProcessGone(CefRefPtr<BrowserImpl> browser,
                         const std::string& status,
                         int error_code);
  // The window of `browser` shows the empty page of a crashed renderer.
  bool ShowsCrashedPage(CefRefPtr<BrowserImpl> browser) const;
  void OnTargetInfoChanged(const nlohmann::json& info);
  void ReportTitle(CefRefPtr<BrowserImpl> browser, const std::string& title);
  // Asks Chromium where the browser stands in its history (CanGoBack).
  void RefreshHistory(CefRefPtr<BrowserImpl> browser);
  // A page target with one of our browsers as opener: it waits for the
  // opener's Page.windowOpen report, which says how it was asked for.
  void AwaitWindowOpen(CefRefPtr<BrowserImpl> opener,
                       const nlohmann::json& info);
  void OnWindowOpen(CefRefPtr<BrowserImpl> opener,
                    const nlohmann::json& params);
  void OnPopupTarget(CefRefPtr<BrowserImpl> opener,
                     const nlohmann::json& info,
                     const WindowOpen& open);
  // Closes page targets that no browser of the program stands for.
  void CloseForeignTargets(const std::vector<std::string>& targets);

  void InitializeBrowserLevel();
  void OnReady();
  void RunContextInitialized();
  void DisposeUnusedPlaceholder();

  // Attaches to `target_id`, prepares the session and calls `done`.
  void AttachBrowser(CefRefPtr<BrowserImpl> browser,
                     const std::string& target_id,
                     std::function<void()> done);
  void ClaimAppWindow(CefRefPtr<BrowserImpl> browser,
                      const std::string& target_id);
  void AssignXWindows();
  // Looks for awaited app windows again every little while: Xlib may hold a
  // client-list event in its queue, read during another request, that no
  // readable socket will announce.
  void PollForXWindows();
  void BrowserCreated(CefRefPtr<BrowserImpl> browser);
  void Navigate(CefRefPtr<BrowserImpl> browser,
                const std::string& frame_id,
                const std::string& url);
  void FinishClose(CefRefPtr<BrowserImpl> browser, bool run_do_close);
  void OnChromiumGone();
  // Drops the history entries before the browser's current page.
  void ForgetPlaceholderHistory(CefRefPtr<BrowserImpl> browser);
  void ReportLoadError(CefRefPtr<BrowserImpl> browser,
                       const std::string& frame_id,
                       const std::string& loader_id,
                       const std::string& error_text,
                       bool canceled,
                       const std::string& url);
  void StartZoomExtension();
  void AttachZoomWorker(const std::string& target_id);
  void ApplyZoom(CefRefPtr<BrowserImpl> browser, int attempt);
  std::vector<std::string> ChromiumArguments(const std::string& app_url);
  std::vector<std::string> ChromiumEnvironment() const;
  bool IsAlloyStyle(CefRefPtr<BrowserImpl> browser);
  void AttachKeyGrabber(CefRefPtr<BrowserImpl> browser);
  // Gives the page a key event that was kept from Chromium.
  void RedirectKey(int browser_id, const runtime::keys::RedirectedKey& key);

  CefRefPtr<CefApp> app_;
  std::string cache_path_;
  std::string program_name_;
  bool owns_cache_path_ = false;
  std::unique_ptr<SingleInstance> single_instance_;
  std::unique_ptr<ChromiumProcess> chromium_;
  std::shared_ptr<DevToolsClient> devtools_;
  std::unique_ptr<FetchRouter> fetch_router_;
  std::unique_ptr<FileDialogs> file_dialogs_;
  std::unique_ptr<PageBridge> page_bridge_;
  XWindows x_;
  std::vector<int> watched_fds_;
  bool ready_ = false;
  bool fetch_enabled_ = false;
  bool context_initialized_ = false;
  bool chromium_gone_ = false;
  bool stopping_ = false;

  // The app window Chromium opens at start, until a views window takes it.
  std::string placeholder_target_;
  bool placeholder_claimed_ = false;
  // Views browsers waiting for their own app window (second and later).
  std::map<std::string, CefRefPtr<BrowserImpl>> window_markers_;
  int next_marker_ = 1;
  // Browsers waiting for their X window, oldest first.
  std::vector<CefRefPtr<BrowserImpl>> awaiting_x_window_;
  std::set<unsigned long> claimed_x_windows_;

  ForeignTargets foreign_targets_;
  // Developer tools windows are the program's own once it asked for one.
  bool devtools_shown_ = false;

  // Zoom extension: loaded when a page is first zoomed.
  bool zoom_extension_started_ = false;
  std::string zoom_extension_id_;
  std::string zoom_session_;
  std::vector<std::function<void()>> zoom_waiting_;

  mutable std::mutex browsers_mutex_;
  int next_browser_id_ = 1;
  std::map<int, CefRefPtr<BrowserImpl>> browsers_;  // creating/open
  std::map<std::string, int> target_browsers_;      // target id
  std::map<std::string, int> session_browsers_;     // session id
  std::map<std::string, int> frame_browsers_;       // frame id

  // Per-browser bookkeeping of document loads.
  struct DocumentRequest {
    int browser_id;
    std::string frame_id;
    std::string url;
  };
  std::map<std::string, DocumentRequest> document_requests_;
  std::set<std::string> reported_load_errors_;  // loader ids
  std::map<std::string, int> frame_status_;     // frame id → HTTP status
  std::set<std::string> failed_frames_;
  std::map<int, std::string> last_titles_;
  // Browsers whose first real navigation has been asked for / committed:
  // load and title events of the placeholder page before it are not told.
  std::set<int> navigation_started_;
  std::set<int> committed_browsers_;
  // Browsers whose placeholder history has been dropped after a load.
  std::set<int> history_forgotten_;
  std::map<int, std::string> first_loaders_;
  std::set<int> close_requested_;
  // Browsers whose renderer died, until the client loads a page again.
  std::set<int> crashed_;

  // Page.windowOpen reports not yet matched to a target, by opener
  // browser; popup targets waiting for theirs, by target id.
  std::map<int, std::deque<WindowOpen>> window_opens_;
  std::map<std::string, std::pair<int, nlohmann::json>> popups_waiting_;

  std::vector<CefRefPtr<WindowImpl>> windows_;
  std::map<int, std::unique_ptr<runtime::keys::KeyGrabber>> key_grabbers_;
};

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_ENGINE_CONTEXT_H_
