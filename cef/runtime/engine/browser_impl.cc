/*
 * Implements CefFrame and CefBrowser on top of one DevTools page session. Most calls become
 * DevTools commands such as Runtime.evaluate, Page.navigate or Page.reload, sent through
 * BrowserImpl::Send. Work that needs the engine is posted to the UI thread and goes through the
 * weak BrowserOwner, which does nothing once the engine is gone; this covers sub-frame script,
 * renderer messages and request overrides. BrowserImpl keeps its frame map, ids and page status
 * under one mutex, and each FrameImpl holds a strong reference back to its browser. Destroy closes
 * the browser and detaches every frame and the host; after that, frame calls find no browser and
 * return early.
 */
#include "runtime/engine/browser_impl.h"

#include "include/base/cef_logging.h"
#include "include/cef_urlrequest.h"
#include "runtime/engine/browser_host_impl.h"
#include "runtime/engine/fetch_router.h"
#include "runtime/engine/task_util.h"

namespace runtime::engine {

using nlohmann::json;

// ---------------------------------------------------------------- FrameImpl

FrameImpl::FrameImpl(CefRefPtr<BrowserImpl> browser,
                     const std::string& id,
                     bool is_main)
    : id_(id), is_main_(is_main), browser_(browser) {}

FrameImpl::~FrameImpl() = default;

void FrameImpl::SetParentId(const std::string& parent_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  parent_id_ = parent_id;
}

void FrameImpl::SetUrl(const std::string& url) {
  std::lock_guard<std::mutex> lock(mutex_);
  url_ = url;
}

void FrameImpl::SetName(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  name_ = name;
}

// Only clears valid_ and keeps the browser reference. IsValid turns false, but calls that check
// browser() alone still reach the page.
void FrameImpl::Invalidate() {
  std::lock_guard<std::mutex> lock(mutex_);
  valid_ = false;
}

// The reference is swapped into a local so it is released after the lock is dropped. If it was the
// last one, BrowserImpl's destructor then runs outside this frame's mutex.
void FrameImpl::Detach() {
  CefRefPtr<BrowserImpl> browser;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    valid_ = false;
    browser.swap(browser_);
  }
}

std::string FrameImpl::parent_id() {
  std::lock_guard<std::mutex> lock(mutex_);
  return parent_id_;
}

std::string FrameImpl::url() {
  std::lock_guard<std::mutex> lock(mutex_);
  return url_;
}

CefRefPtr<BrowserImpl> FrameImpl::browser() {
  std::lock_guard<std::mutex> lock(mutex_);
  return browser_;
}

// Turns false after either Invalidate or Detach.
bool FrameImpl::IsValid() {
  std::lock_guard<std::mutex> lock(mutex_);
  return valid_ && browser_;
}

// json::dump quotes and escapes the command as a script string literal, so "undo" becomes
// document.execCommand("undo"). Sub-frames then take ExecuteJavaScript's owner path.
void FrameImpl::ExecCommand(const char* command) {
  std::string script = "document.execCommand(" + json(command).dump() + ")";
  ExecuteJavaScript(script, "", 0);
}

void FrameImpl::Undo() {
  ExecCommand("undo");
}
void FrameImpl::Redo() {
  ExecCommand("redo");
}
void FrameImpl::Cut() {
  ExecCommand("cut");
}
void FrameImpl::Copy() {
  ExecCommand("copy");
}
void FrameImpl::Paste() {
  ExecCommand("paste");
}
void FrameImpl::PasteAndMatchStyle() {
  ExecCommand("paste");
}
void FrameImpl::Delete() {
  ExecCommand("delete");
}
void FrameImpl::SelectAll() {
  ExecCommand("selectAll");
}

// returnByValue makes the reply carry the value itself rather than a remote object handle.
void FrameImpl::GetDocumentText(const char* expression,
                                CefRefPtr<CefStringVisitor> visitor) {
  auto b = browser();
  // With no browser or visitor, nothing is sent and the visitor is never called.
  if (!b || !visitor) {
    return;
  }
  json params = {{"expression", expression}, {"returnByValue", true}};
  b->Send("Runtime.evaluate", params, [visitor](const DevToolsReply& reply) {
    std::string text;
    if (reply.ok) {
      const json& value = reply.result["result"]["value"];
      if (value.is_string()) {
        text = value.get<std::string>();
      }
    }
    // Called once per reply. It gets "" when the command failed, including Send's "no page" reply,
    // or when the value was not a string.
    visitor->Visit(text);
  });
}

void FrameImpl::GetSource(CefRefPtr<CefStringVisitor> visitor) {
  GetDocumentText(
      "document.documentElement ? document.documentElement.outerHTML : ''",
      visitor);
}

