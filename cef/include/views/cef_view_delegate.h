// Delegate of a view. Called on the UI thread.

#ifndef CEF_INCLUDE_VIEWS_CEF_VIEW_DELEGATE_H_
#define CEF_INCLUDE_VIEWS_CEF_VIEW_DELEGATE_H_

#include "include/cef_base.h"

class CefView;

class CefViewDelegate : public virtual CefBaseRefCounted {
 public:
  virtual CefSize GetPreferredSize(CefRefPtr<CefView> view) {
    return CefSize();
  }
  virtual CefSize GetMinimumSize(CefRefPtr<CefView> view) { return CefSize(); }
  virtual CefSize GetMaximumSize(CefRefPtr<CefView> view) { return CefSize(); }
  virtual int GetHeightForWidth(CefRefPtr<CefView> view, int width) {
    return 0;
  }
};

// The class used in the default method bodies above.
#include "include/views/cef_view.h"

#endif  // CEF_INCLUDE_VIEWS_CEF_VIEW_DELEGATE_H_
