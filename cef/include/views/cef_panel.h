// A view that holds child views. Use on the UI thread.

#ifndef CEF_INCLUDE_VIEWS_CEF_PANEL_H_
#define CEF_INCLUDE_VIEWS_CEF_PANEL_H_

#include "include/views/cef_panel_delegate.h"
#include "include/views/cef_view.h"

// Only named through CefRefPtr in AsWindow, so a declaration is enough here.
class CefWindow;

// A view that keeps an ordered list of children; AddChildViewAt and GetChildViewAt address that
// list by int index, while GetChildViewCount reports its size as size_t.
class CefPanel : public CefView {
 public:
  virtual CefRefPtr<CefWindow> AsWindow() = 0;
  virtual void Layout() = 0;
  virtual void AddChildView(CefRefPtr<CefView> view) = 0;
  virtual void AddChildViewAt(CefRefPtr<CefView> view, int index) = 0;
  virtual void RemoveChildView(CefRefPtr<CefView> view) = 0;
  virtual void RemoveAllChildViews() = 0;
  virtual size_t GetChildViewCount() = 0;
  virtual CefRefPtr<CefView> GetChildViewAt(int index) = 0;
};

#endif  // CEF_INCLUDE_VIEWS_CEF_PANEL_H_
