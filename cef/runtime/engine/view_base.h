/*
 * Supplies the bookkeeping half of a CEF view interface as a template mixin. Id, group id, bounds,
 * insets, visibility, enablement, focusability and background colour are stored in plain fields
 * and read back unchanged. The layout calls do nothing. Size queries ask the view's delegate first
 * and fall back to the stored bounds. The derived class supplies GetTypeString, GetDelegate and
 * IsAttached, which ToString, the size queries and IsDrawn call.
 */
#ifndef CEF_RUNTIME_ENGINE_VIEW_BASE_H_
#define CEF_RUNTIME_ENGINE_VIEW_BASE_H_

#include <string>

#include "include/views/cef_view.h"
#include "include/views/cef_view_delegate.h"

namespace runtime::engine {

// The parts of CefView that the runtime keeps as plain state: every view
// here is a whole Chromium window or the page inside it, so layout, ids and
// colours are remembered but change nothing on screen.
template <class Interface>
class ViewBase : public Interface {
 public:
  CefRefPtr<CefBrowserView> AsBrowserView() override { return nullptr; }
  CefRefPtr<CefPanel> AsPanel() override { return nullptr; }
  CefString ToString(bool /*include_children*/) override {
    return this->GetTypeString();
  }
  bool IsSame(CefRefPtr<CefView> that) override {
    // Identity comparison: the same object, not an equal one.
    return that && that.get() == static_cast<CefView*>(this);
  }
  int GetID() override { return id_; }
  void SetID(int id) override { id_ = id; }
  int GetGroupID() override { return group_id_; }
  void SetGroupID(int group_id) override { group_id_ = group_id; }
  CefRefPtr<CefView> GetParentView() override { return nullptr; }
  CefRefPtr<CefView> GetViewForID(int id) override {
    // There are no children to search, so only the view's own id matches.
    return id == id_ ? this : nullptr;
  }
  void SetBounds(const CefRect& bounds) override { bounds_ = bounds; }
  CefRect GetBounds() override { return bounds_; }
  // No parent offset is applied, so screen bounds equal the stored bounds.
  CefRect GetBoundsInScreen() override { return bounds_; }
  // Only the size changes and the stored x and y are kept, as SetPosition keeps the size.
  void SetSize(const CefSize& size) override {
    bounds_.width = size.width;
    bounds_.height = size.height;
  }
  CefSize GetSize() override { return CefSize(bounds_.width, bounds_.height); }
  void SetPosition(const CefPoint& position) override {
    bounds_.x = position.x;
    bounds_.y = position.y;
  }
  CefPoint GetPosition() override { return CefPoint(bounds_.x, bounds_.y); }
  void SetInsets(const CefInsets& insets) override { insets_ = insets; }
  CefInsets GetInsets() override { return insets_; }
  // The delegate's sizes come first, as in CEF; a view's own preferred
  // size is the one it has.
  CefSize GetPreferredSize() override {
    CefRefPtr<CefViewDelegate> delegate = this->GetDelegate();
    const CefSize size =
        delegate ? delegate->GetPreferredSize(this) : CefSize();
    // An empty answer, including no delegate, falls back to the stored size. A delegate returning
    // 0x0 on a view sized 800x600 yields 800x600.
    return size.IsEmpty() ? this->GetSize() : size;
  }
  // Because of the fallback, a view without a delegate answer keeps its own size.
  void SizeToPreferredSize() override { this->SetSize(GetPreferredSize()); }
  CefSize GetMinimumSize() override {
    CefRefPtr<CefViewDelegate> delegate = this->GetDelegate();
    return delegate ? delegate->GetMinimumSize(this) : CefSize();
  }
  CefSize GetMaximumSize() override {
    CefRefPtr<CefViewDelegate> delegate = this->GetDelegate();
    return delegate ? delegate->GetMaximumSize(this) : CefSize();
  }
  int GetHeightForWidth(int width) override {
    CefRefPtr<CefViewDelegate> delegate = this->GetDelegate();
    const int height = delegate ? delegate->GetHeightForWidth(this, width) : 0;
    // A delegate answer of 0 or below gives the stored height instead.
    return height > 0 ? height : this->GetSize().height;
  }
  void InvalidateLayout() override {}
  void SetVisible(bool visible) override { visible_ = visible; }
  bool IsVisible() override { return visible_; }
  // Visible alone is not enough: the view must also be attached to a window.
  bool IsDrawn() override { return visible_ && this->IsAttached(); }
  void SetEnabled(bool enabled) override { enabled_ = enabled; }
  bool IsEnabled() override { return enabled_; }
  void SetFocusable(bool focusable) override { focusable_ = focusable; }
  bool IsFocusable() override { return focusable_; }
  // Tracks the same flag as IsFocusable; there is no separate accessibility setting.
  bool IsAccessibilityFocusable() override { return focusable_; }
  // Focus is never reported here; derived views that track it override this.
  bool HasFocus() override { return false; }
  void SetBackgroundColor(cef_color_t color) override { background_ = color; }
  cef_color_t GetBackgroundColor() override { return background_; }

 private:
  int id_ = 0;
  // Starts at -1, while the view id starts at 0.
  int group_id_ = -1;
  CefRect bounds_;
  CefInsets insets_;
  bool visible_ = true;
  bool enabled_ = true;
  bool focusable_ = true;
  cef_color_t background_ = 0xFFFFFFFF;
};

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_VIEW_BASE_H_
