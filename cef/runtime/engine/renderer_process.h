#ifndef CEF_RUNTIME_ENGINE_RENDERER_PROCESS_H_
#define CEF_RUNTIME_ENGINE_RENDERER_PROCESS_H_

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "include/cef_app.h"
#include "include/cef_render_process_handler.h"
#include "include/cef_urlrequest.h"
#include "runtime/engine/message_channel.h"
#include "runtime/engine/renderer_v8.h"

namespace runtime::engine {

class RendererBrowser;
class RendererFrame;

// The renderer helper process (--type=renderer): it runs the application's
// CefRenderProcessHandler on its main thread for the pages that the browser
// process describes over the channel, until the browser process goes away.
//
// The channel carries NUL-terminated JSON messages. Browser to renderer:
//   {"t":"browser", "b":id, "popup":bool}            a browser exists
//   {"t":"browser_gone", "b":id}
//   {"t":"context", "b":id, "c":ctx, "origin":text, "frame":{...}}
//                                           a main-world context
//   {"t":"context_gone", "c":ctx}
//   {"t":"call", "c":ctx, "k":key, "a":[...], "tk":token}
//                                           the page called a global function
//   {"t":"msg", "b":id, "f":frame id, "m":{name, args}}  a process message
//   {"t":"sync", "id":n}                    answered by {"t":"synced","id":n}
// Renderer to browser:
//   {"t":"ready"}
//   {"t":"install", "c":ctx, "k":key, "v":value}   a global property set
//   {"t":"install", "c":ctx, "k":key, "fn":true, "check":kind, "returns":b}
//                                           a native function set
//   {"t":"returns", "k":key, "value":bool}  whether it gave back a value
//   {"t":"invoke", "c":ctx, "h":handle, "a":[...]}  call a page function
//   {"t":"eval", "c":ctx, "code":text}
//   {"t":"unanswered", "c":ctx, "tk":token}  a call that no function took
//   {"t":"done", "c":ctx, "tk":token}        the query of that call is over
//   {"t":"release", "c":ctx, "h":[[handle, copies], ...]}
//                                           native code let go of values
// Requests that wait for their answer {"t":"answer", "rq":n, ...}:
//   {"t":"evaluate", "rq":n, "c":ctx, "code":text, "url":u, "line":l}
//   {"t":"call", "rq":n, "c":ctx, "h":handle, "this":handle, "a":[...]}
//   {"t":"get", "rq":n, "c":ctx, "h":handle (0: global), "k":key}
// An answer holds "v" (the value, encoded as the bridge script does) or
// "error" {"message", "line", "column", "url", "source"}.
//   {"t":"msg", "b":id, "f":frame id, "m":{name, args}}
//   {"t":"synced", "id":n}
class RendererProcess {
 public:
  static RendererProcess* Get();

  RendererProcess(int channel_fd, CefRefPtr<CefApp> app);
  ~RendererProcess();

  // Runs until the channel closes; returns the exit code.
  int Run();

  void Send(const nlohmann::json& message);

  // Sends `message` as a request and waits for its answer, keeping what
  // else arrives meanwhile for later. Null when the browser process is
  // gone or did not answer in time.
  std::optional<nlohmann::json> Request(nlohmann::json message);

  CefRefPtr<V8ContextImpl> FindContext(int id);
  CefRefPtr<RendererBrowser> FindBrowser(int id);

  // Native code let go of one copy of the page value `handle` of context
  // `context_id`. The page hears of it in batches, so that it can let go
  // of the value too. Any thread.
  void ReleaseHandle(int context_id, int64_t handle);

 private:
  void SendReleases();

  void OnMessageText(std::string text);
  void DeliverDeferred();
  void Handle(const nlohmann::json& message);
  void OnCall(const nlohmann::json& message);
  CefRefPtr<RendererBrowser> BrowserFor(int id);

  int channel_fd_;
  std::unique_ptr<MessageChannel> channel_;
  CefRefPtr<CefApp> app_;
  CefRefPtr<CefRenderProcessHandler> handler_;
  std::map<int, CefRefPtr<RendererBrowser>> browsers_;
  std::map<int, CefRefPtr<V8ContextImpl>> contexts_;
  std::map<std::string, bool> returns_told_;
  // Messages that arrived while a request waited, in order.
  std::deque<std::string> deferred_;
  bool delivery_posted_ = false;
  int next_request_ = 1;
  std::mutex releases_mutex_;
  // Context id -> handle -> copies let go of.
  std::map<int, std::map<int64_t, int>> releases_;
  bool releases_posted_ = false;
};

// The renderer's view of a browser: enough for the render process handler
// (identity, frames, process messages).
class RendererBrowser : public CefBrowser {
 public:
  RendererBrowser(int id, bool popup) : id_(id), popup_(popup) {}

