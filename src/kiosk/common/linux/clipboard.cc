// Empties the X clipboard: the kiosk takes over CLIPBOARD and then PRIMARY on
// a private X connection, offers empty text, and serves one request for it.
// It waits for requests only when a client that asks every new owner runs: a
// clipboard manager (one request), or mutter, which keeps a copy of the
// clipboard's text (its targets, then the text); no other client asks a new
// owner on its own. Its own read-back it serves itself. Every wait for a
// selection event is bounded, so a peer that never answers cannot hold up the
// caller.

#include "src/kiosk/common/linux/clipboard.h"

#include <poll.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "include/cef_browser.h"
#include "src/kiosk/common/linux/kiosk.h"
#include "src/kiosk/common/linux/x_properties.h"

namespace kiosk {

::Display* display = nullptr;
::Window window = 0;
Atom targets_atom = None;
Atom text_atom = None;
Atom UTF8 = None;
Atom XA_STRING = 31;  // predefined atom STRING
Atom XA_ATOM = 4;     // predefined atom ATOM

namespace {

using Clock = std::chrono::steady_clock;

// Takes the next event of the private connection into |event|; false when
// none arrived before |deadline|.
bool NextEventBefore(Clock::time_point deadline, XEvent* event) {
  for (;;) {
    if (XPending(display) > 0) {
      XNextEvent(display, event);
      return true;
    }
    const auto remaining =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (remaining.count() <= 0) {
      return false;
    }
    pollfd connection = {ConnectionNumber(display), POLLIN, 0};
    if (poll(&connection, 1, static_cast<int>(remaining.count())) < 0 &&
        errno != EINTR) {
      return false;
    }
  }
}

// Answers |request| with empty text in the form it asks for, or refuses it.
void AnswerSelectionRequest(const XSelectionRequestEvent& request) {
  XEvent reply = {};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  // Clients from before ICCCM 2 leave the property out and mean the target.
  reply.xselection.property =
      request.property != None ? request.property : request.target;
  reply.xselection.time = request.time;

  static const unsigned char kNoText[] = "";
  if (request.target == targets_atom) {
    XChangeProperty(display, request.requestor, reply.xselection.property,
                    XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&UTF8), 1);
  } else if (request.target == XA_STRING || request.target == text_atom) {
    XChangeProperty(display, request.requestor, reply.xselection.property,
                    XA_STRING, 8, PropModeReplace, kNoText, 0);
  } else if (request.target == UTF8) {
    XChangeProperty(display, request.requestor, reply.xselection.property, UTF8,
                    8, PropModeReplace, kNoText, 0);
  } else {
    reply.xselection.property = None;
  }
  XSendEvent(display, request.requestor, False, NoEventMask, &reply);
}

// True when a clipboard manager runs: it asks every new owner of the
// clipboard for its content.
bool ClipboardManagerRuns() {
  return XGetSelectionOwner(
             display, XInternAtom(display, "CLIPBOARD_MANAGER", False)) != None;
}

// True when the window manager is mutter. mutter keeps a copy of the
// clipboard's text without owning CLIPBOARD_MANAGER: it asks every new owner
// of CLIPBOARD for its targets and then for its text, and when the owner
// goes away it offers the last text it got. An owner that leaves before
// mutter had its targets brings the text of the owner before back.
bool WindowManagerKeepsClipboard() {
  const Atom version = XInternAtom(display, "_MUTTER_VERSION", True);
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (version == None || check == None) {
    return false;
  }
  const std::vector<::Window> wm_windows =
      WindowListProperty(display, DefaultRootWindow(display), check);
  if (wm_windows.size() != 1 || wm_windows[0] == None) {
    return false;
  }
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, wm_windows[0], version, 0, 0, False,
                         AnyPropertyType, &type, &format, &count, &remaining,
                         &data) == Success &&
      data) {
    XFree(data);
  }
  return type != None;
}

// What XCopy waits for after taking |selection|.
enum class Wait {
  kNothing,     // no client asks a new owner on its own
  kOneRequest,  // a clipboard manager asks once
  kText,        // mutter asks for the targets, then for the text
};

