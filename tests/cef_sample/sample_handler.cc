/*
 * Acts as the browser's client: it serves every sample.test page from memory and checks what the
 * runtime reports about the browser, its requests, popup, load error and window. It also gathers
 * the renderer's findings, which arrive as process messages. Each finding is passed to Reported,
 * which erases it from awaited_. When only load_request is left, Reported sends a POST through the
 * main frame; when nothing is left, it prints DONE and force-closes the browser. OnBeforeClose
 * then quits the message loop. browser_ is set in OnAfterCreated and cleared in OnBeforeClose.
 */
#include "tests/cef_sample/sample_handler.h"

#include <algorithm>
#include <cstring>

#include "include/cef_app.h"
#include "include/views/cef_browser_view.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "tests/cef_sample/sample_app.h"

namespace sample {

namespace {

// sampleChecks is the native function the renderer installs. The two iframes exercise
// ReadResponseHandler and FailingHandler, the focused button opens the popup seen by
// OnBeforePopup, and throwLater's error reaches the renderer's OnUncaughtException.
constexpr char kIndex[] = R"html(<!doctype html>
<title>Sample</title>
<script>var pageValue = 'from page';</script>
<script src="/sample.js"></script>
<iframe id="fallback" src="/fallback.html"></iframe>
<iframe id="broken" src="/broken.html"></iframe>
<button id="open" autofocus
  onclick="window.open('/popup.html', 'sampleWin', 'popup,width=300,height=200')"
  >Open</button>
<script>
window.addEventListener('load', () => {
  document.getElementById('open').focus();
  sampleChecks(Promise.resolve('ready'), new Uint8Array([7]).buffer);
  setTimeout(function throwLater() { throw new Error('uncaught sample'); });
});
</script>)html";
constexpr char kFallback[] = "<body>fallback body</body>";
constexpr char kBrokenStart[] = "<body>partial";

// Serves `body` whole through Read.
class PageHandler : public CefResourceHandler {
 public:
  // The whole body is held in body_ and handed out in pieces by Read.
  explicit PageHandler(std::string body) : body_(std::move(body)) {}

  bool Open(CefRefPtr<CefRequest> request,
            bool& handle_request,
            CefRefPtr<CefCallback> callback) override {
    // Setting handle_request and returning true answers the request at once, so the callback is
    // never used.
    handle_request = true;
    return true;
  }
  void GetResponseHeaders(CefRefPtr<CefResponse> response,
                          int64_t& response_length,
                          CefString& redirectUrl) override {
    response->SetStatus(200);
    response->SetMimeType("text/html");
    // -1 leaves the length unknown, so the body is read until Read returns false.
    response_length = -1;
  }
  bool Read(void* data_out,
            int bytes_to_read,
            int& bytes_read,
            CefRefPtr<CefResourceReadCallback> callback) override {
    // Copies at most bytes_to_read starting at offset_. For the 13-byte partial body read 8 bytes
    // at a time, the first call gives 8, the second 5 and the third 0, and returning false on 0
    // ends the response.
    bytes_read = static_cast<int>(
        std::min<size_t>(body_.size() - offset_, bytes_to_read));
    std::memcpy(data_out, body_.data() + offset_, bytes_read);
    offset_ += static_cast<size_t>(bytes_read);
    return bytes_read > 0;
  }
  void Cancel() override {}

 protected:
  std::string body_;
  // Counts the bytes of body_ already sent; it is protected so FailingHandler can tell when the
  // body is used up.
  size_t offset_ = 0;

 private:
  IMPLEMENT_REFCOUNTING(PageHandler);
};

// Keeps CefResourceHandler's default Read, which asks for ReadResponse.
class ReadResponseHandler : public PageHandler {
 public:
  using PageHandler::PageHandler;

