#ifndef CEF_RUNTIME_ENGINE_VIEWS_IMPL_H_
#define CEF_RUNTIME_ENGINE_VIEWS_IMPL_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "include/views/cef_browser_view.h"
#include "include/views/cef_browser_view_delegate.h"
#include "include/views/cef_window.h"
#include "include/views/cef_window_delegate.h"
#include "runtime/engine/browser_impl.h"
#include "runtime/engine/view_base.h"
#include "runtime/engine/window_owner.h"
#include "runtime/engine/x_windows.h"

namespace runtime::engine {

class WindowImpl;

// A browser view: the page area of a Chromium app window. Its browser
// starts when the view is added to a window.
class BrowserViewImpl : public ViewBase<CefBrowserView> {
 public:
  BrowserViewImpl(CefRefPtr<BrowserImpl> browser,
                  CefRefPtr<CefBrowserViewDelegate> delegate);
  ~BrowserViewImpl() override;

  CefRefPtr<BrowserImpl> browser_impl() { return browser_; }
  CefRefPtr<CefBrowserViewDelegate> delegate() { return delegate_; }
  void set_window(WindowImpl* window) { window_ = window; }
  // Called when the view is added to a window of `window_style`.
  void AdoptWindowStyle(cef_runtime_style_t window_style);
  WindowImpl* window() { return window_; }

  // CefBrowserView:
  CefRefPtr<CefBrowser> GetBrowser() override;
  cef_runtime_style_t GetRuntimeStyle() override;

  // CefView:
  CefRefPtr<CefBrowserView> AsBrowserView() override { return this; }
  CefString GetTypeString() override { return "BrowserView"; }
  bool IsValid() override;
  bool IsAttached() override { return window_ != nullptr; }
  CefRefPtr<CefViewDelegate> GetDelegate() override { return delegate_.get(); }
  CefRefPtr<CefWindow> GetWindow() override;
  CefRefPtr<CefView> GetParentView() override;
  void RequestFocus() override;
  bool HasFocus() override;

 private:
  CefRefPtr<BrowserImpl> browser_;
  CefRefPtr<CefBrowserViewDelegate> delegate_;
  cef_runtime_style_t requested_style_ = CEF_RUNTIME_STYLE_DEFAULT;
  WindowImpl* window_ = nullptr;

  IMPLEMENT_REFCOUNTING(BrowserViewImpl);
};

// A top-level views window: one Chromium app window, known on the X side by
// the top-level window Chromium made for it.
class WindowImpl : public ViewBase<CefWindow> {
 public:
  WindowImpl(CefRefPtr<CefWindowDelegate> delegate,
             std::weak_ptr<WindowOwner> owner);
  ~WindowImpl() override;

  // Reads the delegate's answers that fix the window's kind.
  void QueryDelegate();

  // UI thread, from the engine.
  void OnXWindowReady(unsigned long x_window);
  void OnIconified();
  // The window manager changed the window's state.
  void OnWmStateChanged();
  // The page entered or left element full screen. Chromium takes the window
  // out of full screen when the page leaves it; a window that its client
  // made full screen goes straight back.
  void OnPageFullscreenChanged();
  // The window's browser has closed (after OnBeforeClose): the window goes.
  void OnBrowserClosed();
  // Runs CanClose for a close that the user started on the window itself.
  void AskCanClose();
  unsigned long x_window() const { return x_window_; }
  BrowserViewImpl* browser_view();

  // CefWindow:
  void Show() override;
  void Hide() override;
  void Close() override;
  bool IsClosed() override { return closed_; }
  void Activate() override;
  bool IsActive() override;
  void BringToTop() override { Activate(); }
  void SetAlwaysOnTop(bool on_top) override;
  bool IsAlwaysOnTop() override { return always_on_top_; }
  void Maximize() override;
  void Minimize() override;
  void Restore() override;
  void SetFullscreen(bool fullscreen) override;
  bool IsMaximized() override;
  bool IsMinimized() override;
  bool IsFullscreen() override;
  CefRefPtr<CefView> GetFocusedView() override;
  void SetTitle(const CefString& title) override;
  CefString GetTitle() override;
  CefRect GetClientAreaBoundsInScreen() override { return GetBounds(); }
  // Window geometry is the X window's, in screen coordinates.
  void SetBounds(const CefRect& bounds) override;
  CefRect GetBounds() override;
  CefRect GetBoundsInScreen() override { return GetBounds(); }
  void SetSize(const CefSize& size) override;
  CefSize GetSize() override;
  void SetPosition(const CefPoint& position) override;
  CefPoint GetPosition() override;
  CefWindowHandle GetWindowHandle() override { return x_window_; }
  cef_runtime_style_t GetRuntimeStyle() override { return runtime_style_; }

  // CefPanel:
  CefRefPtr<CefWindow> AsWindow() override { return this; }
  void Layout() override {}
  void AddChildView(CefRefPtr<CefView> view) override;
  void AddChildViewAt(CefRefPtr<CefView> view, int /*index*/) override {
    AddChildView(view);
  }
  void RemoveChildView(CefRefPtr<CefView> view) override;
  void RemoveAllChildViews() override;
  size_t GetChildViewCount() override { return children_.size(); }
  CefRefPtr<CefView> GetChildViewAt(int index) override;

  // CefView:
  CefRefPtr<CefPanel> AsPanel() override { return this; }
  CefString GetTypeString() override { return "Window"; }
  bool IsValid() override { return !closed_; }
  bool IsAttached() override { return true; }
  CefRefPtr<CefViewDelegate> GetDelegate() override { return delegate_.get(); }
  CefRefPtr<CefWindow> GetWindow() override { return this; }
  void RequestFocus() override { Activate(); }

 private:
  // The runtime's X connection while the engine runs and it is open, else
  // null. Valid for the current task.
  XWindows* X();

  // Size and place from the delegate (initial bounds, else preferred
  // size), and its minimum size.
  void ApplyDelegateSize();
  // The first Show() shows the window in the delegate's initial state.
  void ApplyInitialShowState();

  CefRefPtr<CefWindowDelegate> delegate_;
  const std::weak_ptr<WindowOwner> owner_;
  std::vector<CefRefPtr<CefView>> children_;
  unsigned long x_window_ = 0;
  bool frameless_ = false;
  bool can_minimize_ = true;
  cef_show_state_t initial_show_state_ = CEF_SHOW_STATE_NORMAL;
  bool initial_state_applied_ = false;
  cef_runtime_style_t runtime_style_ = CEF_RUNTIME_STYLE_CHROME;
  bool shown_ = false;
  bool closed_ = false;
  bool fullscreen_ = false;
  // How many more times the window is put back into full screen before the
  // page changes its full-screen state again: bounds a tug of war with
  // whatever else takes the window out of full screen.
  int fullscreen_restores_left_ = 0;
  bool always_on_top_ = false;
  std::string title_;
  bool title_set_ = false;
  // Asked for before the X window was known: moves too (or size only).
  std::optional<CefRect> requested_bounds_;
  bool requested_move_ = false;

  IMPLEMENT_REFCOUNTING(WindowImpl);
};

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_VIEWS_IMPL_H_
