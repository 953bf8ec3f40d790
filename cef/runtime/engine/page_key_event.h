#ifndef CEF_RUNTIME_ENGINE_PAGE_KEY_EVENT_H_
#define CEF_RUNTIME_ENGINE_PAGE_KEY_EVENT_H_

#include <string>

#include "include/internal/cef_types_wrappers.h"
#include "runtime/keys/dom_key_names.h"

namespace runtime::engine {

// A script that gives a key event to the page without the browser seeing
// it: run in every frame, it dispatches a "keydown" (for KEYEVENT_RAWKEYDOWN)
// or "keyup" KeyboardEvent at the focused element of the one frame that
// holds the focus, and does nothing in the others.
std::string PageKeyEventScript(const CefKeyEvent& event,
                               const keys::DomKeyboardEvent& dom);

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_PAGE_KEY_EVENT_H_
