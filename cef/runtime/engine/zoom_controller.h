#ifndef CEF_RUNTIME_ENGINE_ZOOM_CONTROLLER_H_
#define CEF_RUNTIME_ENGINE_ZOOM_CONTROLLER_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/engine/browser_impl.h"
#include "runtime/engine/devtools_client.h"
#include "runtime/engine/run_token.h"

namespace runtime::engine {

// Page zoom through the zoom extension (see zoom_extension.h): loads it
// when a page is first zoomed, attaches to its service worker and asks the
// worker to zoom a browser's tab. Zoom requests made before the worker is
// attached wait for it. UI thread.
class ZoomController {
 public:
  ZoomController(std::shared_ptr<DevToolsClient> devtools,
                 RunWatch run,
                 std::string extension_folder);
  ~ZoomController();
  ZoomController(const ZoomController&) = delete;
  ZoomController& operator=(const ZoomController&) = delete;

  // A new target; true when it is an extension's service worker (ours is
  // attached to).
  bool OnTargetCreated(const nlohmann::json& info);
  // A browser-level session has been detached.
  void OnDetached(const std::string& session_id);

  void SetZoomLevel(CefRefPtr<BrowserImpl> browser, double level);

  // Drops the waiting zoom requests.
  void Clear();

 private:
  // Writes the extension and has Chromium load it.
  void StartExtension();
  void AttachWorker(const std::string& target_id);
  void Apply(CefRefPtr<BrowserImpl> browser, int attempt);

  std::shared_ptr<DevToolsClient> devtools_;
  RunWatch run_;
  const std::string extension_folder_;
  bool extension_started_ = false;
  std::string extension_id_;
  std::string session_;
  std::vector<std::function<void()>> waiting_;
};

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_ZOOM_CONTROLLER_H_
