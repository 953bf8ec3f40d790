#ifndef CEF_RUNTIME_ENGINE_FILE_DIALOGS_H_
#define CEF_RUNTIME_ENGINE_FILE_DIALOGS_H_

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "include/cef_dialog_handler.h"
#include "runtime/engine/browser_impl.h"
#include "runtime/engine/devtools_client.h"

namespace runtime::engine {

// File dialogs of the browsers whose client has a CefDialogHandler.
//
// Chromium hands a file dialog to a DevTools client only by intercepting it
// for good: each session of such a browser (its page and every frame of
// its own) has its dialogs intercepted and cancelled before they show, so
// the page sees the cancel at once. The handler is told afterwards
// (OnFileDialog); files it chooses reach an <input type=file> through
// DOM.setFileInputFiles. The File System Access pickers (showOpenFilePicker,
// showSaveFilePicker, showDirectoryPicker) stay cancelled: Chromium gives no
// way to answer them, nor to show its own dialog once one is intercepted.
// Chromium names only two modes (one file or several), so the handler sees
// FILE_DIALOG_OPEN or FILE_DIALOG_OPEN_MULTIPLE, without title or filters.
// Browsers without a handler keep Chromium's own dialogs.
// UI thread only.
class FileDialogs {
 public:
  explicit FileDialogs(std::shared_ptr<DevToolsClient> devtools);
  FileDialogs(const FileDialogs&) = delete;
  FileDialogs& operator=(const FileDialogs&) = delete;

  // A session of `browser` was attached: its page's or one of its frames'.
  void PrepareSession(CefRefPtr<BrowserImpl> browser,
                      const std::string& session_id);

  // Page.fileChooserOpened on `session_id`.
  void OnFileChooserOpened(CefRefPtr<BrowserImpl> browser,
                           const std::string& session_id,
                           const nlohmann::json& params);

 private:
  std::shared_ptr<DevToolsClient> devtools_;
};

// The dialog mode for the `mode` of Page.fileChooserOpened.
cef_file_dialog_mode_t FileDialogModeFor(const std::string& mode);

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_FILE_DIALOGS_H_
