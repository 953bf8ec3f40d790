/*
 * Turns Chromium's intercepted file choosers into calls of a client's CefDialogHandler.
 * PrepareSession turns interception on for a session only when the browser's client has a handler.
 * OnFileChooserOpened then builds a FileDialogCallback bound to that session and to the input's
 * backend node, and hands it to OnFileDialog. The callback sends the chosen paths back with
 * DOM.setFileInputFiles, and its atomic flag lets only its first Continue or Cancel take effect.
 */
#include "runtime/engine/file_dialogs.h"

#include <atomic>
#include <optional>
#include <utility>
#include <vector>

#include "include/base/cef_logging.h"
#include "runtime/engine/json_fields.h"

namespace runtime::engine {

using nlohmann::json;

namespace {

// Gives null when the browser has no client or its client offers no handler; a null result leaves
// the browser with Chromium's own dialogs.
CefRefPtr<CefDialogHandler> DialogHandler(CefRefPtr<BrowserImpl> browser) {
  auto client = browser->client();
  return client ? client->GetDialogHandler() : nullptr;
}

// Answers one intercepted dialog; the first answer counts.
class FileDialogCallback : public CefFileDialogCallback {
 public:
  FileDialogCallback(std::shared_ptr<DevToolsClient> devtools,
                     std::string session_id,
                     std::optional<int> backend_node_id)
      : devtools_(std::move(devtools)),
        session_id_(std::move(session_id)),
        backend_node_id_(backend_node_id) {}

  void Continue(const std::vector<CefString>& file_paths) override {
    // exchange returns the old value, so only the first of Continue or Cancel, from whatever
    // thread, gets past here; every later call returns at once.
    if (answered_.exchange(true)) {
      return;
    }
    // Without a backend node id there is no input element to fill, as with the File System Access
    // pickers.
    if (!backend_node_id_) {
      LOG(WARNING) << "Files chosen for a file picker cannot reach the page; "
                      "the picker stays cancelled";
      return;
    }
    // An empty file_paths still sends the command, with an empty array.
    json files = json::array();
    for (const CefString& path : file_paths) {
      files.push_back(path.ToString());
    }
    devtools_->Send(
        "DOM.setFileInputFiles",
        {{"files", std::move(files)}, {"backendNodeId", *backend_node_id_}},
        session_id_, [](const DevToolsReply& reply) {
          if (!reply.ok) {
            LOG(WARNING) << "The chosen files did not reach the page: "
                         << reply.error;
          }
        });
  }

  // Only marks the dialog answered, so that a later Continue is ignored; the page has already seen
  // the cancel.
  void Cancel() override { answered_ = true; }

 private:
  const std::shared_ptr<DevToolsClient> devtools_;
  const std::string session_id_;
  const std::optional<int> backend_node_id_;
  std::atomic<bool> answered_{false};

  IMPLEMENT_REFCOUNTING(FileDialogCallback);
};

}  // namespace

// Any other mode, including the empty string that a missing field gives, yields FILE_DIALOG_OPEN.
cef_file_dialog_mode_t FileDialogModeFor(const std::string& mode) {
  return mode == "selectMultiple" ? FILE_DIALOG_OPEN_MULTIPLE
                                  : FILE_DIALOG_OPEN;
}

FileDialogs::FileDialogs(std::shared_ptr<DevToolsClient> devtools)
    : devtools_(std::move(devtools)) {}

void FileDialogs::PrepareSession(CefRefPtr<BrowserImpl> browser,
                                 const std::string& session_id) {
  if (!DialogHandler(browser)) {
    return;
  }
  // With cancel true each chooser is cancelled before it shows, so the page never waits on the
  // handler's answer.
  devtools_->Send("Page.setInterceptFileChooserDialog",
                  {{"enabled", true}, {"cancel", true}}, session_id,
                  [](const DevToolsReply& reply) {
                    if (!reply.ok) {
                      LOG(ERROR) << "File dialogs cannot be intercepted: "
                                 << reply.error;
                    }
                  });
}

void FileDialogs::OnFileChooserOpened(CefRefPtr<BrowserImpl> browser,
                                      const std::string& session_id,
                                      const json& params) {
  CefRefPtr<CefDialogHandler> handler = DialogHandler(browser);
  // A browser that is no longer open gets no handler call, and its chooser simply stays cancelled.
  if (!handler || browser->state() != BrowserImpl::State::kOpen) {
    return;
  }
  std::optional<int> backend_node_id;
  // The node id is taken only when it is an integer; otherwise the callback has no node and drops
  // whatever files are chosen.
  if (auto it = params.find("backendNodeId");
      it != params.end() && it->is_number_integer()) {
    backend_node_id = it->get<int>();
  }
  CefRefPtr<FileDialogCallback> callback =
      new FileDialogCallback(devtools_, session_id, backend_node_id);
  // No title, default path or filters are known, so empty strings and empty lists go to the
  // handler.
  const std::vector<CefString> none;
  // A false return means the handler wanted Chromium's default dialog, which can no longer be
  // shown once the chooser is intercepted.
  if (!handler->OnFileDialog(browser.get(),
                             FileDialogModeFor(JsonString(params, "mode")), "",
                             "", none, none, none, callback.get())) {
    LOG(WARNING) << "A file dialog was cancelled that the dialog handler "
                    "left to the default dialog";
  }
}

}  // namespace runtime::engine
