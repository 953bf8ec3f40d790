#ifndef CEF_RUNTIME_ENGINE_PAGE_BRIDGE_H_
#define CEF_RUNTIME_ENGINE_PAGE_BRIDGE_H_

#include <sys/types.h>

#include <chrono>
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
#include "runtime/engine/session_scripts.h"

namespace runtime::engine {

class BrowserRegistry;

// The page side of every DevTools session and the renderer helper processes
// behind it: main-world contexts become CefV8Contexts in a helper, page
// calls of native functions reach their CefV8Handlers there, and process
// messages travel between the helper and the browser's client. Each browser
// has a helper of its own, as each CEF browser has its own renderer process
// state. Out-of-process iframes get sessions of their own (auto-attach);
// every other target (workers, worklets) runs untouched. UI thread.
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

  // Checks that renderer helpers (the program itself with --type=renderer)
  // can be started; each browser's starts with its first page.
  bool StartRenderer(const std::string& log_file);
  // Ends every helper.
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

  // Before the first navigation of `browser`: its helper has run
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

  // Runs `code` in the main world of every frame of `browser` whose
  // document is known, out-of-process iframes included.
  void EvaluateInEveryFrame(CefRefPtr<BrowserImpl> browser,
                            const std::string& code);

  // CefSettings.uncaught_exception_stack_size: above 0, the helper's
  // OnUncaughtException hears of the pages' uncaught exceptions.
  void set_uncaught_exception_stack_size(int size) {
    uncaught_exception_stack_size_ = size;
  }

  // What the bridge script of `browser`'s sessions does besides the bridge.
  void SetBrowserOptions(CefRefPtr<BrowserImpl> browser,
                         bool block_history_buttons,
                         bool suppress_context_menu);

 private:
  struct ContextInfo {
    int browser_id = 0;
    std::string session_id;
    int execution_context_id = 0;
    std::string frame_id;
    std::string origin;
  };
  struct SessionInfo {
    int browser_id = 0;
    bool child = false;  // an out-of-process iframe's session
  };
  // The renderer helper of one browser and what its code installed.
  struct Renderer {
    // The browser it serves; 0 while it waits as the spare.
    std::shared_ptr<int> owner = std::make_shared<int>(0);
    pid_t pid = -1;
    std::unique_ptr<MessageChannel> channel;
    int starts = 0;
    bool announced = false;
    // Global functions installed by renderer code, in install order.
    std::vector<PageFunction> functions;
    std::set<std::string> value_functions;
  };

  Renderer* RendererFor(CefRefPtr<BrowserImpl> browser);
  bool StartHelper(Renderer& renderer);
  // Keeps a started helper ready for the next browser, so that a page does
  // not wait for a helper to start. A `replacement` for a spare that a
  // browser took serves browsers that come together (a program's start-up
  // ones); when none comes soon it ends, and a later browser starts its
  // own.
  void StartSpare(bool replacement);
  void EndIdleSpare(const std::shared_ptr<int>& owner);
  // Reaps the ended spares that have exited; waits for the rest, killing
  // those that take too long, when `wait`.
  void ReapEnded(bool wait);
  // Reaps them from later tasks, killing those still there after a while.
  void ReapEndedLater(int tries);
  static void EndHelper(Renderer& renderer);
  // Waits up to `limit` for the helper `pid` to end, then ends it; its
  // wait status.
  static int WaitForExit(pid_t pid, std::chrono::milliseconds limit);
  void OnRendererMessage(int browser_id, const nlohmann::json& message);
  void OnHelperGone(const std::shared_ptr<int>& owner);
  void OnRendererGone(int browser_id);
  void SendToRenderer(int browser_id, const nlohmann::json& message);
  void AnnounceBrowser(CefRefPtr<BrowserImpl> browser);
  void AnnounceContext(int id, const ContextInfo& info);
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
  void OnPageCall(int context_id, const std::string& payload);
  // Fails the query that the page call with `token` carried.
  void FailPageCall(int context_id, int64_t token, const std::string& why);
  void EvaluateIn(int context_id, const std::string& expression);
  // Answers a request of the helper that waits for a value (evaluate,
  // call, get): {"t":"answer", "rq":n, "v":value} or {..., "error":{...}}.
  void AnswerRequest(int browser_id, const nlohmann::json& message);
  void SendAnswer(int browser_id, int request, const nlohmann::json& answer);
  // Browser and frame methods that renderer code called on its proxies.
  void OnRendererCall(int browser_id, const nlohmann::json& message);
  void ReportUncaughtException(const std::string& session_id,
                               const nlohmann::json& details);
  std::string ScriptFor(int browser_id);
  // Re-registers the bridge script where it changed; `done` once every
  // session of browser `browser_id` has its newest one only.
  void UpdateScripts(int browser_id, std::function<void()> done);
  void UpdateScripts() { UpdateScripts(0, nullptr); }

  BrowserRegistry& registry_;
  std::shared_ptr<DevToolsClient> devtools_;
  RunWatch run_;
  Delegate delegate_;

  std::string executable_;
  std::string log_file_;
  std::map<int, Renderer> renderers_;
  Renderer spare_;
  // Spares ended unused whose exit was not seen yet.
  std::vector<pid_t> ended_spares_;

  int next_context_id_ = 1;
  std::map<int, ContextInfo> contexts_;
  std::map<std::pair<std::string, int>, int> context_ids_;
  std::map<std::string, SessionInfo> sessions_;
  // The bridge script of each session.
  SessionScripts scripts_;
  std::map<int, std::pair<bool, bool>> browser_options_;

  // By context: the tokens of the queries on their way through its
  // browser's helper, failed in the page should the helper end.
  std::map<int, std::set<int64_t>> pending_queries_;

  // Requests of the helper waiting for the page, with their context: a
  // context that goes fails them at once (its page may never answer).
  // Keyed by the helper's browser and the helper's request number.
  std::map<std::pair<int, int>, int> pending_answers_;
  int uncaught_exception_stack_size_ = 0;

  int next_sync_ = 1;
  // By sync id: the browser whose helper was asked, and what comes next.
  std::map<int, std::pair<int, std::function<void()>>> syncs_;
};

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_PAGE_BRIDGE_H_
