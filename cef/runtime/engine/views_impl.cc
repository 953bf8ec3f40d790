/*
 * Implements CEF views on top of browsers the engine runs, with one X top-level window per
 * CefWindow. WindowImpl records what is asked of it (shown, title, bounds, full screen, always on
 * top) in fields. When OnXWindowReady hands it the X window, it replays that state; afterwards
 * each call goes straight to the XWindows reached through the weak WindowOwner. BrowserViewImpl
 * links a BrowserImpl to its delegate and to the window holding it, and adding it to a window
 * starts its browser. A close runs through the browser, and OnBrowserClosed then tears the window
 * down. The static entry points create objects only on the UI thread while a Context exists.
 */
#include "runtime/engine/views_impl.h"

#include <algorithm>
#include <optional>

#include "include/base/cef_logging.h"
#include "runtime/engine/engine_context.h"

namespace runtime::engine {

// ---------------------------------------------------------- BrowserViewImpl

BrowserViewImpl::BrowserViewImpl(CefRefPtr<BrowserImpl> browser,
                                 CefRefPtr<CefBrowserViewDelegate> delegate)
    : browser_(browser), delegate_(delegate) {
  // The back pointer lets CefBrowserView::GetForBrowser find this view from a browser.
  browser_->set_view(this);
  if (delegate_) {
    // The delegate's own request is kept so that AdoptWindowStyle can tell "no preference" apart
    // from an explicit style.
    requested_style_ = delegate_->GetBrowserRuntimeStyle();
  }
  // Set now, and possibly replaced by the window's style when the view is added to a window.
  browser_->set_runtime_style(requested_style_);
}

BrowserViewImpl::~BrowserViewImpl() {
  // The pointer is cleared only if it still names this view, so a later view set on the same
  // browser is left alone.
  if (browser_ && browser_->view() == this) {
    browser_->set_view(nullptr);
  }
}

CefRefPtr<CefBrowser> BrowserViewImpl::GetBrowser() {
  auto state = browser_->state();
  // While the browser is still being created, or once it has closed, callers get null.
  if (state == BrowserImpl::State::kOpen ||
      state == BrowserImpl::State::kClosing) {
    return browser_.get();
  }
  return nullptr;
}

cef_runtime_style_t BrowserViewImpl::GetRuntimeStyle() {
  return browser_->runtime_style();
}

void BrowserViewImpl::AdoptWindowStyle(cef_runtime_style_t window_style) {
  // An Alloy-style window hosts Alloy-style browsers only: a view that
  // asked for no particular style takes the window's.
  if (requested_style_ == CEF_RUNTIME_STYLE_DEFAULT &&
      browser_->state() == BrowserImpl::State::kCreating) {
    // An explicit request, or a browser already past creation, keeps its style.
    browser_->set_runtime_style(window_style);
  }
}

bool BrowserViewImpl::IsValid() {
  return browser_->state() != BrowserImpl::State::kClosed;
}

CefRefPtr<CefWindow> BrowserViewImpl::GetWindow() {
  return window_;
}

CefRefPtr<CefView> BrowserViewImpl::GetParentView() {
  // Null while the view is in no window.
  return window_ ? CefRefPtr<CefView>(window_) : nullptr;
}

void BrowserViewImpl::RequestFocus() {
  // Focus goes through the browser's owner; without one the call does nothing.
  if (auto owner = browser_->owner()) {
    owner->Focus(browser_);
  }
}

bool BrowserViewImpl::HasFocus() {
  // The view counts as focused whenever its window is active.
  return window_ && window_->IsActive();
}

// --------------------------------------------------------------- WindowImpl

WindowImpl::WindowImpl(CefRefPtr<CefWindowDelegate> delegate,
                       std::weak_ptr<WindowOwner> owner)
    : delegate_(delegate), owner_(std::move(owner)) {}

WindowImpl::~WindowImpl() = default;

XWindows* WindowImpl::X() {
  // Once the owner is gone this returns null, and every X call in this file is skipped.
  auto owner = owner_.lock();
  return owner ? owner->x() : nullptr;
}

void WindowImpl::QueryDelegate() {
  if (!delegate_) {
    return;
  }
  frameless_ = delegate_->IsFrameless(this);
  can_minimize_ = delegate_->CanMinimize(this);
  initial_show_state_ = delegate_->GetInitialShowState(this);
  // Anything other than Alloy, including the default, becomes Chrome.
  runtime_style_ = delegate_->GetWindowRuntimeStyle() == CEF_RUNTIME_STYLE_ALLOY
                       ? CEF_RUNTIME_STYLE_ALLOY
                       : CEF_RUNTIME_STYLE_CHROME;
}

BrowserViewImpl* WindowImpl::browser_view() {
  for (auto& child : children_) {
    // The first browser view child is taken. The static_cast assumes every browser view here is a
    // BrowserViewImpl.
    if (auto view = child->AsBrowserView()) {
      return static_cast<BrowserViewImpl*>(view.get());
    }
  }
  return nullptr;
}

void WindowImpl::OnXWindowReady(unsigned long x_window) {
  // Stored before the check, so GetWindowHandle reports the X window even when there is no X
  // connection.
  x_window_ = x_window;
  XWindows* x = X();
  if (!x || !x_window_) {
    return;
  }
  x->Watch(x_window_);
  if (delegate_) {
    CefLinuxWindowProperties properties;
    if (delegate_->GetLinuxWindowProperties(this, properties)) {
      const std::string name = CefString(&properties.wm_class_name).ToString();
      const std::string class_name =
          CefString(&properties.wm_class_class).ToString();
      auto owner = owner_.lock();
      // An empty name or class from the delegate falls back to the program name.
      const std::string fallback = owner ? owner->program_name() : "";
      x->SetClass(x_window_, name.empty() ? fallback : name,
                  class_name.empty() ? fallback : class_name);
    }
  }
  // Called only when the window differs from a framed, minimisable one.
  if (frameless_ || !can_minimize_) {
    x->SetDecorated(x_window_, !frameless_, can_minimize_);
  }
  // The delegate sizes the window first, then bounds asked for before the X window existed
  // override them. requested_move_ decides whether that replay also moves the window.
  ApplyDelegateSize();
  if (requested_bounds_) {
    x->SetBounds(x_window_, requested_move_, requested_bounds_->x,
                 requested_bounds_->y, requested_bounds_->width,
                 requested_bounds_->height);
    requested_bounds_.reset();
  }
  // title_set_ tells an empty title set by the client apart from a title never set.
  if (title_set_) {
    x->SetTitle(x_window_, title_);
  }
  if (fullscreen_) {
    x->SetFullscreen(x_window_, true);
  }
  if (always_on_top_) {
    x->SetAbove(x_window_, true);
  }
  // A Show() that came before the X window was known is only recorded; it takes effect here.
  if (shown_) {
    x->Show(x_window_);
    x->Activate(x_window_);
    ApplyInitialShowState();
  }
}

void WindowImpl::ApplyDelegateSize() {
  XWindows* x = X();
  if (!x || !x_window_ || !delegate_) {
    return;
  }
  CefRefPtr<CefWindow> self = this;
  const CefSize minimum = delegate_->GetMinimumSize(self);
  // Both sides must be positive, or no minimum is set.
  if (minimum.width > 0 && minimum.height > 0) {
    x->SetMinimumSize(x_window_, minimum.width, minimum.height);
  }
  const CefRect bounds = delegate_->GetInitialBounds(self);
  // Initial bounds win and also move the window. A preferred size below only resizes it.
  if (!bounds.IsEmpty()) {
    x->SetBounds(x_window_, true, bounds.x, bounds.y, bounds.width,
                 bounds.height);
    return;
  }
  CefSize preferred = delegate_->GetPreferredSize(self);
  if (preferred.IsEmpty()) {
    // A window's preferred size is its contents'.
    if (BrowserViewImpl* view = browser_view(); view && view->delegate()) {
      // With no window-level answer, the window takes its browser view delegate's preferred size.
      preferred = view->delegate()->GetPreferredSize(view);
    }
  }
  if (!preferred.IsEmpty()) {
    // The minimum wins per side: preferred 640x480 with minimum 800x600 gives 800x600.
    x->SetBounds(x_window_, false, 0, 0,
                 std::max(preferred.width, minimum.width),
                 std::max(preferred.height, minimum.height));
  }
}

void WindowImpl::ApplyInitialShowState() {
  XWindows* x = X();
  if (initial_state_applied_ || !x || !x_window_) {
    return;
  }
  // The flag is set only once an X window exists. A Show() before that still gets the initial
  // state at OnXWindowReady, and later Show() calls do not re-apply it.
  initial_state_applied_ = true;
  switch (initial_show_state_) {
    case CEF_SHOW_STATE_MAXIMIZED:
      x->SetMaximized(x_window_, true);
      break;
    case CEF_SHOW_STATE_MINIMIZED:
      // A minimised initial state is ignored for a window that may not be minimised.
      if (can_minimize_) {
        x->Iconify(x_window_);
      }
      break;
    case CEF_SHOW_STATE_FULLSCREEN:
      // Recorded as client full screen so that OnWmStateChanged puts the window back if the page
      // leaves full screen.
      fullscreen_ = true;
      x->SetFullscreen(x_window_, true);
      break;
    default:
      break;
  }
}

void WindowImpl::OnIconified() {
  // Only a window that may not be minimised, and is still open, reacts.
  if (can_minimize_ || closed_) {
    return;
  }
  // The window may not be minimised: put it straight back.
  if (XWindows* x = X()) {
    x->Show(x_window_);
    x->Activate(x_window_);
  }
}

void WindowImpl::OnWmStateChanged() {
  if (fullscreen_restores_left_ <= 0 || !fullscreen_ || closed_) {
    return;
  }
  XWindows* x = X();
  // A window still in full screen needs nothing and spends none of the budget.
  if (!x || !x_window_ || x->IsFullscreen(x_window_)) {
    return;
  }
  // With kRestoresPerChange at 3, up to three exits from full screen after a page change are
  // undone. A fourth stays until the page changes again.
  --fullscreen_restores_left_;
  LOG(INFO) << "The page left full screen; the window stays full screen";
  x->SetFullscreen(x_window_, true);
}

void WindowImpl::OnPageFullscreenChanged() {
  constexpr int kRestoresPerChange = 3;
  if (!fullscreen_ || closed_) {
    return;
  }
  fullscreen_restores_left_ = kRestoresPerChange;
  // Checked at once, in case the window has already left full screen.
  OnWmStateChanged();
}

void WindowImpl::AskCanClose() {
  // The close is already under way, so a refusal can only be logged.
  if (delegate_ && !delegate_->CanClose(this)) {
    LOG(WARNING) << "The window was closed although CanClose refused it";
  }
}

void WindowImpl::OnBrowserClosed() {
  // Guards against teardown running twice.
  if (closed_) {
    return;
  }
  closed_ = true;
  // Keeps this window alive until the end, since RemoveWindow may drop the last other reference.
  CefRefPtr<WindowImpl> self = this;
  if (delegate_) {
    delegate_->OnWindowClosing(this);
    delegate_->OnWindowDestroyed(this);
  }
  for (auto& child : children_) {
    if (auto view = child->AsBrowserView()) {
      // Browser views hold a raw pointer to this window, so it is cleared before the window goes.
      static_cast<BrowserViewImpl*>(view.get())->set_window(nullptr);
    }
  }
  children_.clear();
  // Releasing the delegate makes the delegate-dependent calls no-ops from here on.
  delegate_ = nullptr;
  if (auto owner = owner_.lock()) {
    owner->RemoveWindow(this);
  }
}

void WindowImpl::Show() {
  if (closed_) {
    return;
  }
  // Recorded even without an X window, so that OnXWindowReady can show it later.
  shown_ = true;
  if (XWindows* x = X(); x && x_window_) {
    x->Show(x_window_);
    x->Activate(x_window_);
    ApplyInitialShowState();
  }
}

void WindowImpl::Hide() {
  shown_ = false;
  if (XWindows* x = X(); x && x_window_) {
    x->Hide(x_window_);
  }
}

void WindowImpl::Close() {
  if (closed_) {
    return;
  }
  // Unlike AskCanClose, a refusal here stops the close.
  if (delegate_ && !delegate_->CanClose(this)) {
    return;
  }
  BrowserViewImpl* view = browser_view();
  auto owner = view ? view->browser_impl()->owner() : nullptr;
  // While the browser lives, the close goes through it, and the window is torn down later when
  // OnBrowserClosed runs. Otherwise teardown happens at once.
  if (owner && view->browser_impl()->state() != BrowserImpl::State::kClosed) {
    owner->CloseBrowser(view->browser_impl(), false);
    return;
  }
  OnBrowserClosed();
}

void WindowImpl::Activate() {
  if (XWindows* x = X(); x && x_window_) {
    x->Activate(x_window_);
  }
}

void WindowImpl::SetAlwaysOnTop(bool on_top) {
  // Stored for IsAlwaysOnTop and for the replay in OnXWindowReady.
  always_on_top_ = on_top;
  if (XWindows* x = X(); x && x_window_) {
    x->SetAbove(x_window_, on_top);
  }
}

void WindowImpl::Maximize() {
  if (XWindows* x = X(); x && x_window_) {
    x->SetMaximized(x_window_, true);
  }
}

void WindowImpl::Minimize() {
  if (!can_minimize_) {
    return;
  }
  if (XWindows* x = X(); x && x_window_) {
    x->Iconify(x_window_);
  }
}

void WindowImpl::Restore() {
  if (XWindows* x = X(); x && x_window_) {
    x->SetMaximized(x_window_, false);
    x->SetFullscreen(x_window_, false);
    x->Show(x_window_);
  }
  // Clearing the flag stops OnWmStateChanged from pushing the window back into full screen.
  fullscreen_ = false;
}

void WindowImpl::SetFullscreen(bool fullscreen) {
  // Stored even without an X window; OnXWindowReady replays it.
  fullscreen_ = fullscreen;
  if (XWindows* x = X(); x && x_window_) {
    x->SetFullscreen(x_window_, fullscreen);
  }
}

void WindowImpl::SetBounds(const CefRect& bounds) {
  XWindows* x = X();
  if (!x || !x_window_) {
    // Remembered as a move plus resize, replayed in OnXWindowReady.
    requested_bounds_ = bounds;
    requested_move_ = true;
    return;
  }
  x->SetBounds(x_window_, true, bounds.x, bounds.y, bounds.width,
               bounds.height);
}

CefRect WindowImpl::GetBounds() {
  XWindows* x = X();
  if (x && x_window_) {
    if (std::optional<ScreenRect> area = x->ScreenBounds(x_window_)) {
      return CefRect(area->x, area->y, area->width, area->height);
    }
  }
  // Before the X window exists, the last requested bounds stand in for it, or an empty rect if
  // none.
  return requested_bounds_.value_or(CefRect());
}

void WindowImpl::SetSize(const CefSize& size) {
  XWindows* x = X();
  if (!x || !x_window_) {
    // Keeps any requested position but does not set requested_move_. A lone SetSize(800, 600)
    // therefore replays as a resize only.
    CefRect bounds = requested_bounds_.value_or(CefRect());
    bounds.width = size.width;
    bounds.height = size.height;
    requested_bounds_ = bounds;
    return;
  }
  x->SetBounds(x_window_, false, 0, 0, size.width, size.height);
}

CefSize WindowImpl::GetSize() {
  const CefRect bounds = GetBounds();
  return CefSize(bounds.width, bounds.height);
}

void WindowImpl::SetPosition(const CefPoint& position) {
  // Before the X window exists, the width and height come from the requested bounds, or are 0.
  const CefRect bounds = GetBounds();
  SetBounds(CefRect(position.x, position.y, bounds.width, bounds.height));
}

CefPoint WindowImpl::GetPosition() {
  const CefRect bounds = GetBounds();
  return CefPoint(bounds.x, bounds.y);
}

bool WindowImpl::IsActive() {
  XWindows* x = X();
  // Also false while hidden or closed, whatever X reports.
  return shown_ && !closed_ && x && x_window_ && x->IsActive(x_window_);
}

bool WindowImpl::IsMaximized() {
  XWindows* x = X();
  // Maximised is judged by the vertical flag alone.
  return x && x_window_ &&
         x->HasState(x_window_, "_NET_WM_STATE_MAXIMIZED_VERT");
}

bool WindowImpl::IsMinimized() {
  XWindows* x = X();
  return x && x_window_ && x->IsIconified(x_window_);
}

bool WindowImpl::IsFullscreen() {
  XWindows* x = X();
  if (x && x_window_) {
    return x->IsFullscreen(x_window_);
  }
  // Without an X window, the recorded request is reported.
  return fullscreen_;
}

CefRefPtr<CefView> WindowImpl::GetFocusedView() {
  BrowserViewImpl* view = browser_view();
  // The browser view is reported as focused whether or not it has focus.
  return view ? CefRefPtr<CefView>(view) : nullptr;
}

void WindowImpl::SetTitle(const CefString& title) {
  title_ = title.ToString();
  title_set_ = true;
  if (XWindows* x = X(); x && x_window_) {
    x->SetTitle(x_window_, title_);
  }
}

CefString WindowImpl::GetTitle() {
  if (XWindows* x = X(); x && x_window_) {
    return x->GetTitle(x_window_);
  }
  // The X window's title is preferred; the stored title is used only before it exists.
  return title_;
}

void WindowImpl::AddChildView(CefRefPtr<CefView> view) {
  if (!view || closed_) {
    return;
  }
  // A view already present is not added twice.
  for (auto& child : children_) {
    if (child.get() == view.get()) {
      return;
    }
  }
  children_.push_back(view);
  auto browser_view = view->AsBrowserView();
  if (!browser_view) {
    return;
  }
  auto* impl = static_cast<BrowserViewImpl*>(browser_view.get());
  impl->set_window(this);
  // The style is settled before CreateInWindow, so the browser starts with its final style.
  impl->AdoptWindowStyle(runtime_style_);
  if (auto owner = owner_.lock()) {
    // The browser is started only while it is still being created and has no target id yet.
    if (impl->browser_impl()->state() == BrowserImpl::State::kCreating &&
        impl->browser_impl()->target_id().empty()) {
      owner->CreateInWindow(impl->browser_impl(), this);
    }
  }
}

void WindowImpl::RemoveChildView(CefRefPtr<CefView> view) {
  for (auto it = children_.begin(); it != children_.end(); ++it) {
    if (it->get() == view.get()) {
      children_.erase(it);
      return;
    }
  }
}

void WindowImpl::RemoveAllChildViews() {
  children_.clear();
}

CefRefPtr<CefView> WindowImpl::GetChildViewAt(int index) {
  // Out-of-range and negative indexes give null.
  if (index < 0 || static_cast<size_t>(index) >= children_.size()) {
    return nullptr;
  }
  return children_[static_cast<size_t>(index)];
}

}  // namespace runtime::engine

