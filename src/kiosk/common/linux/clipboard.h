// The X selection work behind kiosk::AppClearPasteboard. Only
// AppClearPasteboard (kiosk.h) is meant for the rest of the kiosk; the steps
// are declared here so the clipboard's own tests can drive them.

#ifndef SRC_KIOSK_COMMON_LINUX_CLIPBOARD_H_
#define SRC_KIOSK_COMMON_LINUX_CLIPBOARD_H_

#include <X11/Xlib.h>

#include <chrono>
#include <memory>

namespace kiosk {

// The longest the clearing waits for any one selection event.
inline constexpr std::chrono::milliseconds kSelectionEventTimeout{500};

// State of the clearing call in progress (one call at a time).
extern ::Display* display;  // the call's private connection
extern ::Window window;     // its selection window
extern Atom targets_atom;   // "TARGETS"
extern Atom text_atom;      // "TEXT"
extern Atom UTF8;           // "UTF8_STRING", or STRING without it
extern Atom XA_STRING;      // STRING
extern Atom XA_ATOM;        // ATOM

// Takes |selection| with empty text and serves one request for it.
void XCopy(Atom selection);
// The CLIPBOARD text, or null.
std::unique_ptr<char[]> XPaste();
// The CLIPBOARD text converted to |target|, or null.
std::unique_ptr<char[]> XPasteType(Atom target);

}  // namespace kiosk

#endif  // SRC_KIOSK_COMMON_LINUX_CLIPBOARD_H_