  bool Read(void* data_out,
            int bytes_to_read,
            int& bytes_read,
            CefRefPtr<CefResourceReadCallback> callback) override {
    return CefResourceHandler::Read(data_out, bytes_to_read, bytes_read,
                                    callback);
  }
  bool ReadResponse(void* data_out,
                    int bytes_to_read,
                    int& bytes_read,
                    CefRefPtr<CefCallback> callback) override {
    // PageHandler::Read never touches its callback, so nullptr is passed in place of the read
    // callback this method does not get.
    return PageHandler::Read(data_out, bytes_to_read, bytes_read, nullptr);
  }
};

// Sends the start of a page, then fails with ERR_FAILED.
class FailingHandler : public PageHandler {
 public:
  using PageHandler::PageHandler;

  bool Read(void* data_out,
            int bytes_to_read,
            int& bytes_read,
            CefRefPtr<CefResourceReadCallback> callback) override {
    // While bytes remain, this reads as PageHandler does. After that, a negative bytes_read with
    // false marks an error, which OnLoadError reports as read_failure.
    if (offset_ < body_.size()) {
      return PageHandler::Read(data_out, bytes_to_read, bytes_read, callback);
    }
    bytes_read = ERR_FAILED;
    return false;
  }
};

}  // namespace

// These five findings must all arrive before DONE; on the views path CheckWindowGeometry adds
// window_resized.
SampleHandler::SampleHandler(cef_runtime_style_t expected_style)
    : expected_style_(expected_style),
      awaited_({"renderer", "popup", "read_failure", "uncaught_exception",
                "load_request"}) {}

void SampleHandler::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  browser_ = browser;
  const cef_runtime_style_t style = browser->GetHost()->GetRuntimeStyle();
  bool ok = style == expected_style_;
  // A native window has no BrowserView, so the view's own style is checked only on the views path.
  if (CefRefPtr<CefBrowserView> view = CefBrowserView::GetForBrowser(browser)) {
    ok = ok && view->GetRuntimeStyle() == expected_style_;
  }
  Check("runtime_style", ok, "reported " + std::to_string(style));
  // The host's window handle is printed as a number on the WINDOW line.
  Print("WINDOW " + std::to_string(browser->GetHost()->GetWindowHandle()));
}

bool SampleHandler::OnBeforePopup(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    int popup_id,
    const CefString& target_url,
    const CefString& target_frame_name,
    CefLifeSpanHandler::WindowOpenDisposition target_disposition,
    bool user_gesture,
    const CefPopupFeatures& popupFeatures,
    CefWindowInfo& windowInfo,
    CefRefPtr<CefClient>& client,
    CefBrowserSettings& settings,
    CefRefPtr<CefDictionaryValue>& extra_info,
    bool* no_javascript_access) {
  CEF_REQUIRE_UI_THREAD();
  Check("popup",
        target_url.ToString() == "https://sample.test/popup.html" &&
            target_frame_name.ToString() == "sampleWin" &&
            target_disposition == CEF_WOD_NEW_POPUP && user_gesture &&
            popupFeatures.widthSet && popupFeatures.width == 300 &&
            popupFeatures.heightSet && popupFeatures.height == 200 && frame &&
            frame->IsMain(),
        target_url.ToString() + " name=" + target_frame_name.ToString() +
            " disposition=" + std::to_string(target_disposition) +
            " gesture=" + std::to_string(user_gesture) +
            " width=" + std::to_string(popupFeatures.width));
  // The popup follows the key press on the page, which comes only after the window has its
  // preferred size.
  CheckWindowGeometry();
  Reported("popup");
  // Returning true cancels the popup, so no second browser is made.
  return true;  // no popup window
}

void SampleHandler::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  browser_ = nullptr;
  // This ends CefRunMessageLoop in main, which then shuts CEF down.
  CefQuitMessageLoop();
}

