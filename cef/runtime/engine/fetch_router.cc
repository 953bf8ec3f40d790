/*
 * Answers paused Fetch-domain requests from DevTools with the program's CEF request handlers.
 * OnRequestPaused applies a matching override stored by OverrideNextNavigation, builds a read-only
 * CefRequest from the event, and asks OnBeforeBrowse whether a navigation is aborted. It then
 * posts to the IO thread to ask for a resource handler; without one the request continues
 * unchanged, or fails when default handling was disabled. With a handler, a ResourceJob runs Open,
 * response headers and Read (or their older forms), collects the whole body, and sends one
 * Fetch.fulfillRequest or Fetch.failRequest. Jobs waiting on a handler callback are owned by a
 * static IO-thread list, since the callbacks hold only weak pointers and post back to the IO
 * thread.
 */
#include "runtime/engine/fetch_router.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "include/base/cef_logging.h"
#include "include/cef_request_handler.h"
#include "include/cef_resource_handler.h"
#include "include/cef_resource_request_handler.h"
#include "runtime/core/base64.h"
#include "runtime/core/request.h"
#include "runtime/engine/browser_impl.h"
#include "runtime/engine/browser_registry.h"
#include "runtime/engine/net_errors.h"
#include "runtime/engine/task_util.h"

namespace runtime::engine {

using nlohmann::json;

namespace {

// Bodies are handed to Chromium whole; a handler that produces more than
// this fails its request instead of exhausting memory.
constexpr size_t kMaxBodySize = 512u * 1024 * 1024;
// Size of each Read call; HeadersReady sizes buffer_ to this, so a handler is never offered more
// than 64 KiB at once.
constexpr int kReadChunk = 64 * 1024;

// CEF's resource type for Chromium's, as Fetch.requestPaused names it.
cef_resource_type_t ResourceTypeFor(const std::string& type, bool main_frame) {
  // Built once on first use. Types not listed here fall back to RT_SUB_RESOURCE below; "Document"
  // is handled before the lookup because its type depends on the frame.
  static const std::map<std::string, cef_resource_type_t> kTypes = {
      {"Stylesheet", RT_STYLESHEET},
      {"Script", RT_SCRIPT},
      {"Image", RT_IMAGE},
      {"Font", RT_FONT_RESOURCE},
      {"Media", RT_MEDIA},
      {"TextTrack", RT_MEDIA},
      {"XHR", RT_XHR},
      {"Fetch", RT_XHR},
      {"EventSource", RT_XHR},
      {"Ping", RT_PING},
      {"CSPViolationReport", RT_CSP_REPORT},
      {"Prefetch", RT_PREFETCH},
  };
  // For example, a Document request whose frame id equals the browser's target id becomes
  // RT_MAIN_FRAME, while any other frame gets RT_SUB_FRAME.
  if (type == "Document") {
    return main_frame ? RT_MAIN_FRAME : RT_SUB_FRAME;
  }
  auto it = kTypes.find(type);
  return it == kTypes.end() ? RT_SUB_RESOURCE : it->second;
}

// CEF's referrer policy for the page's (the names of the Referrer-Policy
// header).
cef_referrer_policy_t ReferrerPolicyFor(const std::string& policy) {
  static const std::map<std::string, cef_referrer_policy_t> kPolicies = {
      {"no-referrer-when-downgrade",
       REFERRER_POLICY_CLEAR_REFERRER_ON_TRANSITION_FROM_SECURE_TO_INSECURE},
      {"strict-origin-when-cross-origin",
       REFERRER_POLICY_REDUCE_REFERRER_GRANULARITY_ON_TRANSITION_CROSS_ORIGIN},
      {"origin-when-cross-origin",
       REFERRER_POLICY_ORIGIN_ONLY_ON_TRANSITION_CROSS_ORIGIN},
      {"unsafe-url", REFERRER_POLICY_NEVER_CLEAR_REFERRER},
      {"origin", REFERRER_POLICY_ORIGIN},
      {"same-origin",
       REFERRER_POLICY_CLEAR_REFERRER_ON_TRANSITION_CROSS_ORIGIN},
      {"strict-origin",
       REFERRER_POLICY_ORIGIN_CLEAR_ON_TRANSITION_FROM_SECURE_TO_INSECURE},
      {"no-referrer", REFERRER_POLICY_NO_REFERRER},
  };
  // An empty or unknown policy name maps to REFERRER_POLICY_DEFAULT.
  auto it = kPolicies.find(policy);
  return it == kPolicies.end() ? REFERRER_POLICY_DEFAULT : it->second;
}

// Casting each byte through unsigned char keeps bytes above 127 valid arguments for std::tolower.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Reason phrase for a few common codes, used only when the handler gave none; any other code
// yields an empty string, and Complete then sends no responsePhrase.
std::string StatusTextFor(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 304:
      return "Not Modified";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "";
  }
}

// Only string header values are kept. Post data comes from the base64 postDataEntries when that
// array exists, skipping entries that fail to decode; otherwise it comes from the plain postData
// string. Either way it is joined into a single bytes element. A missing url becomes empty and a
// missing method becomes GET.
CefRefPtr<CefRequest> MakeRequest(const json& params) {
  const json& r = params["request"];
  CefRefPtr<CefRequest> request = CefRequest::Create();
  if (!request) {
    return nullptr;
  }
  CefRequest::HeaderMap headers;
  if (r.contains("headers") && r["headers"].is_object()) {
    for (auto& [name, value] : r["headers"].items()) {
      if (value.is_string()) {
        headers.insert({name, value.get<std::string>()});
      }
    }
  }
  CefRefPtr<CefPostData> post_data;
  std::string body;
  bool has_body = false;
  if (r.contains("postDataEntries") && r["postDataEntries"].is_array()) {
    for (const auto& entry : r["postDataEntries"]) {
      std::string bytes;
      if (entry.contains("bytes") && entry["bytes"].is_string() &&
          runtime::core::Base64Decode(entry["bytes"].get<std::string>(),
                                      runtime::core::Base64Padding::kOptional,
                                      &bytes)) {
        body += bytes;
        has_body = true;
      }
    }
  } else if (r.contains("postData") && r["postData"].is_string()) {
    body = r["postData"].get<std::string>();
    has_body = true;
  }
  // has_body stays false for an entries array with no decodable entry, so such a request carries
  // no post data instead of an empty element.
  if (has_body) {
    post_data = CefPostData::Create();
    CefRefPtr<CefPostDataElement> element = CefPostDataElement::Create();
    element->SetToBytes(body.size(), body.data());
    post_data->AddElement(element);
  }
  request->Set(r.value("url", std::string()), r.value("method", "GET"),
               post_data, headers);
  // The referrer comes from the Referer header just set; its policy uses the Referrer-Policy names
  // mapped above.
  const CefString referrer = request->GetHeaderByName("Referer");
  if (!referrer.empty()) {
    request->SetReferrer(referrer,
                         ReferrerPolicyFor(r.value("referrerPolicy", "")));
  }
  return request;
}

// One request answered by a CEF resource handler, on the IO thread.
class ResourceJob : public std::enable_shared_from_this<ResourceJob> {
 public:
  ResourceJob(std::shared_ptr<DevToolsClient> devtools,
              std::string request_id,
              CefRefPtr<CefRequest> request,
              CefRefPtr<CefResourceHandler> handler)
      : devtools_(std::move(devtools)),
        request_id_(std::move(request_id)),
        request_(request),
        handler_(handler) {}

