#ifndef CEF_RUNTIME_ENGINE_CLOSE_SEQUENCER_H_
#define CEF_RUNTIME_ENGINE_CLOSE_SEQUENCER_H_

#include <functional>
#include <memory>
#include <set>

#include "runtime/engine/browser_impl.h"
#include "runtime/engine/devtools_client.h"
#include "runtime/engine/run_token.h"

namespace runtime::engine {

// Closes browsers in CEF's order: DoClose (the client may take over), the
// page target closed, then OnBeforeClose and the views delegate's
// OnBrowserDestroyed once Chromium has let the target go (or did not in
// time). A close asked for while the browser is being created waits for it.
class CloseSequencer {
 public:
  struct Delegate {
    // True once Chromium has gone: nothing is asked of it any more.
    std::function<bool()> chromium_gone;
    // The browser leaves the engine's bookkeeping, before OnBeforeClose.
    std::function<void(CefRefPtr<BrowserImpl>)> unregister;
    // What the browser held goes, after OnBeforeClose.
    std::function<void(CefRefPtr<BrowserImpl>)> release;
  };

  CloseSequencer(std::shared_ptr<DevToolsClient> devtools,
                 RunWatch run,
                 Delegate delegate);
  ~CloseSequencer();
  CloseSequencer(const CloseSequencer&) = delete;
  CloseSequencer& operator=(const CloseSequencer&) = delete;

  // CefBrowserHost::CloseBrowser. Any thread.
  void CloseBrowser(CefRefPtr<BrowserImpl> browser, bool force);
  // The browser's page is gone (or never came): ends the browser's life.
  // `run_do_close` asks the client first, as for a close from the page.
  void FinishClose(CefRefPtr<BrowserImpl> browser, bool run_do_close);
  // True (once) when a close was asked for during creation.
  bool TakeRequestedClose(int browser_id);

 private:
  std::shared_ptr<DevToolsClient> devtools_;
  RunWatch run_;
  Delegate delegate_;
  std::set<int> close_requested_;
};

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_CLOSE_SEQUENCER_H_