void SampleHandler::OnLoadError(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefFrame> frame,
                                ErrorCode errorCode,
                                const CefString& errorText,
                                const CefString& failedUrl) {
  CEF_REQUIRE_UI_THREAD();
  // Only broken.html is expected to fail. Any other failed URL prints a FAIL and is not counted as
  // a finding.
  if (failedUrl.ToString().find("broken.html") == std::string::npos) {
    Check("unexpected_load_error", false, failedUrl.ToString());
    return;
  }
  Check("read_failure", errorCode == ERR_FAILED,
        "code " + std::to_string(errorCode));
  Reported("read_failure");
}

// What a request handed to the program says of itself, by URL; requests
// it gets cannot be changed.
void CheckRequestKind(CefRefPtr<CefRequest> request) {
  struct Row {
    const char* name;
    const char* url;
    cef_resource_type_t type;
    cef_transition_type_t transition;
    const char* referrer;
  };
  // Only these three URLs are checked and others fall through. Only the source bits of the
  // transition type are compared, so qualifier bits do not matter. The main frame has no referrer,
  // and the others are referred by index.html.
  static const Row kRows[] = {
      {"request_main_frame", "https://sample.test/index.html", RT_MAIN_FRAME,
       TT_EXPLICIT, ""},
      {"request_sub_frame", "https://sample.test/fallback.html", RT_SUB_FRAME,
       TT_AUTO_SUBFRAME, "https://sample.test/index.html"},
      {"request_script", "https://sample.test/sample.js", RT_SCRIPT,
       TT_EXPLICIT, "https://sample.test/index.html"},
  };
  const std::string url = request->GetURL();
  for (const Row& row : kRows) {
    if (url != row.url) {
      continue;
    }
    // Both changes must be ignored: the check wants the original URL and no X-Changed header.
    request->SetURL("https://sample.test/changed");
    request->SetHeaderByName("X-Changed", "yes", true);
    Check(
        row.name,
        request->IsReadOnly() && request->GetURL() == row.url &&
            request->GetHeaderByName("X-Changed").empty() &&
            request->GetResourceType() == row.type &&
            (request->GetTransitionType() & TT_SOURCE_MASK) == row.transition &&
            request->GetReferrerURL() == row.referrer,
        "type " + std::to_string(request->GetResourceType()) + " transition " +
            std::to_string(request->GetTransitionType()) + " referrer " +
            request->GetReferrerURL().ToString());
  }
}

CefRefPtr<CefResourceHandler> SampleHandler::GetResourceHandler(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefRefPtr<CefRequest> request) {
  // Each request is checked first, then matched by exact URL; nullptr leaves any other request to
  // default handling.
  CheckRequestKind(request);
  const std::string url = request->GetURL();
  if (url == "https://sample.test/sample.js") {
    return new PageHandler("var scriptLoaded = true;");
  }
  if (url == "https://sample.test/index.html") {
    return new PageHandler(kIndex);
  }
  if (url == "https://sample.test/fallback.html") {
    return new ReadResponseHandler(kFallback);
  }
  if (url == "https://sample.test/broken.html") {
    return new FailingHandler(kBrokenStart);
  }
  if (url == "https://sample.test/post.html") {
    std::string body;
    CefPostData::ElementVector elements;
    // The body is joined from the post data elements in order. Without post data it stays empty
    // and the check fails.
    if (request->GetPostData()) {
      request->GetPostData()->GetElements(elements);
    }
    for (const auto& element : elements) {
      std::string bytes(element->GetBytesCount(), '\0');
      element->GetBytes(bytes.size(), bytes.data());
      body += bytes;
    }
    Check("load_request",
          request->GetMethod() == "POST" && body == "answer=42" &&
              request->GetHeaderByName("X-Sample") == "yes",
          request->GetMethod().ToString() + " " + body);
    // The finding is reported from a task posted to the UI thread, where Reported runs for every
    // other finding. self keeps the handler alive until that task runs.
    CefRefPtr<SampleHandler> self = this;
    CefPostTask(TID_UI, base::BindOnce(
                            [](CefRefPtr<SampleHandler> handler) {
                              handler->Reported("load_request");
                            },
                            self));
    return new PageHandler("<title>posted</title>");
  }
  return nullptr;
}