void FrameImpl::GetText(CefRefPtr<CefStringVisitor> visitor) {
  GetDocumentText("document.body ? document.body.innerText : ''", visitor);
}

// Carries the method, the headers and the byte parts of the body over to a navigation that the
// owner rewrites.
void FrameImpl::LoadRequest(CefRefPtr<CefRequest> request) {
  auto b = browser();
  if (!b || !request) {
    return;
  }
  const std::string url = request->GetURL().ToString();
  FetchRouter::RequestOverride request_override;
  request_override.method = request->GetMethod().ToString();
  CefRequest::HeaderMap headers;
  request->GetHeaderMap(headers);
  for (const auto& [name, value] : headers) {
    request_override.headers.emplace_back(name.ToString(), value.ToString());
  }
  if (CefRefPtr<CefPostData> post_data = request->GetPostData()) {
    CefPostData::ElementVector elements;
    post_data->GetElements(elements);
    std::string body;
    for (const auto& element : elements) {
      // Only in-memory byte elements are copied; file elements are logged and skipped.
      if (element->GetType() != PDE_TYPE_BYTES) {
        LOG(ERROR) << "LoadRequest sends bytes only; a file element of the "
                      "request to "
                   << url << " is left out";
        continue;
      }
      // The buffer is sized by GetBytesCount and then cut to the count GetBytes reports as copied.
      std::string bytes(element->GetBytesCount(), '\0');
      bytes.resize(element->GetBytes(bytes.size(), bytes.data()));
      body += bytes;
    }
    request_override.body = std::move(body);
  }
  // A plain GET takes the plain path: an empty method, no headers and no body. Post data with only
  // file elements still sets an empty body, so it takes the override path.
  if ((request_override.method.empty() || request_override.method == "GET") &&
      request_override.headers.empty() && !request_override.body) {
    LoadURL(url);
    return;
  }
  // self keeps the frame alive until the posted task runs. The override is registered before
  // LoadURL so that this navigation's request is the one it matches.
  CefRefPtr<FrameImpl> self = this;
  const std::string frame_id = id_;
  RunOn(TID_UI, [self, b, frame_id, url, request_override] {
    auto owner = b ? b->owner() : nullptr;
    if (!owner) {
      return;
    }
    owner->OverrideNextNavigation(frame_id, url, request_override);
    self->LoadURL(url);
  });
}

// Sub-frames pass their frameId; the main frame navigates the session's page target itself.
void FrameImpl::LoadURL(const CefString& url) {
  auto b = browser();
  if (!b) {
    return;
  }
  json params = {{"url", url.ToString()}};
  if (!is_main_) {
    params["frameId"] = id_;
  }
  b->Send("Page.navigate", params);
}

void FrameImpl::ExecuteJavaScript(const CefString& code,
                                  const CefString& script_url,
                                  int /*start_line*/) {
  auto b = browser();
  if (!b) {
    return;
  }
  std::string source = code.ToString();
  // The sourceURL comment names the script in DevTools. start_line is ignored.
  if (!script_url.empty()) {
    source += "\n//# sourceURL=" + script_url.ToString();
  }
  // Main frame: evaluated in the session's default context, with no reply awaited.
  if (is_main_) {
    b->Send("Runtime.evaluate", {{"expression", source}});
    return;
  }
  // A sub-frame: its main world, through the context the page bridge
  // knows for it (in the frame's own session for out-of-process frames).
  std::string frame_id = id_;
  // Captures b so the browser stays alive until the task runs. A stopped engine and a frame with
  // no context both end in the same warning.
  RunOn(TID_UI, [b, frame_id, source] {
    auto owner = b->owner();
    if (!owner || !owner->EvaluateInFrame(b, frame_id, source)) {
      LOG(WARNING) << "ExecuteJavaScript: the frame has no script context";
    }
  });
}

// Reports the main frame as focused whatever the real focus is.
bool FrameImpl::IsFocused() {
  return is_main_;
}

CefString FrameImpl::GetName() {
  std::lock_guard<std::mutex> lock(mutex_);
  return name_;
}

// The parent is resolved through the browser's map. Null when there is no parent id, the frame is
// detached, or the parent is not in the map.
CefRefPtr<CefFrame> FrameImpl::GetParent() {
  auto b = browser();
  std::string parent = parent_id();
  if (!b || parent.empty()) {
    return nullptr;
  }
  return b->FindFrame(parent).get();
}

CefString FrameImpl::GetURL() {
  return url();
}

CefRefPtr<CefBrowser> FrameImpl::GetBrowser() {
  return browser().get();
}

// The request is not tied to this frame and gets no request context.
CefRefPtr<CefURLRequest> FrameImpl::CreateURLRequest(
    CefRefPtr<CefRequest> request,
    CefRefPtr<CefURLRequestClient> client) {
  return CefURLRequest::Create(request, client, nullptr);
}

