#ifndef CEF_RUNTIME_ENGINE_BRIDGE_SCRIPT_H_
#define CEF_RUNTIME_ENGINE_BRIDGE_SCRIPT_H_

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace runtime::engine {

// The binding through which page stubs reach the runtime, and the global
// through which the runtime reaches the page side of the bridge.
inline constexpr char kBridgeBinding[] = "__cefRuntimeBridge";
inline constexpr char kBridgeInternals[] = "__cefRuntimeBridgeInternals";

struct BridgeOptions {
  // Global functions that renderer code installs in every context (name,
  // CEF property attributes): their stubs exist before any page script.
  std::vector<std::pair<std::string, int>> functions;
  // Those of them whose handler returned nothing when last called: their
  // stubs return undefined (the others a token for their return value).
  std::vector<std::string> void_functions;
  // Alloy style: the mouse's back and forward buttons do not navigate (the
  // page still gets their events).
  bool block_history_buttons = false;
  // The client's context menu is empty: no menu at all.
  bool suppress_context_menu = false;
};

// The script run in every frame before its own scripts.
std::string BridgeScript(const BridgeOptions& options);

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_BRIDGE_SCRIPT_H_
