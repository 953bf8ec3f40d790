#ifndef CEF_RUNTIME_ENGINE_PAGE_BRIDGE_H_
#define CEF_RUNTIME_ENGINE_PAGE_BRIDGE_H_

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/engine/browser_impl.h"

namespace runtime::engine {

// The page side of every DevTools session: what each session gets before
// its page runs, and the session events that concern page script (execution
// contexts, bindings). The renderer helper, V8 values and process messages
// are built on it.
class PageBridge {
 public:
  using Command = std::pair<std::string, nlohmann::json>;

  PageBridge();
  virtual ~PageBridge();

  // Commands that prepare a new session of `browser`, sent before its first
  // navigation.
  virtual std::vector<Command> SessionCommands(CefRefPtr<BrowserImpl> browser);

  // A session event; true when the bridge consumed it.
  virtual bool OnSessionEvent(CefRefPtr<BrowserImpl> browser,
                              const std::string& session_id,
                              const std::string& method,
                              const nlohmann::json& params);

  // The browser is closing (after OnBeforeClose).
  virtual void OnBrowserClosed(CefRefPtr<BrowserImpl> browser);
};

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_PAGE_BRIDGE_H_
