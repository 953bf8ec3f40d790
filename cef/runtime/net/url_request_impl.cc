/*
 * Implements CefURLRequest over libcurl. Start checks the request on the creating thread and posts
 * it to the IO thread, where CurlDriver adds it; each hop (first try, redirect or retry with
 * credentials) rebuilds the easy handle in ConfigureHop. libcurl's callbacks fill head_ and the
 * body buffers on the IO thread, the driver's pump forwards them with AfterPerform, and
 * OnTransferDone decides between redirecting, asking for credentials and finishing. Every client
 * event goes through Deliver to the client thread and is dropped once ended_on_client_ is set;
 * status_, error_ and response_ are guarded by mutex_ because the getters may be called from other
 * threads.
 */
#include "runtime/net/url_request_impl.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>

#include "include/base/cef_logging.h"
#include "include/cef_auth_callback.h"
#include "include/cef_response.h"
#include "runtime/core/request.h"
#include "runtime/net/curl_driver.h"
#include "runtime/net/curl_errors.h"
#include "runtime/net/curl_library.h"
#include "runtime/net/url_util.h"
#include "runtime/wrapper/function_task.h"

namespace runtime::net {
namespace {

// The hop whose redirect count rises past 20 fails with ERR_TOO_MANY_REDIRECTS.
constexpr int kMaxRedirects = 20;

// Schemes that the browser knows but that a URL request may not fetch.
bool IsKnownOtherScheme(const std::string& scheme) {
  // These give ERR_DISALLOWED_URL_SCHEME instead of ERR_UNKNOWN_URL_SCHEME.
  static constexpr const char* kSchemes[] = {
      "file",
      "ftp",
      "data",
      "blob",
      "ws",
      "wss",
      "filesystem",
      "javascript",
      "about",
      "chrome",
      "chrome-extension",
      "devtools",
      "view-source",
  };
  for (const char* known : kSchemes) {
    if (scheme == known) {
      return true;
    }
  }
  return false;
}

// The body of a request: its bytes elements joined, files read in. False
// when a file cannot be read.
bool ReadPostData(CefRefPtr<CefPostData> post_data, std::string* body) {
  // No post data means an empty body, not a failure.
  if (!post_data) {
    return true;
  }
  CefPostData::ElementVector elements;
  post_data->GetElements(elements);
  for (auto& element : elements) {
    switch (element->GetType()) {
      case PDE_TYPE_BYTES: {
        const size_t size = element->GetBytesCount();
        std::string bytes(size, '\0');
        element->GetBytes(size, bytes.data());
        body->append(bytes);
        break;
      }
      case PDE_TYPE_FILE: {
        // The file is read whole into memory, in binary mode.
        std::ifstream file(element->GetFile().ToString(), std::ios::binary);
        if (!file) {
          return false;
        }
        body->append(std::istreambuf_iterator<char>(file),
                     std::istreambuf_iterator<char>());
        break;
      }
      // Elements of any other type add nothing to the body.
      default:
        break;
    }
  }
  return true;
}

// "Basic realm="x"" -> scheme "basic", realm "x".
void ParseChallenge(const std::string& challenge,
                    std::string* scheme,
                    std::string* realm) {
  // With no space the whole challenge is the scheme; realm is left as the caller passed it when
  // "realm=" is absent, and an unquoted realm ends at a comma or space, so "Basic realm=x,
  // charset=UTF-8" gives "x".
  const size_t space = challenge.find(' ');
  *scheme = challenge.substr(0, space);
  for (char& c : *scheme) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  const size_t pos = challenge.find("realm=");
  if (pos == std::string::npos) {
    return;
  }
  size_t start = pos + 6;
  if (start < challenge.size() && challenge[start] == '"') {
    ++start;
    const size_t end = challenge.find('"', start);
    *realm = challenge.substr(
        start, end == std::string::npos ? std::string::npos : end - start);
  } else {
    const size_t end = challenge.find_first_of(", ", start);
    *realm = challenge.substr(
        start, end == std::string::npos ? std::string::npos : end - start);
  }
}

}  // namespace

// The callback handed to GetAuthCredentials; any thread, at most once.
class URLRequestImpl::AuthCallback : public CefAuthCallback {
 public:
  // Holds a strong reference to the request until Continue or Cancel takes it.
  explicit AuthCallback(CefRefPtr<URLRequestImpl> request)
      : request_(std::move(request)) {}

