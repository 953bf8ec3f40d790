#ifndef CEF_RUNTIME_ENGINE_ENGINE_CONTEXT_H_
#define CEF_RUNTIME_ENGINE_ENGINE_CONTEXT_H_

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "include/cef_app.h"
#include "include/cef_client.h"
#include "runtime/engine/browser_impl.h"
#include "runtime/engine/browser_owner.h"
#include "runtime/engine/browser_registry.h"
#include "runtime/engine/cache_folder.h"
#include "runtime/engine/chromium_process.h"
#include "runtime/engine/devtools_client.h"
#include "runtime/engine/run_token.h"
#include "runtime/engine/views_impl.h"
#include "runtime/engine/window_owner.h"

namespace runtime::engine {

class AppWindows;
class CloseSequencer;
class FileDialogs;
class KeyFilters;
class LoadTracker;
class PageBridge;
class TargetManager;
class ZoomController;

// The running engine, from CefInitialize to CefShutdown. It owns the cache
// folder (CacheFolder) and the Chromium child, and wires the parts that do
// the work. A DevTools event
// passes through them in layers:
//   transport          ChromiumProcess, DevToolsPipe, DevToolsClient;
//   targets, sessions  TargetManager (attach, hidden targets, popups,
//                      destroyed and crashed targets), AppWindows (app
//                      windows and their X windows), BrowserRegistry (which
//                      browser a target, session or frame belongs to);
//   browser objects    BrowserImpl, FrameImpl, BrowserHostImpl, the views;
//   handlers           LoadTracker, PageBridge, FetchRouter, CloseSequencer,
//                      ZoomController, KeyFilters, which call the client.
// Parts get what they need from here (references, delegates); browsers and
// views windows hold the engine through BrowserOwner and WindowOwner. Every
// member function runs on the UI thread unless it says otherwise.
class Context : public BrowserOwner {
 public:
  // The running context, for CEF's static entry points (CefBrowserHost::
  // CreateBrowser, CefWindow::CreateTopLevelWindow, ...); null before Start
  // and after Stop. Any thread; the caller must not keep the pointer across
  // tasks.
  static Context* Get();

  Context();
  ~Context() override;

  bool Start(const CefMainArgs& args,
             const CefSettings& settings,
             CefRefPtr<CefApp> app);
  void Stop();

  std::shared_ptr<DevToolsClient> devtools() { return devtools_; }
  const std::string& cache_path() const { return cache_.path(); }
  // True when the cache folder is a temporary one of the runtime's own
  // (the program set no cache path).
  bool owns_cache_path() const { return cache_.owned(); }
  bool chromium_gone() const { return chromium_gone_; }

  // --- Browsers ---
  CefRefPtr<BrowserImpl> NewBrowser(CefRefPtr<CefClient> client,
                                    const std::string& url,
                                    bool windowless);
  // Starts a windowless browser (a hidden target).
  void CreateWindowless(CefRefPtr<BrowserImpl> browser);
  // Starts a browser in an app window; `window` is its views window, if any.
  void CreateInWindow(CefRefPtr<BrowserImpl> browser,
                      CefRefPtr<WindowImpl> window);

  // --- Views windows ---
  void AddWindow(CefRefPtr<WindowImpl> window);
  // What new views windows are handed.
  std::weak_ptr<WindowOwner> window_owner();

  // BrowserOwner:
  CefRefPtr<BrowserImpl> FindBrowser(int id) override;
  void CloseBrowser(CefRefPtr<BrowserImpl> browser, bool force) override;
  void Focus(CefRefPtr<BrowserImpl> browser) override;
  void SetZoomLevel(CefRefPtr<BrowserImpl> browser, double level) override;
  void ShowDevTools(CefRefPtr<BrowserImpl> browser) override;
  void UpdateViewRect(CefRefPtr<BrowserImpl> browser) override;
  bool IsFullscreen(CefRefPtr<BrowserImpl> browser) override;
  bool EvaluateInFrame(CefRefPtr<BrowserImpl> browser,
                       const std::string& frame_id,
                       const std::string& source) override;
  void SendProcessMessage(CefRefPtr<BrowserImpl> browser,
                          const std::string& frame_id,
                          CefRefPtr<CefProcessMessage> message) override;
  void OverrideNextNavigation(
      const std::string& frame_id,
      const std::string& url,
      FetchRouter::RequestOverride request_override) override;

 private:
  std::string ZoomFolder() const;
  void CreateParts();
  void WatchInputs();
  void OnPipeReadable();
  // DevTools events: browser-level ones here, session ones to the browser.
  void OnEvent(const std::string& method,
               const nlohmann::json& params,
               const std::string& session_id);
  void OnSessionEvent(CefRefPtr<BrowserImpl> browser,
                      const std::string& method,
                      const nlohmann::json& params,
                      const std::string& session_id);
  void OnTargetCreated(const nlohmann::json& info);
  // Sessions of out-of-process frames, from the page bridge.
  void AddSession(CefRefPtr<BrowserImpl> browser,
                  const std::string& session_id,
                  const std::string& frame_id);
  void RemoveSession(const std::string& session_id);

  void InitializeBrowserLevel();
  void OnReady();
  void RunContextInitialized();

  // The browser's page is attached and its window known: OnAfterCreated,
  // then the first navigation.
  void BrowserCreated(CefRefPtr<BrowserImpl> browser);
  // The browser leaves the bookkeeping of every part.
  void Unregister(CefRefPtr<BrowserImpl> browser);
  void OnChromiumGone();

  CefRefPtr<CefApp> app_;
  CacheFolder cache_;
  // The file name of the program: the name and class of its X windows.
  std::string program_name_;
  std::unique_ptr<ChromiumProcess> chromium_;
  std::shared_ptr<DevToolsClient> devtools_;
  std::vector<int> watched_fds_;
  bool ready_ = false;
  bool fetch_enabled_ = false;
  bool context_initialized_ = false;
  bool chromium_gone_ = false;
  bool stopping_ = false;

  RunToken run_;
  BrowserRegistry registry_;
  std::unique_ptr<PageBridge> page_bridge_;
  std::unique_ptr<FetchRouter> fetch_router_;
  std::unique_ptr<FileDialogs> file_dialogs_;
  std::unique_ptr<CloseSequencer> close_;
  std::unique_ptr<TargetManager> targets_;
  std::unique_ptr<AppWindows> windows_;
  std::unique_ptr<LoadTracker> loads_;
  std::unique_ptr<ZoomController> zoom_;
  std::unique_ptr<KeyFilters> keys_;
};

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_ENGINE_CONTEXT_H_
