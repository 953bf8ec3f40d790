/*
 * Runs every URL request transfer through one libcurl multi handle on the IO thread. Add
 * configures a request's easy handle, records it in active_ and schedules a pump. Each Pump calls
 * multi_perform, lets each request still in active_ forward what arrived through AfterPerform,
 * then drains libcurl's done messages and asks OnTransferDone whether to restart the handle (a
 * redirect), drop it or park it while credentials are asked for. Remove detaches a cancelled
 * request's handle. At most one pump task is queued at a time, and pumping stops once active_ is
 * empty.
 */
#include "runtime/net/curl_driver.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "include/base/cef_logging.h"
#include "runtime/net/url_request_impl.h"
#include "runtime/wrapper/function_task.h"

namespace runtime::net {
namespace {

// After any activity the next pump comes 1 ms later; idle pumps double the delay up to 10 ms, so
// 1, 2, 4, 8, 10, 10.
constexpr int kBusyDelayMs = 1;
constexpr int kMaxIdleDelayMs = 10;

}  // namespace

// static
CurlDriver& CurlDriver::Get() {
  static CurlDriver driver;
  return driver;
}

CurlDriver::CurlDriver() : curl_(Curl()) {
  // Without libcurl multi_ stays null, and Add then fails every request at once.
  if (!curl_) {
    return;
  }
  // curl_global_init runs at most once per process, before the multi handle is created.
  static std::once_flag once;
  std::call_once(once, [this] { curl_->global_init(CURL_GLOBAL_DEFAULT); });
  multi_ = curl_->multi_init();
}

CurlDriver::~CurlDriver() {
  if (!multi_) {
    return;
  }
  // The easy handles are freed by their requests, not here; they are only detached so
  // multi_cleanup has none attached.
  for (auto& [easy, request] : active_) {
    curl_->multi_remove_handle(multi_, easy);
  }
  active_.clear();
  curl_->multi_cleanup(multi_);
}

void CurlDriver::Add(CefRefPtr<URLRequestImpl> request) {
  // ConfigureHop sets the easy handle up for the current URL; either failure reaches the client as
  // a completion with ERR_FAILED.
  if (!multi_ || !request->ConfigureHop()) {
    request->FailOnIO(ERR_FAILED);
    return;
  }
  CURL* easy = request->easy();
  if (curl_->multi_add_handle(multi_, easy) != CURLM_OK) {
    request->FailOnIO(ERR_FAILED);
    return;
  }
  // The map's reference keeps the request alive while libcurl calls its callbacks through the raw
  // pointer given as their data.
  active_[easy] = request;
  // A new transfer resets the backoff; if a pump is already queued, SchedulePump(0) leaves that
  // one in place.
  idle_delay_ms_ = kBusyDelayMs;
  SchedulePump(0);
}

// Does nothing for a request whose handle is no longer in active_, such as one that already
// finished or is waiting for credentials.
void CurlDriver::Remove(URLRequestImpl* request) {
  CURL* easy = request->easy();
  auto it = active_.find(easy);
  if (it == active_.end()) {
    return;
  }
  curl_->multi_remove_handle(multi_, easy);
  active_.erase(it);
}

void CurlDriver::SchedulePump(int delay_ms) {
  // A pump already queued keeps its delay, even when a shorter one is asked for.
  if (pump_scheduled_) {
    return;
  }
  pump_scheduled_ = true;
  PostDelayedFunction(
      TID_IO, [this] { Pump(); }, delay_ms);
}

void CurlDriver::Pump() {
  // Cleared first so that this pump can queue the next one.
  pump_scheduled_ = false;
  if (active_.empty()) {
    return;
  }
  int running = 0;
  curl_->multi_perform(multi_, &running);

  // Deliver what arrived. Copies of the references: a client called on this
  // thread may cancel (and so remove) any request.
  bool activity = false;
  std::vector<CefRefPtr<URLRequestImpl>> requests;
  requests.reserve(active_.size());
  for (auto& [easy, request] : active_) {
    requests.push_back(request);
  }
  for (auto& request : requests) {
    // A request whose handle has left active_ since the snapshot gets no AfterPerform.
    if (active_.count(request->easy())) {
      activity |= request->AfterPerform();
    }
  }

  // Done messages are collected before any handle is removed or re-added.
  std::vector<std::pair<CURL*, CURLcode>> done;
  int left = 0;
  while (CURLMsg* message = curl_->multi_info_read(multi_, &left)) {
    if (message->msg == CURLMSG_DONE) {
      done.emplace_back(message->easy_handle, message->data.result);
    }
  }
  for (auto [easy, result] : done) {
    auto it = active_.find(easy);
    if (it == active_.end()) {
      continue;  // cancelled meanwhile
    }
    CefRefPtr<URLRequestImpl> request = it->second;
    // Removed before OnTransferDone so that a restart can add the same handle again with its new
    // options.
    curl_->multi_remove_handle(multi_, easy);
    activity = true;
    switch (request->OnTransferDone(result)) {
      // A redirect reuses the same easy handle for the next URL; if it cannot be set up again, the
      // request leaves active_ and fails.
      case URLRequestImpl::Next::kRestart:
        if (request->ConfigureHop() &&
            curl_->multi_add_handle(multi_, easy) == CURLM_OK) {
          break;
        }
        active_.erase(easy);
        request->FailOnIO(ERR_FAILED);
        break;
      case URLRequestImpl::Next::kFinished:
      // kWait parks the request outside active_ while the client is asked for credentials;
      // ContinueWithCredentials calls Add again later.
      case URLRequestImpl::Next::kWait:
        active_.erase(easy);
        break;
    }
  }

  if (active_.empty()) {
    return;
  }
  idle_delay_ms_ =
      activity ? kBusyDelayMs : std::min(idle_delay_ms_ * 2, kMaxIdleDelayMs);
  long curl_timeout_ms = -1;
  curl_->multi_timeout(multi_, &curl_timeout_ms);
  int delay = idle_delay_ms_;
  // libcurl's own deadline wins when sooner: idle delay 8 and a curl timeout of 3 give 3; -1 means
  // libcurl has none.
  if (curl_timeout_ms >= 0 && curl_timeout_ms < delay) {
    delay = static_cast<int>(curl_timeout_ms);
  }
  SchedulePump(delay);
}

}  // namespace runtime::net