  void Continue(const CefString& username, const CefString& password) override {
    CefRefPtr<URLRequestImpl> request = Take();
    if (request) {
      request->ContinueWithCredentials(username.ToString(),
                                       password.ToString());
    }
  }

  void Cancel() override {
    CefRefPtr<URLRequestImpl> request = Take();
    if (request) {
      request->GiveUpCredentials();
    }
  }

 private:
  // Moving the reference out under the lock lets only the first of Continue or Cancel act; every
  // later call finds null.
  CefRefPtr<URLRequestImpl> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::move(request_);
  }

  std::mutex mutex_;
  CefRefPtr<URLRequestImpl> request_;

  IMPLEMENT_REFCOUNTING(AuthCallback);
};

URLRequestImpl::URLRequestImpl(CefRefPtr<CefRequest> request,
                               CefRefPtr<CefURLRequestClient> client,
                               CefThreadId client_thread)
    : request_(std::move(request)),
      client_(std::move(client)),
      client_thread_(client_thread) {}

URLRequestImpl::~URLRequestImpl() {
  // Either exists only once libcurl is loaded.
  if (easy_) {
    Curl()->easy_cleanup(easy_);
  }
  if (header_list_) {
    Curl()->slist_free_all(header_list_);
  }
}

void URLRequestImpl::Start() {
  url_ = request_->GetURL().ToString();
  method_ = request_->GetMethod().ToString();
  // An empty method is sent as GET.
  if (method_.empty()) {
    method_ = "GET";
  }
  flags_ = request_->GetFlags();
  CefRequest::HeaderMap header_map;
  request_->GetHeaderMap(header_map);
  for (const auto& [name, value] : header_map) {
    headers_.emplace_back(name.ToString(), value.ToString());
  }

  cef_errorcode_t error = ERR_NONE;
  const std::string scheme = SchemeOf(url_);
  if (scheme != "http" && scheme != "https") {
    error = scheme.empty()               ? ERR_INVALID_URL
            : IsKnownOtherScheme(scheme) ? ERR_DISALLOWED_URL_SCHEME
                                         : ERR_UNKNOWN_URL_SCHEME;
  } else if (!Curl()) {
    error = ERR_FAILED;
  } else if (!OriginOf(url_)) {
    error = ERR_INVALID_URL;
  } else if (!ReadPostData(request_->GetPostData(), &body_)) {
    error = ERR_FILE_NOT_FOUND;
  }

  {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = error == ERR_NONE ? UR_IO_PENDING : UR_FAILED;
    error_ = error;
  }
  if (error != ERR_NONE) {
    // Failed at once; the client still hears of it, but not from inside
    // Create.
    CefRefPtr<URLRequestImpl> self(this);
    // If the client thread takes no task, the request is marked ended so that a later Cancel does
    // nothing.
    if (!PostFunction(client_thread_, [self] {
          if (!self->ended_on_client_) {
            self->ended_on_client_ = true;
            self->client_->OnRequestComplete(self.get());
          }
        })) {
      ended_on_client_ = true;
    }
    return;
  }

  CefRefPtr<URLRequestImpl> self(this);
  // When the IO thread takes no task the request ends as aborted, with no callback.
  if (!PostFunction(TID_IO, [self] { CurlDriver::Get().Add(self); })) {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = UR_FAILED;
    error_ = ERR_ABORTED;
    ended_on_client_ = true;
  }
}

CefRefPtr<CefRequest> URLRequestImpl::GetRequest() {
  return request_;
}

CefRefPtr<CefURLRequestClient> URLRequestImpl::GetClient() {
  return client_;
}

CefURLRequest::Status URLRequestImpl::GetRequestStatus() {
  std::lock_guard<std::mutex> lock(mutex_);
  return status_;
}