  void Start();

  // From the handler's callbacks, any thread.
  void OnOpenContinue(bool proceed);
  void OnReadContinue(int bytes_read);
  void OnLegacyReadContinue();

 private:
  void HeadersReady();
  void ReadMore();
  bool TakeRead(bool result, int bytes_read);
  void Complete();
  void Fail(int error_code);

  std::shared_ptr<DevToolsClient> devtools_;
  std::string request_id_;
  CefRefPtr<CefRequest> request_;
  CefRefPtr<CefResourceHandler> handler_;
  CefRefPtr<CefResponse> response_;
  // -1 means the handler gave no length; otherwise TakeRead cuts the body to this length and
  // completes as soon as that many bytes have arrived.
  int64_t expected_length_ = -1;
  std::string body_;
  std::vector<char> buffer_;
  // Set once Read returns false with -1; from then on ReadMore calls ReadResponse instead.
  bool legacy_read_ = false;
  // True while the job sits in WaitingJobs for a handler callback; read callbacks that arrive
  // while it is false are ignored.
  bool waiting_ = false;
  // Set by the first Complete, Fail or redirect, so at most one Fetch reply is sent per job.
  bool done_ = false;
};

// Serves as the callback for both Open and ProcessRequest. The weak pointer is reset on first use,
// so a second Continue or Cancel posts nothing.
class OpenCallback : public CefCallback {
 public:
  explicit OpenCallback(std::weak_ptr<ResourceJob> job) : job_(job) {}
  void Continue() override { Post(true); }
  void Cancel() override { Post(false); }