bool SampleHandler::OnProcessMessageReceived(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefProcessId source_process,
    CefRefPtr<CefProcessMessage> message) {
  // A check message carries name, ok and details at indices 0 to 2, and its name is also reported
  // as a finding. checks_done stands for the renderer finding. Any other name returns false and is
  // left unhandled.
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  if (message->GetName() == "check") {
    Check(args->GetString(0), args->GetBool(1), args->GetString(2));
    Reported(args->GetString(0));
    return true;
  }
  if (message->GetName() == "checks_done") {
    Print("RENDERER_CHECKS_DONE");
    Reported("renderer");
    return true;
  }
  return false;
}

void SampleHandler::CheckWindowGeometry() {
  CefRefPtr<CefBrowserView> view = CefBrowserView::GetForBrowser(browser_);
  CefRefPtr<CefWindow> window = view ? view->GetWindow() : nullptr;
  if (!window) {
    return;  // a native window
  }
  // The test presses the key only once the window has its preferred size.
  const CefRect bounds = window->GetBounds();
  // The position must match the bounds' origin as well as the size.
  Check("window_bounds",
        bounds.width == 640 && bounds.height == 480 &&
            window->GetSize() == CefSize(640, 480) &&
            window->GetPosition() == CefPoint(bounds.x, bounds.y),
        std::to_string(bounds.width) + "x" + std::to_string(bounds.height));
  // This is added before resizing so DONE waits for the resize.
  awaited_.insert("window_resized");
  window->SetSize(CefSize(600, 420));
  // Polls every 100 ms for up to 300 tries, about 30 seconds in all.
  AwaitSize(window, CefSize(600, 420), 300);
}

void SampleHandler::AwaitSize(CefRefPtr<CefWindow> window,
                              CefSize size,
                              int tries_left) {
  // This reports when the size matches or the tries run out; on timeout it prints FAIL with the
  // size last seen.
  if (window->GetSize() == size || tries_left == 0) {
    Check("window_resized", window->GetSize() == size,
          std::to_string(window->GetSize().width) + "x" +
              std::to_string(window->GetSize().height));
    Reported("window_resized");
    return;
  }
  // self keeps the handler alive while the delayed task is pending.
  CefRefPtr<SampleHandler> self = this;
  CefPostDelayedTask(TID_UI,
                     base::BindOnce(&SampleHandler::AwaitSize, self, window,
                                    size, tries_left - 1),
                     100);
}

void SampleHandler::SendPostRequest() {
  // Set first so Reported cannot send the request twice.
  post_sent_ = true;
  CefRefPtr<CefRequest> request = CefRequest::Create();
  CefRefPtr<CefPostData> post_data = CefPostData::Create();
  CefRefPtr<CefPostDataElement> element = CefPostDataElement::Create();
  const std::string body = "answer=42";
  element->SetToBytes(body.size(), body.data());
  post_data->AddElement(element);
  CefRequest::HeaderMap headers;
  headers.insert({"X-Sample", "yes"});
  // post.html is served by GetResourceHandler, which checks the method, body and header set here.
  request->Set("https://sample.test/post.html", "POST", post_data, headers);
  browser_->GetMainFrame()->LoadRequest(request);
}

void SampleHandler::Reported(const std::string& what) {
  // Erasing a name that is not awaited does nothing, so extra renderer checks only print their
  // line.
  awaited_.erase(what);
  // Worked case: once the other four entries are gone and only load_request remains, the POST goes
  // out and this returns. The posted Reported("load_request") later empties the set. On views,
  // window_resized must be gone too before the POST is sent.
  if (awaited_.size() == 1 && awaited_.count("load_request") && !post_sent_ &&
      browser_) {
    SendPostRequest();
    return;
  }
  if (awaited_.empty() && browser_) {
    Print("DONE");
    // true forces the close without asking the page's unload handlers.
    browser_->GetHost()->CloseBrowser(true);
  }
}

}  // namespace sample