CefURLRequest::ErrorCode URLRequestImpl::GetRequestError() {
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

CefRefPtr<CefResponse> URLRequestImpl::GetResponse() {
  std::lock_guard<std::mutex> lock(mutex_);
  return response_;
}

bool URLRequestImpl::ResponseWasCached() {
  return false;
}

void URLRequestImpl::Cancel() {
  CefRefPtr<URLRequestImpl> self(this);
  // ended_on_client_ is read and written on the client thread, so the call moves there first.
  if (!CefCurrentlyOn(client_thread_)) {
    PostFunction(client_thread_, [self] { self->Cancel(); });
    return;
  }
  if (ended_on_client_) {
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only a pending request can be cancelled; a finished one keeps its status.
    if (status_ != UR_IO_PENDING) {
      return;
    }
    status_ = UR_CANCELED;
    error_ = ERR_ABORTED;
  }
  // Set before the queued events run, so events already posted by Deliver are dropped and the
  // client hears OnRequestComplete once.
  ended_on_client_ = true;
  // Detaching on the IO thread stops the transfer; Remove ignores a handle that has already left
  // the driver.
  PostFunction(TID_IO, [self] { CurlDriver::Get().Remove(self.get()); });
  PostFunction(client_thread_,
               [self] { self->client_->OnRequestComplete(self.get()); });
}

bool URLRequestImpl::ConfigureHop() {
  const CurlApi* const curl = Curl();
  if (!curl) {
    return false;
  }
  // One easy handle serves every hop; easy_reset clears the previous hop's options before they are
  // set again.
  if (!easy_) {
    easy_ = curl->easy_init();
    if (!easy_) {
      return false;
    }
  } else {
    curl->easy_reset(easy_);
  }
  if (header_list_) {
    curl->slist_free_all(header_list_);
    header_list_ = nullptr;
  }
  // Everything one hop collected is cleared, so a redirect or retry starts without the old head,
  // body or progress.
  head_.Reset();
  hold_body_ = false;
  held_body_.clear();
  pending_data_.clear();
  download_now_ = download_total_ = upload_now_ = upload_total_ = 0;

  curl->easy_setopt(easy_, CURLOPT_URL, url_.c_str());
  // Links the handle back to this request.
  curl->easy_setopt(easy_, CURLOPT_PRIVATE, this);
  curl->easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  // libcurl follows no redirects; OnTransferDone does, so the scheme, origin and method rules
  // apply to each hop.
  curl->easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
  curl->easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
  // An empty string offers every encoding libcurl supports and has it decode the body.
  curl->easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "");
  curl->easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &URLRequestImpl::OnWrite);
  curl->easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  curl->easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &URLRequestImpl::OnHeader);
  curl->easy_setopt(easy_, CURLOPT_HEADERDATA, this);
  curl->easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION,
                    &URLRequestImpl::OnProgress);
  curl->easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
  // Needed for libcurl to call OnProgress.
  curl->easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);

  if (method_ == "GET") {
    curl->easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
  } else if (method_ == "HEAD") {
    curl->easy_setopt(easy_, CURLOPT_NOBODY, 1L);
  } else {
    if (method_ != "POST") {
      curl->easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method_.c_str());
    }
    curl->easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE,
                      static_cast<curl_off_t>(body_.size()));
    // libcurl reads body_ in place, so body_ must not change while the transfer runs.
    curl->easy_setopt(easy_, CURLOPT_POSTFIELDS, body_.data());
  }

  // No "Expect: 100-continue" round trip.
  header_list_ = curl->slist_append(header_list_, "Expect:");
  for (const auto& [name, value] : headers_) {
    // Header names and values are the caller's: a line break would start a
    // header of its own, so such a header is not sent.
    if (name.empty() || name.find_first_of("\r\n:") != std::string::npos ||
        value.find_first_of("\r\n") != std::string::npos) {
      LOG(WARNING) << "URL request: malformed header field not sent";
      continue;
    }
    // libcurl sends "Name;" as a header with an empty value.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    header_list_ = curl->slist_append(header_list_, line.c_str());
  }
  curl->easy_setopt(easy_, CURLOPT_HTTPHEADER, header_list_);

  // Set after ContinueWithCredentials or kept from an earlier hop; CURLAUTH_ANY leaves the choice
  // of scheme to libcurl.
  if (!username_.empty() || !password_.empty()) {
    curl->easy_setopt(easy_, CURLOPT_USERNAME, username_.c_str());
    curl->easy_setopt(easy_, CURLOPT_PASSWORD, password_.c_str());
    curl->easy_setopt(easy_, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
  }
  return true;
}

