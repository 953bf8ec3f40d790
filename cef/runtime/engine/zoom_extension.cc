/*
 * Writes a Manifest V3 extension to disk and builds the script that asks its service worker to
 * zoom a tab. WriteZoomExtension creates the folder and writes manifest.json and worker.js from
 * the two embedded texts. ZoomSetScript returns one expression that calls runtimeSetZoom, a
 * function that exists only once worker.js has run in the worker.
 */
#include "runtime/engine/zoom_extension.h"

#include <errno.h>
#include <sys/stat.h>

#include <fstream>

#include <nlohmann/json.hpp>

namespace runtime::engine {

namespace {

constexpr char kManifest[] = R"({
  "manifest_version": 3,
  "name": "Runtime zoom",
  "version": "1.0",
  "permissions": ["tabs", "debugger"],
  "background": {"service_worker": "worker.js"}
})";

// chrome.debugger.getTargets() tells which tab a DevTools target id belongs
// to; attaching is never needed.
constexpr char kWorker[] = R"(
async function runtimeTabOf(targetId) {
  const targets = await chrome.debugger.getTargets();
  for (const t of targets) {
    if (t.id === targetId && t.tabId !== undefined) return t.tabId;
  }
  return -1;
}
self.runtimeSetZoom = async (targetId, factor) => {
  const tabId = await runtimeTabOf(targetId);
  if (tabId < 0) return false;
  await chrome.tabs.setZoomSettings(tabId, {mode: 'automatic', scope: 'per-tab'});
  await chrome.tabs.setZoom(tabId, factor);
  return true;
};
self.runtimeGetZoom = async (targetId) => {
  const tabId = await runtimeTabOf(targetId);
  if (tabId < 0) return 0;
  return await chrome.tabs.getZoom(tabId);
};
)";

bool WriteFile(const std::string& path, const char* text) {
  // Truncation replaces any earlier copy, so writing into a folder that already holds the
  // extension overwrites both files.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

bool WriteZoomExtension(const std::string& folder) {
  // EEXIST is accepted, so a folder left by an earlier run is reused.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return false;
  }
  // The && stops at the first failure: when manifest.json cannot be written, worker.js is not
  // attempted.
  return WriteFile(folder + "/manifest.json", kManifest) &&
         WriteFile(folder + "/worker.js", kWorker);
}

std::string ZoomSetScript(const std::string& target_id, double factor) {
  // Both values go through JSON dumps, so the id becomes a quoted, escaped string literal; for id
  // abc and factor 1.5 the text is runtimeSetZoom("abc", 1.5).
  return "typeof runtimeSetZoom === 'function' ? runtimeSetZoom(" +
         nlohmann::json(target_id).dump() + ", " +
         nlohmann::json(factor).dump() + ") : 'pending'";
}

}  // namespace runtime::engine
