/*
 * Implements the CefBrowserHost interface over a BrowserImpl reference that can be cut loose.
 * Callers on any thread copy that reference under a mutex, then either answer from it directly or
 * post the work to the UI thread, where the browser's owner acts. Once Detach has run, the host
 * holds no browser and its methods fall back to defaults: null handles, zoom 0, and closing
 * reported as done. The client and the windowless flag are copied at construction, so they remain
 * available after detaching.
 */
#include "runtime/engine/browser_host_impl.h"

#include "runtime/engine/browser_impl.h"
#include "runtime/engine/task_util.h"

namespace runtime::engine {

BrowserHostImpl::BrowserHostImpl(CefRefPtr<BrowserImpl> browser)
    : browser_(browser),
      client_(browser->client()),
      windowless_(browser->windowless()) {}

BrowserHostImpl::~BrowserHostImpl() = default;

// The old reference is swapped into a local declared before the lock. Because locals are destroyed
// in reverse order, the lock is released first, so dropping the last reference never happens while
// the mutex is held.
void BrowserHostImpl::Detach() {
  CefRefPtr<BrowserImpl> browser;
  std::lock_guard<std::mutex> lock(mutex_);
  browser.swap(browser_);
}

CefRefPtr<BrowserImpl> BrowserHostImpl::browser() {
  std::lock_guard<std::mutex> lock(mutex_);
  return browser_;
}

CefRefPtr<CefBrowser> BrowserHostImpl::GetBrowser() {
  return browser().get();
}

void BrowserHostImpl::CloseBrowser(bool force_close) {
  auto b = browser();
  if (!b) {
    return;
  }
  // The owner is looked up when the task runs on the UI thread; a browser with no owner by then is
  // skipped.
  RunOn(TID_UI, [b, force_close] {
    if (auto owner = b->owner()) {
      owner->CloseBrowser(b, force_close);
    }
  });
}

// True only when there is no browser or it has closed. A browser already closing gives false with
// no second request; otherwise a non-forced close is posted and false is returned.
bool BrowserHostImpl::TryCloseBrowser() {
  auto b = browser();
  if (!b || b->state() == BrowserImpl::State::kClosed) {
    return true;
  }
  if (b->state() == BrowserImpl::State::kClosing) {
    return false;
  }
  CloseBrowser(false);
  return false;
}

bool BrowserHostImpl::IsReadyToBeClosed() {
  auto b = browser();
  return !b || b->state() == BrowserImpl::State::kClosing ||
         b->state() == BrowserImpl::State::kClosed;
}

// Only gaining focus is acted on; SetFocus(false) does nothing.
void BrowserHostImpl::SetFocus(bool focus) {
  auto b = browser();
  if (!b || !focus) {
    return;
  }
  RunOn(TID_UI, [b] {
    if (auto owner = b->owner()) {
      owner->Focus(b);
    }
  });
}

CefWindowHandle BrowserHostImpl::GetWindowHandle() {
  auto b = browser();
  return b ? b->x_window() : kNullWindowHandle;
}

CefWindowHandle BrowserHostImpl::GetOpenerWindowHandle() {
  auto b = browser();
  if (!b || !b->opener_id()) {
    return kNullWindowHandle;
  }
  auto owner = b->owner();
  auto opener = owner ? owner->FindBrowser(b->opener_id()) : nullptr;
  return opener ? opener->x_window() : kNullWindowHandle;
}

int BrowserHostImpl::GetOpenerIdentifier() {
  auto b = browser();
  return b ? b->opener_id() : 0;
}

bool BrowserHostImpl::HasView() {
  auto b = browser();
  return b && b->view() != nullptr;
}

CefRefPtr<CefClient> BrowserHostImpl::GetClient() {
  return client_;
}

CefRefPtr<CefRequestContext> BrowserHostImpl::GetRequestContext() {
  return CefRequestContext::GetGlobalContext();
}

// The allowed levels run from -8 to 8: at 8, IN is refused; at 0, RESET is refused. A windowless
// browser can never zoom.
bool BrowserHostImpl::CanZoom(cef_zoom_command_t command) {
  if (windowless_) {
    return false;
  }
  double level = GetZoomLevel();
  switch (command) {
    case CEF_ZOOM_COMMAND_OUT:
      return level > -8.0;
    case CEF_ZOOM_COMMAND_RESET:
      return level != 0.0;
    case CEF_ZOOM_COMMAND_IN:
      return level < 8.0;
  }
  return false;
}

// Each step adds or subtracts 1.0 from the level read now; e.g. from 2.0, OUT requests 1.0, and
// the change is applied later on the UI thread.
void BrowserHostImpl::Zoom(cef_zoom_command_t command) {
  double level = GetZoomLevel();
  switch (command) {
    case CEF_ZOOM_COMMAND_OUT:
      SetZoomLevel(level - 1.0);
      break;
    case CEF_ZOOM_COMMAND_RESET:
      SetZoomLevel(0.0);
      break;
    case CEF_ZOOM_COMMAND_IN:
      SetZoomLevel(level + 1.0);
      break;
  }
}

double BrowserHostImpl::GetZoomLevel() {
  auto b = browser();
  return b ? b->zoom_level() : 0.0;
}

void BrowserHostImpl::SetZoomLevel(double zoomLevel) {
  auto b = browser();
  if (!b) {
    return;
  }
  RunOn(TID_UI, [b, zoomLevel] {
    if (auto owner = b->owner()) {
      owner->SetZoomLevel(b, zoomLevel);
    }
  });
}

void BrowserHostImpl::ShowDevTools(const CefWindowInfo& /*windowInfo*/,
                                   CefRefPtr<CefClient> /*client*/,
                                   const CefBrowserSettings& /*settings*/,
                                   const CefPoint& /*inspect_element_at*/) {
  auto b = browser();
  if (!b) {
    return;
  }
  RunOn(TID_UI, [b] {
    if (auto owner = b->owner()) {
      owner->ShowDevTools(b);
    }
  });
}

bool BrowserHostImpl::IsWindowRenderingDisabled() {
  return windowless_;
}

// Only windowless browsers have their view rect updated; for a windowed browser the call is
// ignored.
void BrowserHostImpl::WasResized() {
  auto b = browser();
  if (!b || !windowless_) {
    return;
  }
  RunOn(TID_UI, [b] {
    if (auto owner = b->owner()) {
      owner->UpdateViewRect(b);
    }
  });
}

// Answered only on the UI thread and only for a browser that has an X window; in every other case
// the result is false.
bool BrowserHostImpl::IsFullscreen() {
  auto b = browser();
  if (!b || !b->x_window() || !CefCurrentlyOn(TID_UI)) {
    return false;
  }
  auto owner = b->owner();
  return owner && owner->IsFullscreen(b);
}

// Without a browser, the style is taken from the windowless flag kept at construction.
cef_runtime_style_t BrowserHostImpl::GetRuntimeStyle() {
  auto b = browser();
  if (!b) {
    return windowless_ ? CEF_RUNTIME_STYLE_ALLOY : CEF_RUNTIME_STYLE_CHROME;
  }
  return b->runtime_style();
}

}  // namespace runtime::engine