// static
size_t URLRequestImpl::OnWrite(char* data,
                               size_t size,
                               size_t count,
                               void* self) {
  auto* request = static_cast<URLRequestImpl*>(self);
  const size_t length = size * count;
  // A body that may be thrown away (a redirect or an authentication challenge) is held apart from
  // the data the client gets.
  if (request->hold_body_) {
    request->held_body_.append(data, length);
  } else {
    request->pending_data_.append(data, length);
  }
  // Returning the full length tells libcurl every byte was taken.
  return length;
}

// static
size_t URLRequestImpl::OnHeader(char* data,
                                size_t size,
                                size_t count,
                                void* self) {
  auto* request = static_cast<URLRequestImpl*>(self);
  const size_t length = size * count;
  if (request->head_.AddLine(std::string_view(data, length))) {
    const int status = request->head_.status();
    // A 302 with Location is held; a first 401 or 407 is held; a 401 after credentials were tried
    // goes to the client.
    request->hold_body_ =
        request->ShouldFollow(status) ||
        ((status == 401 || status == 407) && !request->auth_tried_);
  }
  return length;
}

// static
int URLRequestImpl::OnProgress(void* self,
                               curl_off_t download_total,
                               curl_off_t download_now,
                               curl_off_t upload_total,
                               curl_off_t upload_now) {
  auto* request = static_cast<URLRequestImpl*>(self);
  request->download_total_ = download_total;
  request->download_now_ = download_now;
  request->upload_total_ = upload_total;
  request->upload_now_ = upload_now;
  // Zero lets the transfer go on.
  return 0;
}

bool URLRequestImpl::ShouldFollow(int status) const {
  // Other 3xx codes, such as 304, and a redirect without Location are delivered as ordinary
  // responses.
  return (status == 301 || status == 302 || status == 303 || status == 307 ||
          status == 308) &&
         head_.Has("Location");
}

void URLRequestImpl::Deliver(std::function<void(URLRequestImpl*)> event) {
  CefRefPtr<URLRequestImpl> self(this);
  auto run = [self, event = std::move(event)] {
    // Checked when the event runs, not when it is posted, so events queued before a completion or
    // cancel are dropped.
    if (!self->ended_on_client_) {
      event(self.get());
    }
  };
  if (client_thread_ == TID_IO) {
    // A client on the IO thread is called directly, from inside the driver's pump.
    run();
  } else {
    PostFunction(client_thread_, std::move(run));
  }
}

void URLRequestImpl::DeliverResponse() {
  // Once per hop; a redirect clears the flag for the next hop.
  if (response_delivered_) {
    return;
  }
  response_delivered_ = true;
  CefRefPtr<CefResponse> response = CefResponse::Create();
  response->SetStatus(head_.status());
  response->SetStatusText(head_.status_text());
  response->SetMimeType(head_.MimeType());
  response->SetCharset(head_.Charset());
  CefResponse::HeaderMap header_map;
  for (const auto& [name, value] : head_.headers()) {
    header_map.emplace(name, value);
  }
  response->SetHeaderMap(header_map);
  response->SetURL(url_);
  response->SetError(ERR_NONE);
  runtime::core::MarkReadOnly(response);
  Deliver([response](URLRequestImpl* self) {
    // response_ is set on the client thread, so GetResponse returns it once this event has run.
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->response_ = response;
  });
}