// ------------------------------------------------------ static entry points

CefRefPtr<CefWindow> CefWindow::CreateTopLevelWindow(
    CefRefPtr<CefWindowDelegate> delegate) {
  using runtime::engine::Context;
  using runtime::engine::WindowImpl;
  Context* context = Context::Get();
  // Returns null off the UI thread or without a running Context.
  if (!context || !CefCurrentlyOn(TID_UI)) {
    return nullptr;
  }
  CefRefPtr<WindowImpl> window =
      new WindowImpl(delegate, context->window_owner());
  // The delegate's answers are fixed before the window is registered and before OnWindowCreated
  // lets the client use it.
  window->QueryDelegate();
  context->AddWindow(window);
  if (delegate) {
    delegate->OnWindowCreated(window.get());
  }
  return window.get();
}

CefRefPtr<CefBrowserView> CefBrowserView::CreateBrowserView(
    CefRefPtr<CefClient> client,
    const CefString& url,
    const CefBrowserSettings& /*settings*/,
    CefRefPtr<CefDictionaryValue> /*extra_info*/,
    CefRefPtr<CefRequestContext> /*request_context*/,
    CefRefPtr<CefBrowserViewDelegate> delegate) {
  using runtime::engine::BrowserViewImpl;
  using runtime::engine::Context;
  Context* context = Context::Get();
  if (!context || !CefCurrentlyOn(TID_UI)) {
    return nullptr;
  }
  // Settings, extra info and request context are not used. The browser starts only when this view
  // is added to a window.
  auto browser = context->NewBrowser(client, url.ToString(), false);
  return new BrowserViewImpl(browser, delegate);
}

CefRefPtr<CefBrowserView> CefBrowserView::GetForBrowser(
    CefRefPtr<CefBrowser> browser) {
  using runtime::engine::Context;
  Context* context = Context::Get();
  if (!context || !browser) {
    return nullptr;
  }
  auto impl = context->FindBrowser(browser->GetIdentifier());
  // Null for a browser that was not created through a browser view.
  if (!impl || !impl->view()) {
    return nullptr;
  }
  return impl->view();
}