Wait WaitFor(Atom selection) {
  if (selection == XInternAtom(display, "CLIPBOARD", False) &&
      WindowManagerKeepsClipboard()) {
    return Wait::kText;
  }
  return ClipboardManagerRuns() ? Wait::kOneRequest : Wait::kNothing;
}

// Bytes held by |count| items of a property of |format| as Xlib returns it.
size_t PropertyBytes(int format, unsigned long count) {
  switch (format) {
    case 8:
      return count;
    case 16:
      return count * sizeof(short);
    case 32:
      return count * sizeof(long);
    default:
      return 0;
  }
}

}  // namespace

void XCopy(Atom selection) {
  // One bound for the whole takeover, however often another client takes
  // the selection back.
  const auto deadline = Clock::now() + kSelectionEventTimeout;
  const Wait wait = WaitFor(selection);
  bool take = true;
  for (;;) {
    if (take) {
      XSetSelectionOwner(display, selection, window, CurrentTime);
      if (XGetSelectionOwner(display, selection) != window ||
          wait == Wait::kNothing) {
        return;
      }
      take = false;
    }
    XEvent event;
    if (!NextEventBefore(deadline, &event)) {
      return;
    }
    if (event.type == SelectionClear) {
      take = true;
      continue;
    }
    if (event.type != SelectionRequest ||
        event.xselectionrequest.selection != selection) {
      return;
    }
    AnswerSelectionRequest(event.xselectionrequest);
    // Taking the selection again here would start mutter over: it asks
    // again whenever the owner sets the selection.
    if (wait != Wait::kText || event.xselectionrequest.target != targets_atom) {
      return;
    }
  }
}

std::unique_ptr<char[]> XPasteType(Atom target) {
  const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
  const Atom xsel_data = XInternAtom(display, "XSEL_DATA", False);
  XConvertSelection(display, clipboard, target, xsel_data, window, CurrentTime);
  XSync(display, False);

  // While the kiosk owns CLIPBOARD its own conversion comes back to it as a
  // request first: it serves that itself and waits on for the answer. Other
  // events are dropped, as no other client's request is served here.
  const auto deadline = Clock::now() + kSelectionEventTimeout;
  XEvent event;
  for (;;) {
    if (!NextEventBefore(deadline, &event)) {
      return nullptr;
    }
    if (event.type == SelectionRequest &&
        event.xselectionrequest.requestor == window) {
      AnswerSelectionRequest(event.xselectionrequest);
      continue;
    }
    if (event.type == SelectionNotify) {
      break;
    }
  }
  if (event.xselection.selection != clipboard ||
      event.xselection.property == None) {
    return nullptr;
  }

  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(display, event.xselection.requestor,
                     event.xselection.property, 0, 0x7fffffffL, False,
                     AnyPropertyType, &type, &format, &count, &remaining,
                     &data);
  std::unique_ptr<char[]> text;
  if (data && (type == UTF8 || type == XA_STRING)) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const size_t length = strnlen(bytes, PropertyBytes(format, count));
    text = std::make_unique<char[]>(length + 1);
    memcpy(text.get(), bytes, length);
    text[length] = '\0';
  }
  if (data) {
    XFree(data);
  }
  XDeleteProperty(display, event.xselection.requestor,
                  event.xselection.property);
  return text;
}

std::unique_ptr<char[]> XPaste() {
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", True);
  if (utf8 != None) {
    if (std::unique_ptr<char[]> text = XPasteType(utf8)) {
      return text;
    }
  }
  return XPasteType(XA_STRING);
}

void AppClearPasteboard(scoped_refptr<CefBrowser> /*browser*/) {
  display = XOpenDisplay(nullptr);
  if (!display) {
    return;
  }
  const int screen = DefaultScreen(display);
  window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 1, 1,
                               0, BlackPixel(display, screen),
                               WhitePixel(display, screen));
  targets_atom = XInternAtom(display, "TARGETS", False);
  text_atom = XInternAtom(display, "TEXT", False);
  UTF8 = XInternAtom(display, "UTF8_STRING", True);
  if (UTF8 == None) {
    UTF8 = XA_STRING;
  }

  XCopy(XInternAtom(display, "CLIPBOARD", False));
  XPaste();
  XCopy(XInternAtom(display, "PRIMARY", False));
  XPaste();

  XDestroyWindow(display, window);
  XCloseDisplay(display);
}

}  // namespace kiosk