// Returns true when body bytes or download progress moved, which keeps the driver at its busy
// delay; upload progress does not count.
bool URLRequestImpl::AfterPerform() {
  bool activity = false;
  // Runs before the data below, so the client receives the response ahead of its body.
  if (head_.complete() && !hold_body_) {
    DeliverResponse();
  }
  if (!pending_data_.empty()) {
    activity = true;
    std::string chunk = std::move(pending_data_);
    // The moved-from string is cleared so the next perform appends to an empty buffer.
    pending_data_.clear();
    if (!(flags_ & UR_FLAG_NO_DOWNLOAD_DATA)) {
      Deliver([chunk = std::move(chunk)](URLRequestImpl* self) {
        self->client_->OnDownloadData(self, chunk.data(), chunk.size());
      });
    }
  }
  if ((flags_ & UR_FLAG_REPORT_UPLOAD_PROGRESS) && !body_.empty() &&
      upload_now_ != reported_upload_) {
    reported_upload_ = upload_now_;
    const int64_t now = upload_now_;
    const int64_t total =
        upload_total_ > 0 ? upload_total_ : static_cast<int64_t>(body_.size());
    Deliver([now, total](URLRequestImpl* self) {
      self->client_->OnUploadProgress(self, now, total);
    });
  }
  if (!hold_body_ && download_now_ != reported_download_ && head_.complete()) {
    activity = true;
    reported_download_ = download_now_;
    const int64_t now = download_now_;
    // An unknown download size is reported as -1.
    const int64_t total = download_total_ > 0 ? download_total_ : -1;
    Deliver([now, total](URLRequestImpl* self) {
      self->client_->OnDownloadProgress(self, now, total);
    });
  }
  return activity;
}

void URLRequestImpl::DropHeader(std::string_view name) {
  std::erase_if(headers_, [name](const auto& header) {
    return EqualsIgnoreCase(header.first, name);
  });
}

URLRequestImpl::Next URLRequestImpl::OnTransferDone(CURLcode result) {
  if (result != CURLE_OK) {
    long os_errno = 0;
    // The errno refines the mapping of connection errors.
    Curl()->easy_getinfo(easy_, CURLINFO_OS_ERRNO, &os_errno);
    FailOnIO(NetErrorFromCurl(result, os_errno));
    return Next::kFinished;
  }
  const int status = head_.status();

  if (ShouldFollow(status)) {
    char* location = nullptr;
    // libcurl fills in the absolute URL that Location points to; when it gives none, the 3xx
    // becomes the final response.
    Curl()->easy_getinfo(easy_, CURLINFO_REDIRECT_URL, &location);
    if (location != nullptr) {
      if (flags_ & UR_FLAG_STOP_ON_REDIRECT) {
        // Stopped at the redirect: the client gets the 3xx response.
        DeliverResponse();
        DeliverCompletion(UR_CANCELED, ERR_ABORTED);
        return Next::kFinished;
      }
      const std::string next_url(location);
      const std::string scheme = SchemeOf(next_url);
      if (scheme != "http" && scheme != "https") {
        FailOnIO(ERR_UNSAFE_REDIRECT);
        return Next::kFinished;
      }
      if (++redirects_ > kMaxRedirects) {
        FailOnIO(ERR_TOO_MANY_REDIRECTS);
        return Next::kFinished;
      }
      if (!SameOrigin(url_, next_url)) {
        // Credentials that the caller set for one origin never go to
        // another.
        DropHeader("Cookie");
        DropHeader("Authorization");
        username_.clear();
        password_.clear();
      }
      // 303 turns every method except HEAD into GET; 301 and 302 turn only POST into GET; 307 and
      // 308 keep method and body.
      if ((status == 303 && method_ != "HEAD") ||
          ((status == 301 || status == 302) && method_ == "POST")) {
        method_ = "GET";
        body_.clear();
        DropHeader("Content-Type");
        DropHeader("Content-Length");
      }
      url_ = next_url;
      response_delivered_ = false;
      // -1 makes the next hop's first download progress, even 0, get reported.
      reported_download_ = -1;
      return Next::kRestart;
    }
  }

  // Held only for the first challenge, so after one round of credentials a 401 or 407 is delivered
  // as it is.
  if ((status == 401 || status == 407) && hold_body_) {
    // Ask the client for credentials; the held response goes out if it
    // has none.
    auth_tried_ = true;
    const bool proxy = status == 407;
    std::string challenge =
        head_.Get(proxy ? "Proxy-Authenticate" : "WWW-Authenticate");
    std::string scheme;
    std::string realm;
    ParseChallenge(challenge, &scheme, &realm);
    // Host and port come from the request URL, for a proxy challenge too.
    const std::optional<Origin> origin = OriginOf(url_);
    std::string host = origin ? origin->host : std::string();
    const int port = origin ? origin->port : 0;
    Deliver([proxy, host, port, realm, scheme](URLRequestImpl* self) {
      self->AskForCredentials(proxy, host, port, realm, scheme);
    });
    return Next::kWait;
  }

  DeliverResponse();
  // Forwards anything still buffered before the completion is posted.
  AfterPerform();
  DeliverCompletion(UR_SUCCESS, ERR_NONE);
  return Next::kFinished;
}