 private:
  void Post(bool proceed) {
    auto job = job_.lock();
    job_.reset();
    if (job) {
      PostIo([job, proceed] { job->OnOpenContinue(proceed); });
    }
  }
  std::weak_ptr<ResourceJob> job_;
  IMPLEMENT_REFCOUNTING(OpenCallback);
};

// Unlike OpenCallback, this keeps its weak pointer, so each Continue posts; OnReadContinue drops
// the calls that arrive while the job is not waiting.
class ReadCallback : public CefResourceReadCallback {
 public:
  explicit ReadCallback(std::weak_ptr<ResourceJob> job) : job_(job) {}
  void Continue(int bytes_read) override {
    if (auto job = job_.lock()) {
      PostIo([job, bytes_read] { job->OnReadContinue(bytes_read); });
    }
  }

 private:
  std::weak_ptr<ResourceJob> job_;
  IMPLEMENT_REFCOUNTING(ReadCallback);
};

// Cancel goes through OnOpenContinue(false), which fails the job with the same code as a cancelled
// open.
class LegacyReadCallback : public CefCallback {
 public:
  explicit LegacyReadCallback(std::weak_ptr<ResourceJob> job) : job_(job) {}
  void Continue() override {
    if (auto job = job_.lock()) {
      PostIo([job] { job->OnLegacyReadContinue(); });
    }
  }
  void Cancel() override {
    if (auto job = job_.lock()) {
      PostIo([job] { job->OnOpenContinue(false); });
    }
  }

