#ifndef CEF_RUNTIME_ENGINE_FETCH_ROUTER_H_
#define CEF_RUNTIME_ENGINE_FETCH_ROUTER_H_

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

  // How CefFrame::LoadRequest wants a navigation sent.
  struct RequestOverride {
    std::string method;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;
  };
  // The next navigation request of `frame_id` for `url` goes out as
  // `request_override` says. UI thread.
  void OverrideNextNavigation(const std::string& frame_id,
                              const std::string& url,
                              RequestOverride request_override);

 private:
  std::map<std::pair<std::string, std::string>, RequestOverride> overrides_;
  BrowserRegistry& registry_;
  std::shared_ptr<DevToolsClient> devtools_;
};

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_FETCH_ROUTER_H_
