#ifndef CEF_RUNTIME_ENGINE_FETCH_ROUTER_H_
#define CEF_RUNTIME_ENGINE_FETCH_ROUTER_H_

#include <memory>

#include <nlohmann/json.hpp>

#include "runtime/engine/devtools_client.h"

namespace runtime::engine {

class BrowserRegistry;

// Every request of every target arrives paused (browser-level Fetch.enable).
// The router asks the browser's client the questions CEF asks, in CEF's
// order and on CEF's threads: OnBeforeBrowse on the UI thread for document
// loads, then GetResourceRequestHandler and GetResourceHandler on the IO
// thread. A resource handler's answer is collected on the IO thread and
// given to Chromium with Fetch.fulfillRequest; without a handler the request
// continues to the network unchanged.
class FetchRouter {
 public:
  FetchRouter(BrowserRegistry& registry,
              std::shared_ptr<DevToolsClient> devtools);
  ~FetchRouter();

  // UI thread.
  void OnRequestPaused(const nlohmann::json& params);

 private:
  BrowserRegistry& registry_;
  std::shared_ptr<DevToolsClient> devtools_;
};

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_FETCH_ROUTER_H_