void FrameImpl::SendProcessMessage(CefProcessId target_process,
                                   CefRefPtr<CefProcessMessage> message) {
  auto b = browser();
  // Only PID_RENDERER is handled; other targets and null messages are dropped without notice.
  if (!b || !message || target_process != PID_RENDERER) {
    return;
  }
  std::string frame_id = id_;
  RunOn(TID_UI, [b, frame_id, message] {
    if (auto owner = b->owner()) {
      owner->SendProcessMessage(b, frame_id, message);
    }
  });
}

// -------------------------------------------------------------- BrowserImpl

BrowserImpl::BrowserImpl(int id,
                         CefRefPtr<CefClient> client,
                         const std::string& url,
                         bool windowless,
                         std::shared_ptr<DevToolsClient> devtools,
                         std::weak_ptr<BrowserOwner> owner)
    : id_(id),
      client_(client),
      initial_url_(url),
      windowless_(windowless),
      devtools_(std::move(devtools)),
      owner_(std::move(owner)),
      runtime_style_(windowless ? CEF_RUNTIME_STYLE_ALLOY
                                : CEF_RUNTIME_STYLE_CHROME) {
  // Creates the host–browser reference cycle that Destroy breaks.
  host_ = new BrowserHostImpl(this);
}

// Windowless browsers stay Alloy. Any other value, including the default style, becomes Chrome, so
// runtime_style_ only ever holds Alloy or Chrome.
void BrowserImpl::set_runtime_style(cef_runtime_style_t style) {
  if (windowless_) {
    return;
  }
  runtime_style_ = style == CEF_RUNTIME_STYLE_ALLOY ? CEF_RUNTIME_STYLE_ALLOY
                                                    : CEF_RUNTIME_STYLE_CHROME;
}

BrowserImpl::~BrowserImpl() = default;

BrowserImpl::State BrowserImpl::state() {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_;
}

void BrowserImpl::set_state(State state) {
  std::lock_guard<std::mutex> lock(mutex_);
  state_ = state;
}

std::string BrowserImpl::target_id() {
  std::lock_guard<std::mutex> lock(mutex_);
  return target_id_;
}

std::string BrowserImpl::session_id() {
  std::lock_guard<std::mutex> lock(mutex_);
  return session_id_;
}

void BrowserImpl::SetTarget(const std::string& target_id,
                            const std::string& session_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  target_id_ = target_id;
  session_id_ = session_id;
}

unsigned long BrowserImpl::x_window() {
  std::lock_guard<std::mutex> lock(mutex_);
  return x_window_;
}

void BrowserImpl::set_x_window(unsigned long window) {
  std::lock_guard<std::mutex> lock(mutex_);
  x_window_ = window;
}

double BrowserImpl::zoom_level() {
  std::lock_guard<std::mutex> lock(mutex_);
  return zoom_level_;
}

void BrowserImpl::set_zoom_level(double level) {
  std::lock_guard<std::mutex> lock(mutex_);
  zoom_level_ = level;
}

bool BrowserImpl::is_loading() {
  std::lock_guard<std::mutex> lock(mutex_);
  return loading_;
}

void BrowserImpl::set_loading(bool loading) {
  std::lock_guard<std::mutex> lock(mutex_);
  loading_ = loading;
}

CefRefPtr<FrameImpl> BrowserImpl::FindFrame(const std::string& frame_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = frames_.find(frame_id);
  return it == frames_.end() ? nullptr : it->second;
}

bool BrowserImpl::HasFrame(const std::string& frame_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  return frames_.count(frame_id) > 0;
}

// Takes the browser mutex and then the frame's mutex through SetParentId. Code elsewhere must not
// take them in the opposite order.
CefRefPtr<FrameImpl> BrowserImpl::GetOrCreateFrame(
    const std::string& frame_id,
    const std::string& parent_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  // After Destroy, no new frames can be added, so a racing event cannot repopulate the swapped-out
  // map.
  if (state_ == State::kClosed) {
    return nullptr;
  }
  auto it = frames_.find(frame_id);
  if (it != frames_.end()) {
    // An empty parent id never clears a known parent; GetMainFrame passes "".
    if (!parent_id.empty()) {
      it->second->SetParentId(parent_id);
    }
    return it->second;
  }
  CefRefPtr<FrameImpl> frame =
      new FrameImpl(this, frame_id, frame_id == target_id_);
  frame->SetParentId(parent_id);
  frames_[frame_id] = frame;
  return frame;
}

void BrowserImpl::RemoveFrame(const std::string& frame_id) {
  CefRefPtr<FrameImpl> frame;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = frames_.find(frame_id);
    if (it == frames_.end()) {
      return;
    }
    frame = it->second;
    frames_.erase(it);
  }
  // Detached outside the browser lock, because Detach takes the frame's own mutex.
  frame->Detach();
}