 private:
  std::weak_ptr<ResourceJob> job_;
  IMPLEMENT_REFCOUNTING(LegacyReadCallback);
};

// The jobs waiting for a handler's callback are kept here (IO thread only).
std::vector<std::shared_ptr<ResourceJob>>& WaitingJobs() {
  // The list owns the waiting jobs so they outlive the Start or ReadMore call that parked them,
  // because every callback holds only a weak pointer. It is touched only from IO-thread code.
  static std::vector<std::shared_ptr<ResourceJob>> jobs;
  return jobs;
}

void KeepWaiting(std::shared_ptr<ResourceJob> job) {
  WaitingJobs().push_back(std::move(job));
}

// Removes every entry for this job by pointer identity; a job that is not in the list leaves it
// unchanged.
void StopWaiting(ResourceJob* job) {
  auto& jobs = WaitingJobs();
  jobs.erase(std::remove_if(jobs.begin(), jobs.end(),
                            [job](const auto& j) { return j.get() == job; }),
             jobs.end());
}

// Tries the newer Open protocol first. True with handle_request set means the headers are ready
// now, and true alone means wait for the callback. False with handle_request set means cancelled.
// False with neither falls back to ProcessRequest, which reuses the same callback and, if it
// accepts, also waits.
void ResourceJob::Start() {
  bool handle_request = false;
  CefRefPtr<CefCallback> callback = new OpenCallback(weak_from_this());
  bool result = handler_->Open(request_, handle_request, callback);
  if (result && handle_request) {
    HeadersReady();
    return;
  }
  if (result) {
    waiting_ = true;
    KeepWaiting(shared_from_this());
    return;
  }
  if (handle_request) {
    Fail(-3);  // cancelled at once
    return;
  }
  // The older protocol.
  if (handler_->ProcessRequest(request_, callback)) {
    waiting_ = true;
    KeepWaiting(shared_from_this());
    return;
  }
  Fail(-3);
}

void ResourceJob::OnOpenContinue(bool proceed) {
  if (done_) {
    return;
  }
  // The local self keeps the job alive after StopWaiting drops the list's reference, until this
  // call returns; the read continuations below do the same.
  auto self = shared_from_this();
  StopWaiting(this);
  waiting_ = false;
  if (proceed) {
    HeadersReady();
  } else {
    Fail(-3);
  }
}

void ResourceJob::HeadersReady() {
  response_ = CefResponse::Create();
  CefString redirect;
  handler_->GetResponseHeaders(response_, expected_length_, redirect);
  // A non-empty redirect URL skips the body: the request is fulfilled with a 302 and a Location
  // header, and nothing is read.
  if (!redirect.empty()) {
    done_ = true;
    json headers =
        json::array({{{"name", "Location"}, {"value", redirect.ToString()}}});
    devtools_->Send("Fetch.fulfillRequest", {{"requestId", request_id_},
                                             {"responseCode", 302},
                                             {"responseHeaders", headers},
                                             {"body", ""}});
    return;
  }
  // An error set on the response fails the request before any Read.
  if (response_->GetError() != ERR_NONE) {
    Fail(response_->GetError());
    return;
  }
  buffer_.resize(kReadChunk);
  ReadMore();
}

// Folds one read result into the job. For example, with expected_length_ 100 and two 64-byte
// reads, the body reaches 128, is cut back to 100 and completed. False with 0 bytes means end of
// data. False with a negative count fails with that count, and false with a positive count fails
// with -2.
bool ResourceJob::TakeRead(bool result, int bytes_read) {
  // True: go on reading synchronously.
  if (result && bytes_read > 0) {
    body_.append(buffer_.data(), static_cast<size_t>(bytes_read));
    // Checked after each append, so the body can pass kMaxBodySize by at most one chunk before the
    // job fails.
    if (body_.size() > kMaxBodySize) {
      LOG(ERROR) << "Resource handler body too large for "
                 << request_->GetURL().ToString();
      Fail(-2);
      return false;
    }
    if (expected_length_ >= 0 &&
        static_cast<int64_t>(body_.size()) >= expected_length_) {
      body_.resize(static_cast<size_t>(expected_length_));
      Complete();
      return false;
    }
    return true;
  }
  if (result) {
    // bytes_read == 0: the handler answers later through the callback.
    waiting_ = true;
    KeepWaiting(shared_from_this());
    return false;
  }
  if (bytes_read == 0) {
    Complete();
  } else {
    Fail(bytes_read < 0 ? bytes_read : -2);
  }
  return false;
}

// Loops while reads complete synchronously with data. It stops when the job is done, when a read
// must wait for its callback, or at end of data. Each pass makes a fresh callback holding a weak
// pointer to the job.
void ResourceJob::ReadMore() {
  for (;;) {
    if (done_) {
      return;
    }
    int bytes_read = 0;
    bool result;
    if (!legacy_read_) {
      CefRefPtr<CefResourceReadCallback> callback =
          new ReadCallback(weak_from_this());
      result = handler_->Read(buffer_.data(), kReadChunk, bytes_read, callback);
      if (!result && bytes_read == -1) {
        // The handler asks for the older ReadResponse instead.
        legacy_read_ = true;
        continue;
      }
    } else {
      CefRefPtr<CefCallback> callback =
          new LegacyReadCallback(weak_from_this());
      result = handler_->ReadResponse(buffer_.data(), kReadChunk, bytes_read,
                                      callback);
      if (!result && bytes_read == -2) {
        bytes_read = 0;  // nothing to read: an empty body
      }
    }
    if (!TakeRead(result, bytes_read)) {
      return;
    }
  }
}

// A positive count that arrives later is folded in, and if TakeRead says go on, the synchronous
// loop resumes. A count of 0 ends the body, and a negative count fails the job with that count.
void ResourceJob::OnReadContinue(int bytes_read) {
  if (done_ || !waiting_) {
    return;
  }
  auto self = shared_from_this();
  StopWaiting(this);
  waiting_ = false;
  if (bytes_read > 0) {
    if (TakeRead(true, bytes_read)) {
      ReadMore();
    }
  } else if (bytes_read == 0) {
    Complete();
  } else {
    Fail(bytes_read);
  }
}

// The legacy callback carries no count, so the read is simply issued again.
void ResourceJob::OnLegacyReadContinue() {
  if (done_ || !waiting_) {
    return;
  }
  auto self = shared_from_this();
  StopWaiting(this);
  waiting_ = false;
  ReadMore();
}

// A status of 0 or less becomes 200. Headers are copied except Content-Length. A Content-Type is
// built from the mime type and charset only when the handler set none; for example, text/html with
// utf-8 gives "text/html; charset=utf-8". The body is sent base64 encoded.
void ResourceJob::Complete() {
  if (done_) {
    return;
  }
  done_ = true;
  int status = response_->GetStatus();
  if (status <= 0) {
    status = 200;
  }
  json headers = json::array();
  bool has_content_type = false;
  CefResponse::HeaderMap map;
  response_->GetHeaderMap(map);
  for (const auto& [name, value] : map) {
    std::string lower = Lower(name.ToString());
    if (lower == "content-length") {
      continue;  // Chromium counts the body itself
    }
    if (lower == "content-type") {
      has_content_type = true;
    }
    headers.push_back({{"name", name.ToString()}, {"value", value.ToString()}});
  }
  std::string mime = response_->GetMimeType().ToString();
  if (!has_content_type && !mime.empty()) {
    std::string charset = response_->GetCharset().ToString();
    headers.push_back(
        {{"name", "Content-Type"},
         {"value", charset.empty() ? mime : mime + "; charset=" + charset}});
  }
  std::string phrase = response_->GetStatusText().ToString();
  if (phrase.empty()) {
    phrase = StatusTextFor(status);
  }
  json params = {{"requestId", request_id_},
                 {"responseCode", status},
                 {"responseHeaders", headers},
                 {"body", runtime::core::Base64Encode(body_)}};
  if (!phrase.empty()) {
    params["responsePhrase"] = phrase;
  }
  // Swapping with an empty string releases the body's storage, which can reach kMaxBodySize,
  // before the reply is sent.
  std::string().swap(body_);
  devtools_->Send("Fetch.fulfillRequest", std::move(params));
}

// Cancels the handler, then reports the CEF error code as a Fetch errorReason through
// FetchErrorReasonForCode.
void ResourceJob::Fail(int error_code) {
  if (done_) {
    return;
  }
  done_ = true;
  handler_->Cancel();
  devtools_->Send("Fetch.failRequest",
                  {{"requestId", request_id_},
                   {"errorReason", FetchErrorReasonForCode(error_code)}});
}

}  // namespace

