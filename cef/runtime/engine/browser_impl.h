#ifndef CEF_RUNTIME_ENGINE_BROWSER_IMPL_H_
#define CEF_RUNTIME_ENGINE_BROWSER_IMPL_H_

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/cef_frame.h"
#include "include/cef_v8.h"
#include "runtime/engine/browser_owner.h"
#include "runtime/engine/devtools_client.h"

namespace runtime::engine {

class BrowserImpl;
class BrowserViewImpl;
class BrowserHostImpl;

// One frame of a browser, named by Chromium's frame id (the target id for a
// page's main frame).
class FrameImpl : public CefFrame {
 public:
  FrameImpl(CefRefPtr<BrowserImpl> browser,
            const std::string& id,
            bool is_main);
  ~FrameImpl() override;

  // Internal state, written on the UI thread.
  void SetParentId(const std::string& parent_id);
  void SetUrl(const std::string& url);
  void SetName(const std::string& name);
  void Invalidate();
  void Detach();  // drops the browser reference when the browser closes
  const std::string& id() const { return id_; }
  std::string parent_id();
  std::string url();

  // CefFrame:
  bool IsValid() override;
  void Undo() override;
  void Redo() override;
  void Cut() override;
  void Copy() override;
  void Paste() override;
  void PasteAndMatchStyle() override;
  void Delete() override;
  void SelectAll() override;
  void GetSource(CefRefPtr<CefStringVisitor> visitor) override;
  void GetText(CefRefPtr<CefStringVisitor> visitor) override;
  void LoadRequest(CefRefPtr<CefRequest> request) override;
  void LoadURL(const CefString& url) override;
  void ExecuteJavaScript(const CefString& code,
                         const CefString& script_url,
                         int start_line) override;
  bool IsMain() override { return is_main_; }
  bool IsFocused() override;
  CefString GetName() override;
  CefString GetIdentifier() override { return id_; }
  CefRefPtr<CefFrame> GetParent() override;
  CefString GetURL() override;
  CefRefPtr<CefBrowser> GetBrowser() override;
  CefRefPtr<CefV8Context> GetV8Context() override { return nullptr; }
  CefRefPtr<CefURLRequest> CreateURLRequest(
      CefRefPtr<CefRequest> request,
      CefRefPtr<CefURLRequestClient> client) override;
  void SendProcessMessage(CefProcessId target_process,
                          CefRefPtr<CefProcessMessage> message) override;

 private:
  void ExecCommand(const char* command);
  void GetDocumentText(const char* expression,
                       CefRefPtr<CefStringVisitor> visitor);
  CefRefPtr<BrowserImpl> browser();

  const std::string id_;
  const bool is_main_;
  std::mutex mutex_;
  CefRefPtr<BrowserImpl> browser_;
  std::string parent_id_;
  std::string url_;
  std::string name_;
  bool valid_ = true;

  IMPLEMENT_REFCOUNTING(FrameImpl);
};

// A browser: one DevTools page target (an app window's page, or a hidden
// target for a windowless browser) and its session.
class BrowserImpl : public CefBrowser {
 public:
  enum class State { kCreating, kOpen, kClosing, kClosed };

  BrowserImpl(int id,
              CefRefPtr<CefClient> client,
              const std::string& url,
              bool windowless,
              std::shared_ptr<DevToolsClient> devtools,
              std::weak_ptr<BrowserOwner> owner = {});
  ~BrowserImpl() override;

  // --- Internal (UI thread unless noted) ---
  CefRefPtr<CefClient> client() const { return client_; }
  bool windowless() const { return windowless_; }
  const std::string& initial_url() const { return initial_url_; }
  // The engine that runs the browser; null once it has stopped. Any thread.
  std::shared_ptr<BrowserOwner> owner() const { return owner_.lock(); }
  State state();
  void set_state(State state);
  // Any thread.
  std::string target_id();
  std::string session_id();
  void SetTarget(const std::string& target_id, const std::string& session_id);
  unsigned long x_window();
  void set_x_window(unsigned long window);
  void set_view(BrowserViewImpl* view) { view_ = view; }
  BrowserViewImpl* view() const { return view_; }
  void set_popup(bool popup) { popup_ = popup; }
  void set_opener_id(int id) { opener_id_ = id; }
  int opener_id() const { return opener_id_; }
  // Alloy or Chrome, never the default: fixed before the browser starts.
  // Windowless browsers are always Alloy style. Any thread.
  cef_runtime_style_t runtime_style() const { return runtime_style_; }
  void set_runtime_style(cef_runtime_style_t style);

  // Frames, keyed by Chromium frame id. Any thread.
  CefRefPtr<FrameImpl> FindFrame(const std::string& frame_id);
  CefRefPtr<FrameImpl> GetOrCreateFrame(const std::string& frame_id,
                                        const std::string& parent_id);
  void RemoveFrame(const std::string& frame_id);
  bool HasFrame(const std::string& frame_id);

  // Sends a command to this browser's session; `callback` runs on the UI
  // thread. Any thread.
  void Send(const std::string& method,
            nlohmann::json params = nlohmann::json::object(),
            DevToolsClient::ReplyCallback callback = nullptr);

  // The zoom level last set (0 = 100%), for GetZoomLevel.
  double zoom_level();
  void set_zoom_level(double level);

  bool is_loading();
  void set_loading(bool loading);

  // Where the browser stands in its history. Any thread.
  void set_history(bool can_go_back, bool can_go_forward);

  // Ends the browser's life: frames become invalid and references that
  // would keep the browser alive in a cycle are dropped. UI thread.
  void Destroy();

  // --- CefBrowser ---
  bool IsValid() override;
  CefRefPtr<CefBrowserHost> GetHost() override;
  bool CanGoBack() override;
  void GoBack() override;
  bool CanGoForward() override;
  void GoForward() override;
  bool IsLoading() override { return is_loading(); }
  void Reload() override;
  void ReloadIgnoreCache() override;
  void StopLoad() override;
  int GetIdentifier() override { return id_; }
  bool IsSame(CefRefPtr<CefBrowser> that) override;
  bool IsPopup() override { return popup_; }
  bool HasDocument() override;
  CefRefPtr<CefFrame> GetMainFrame() override;
  CefRefPtr<CefFrame> GetFrameByIdentifier(
      const CefString& identifier) override;
  CefRefPtr<CefFrame> GetFrameByName(const CefString& name) override;
  size_t GetFrameCount() override;
  void GetFrameIdentifiers(std::vector<CefString>& identifiers) override;
  void GetFrameNames(std::vector<CefString>& names) override;

 private:
  const int id_;
  CefRefPtr<CefClient> client_;
  const std::string initial_url_;
  const bool windowless_;
  std::shared_ptr<DevToolsClient> devtools_;
  const std::weak_ptr<BrowserOwner> owner_;
  BrowserViewImpl* view_ = nullptr;  // owned by the view's holders
  bool popup_ = false;
  int opener_id_ = 0;
  std::atomic<cef_runtime_style_t> runtime_style_;

  std::mutex mutex_;
  State state_ = State::kCreating;
  std::string target_id_;
  std::string session_id_;
  unsigned long x_window_ = 0;
  double zoom_level_ = 0.0;
  bool loading_ = false;
  bool can_go_back_ = false;
  bool can_go_forward_ = false;
  std::map<std::string, CefRefPtr<FrameImpl>> frames_;
  CefRefPtr<BrowserHostImpl> host_;

  IMPLEMENT_REFCOUNTING(BrowserImpl);
};

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_BROWSER_IMPL_H_