void BrowserImpl::Send(const std::string& method,
                       json params,
                       DevToolsClient::ReplyCallback callback) {
  std::string session = session_id();
  // Without a session or client, a callback still gets a failed reply, posted to the UI thread, so
  // callers always hear back. Commands with no callback are just dropped.
  if (session.empty() || !devtools_) {
    if (callback) {
      RunOn(TID_UI, [callback] {
        callback(DevToolsReply{false, json(), "the browser has no page"});
      });
    }
    return;
  }
  if (callback) {
    // Replies are dispatched on the UI thread already.
    devtools_->Send(method, std::move(params), session, std::move(callback));
  } else {
    devtools_->Send(method, std::move(params), session);
  }
}

// state_ is set to kClosed under the same lock that swaps out the frames, so GetOrCreateFrame
// cannot add a frame after the swap. Frames and host are detached outside the lock.
void BrowserImpl::Destroy() {
  std::map<std::string, CefRefPtr<FrameImpl>> frames;
  CefRefPtr<BrowserHostImpl> host;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = State::kClosed;
    frames.swap(frames_);
    host = host_;
  }
  for (auto& [id, frame] : frames) {
    frame->Detach();
  }
  if (host) {
    host->Detach();
  }
  view_ = nullptr;
}

// kCreating and kClosed both count as invalid.
bool BrowserImpl::IsValid() {
  State s = state();
  return s == State::kOpen || s == State::kClosing;
}

CefRefPtr<CefBrowserHost> BrowserImpl::GetHost() {
  std::lock_guard<std::mutex> lock(mutex_);
  return host_.get();
}

void BrowserImpl::set_history(bool can_go_back, bool can_go_forward) {
  std::lock_guard<std::mutex> lock(mutex_);
  can_go_back_ = can_go_back;
  can_go_forward_ = can_go_forward;
}

// The value set_history last stored; no command is sent.
bool BrowserImpl::CanGoBack() {
  std::lock_guard<std::mutex> lock(mutex_);
  return can_go_back_;
}

// Goes through script in the page, with no reply awaited.
void BrowserImpl::GoBack() {
  Send("Runtime.evaluate", {{"expression", "history.back()"}});
}

bool BrowserImpl::CanGoForward() {
  std::lock_guard<std::mutex> lock(mutex_);
  return can_go_forward_;
}

void BrowserImpl::GoForward() {
  Send("Runtime.evaluate", {{"expression", "history.forward()"}});
}

void BrowserImpl::Reload() {
  Send("Page.reload");
}

void BrowserImpl::ReloadIgnoreCache() {
  Send("Page.reload", {{"ignoreCache", true}});
}

void BrowserImpl::StopLoad() {
  Send("Page.stopLoading");
}

bool BrowserImpl::IsSame(CefRefPtr<CefBrowser> that) {
  return that && that->GetIdentifier() == id_;
}

bool BrowserImpl::HasDocument() {
  return IsValid();
}

// Builds the main frame entry on demand. Null until SetTarget has stored a target id.
CefRefPtr<CefFrame> BrowserImpl::GetMainFrame() {
  std::string target = target_id();
  if (target.empty()) {
    return nullptr;
  }
  return GetOrCreateFrame(target, "").get();
}

CefRefPtr<CefFrame> BrowserImpl::GetFrameByIdentifier(
    const CefString& identifier) {
  return FindFrame(identifier.ToString()).get();
}

// Frames are copied out under the browser lock and compared outside it, because GetName locks each
// frame. The first match in frame-id order wins.
CefRefPtr<CefFrame> BrowserImpl::GetFrameByName(const CefString& name) {
  std::vector<CefRefPtr<FrameImpl>> frames;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [id, frame] : frames_) {
      frames.push_back(frame);
    }
  }
  for (auto& frame : frames) {
    if (frame->GetName() == name) {
      return frame.get();
    }
  }
  return nullptr;
}

size_t BrowserImpl::GetFrameCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return frames_.size();
}

// The output is cleared first and then filled in frame-id order.
void BrowserImpl::GetFrameIdentifiers(std::vector<CefString>& identifiers) {
  std::lock_guard<std::mutex> lock(mutex_);
  identifiers.clear();
  for (auto& [id, frame] : frames_) {
    identifiers.push_back(id);
  }
}

void BrowserImpl::GetFrameNames(std::vector<CefString>& names) {
  std::vector<CefRefPtr<FrameImpl>> frames;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [id, frame] : frames_) {
      frames.push_back(frame);
    }
  }
  names.clear();
  for (auto& frame : frames) {
    names.push_back(frame->GetName());
  }
}

}  // namespace runtime::engine
