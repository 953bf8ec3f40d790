#include "runtime/engine/page_key_event.h"

#include <nlohmann/json.hpp>

#include "include/internal/cef_types.h"

namespace runtime::engine {

namespace {

// The frame that holds the focus is the one whose document has it while its
// focused element is no frame of its own (its ancestors have the focus too,
// with the frame element focused).
constexpr char kDispatch[] = R"JS((() => {
  const init = INIT;
  if (!document.hasFocus()) return;
  let target = document.activeElement;
  while (target && target.shadowRoot && target.shadowRoot.activeElement) {
    target = target.shadowRoot.activeElement;
  }
  if (target && /^(IFRAME|FRAME|OBJECT|EMBED|FENCEDFRAME)$/.test(
      target.tagName)) {
    return;
  }
  target = target || document.body || document.documentElement;
  if (!target) return;
  const event = new KeyboardEvent(init.type, Object.assign({
      bubbles: true, cancelable: true, composed: true, view: window},
      init.fields));
  for (const name of ['keyCode', 'which']) {
    Object.defineProperty(event, name, {value: init.keyCode});
  }
  target.dispatchEvent(event);
})())JS";

}  // namespace

std::string PageKeyEventScript(const CefKeyEvent& event,
                               const keys::DomKeyboardEvent& dom) {
  const uint32_t flags = event.modifiers;
  const nlohmann::json init = {
      {"type", event.type == KEYEVENT_KEYUP ? "keyup" : "keydown"},
      {"keyCode", dom.key_code},
      {"fields",
       {{"key", dom.key},
        {"code", dom.code},
        {"location", dom.location},
        {"ctrlKey", (flags & EVENTFLAG_CONTROL_DOWN) != 0},
        {"shiftKey", (flags & EVENTFLAG_SHIFT_DOWN) != 0},
        {"altKey", (flags & EVENTFLAG_ALT_DOWN) != 0},
        {"metaKey", (flags & EVENTFLAG_COMMAND_DOWN) != 0},
        {"repeat", (flags & EVENTFLAG_IS_REPEAT) != 0}}}};
  std::string script(kDispatch);
  const std::string marker = "INIT";
  script.replace(
      script.find(marker), marker.size(),
      init.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace));
  return script;
}

}  // namespace runtime::engine
