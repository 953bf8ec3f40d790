#ifndef CEF_RUNTIME_ENGINE_PAGE_BRIDGE_H_
#define CEF_RUNTIME_ENGINE_PAGE_BRIDGE_H_

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "include/cef_process_message.h"
#include "runtime/engine/bridge_script.h"
#include "runtime/engine/browser_impl.h"
#include "runtime/engine/devtools_client.h"
#include "runtime/engine/message_channel.h"
#include "runtime/engine/run_token.h"

namespace runtime::engine {

class BrowserRegistry;

// The page side of every DevTools session and the renderer helper process
// behind it: main-world contexts become CefV8Contexts in the helper, page
// calls of native functions reach their CefV8Handlers there, and process
// messages travel between the helper and the browser's client. Out-of-
// process iframes get sessions of their own (auto-attach). UI thread.
class PageBridge {
 public:
  struct Delegate {
    // A session of an out-of-process frame of `browser` was attached, and
    // is gone.
    std::function<void(CefRefPtr<BrowserImpl> browser,
                       const std::string& session_id,
                       const std::string& frame_id)>
        add_session;
    std::function<void(const std::string& session_id)> remove_session;
  };

  PageBridge(BrowserRegistry& registry,
             std::shared_ptr<DevToolsClient> devtools,
             RunWatch run,
             Delegate delegate);
  ~PageBridge();

  // Starts the renderer helper (the program itself with --type=renderer).
  bool StartRenderer(const std::string& log_file);
  void StopRenderer();

  // Prepares a new session of `browser` (binding, bridge script, iframe
  // auto-attach) and calls `done` once Chromium has taken it all.
  void PrepareSession(CefRefPtr<BrowserImpl> browser,
                      const std::string& session_id,
                      std::function<void()> done);

  // A session event; true when the bridge consumed it.
  bool OnSessionEvent(CefRefPtr<BrowserImpl> browser,
                      const std::string& session_id,
                      const std::string& method,
                      const nlohmann::json& params);

  // Before the first navigation of `browser`: the helper has run
  // OnContextCreated for the contexts so far and the functions it installed
  // are in every session's bridge script.
  void BeforeFirstNavigation(CefRefPtr<BrowserImpl> browser,
                             std::function<void()> then);

  // The browser is closing (after OnBeforeClose).
  void OnBrowserClosed(CefRefPtr<BrowserImpl> browser);

  // CefFrame::SendProcessMessage(PID_RENDERER) of the browser process.
  void SendProcessMessage(CefRefPtr<BrowserImpl> browser,
                          const std::string& frame_id,
                          CefRefPtr<CefProcessMessage> message);

  // Runs `code` in the main world of the frame; false when the frame has
  // no known context.
  bool EvaluateInFrame(CefRefPtr<BrowserImpl> browser,
                       const std::string& frame_id,
                       const std::string& code);

  // What the bridge script of `browser`'s sessions does besides the bridge.
  void SetBrowserOptions(CefRefPtr<BrowserImpl> browser,
                         bool block_browser_shortcuts,
                         bool suppress_context_menu);

 private:
  struct ContextInfo {
    int browser_id = 0;
    std::string session_id;
    int execution_context_id = 0;
    std::string frame_id;
  };
  struct SessionInfo {
    int browser_id = 0;
    std::string script_id;  // the bridge script registered in the session
    std::string script;     // its text
    bool child = false;     // an out-of-process iframe's session
  };

  void OnRendererMessage(const nlohmann::json& message);
  void OnRendererGone();
  void SendToRenderer(const nlohmann::json& message);
  void AnnounceBrowser(CefRefPtr<BrowserImpl> browser);
  void ContextCreated(CefRefPtr<BrowserImpl> browser,
                      const std::string& session_id,
                      const nlohmann::json& context);
  void ContextGone(int context_id);
  // Drops every context that lived in `session_id`.
  void SessionContextsGone(const std::string& session_id);
  void SessionGone(const std::string& session_id);
  void AttachChild(CefRefPtr<BrowserImpl> browser,
                   const std::string& parent_session,
                   const nlohmann::json& params);
  void EvaluateIn(int context_id, const std::string& expression);
  std::string ScriptFor(int browser_id);
  // Re-registers the bridge script where it changed; `done` after.
  void UpdateScripts(std::function<void()> done);

  BrowserRegistry& registry_;
  std::shared_ptr<DevToolsClient> devtools_;
  RunWatch run_;
  Delegate delegate_;

  pid_t renderer_pid_ = -1;
  std::unique_ptr<MessageChannel> renderer_;
  std::string log_file_;
  int renderer_starts_ = 0;

  int next_context_id_ = 1;
  std::map<int, ContextInfo> contexts_;
  std::map<std::pair<std::string, int>, int> context_ids_;
  std::map<std::string, SessionInfo> sessions_;
  std::set<int> announced_browsers_;
  std::map<int, std::pair<bool, bool>> browser_options_;

  // Global functions installed by renderer code, in install order.
  std::vector<std::pair<std::string, int>> functions_;
  std::set<std::string> void_functions_;

  int next_sync_ = 1;
  std::map<int, std::function<void()>> syncs_;
};

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_PAGE_BRIDGE_H_
