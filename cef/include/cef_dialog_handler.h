// File dialogs of a browser. Called on the UI thread.

#ifndef CEF_INCLUDE_CEF_DIALOG_HANDLER_H_
#define CEF_INCLUDE_CEF_DIALOG_HANDLER_H_

#include <vector>

#include "include/cef_base.h"
#include "include/cef_browser.h"

// Answers a file dialog that the application handles itself. Any thread.
class CefFileDialogCallback : public virtual CefBaseRefCounted {
 public:
  // The chosen files (or the folder), by absolute path.
  virtual void Continue(const std::vector<CefString>& file_paths) = 0;
  // Nothing was chosen: the page sees a cancelled dialog.
  virtual void Cancel() = 0;
};

class CefDialogHandler : public virtual CefBaseRefCounted {
 public:
  typedef cef_file_dialog_mode_t FileDialogMode;

  // A page asks for a file dialog (<input type=file>, showOpenFilePicker,
  // showSaveFilePicker, showDirectoryPicker). Return true and answer
  // |callback| now or later to handle it; false shows the default dialog.
  // |accept_filters| are MIME types or extensions, with |accept_extensions|
  // and |accept_descriptions| the same length.
  virtual bool OnFileDialog(CefRefPtr<CefBrowser> browser,
                            FileDialogMode mode,
                            const CefString& title,
                            const CefString& default_file_path,
                            const std::vector<CefString>& accept_filters,
                            const std::vector<CefString>& accept_extensions,
                            const std::vector<CefString>& accept_descriptions,
                            CefRefPtr<CefFileDialogCallback> callback) {
    return false;
  }
};

#endif  // CEF_INCLUDE_CEF_DIALOG_HANDLER_H_
