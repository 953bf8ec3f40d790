#ifndef CEF_RUNTIME_ENGINE_BRIDGE_SCRIPT_H_
#define CEF_RUNTIME_ENGINE_BRIDGE_SCRIPT_H_

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace runtime::engine {

// The binding through which page stubs reach the runtime, and the global
// through which the runtime reaches the page side of the bridge.
inline constexpr char kBridgeBinding[] = "__cefRuntimeBridge";
inline constexpr char kBridgeInternals[] = "__cefRuntimeBridgeInternals";

// The arguments a page stub checks itself before the call leaves the page,
// so that a bad call throws at once, as the native function would.
inline constexpr char kCheckQuery[] = "query";    // the router's query
inline constexpr char kCheckCancel[] = "cancel";  // the router's cancel

// A global function that renderer code installs in every context.
struct PageFunction {
  std::string name;
  int attributes = 0;  // CEF property attributes
  std::string check;   // "", kCheckQuery or kCheckCancel
};

// The longest call (its JSON text, in UTF-16 units) that a stub hands on.
// Every unit may take six bytes on the DevTools pipe, and the call must fit
// the runtime's channels whole. A longer query fails at once.
inline constexpr int kMaxPageCallLength = 40 * 1024 * 1024;

struct BridgeOptions {
  // Their stubs exist before any page script.
  std::vector<PageFunction> functions;
  // Those of them that give back a value: their stubs return a token that
  // stands for it. The others return undefined.
  std::vector<std::string> value_functions;
  // Alloy style: the mouse's back and forward buttons do not navigate (the
  // page still gets their events).
  bool block_history_buttons = false;
  // The client's context menu is empty: no menu at all.
  bool suppress_context_menu = false;
};

// The script run in every frame before its own scripts.
std::string BridgeScript(const BridgeOptions& options);

// The token of a page call's text ({"k":...,"a":[...],"tk":123}), read from
// its end, where the stubs write it, so that even a call whose text cannot
// be read can be failed; 0 when it has none.
int64_t CallToken(std::string_view text);

// What the renderer helper gets for a page call: the stub's text `payload`
// (read as `call`) with the call's type and `context_id` added at its end.
// Empty for a payload that is no stub's call: no object, no string "k", or
// a member other than "k", "a" and "tk".
std::string PageCallMessage(std::string_view payload,
                            const nlohmann::json& call,
                            int context_id);

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_BRIDGE_SCRIPT_H_