  CefRefPtr<RendererFrame> FrameFor(const nlohmann::json& info);
  CefRefPtr<RendererFrame> FindFrame(const std::string& id);
  // The browser is gone: frames are dropped (they hold the browser).
  void Invalidate();

  bool IsValid() override { return valid_; }
  CefRefPtr<CefBrowserHost> GetHost() override { return nullptr; }
  // What the browser process knows of the browser; navigation runs there.
  bool CanGoBack() override { return State("back"); }
  void GoBack() override { Call("GoBack"); }
  bool CanGoForward() override { return State("forward"); }
  void GoForward() override { Call("GoForward"); }
  bool IsLoading() override { return State("loading"); }
  void Reload() override { Call("Reload"); }
  void ReloadIgnoreCache() override { Call("ReloadIgnoreCache"); }
  void StopLoad() override { Call("StopLoad"); }
  int GetIdentifier() override { return id_; }
  bool IsSame(CefRefPtr<CefBrowser> that) override {
    return that && that->GetIdentifier() == id_;
  }
  bool IsPopup() override { return popup_; }
  bool HasDocument() override { return true; }
  CefRefPtr<CefFrame> GetMainFrame() override;
  CefRefPtr<CefFrame> GetFrameByIdentifier(
      const CefString& identifier) override;
  CefRefPtr<CefFrame> GetFrameByName(const CefString& name) override;
  size_t GetFrameCount() override { return frames_.size(); }
  void GetFrameIdentifiers(std::vector<CefString>& identifiers) override;
  void GetFrameNames(std::vector<CefString>& names) override;

 private:
  bool State(const char* name);
  void Call(const char* method);

  const int id_;
  const bool popup_;
  bool valid_ = true;
  std::string main_frame_id_;
  std::map<std::string, CefRefPtr<RendererFrame>> frames_;

  IMPLEMENT_REFCOUNTING(RendererBrowser);
};

class RendererFrame : public CefFrame {
 public:
  RendererFrame(CefRefPtr<RendererBrowser> browser,
                const std::string& id,
                bool main)
      : browser_(browser), id_(id), main_(main) {}

  void Update(const nlohmann::json& info);
  void SetCurrentContext(int context_id) { context_id_ = context_id; }

  bool IsValid() override;
  // Editing commands run in the browser process, on the page.
  void Undo() override { Call("Undo"); }
  void Redo() override { Call("Redo"); }
  void Cut() override { Call("Cut"); }
  void Copy() override { Call("Copy"); }
  void Paste() override { Call("Paste"); }
  void PasteAndMatchStyle() override { Call("PasteAndMatchStyle"); }
  void Delete() override { Call("Delete"); }
  void SelectAll() override { Call("SelectAll"); }
  void GetSource(CefRefPtr<CefStringVisitor> visitor) override;
  void GetText(CefRefPtr<CefStringVisitor> visitor) override;
  void LoadRequest(CefRefPtr<CefRequest> request) override;
  void LoadURL(const CefString& url) override;
  void ExecuteJavaScript(const CefString& code,
                         const CefString& script_url,
                         int start_line) override;
  bool IsMain() override { return main_; }
  bool IsFocused() override { return main_; }
  CefString GetName() override { return name_; }
  CefString GetIdentifier() override { return id_; }
  CefRefPtr<CefFrame> GetParent() override;
  CefString GetURL() override { return url_; }
  CefRefPtr<CefBrowser> GetBrowser() override { return browser_; }
  CefRefPtr<CefV8Context> GetV8Context() override;
  CefRefPtr<CefURLRequest> CreateURLRequest(
      CefRefPtr<CefRequest> /*request*/,
      CefRefPtr<CefURLRequestClient> /*client*/) override {
    return nullptr;
  }
  void SendProcessMessage(CefProcessId target_process,
                          CefRefPtr<CefProcessMessage> message) override;

 private:
  void Call(const char* method);
  // Hands the page's text for `expression` to `visitor`, later.
  void VisitText(const char* expression, CefRefPtr<CefStringVisitor> visitor);

  CefRefPtr<RendererBrowser> browser_;
  const std::string id_;
  const bool main_;
  std::string url_;
  std::string name_;
  std::string parent_id_;
  int context_id_ = 0;

  IMPLEMENT_REFCOUNTING(RendererFrame);
};

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_RENDERER_PROCESS_H_