FetchRouter::FetchRouter(BrowserRegistry& registry,
                         std::shared_ptr<DevToolsClient> devtools)
    : registry_(registry), devtools_(std::move(devtools)) {}

FetchRouter::~FetchRouter() = default;

// Stores the request that a later paused navigation of this frame to this url must use; a second
// call for the same frame and url replaces the first.
void FetchRouter::OverrideNextNavigation(const std::string& frame_id,
                                         const std::string& url,
                                         RequestOverride request_override) {
  // Overrides whose navigation never started are forgotten in time.
  if (overrides_.size() >= 16) {
    // Once 16 overrides are stored, the entry at begin() is dropped before the new one goes in.
    overrides_.erase(overrides_.begin());
  }
  overrides_[{frame_id, url}] = std::move(request_override);
}

// An event without a string requestId or an object request gets no reply at all.
void FetchRouter::OnRequestPaused(const json& paused) {
  if (!paused.contains("requestId") || !paused["requestId"].is_string() ||
      !paused.contains("request") || !paused["request"].is_object()) {
    return;
  }
  json params = paused;
  const std::string request_id = params["requestId"].get<std::string>();
  const std::string frame_id = params.value("frameId", std::string());
  // A navigation that CefFrame::LoadRequest asked for: the request the
  // handlers see and the one that goes out are the program's.
  json continue_params = {{"requestId", request_id}};
  // An override matches only by frame id and url, and only a Document request consumes it; a
  // subresource with the same url leaves it in place.
  auto request_override = overrides_.find(
      {frame_id, params["request"].value("url", std::string())});
  if (request_override != overrides_.end() &&
      params.value("resourceType", "") == "Document") {
    RequestOverride o = std::move(request_override->second);
    overrides_.erase(request_override);
    json& r = params["request"];
    // The override's method and headers are merged into the event's request so the handlers see
    // them. They are repeated as the method and the full header list on continueRequest so that
    // Chromium sends them too. Old post data is removed; a body, if given, becomes postData for
    // MakeRequest and is base64 encoded for continueRequest.
    r["method"] = o.method;
    if (!r.contains("headers") || !r["headers"].is_object()) {
      r["headers"] = json::object();
    }
    for (const auto& [name, value] : o.headers) {
      r["headers"][name] = value;
    }
    r.erase("postDataEntries");
    r.erase("postData");
    json headers = json::array();
    for (auto& [name, value] : r["headers"].items()) {
      headers.push_back({{"name", name}, {"value", value}});
    }
    continue_params["method"] = o.method;
    continue_params["headers"] = headers;
    if (o.body) {
      r["postData"] = *o.body;
      continue_params["postData"] = runtime::core::Base64Encode(*o.body);
    }
  }
  auto devtools = devtools_;
  // Captures copies of devtools_ and the params, so it can still run inside the IO-thread task.
  auto continue_request = [devtools, continue_params] {
    devtools->Send("Fetch.continueRequest", continue_params);
  };
  // Requests of unknown frames or closed browsers go on untouched.
  CefRefPtr<BrowserImpl> browser = registry_.ForFrame(frame_id);
  if (!browser || browser->state() == BrowserImpl::State::kClosed) {
    continue_request();
    return;
  }
  CefRefPtr<CefFrame> frame = browser->FindFrame(frame_id).get();
  // A frame id the browser does not know falls back to the main frame.
  if (!frame) {
    frame = browser->GetMainFrame();
  }
  CefRefPtr<CefRequest> request = MakeRequest(params);
  if (!request) {
    continue_request();
    return;
  }
  const std::string resource_type = params.value("resourceType", "");
  const bool is_navigation = resource_type == "Document";
  const bool is_redirect = params.contains("redirectedRequestId");
  // A browser's main frame id equals its target id; a navigation in any other frame is typed
  // RT_SUB_FRAME with TT_AUTO_SUBFRAME.
  const bool main_frame = frame_id == browser->target_id();
  runtime::core::SetRequestKind(
      request, ResourceTypeFor(resource_type, main_frame),
      is_navigation && !main_frame ? TT_AUTO_SUBFRAME : TT_EXPLICIT);
  // The program sees the request as it goes out and cannot change it.
  runtime::core::MarkReadOnly(request);
  CefRefPtr<CefClient> client = browser->client();
  CefRefPtr<CefRequestHandler> handler =
      client ? client->GetRequestHandler() : nullptr;
  if (!handler) {
    continue_request();
    return;
  }
  // OnBeforeBrowse is asked only for Document requests. Returning true fails the request as
  // Aborted, and no resource handler is consulted.
  if (is_navigation && handler->OnBeforeBrowse(browser.get(), frame, request,
                                               false, is_redirect)) {
    devtools_->Send("Fetch.failRequest",
                    {{"requestId", request_id}, {"errorReason", "Aborted"}});
    return;
  }
  std::string initiator;
  // The Origin header, if present, is passed as the request initiator; otherwise the initiator is
  // empty.
  if (params["request"].contains("headers") &&
      params["request"]["headers"].is_object()) {
    initiator = params["request"]["headers"].value("Origin", std::string());
  }
  // Everything the task uses is captured by value and none of it refers to this router; the
  // handler lookup and the job run on the IO thread.
  PostIo([devtools, request_id, browser, frame, request, handler, is_navigation,
          initiator, continue_request] {
    bool disable_default_handling = false;
    CefRefPtr<CefResourceRequestHandler> resource_request_handler =
        handler->GetResourceRequestHandler(browser.get(), frame, request,
                                           is_navigation, false, initiator,
                                           disable_default_handling);
    CefRefPtr<CefResourceHandler> resource_handler;
    if (resource_request_handler) {
      resource_handler = resource_request_handler->GetResourceHandler(
          browser.get(), frame, request);
    }
    // With no resource handler, the request goes on to the network, unless the program set
    // disable_default_handling, in which case it fails.
    if (!resource_handler) {
      if (disable_default_handling) {
        devtools->Send("Fetch.failRequest",
                       {{"requestId", request_id}, {"errorReason", "Failed"}});
      } else {
        continue_request();
      }
      return;
    }
    // While the job waits, WaitingJobs keeps it alive; if Start finishes synchronously, the job is
    // freed when this task ends.
    auto job = std::make_shared<ResourceJob>(devtools, request_id, request,
                                             resource_handler);
    job->Start();
  });
}

}  // namespace runtime::engine
