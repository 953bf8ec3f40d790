#ifndef CEF_RUNTIME_ENGINE_ZOOM_EXTENSION_H_
#define CEF_RUNTIME_ENGINE_ZOOM_EXTENSION_H_

#include <string>

namespace runtime::engine {

// The DevTools protocol has no page zoom. A small extension of ours gives
// Chromium's real browser zoom: its service worker exposes
// `runtimeSetZoom(targetId, factor)` and `runtimeGetZoom(targetId)`, which
// find the tab of a DevTools target and call chrome.tabs.setZoom/getZoom
// with per-tab scope.

// Writes the extension into `folder` (created when missing). False on error.
bool WriteZoomExtension(const std::string& folder);

// A script for the service worker that sets the zoom factor of a target:
// true when done, false when the target has no tab, "pending" while the
// worker has not run its script yet.
std::string ZoomSetScript(const std::string& target_id, double factor);

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_ZOOM_EXTENSION_H_