void URLRequestImpl::AskForCredentials(bool proxy,
                                       std::string host,
                                       int port,
                                       std::string realm,
                                       std::string scheme) {
  CefRefPtr<AuthCallback> callback = new AuthCallback(this);
  if (!client_->GetAuthCredentials(proxy, host, port, realm, scheme,
                                   callback.get())) {
    // A client that declines is treated like one that cancels: the held 401 or 407 becomes the
    // answer.
    callback->Cancel();
  }
}

void URLRequestImpl::ContinueWithCredentials(const std::string& username,
                                             const std::string& password) {
  CefRefPtr<URLRequestImpl> self(this);
  // Credentials are stored on the IO thread, and Add reconfigures the same handle with them for
  // the retry.
  PostFunction(TID_IO, [self, username, password] {
    self->username_ = username;
    self->password_ = password;
    CurlDriver::Get().Add(self);
  });
}

void URLRequestImpl::GiveUpCredentials() {
  CefRefPtr<URLRequestImpl> self(this);
  PostFunction(TID_IO, [self] {
    // The 401/407 response is the answer.
    self->hold_body_ = false;
    // The held body becomes ordinary data that AfterPerform forwards to the client.
    self->pending_data_ = std::move(self->held_body_);
    self->held_body_.clear();
    self->DeliverResponse();
    self->AfterPerform();
    self->DeliverCompletion(UR_SUCCESS, ERR_NONE);
  });
}

void URLRequestImpl::FailOnIO(cef_errorcode_t error) {
  DeliverCompletion(UR_FAILED, error);
}

void URLRequestImpl::DeliverCompletion(cef_urlrequest_status_t status,
                                       cef_errorcode_t error) {
  Deliver([status, error](URLRequestImpl* self) {
    {
      std::lock_guard<std::mutex> lock(self->mutex_);
      self->status_ = status;
      self->error_ = error;
    }
    self->ended_on_client_ = true;
    self->client_->OnRequestComplete(self);
  });
}

}  // namespace runtime::net

// static
CefRefPtr<CefURLRequest> CefURLRequest::Create(
    CefRefPtr<CefRequest> request,
    CefRefPtr<CefURLRequestClient> client,
    CefRefPtr<CefRequestContext> /*request_context*/) {
  // Without a request or a client nothing is created.
  if (!request || !client) {
    return nullptr;
  }
  // The client hears on the creating thread: the UI thread when created
  // there, the IO thread otherwise.
  const CefThreadId client_thread = CefCurrentlyOn(TID_UI) ? TID_UI : TID_IO;
  // As it goes out: the caller can no longer change it.
  runtime::core::MarkReadOnly(request);
  CefRefPtr<runtime::net::URLRequestImpl> impl =
      new runtime::net::URLRequestImpl(request, client, client_thread);
  // Start posts its own tasks holding references, so the request lives on after the caller drops
  // its own.
  impl->Start();
  return impl.get();
}
