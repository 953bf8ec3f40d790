// A view: an element of a views window. Use on the UI thread.

#ifndef CEF_INCLUDE_VIEWS_CEF_VIEW_H_
#define CEF_INCLUDE_VIEWS_CEF_VIEW_H_

#include "include/cef_base.h"
#include "include/views/cef_view_delegate.h"

class CefBrowserView;
class CefPanel;
class CefWindow;

// The base is virtual so that an object implementing this and another interface derived virtually
// from CefBaseRefCounted, such as CefViewDelegate, carries one shared reference count.
class CefView : public virtual CefBaseRefCounted {
 public:
  // AsBrowserView and AsPanel give typed access to the CefBrowserView and CefPanel interfaces
  // through the view itself rather than through a C++ cast.
  virtual CefRefPtr<CefBrowserView> AsBrowserView() = 0;
  virtual CefRefPtr<CefPanel> AsPanel() = 0;
  virtual CefString GetTypeString() = 0;
  virtual CefString ToString(bool include_children) = 0;
  virtual bool IsValid() = 0;
  virtual bool IsAttached() = 0;
  virtual bool IsSame(CefRefPtr<CefView> that) = 0;
  virtual CefRefPtr<CefViewDelegate> GetDelegate() = 0;
  virtual CefRefPtr<CefWindow> GetWindow() = 0;
  virtual int GetID() = 0;
  virtual void SetID(int id) = 0;
  virtual int GetGroupID() = 0;
  virtual void SetGroupID(int group_id) = 0;
  virtual CefRefPtr<CefView> GetParentView() = 0;
  virtual CefRefPtr<CefView> GetViewForID(int id) = 0;
  virtual void SetBounds(const CefRect& bounds) = 0;
  virtual CefRect GetBounds() = 0;
  virtual CefRect GetBoundsInScreen() = 0;
  virtual void SetSize(const CefSize& size) = 0;
  virtual CefSize GetSize() = 0;
  virtual void SetPosition(const CefPoint& position) = 0;
  virtual CefPoint GetPosition() = 0;
  virtual void SetInsets(const CefInsets& insets) = 0;
  virtual CefInsets GetInsets() = 0;
  // The preferred, minimum and maximum sizes and the height for a width share their names with
  // CefViewDelegate hooks that take this view as first argument.
  virtual CefSize GetPreferredSize() = 0;
  virtual void SizeToPreferredSize() = 0;
  virtual CefSize GetMinimumSize() = 0;
  virtual CefSize GetMaximumSize() = 0;
  virtual int GetHeightForWidth(int width) = 0;
  virtual void InvalidateLayout() = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual bool IsVisible() = 0;
  virtual bool IsDrawn() = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool IsEnabled() = 0;
  virtual void SetFocusable(bool focusable) = 0;
  virtual bool IsFocusable() = 0;
  virtual bool IsAccessibilityFocusable() = 0;
  virtual bool HasFocus() = 0;
  virtual void RequestFocus() = 0;
  virtual void SetBackgroundColor(cef_color_t color) = 0;
  virtual cef_color_t GetBackgroundColor() = 0;
};

#endif  // CEF_INCLUDE_VIEWS_CEF_VIEW_H_
