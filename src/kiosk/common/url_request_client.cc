/*
 * Collects a URL request's body in heap pieces under a size limit, a piece-count limit and a
 * time-out, and reports a single outcome to the handler. OnRequestStarted posts a delayed
 * URLRequestDeadline to the IO thread. OnDownloadData copies each piece into a growing slot array.
 * OnRequestComplete disarms the deadline, checks the status, and on success joins the pieces into
 * one NUL-terminated block held in data_. completed_ blocks a second report, and too_large_ makes
 * later data ignored and the completion fail.
 */
#include "src/kiosk/common/url_request_client.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "include/cef_task.h"

// Cancels a request that is still running when its time is up. Posted to the
// IO thread as a delayed task; the client disarms it when the request
// completes first.
class URLRequestDeadline : public CefTask {
 public:
  explicit URLRequestDeadline(scoped_refptr<CefURLRequest> request)
      : request_(std::move(request)) {}
  URLRequestDeadline(const URLRequestDeadline&) = delete;
  URLRequestDeadline& operator=(const URLRequestDeadline&) = delete;

  void Execute() override {
    // Moving request_ out makes a second Execute, or one after Disarm, do nothing, and it drops
    // the reference once Cancel has run.
    if (scoped_refptr<CefURLRequest> request = std::move(request_)) {
      request->Cancel();  // completes the request with UR_CANCELED
    }
  }

  void Disarm() { request_ = nullptr; }

 private:
  scoped_refptr<CefURLRequest> request_;

  IMPLEMENT_REFCOUNTING(URLRequestDeadline);
};

URLRequestClient::URLRequestClient(std::unique_ptr<URLRequestHandler> handler,
                                   URLRequestLimits limits)
    : buffer_(
          std::make_unique<std::unique_ptr<DataChunk>[]>(kInitialBufferSize)),
      handler_(std::move(handler)),
      limits_(limits) {}

URLRequestClient::~URLRequestClient() {
  DeleteBuffer();
}

void URLRequestClient::OnRequestStarted(scoped_refptr<CefURLRequest> request) {
  if (!request) {
    Fail(nullptr);
    return;
  }
  // Nothing is armed when the outcome is already reported or the time-out is zero or negative.
  if (completed_ || limits_.timeout_ms <= 0) {
    return;
  }
  // deadline_ keeps its own reference so that OnRequestComplete can disarm the task before it
  // fires.
  deadline_ = new URLRequestDeadline(request);
  CefPostDelayedTask(TID_IO, deadline_, limits_.timeout_ms);
}

void URLRequestClient::OnDownloadData(scoped_refptr<CefURLRequest> request,
                                      const void* data,
                                      size_t data_length) {
  if (too_large_ || completed_ || data_length == 0) {
    return;
  }
  // The assembled body and its NUL must fit the receiver's int size.
  const std::size_t max_size =
      std::min<std::size_t>(limits_.max_body_size, INT_MAX - 1);
  // The test is written as data_length > max_size - received_size_ so the sum cannot overflow. For
  // example, with a maximum of 100 and 90 bytes received, a 20-byte piece trips it. The completion
  // that Cancel causes then fails, because too_large_ is set.
  if (data_length > max_size - received_size_ || used_slots_ >= kMaxPieces) {
    too_large_ = true;
    DeleteBuffer();
    if (request) {
      request->Cancel();
    }
    return;
  }
  received_size_ += data_length;

  // This also covers the state after DeleteBuffer (0 slots, 0 used), where ResizeBuffer starts
  // again at kInitialBufferSize.
  if (used_slots_ == buffer_size_) {
    ResizeBuffer();
  }
  auto chunk = std::make_unique<DataChunk>();
  chunk->data = std::make_unique<char[]>(data_length);
  std::memcpy(chunk->data.get(), data, data_length);
  // The cast holds because received_size_, and so each piece, stays at or below INT_MAX - 1.
  chunk->size = static_cast<int>(data_length);
  buffer_[used_slots_++] = std::move(chunk);
}

void URLRequestClient::OnRequestComplete(scoped_refptr<CefURLRequest> request) {
  if (completed_) {
    return;
  }
  if (deadline_) {
    deadline_->Disarm();
    deadline_ = nullptr;
  }

  scoped_refptr<CefResponse> response =
      request ? request->GetResponse() : nullptr;
  // Success needs the size limit kept, a request, UR_SUCCESS, a response, and HTTP 200 exactly;
  // any other status, such as 204, fails.
  const bool success = !too_large_ && request &&
                       request->GetRequestStatus() == UR_SUCCESS && response &&
                       response->GetStatus() == 200;
  if (!success) {
    DeleteBuffer();
    Fail(request);
    return;
  }

  completed_ = true;
  data_size_ = static_cast<int>(received_size_);
  // The extra byte is the NUL the handler is promised; received_size_ <= INT_MAX - 1 keeps
  // data_size_ a valid int.
  data_ = std::make_unique<char[]>(received_size_ + 1);
  std::size_t offset = 0;
  for (int i = 0; i < used_slots_; ++i) {
    std::memcpy(data_.get() + offset, buffer_[i]->data.get(), buffer_[i]->size);
    offset += buffer_[i]->size;
  }
  data_[received_size_] = '\0';
  DeleteBuffer();
  // data_ is kept in the client, so the pointer stays valid after this call returns.
  handler_->URLRequestComplete(
      request, reinterpret_cast<const unsigned char*>(data_.get()), data_size_);
}

void URLRequestClient::OnUploadProgress(
    scoped_refptr<CefURLRequest> /*request*/,
    int64_t /*current*/,
    int64_t /*total*/) {}

void URLRequestClient::OnDownloadProgress(
    scoped_refptr<CefURLRequest> /*request*/,
    int64_t /*current*/,
    int64_t /*total*/) {}

bool URLRequestClient::GetAuthCredentials(
    bool /*is_proxy*/,
    const CefString& /*host*/,
    int /*port*/,
    const CefString& /*realm*/,
    const CefString& /*scheme*/,
    scoped_refptr<CefAuthCallback> /*callback*/) {
  // Returning false declines every authentication challenge.
  return false;
}

void URLRequestClient::ResizeBuffer() {
  // The slot count grows 10, 20, 40, and so on; std::max restarts at 10 from the 0 left by
  // DeleteBuffer.
  const int new_size = std::max(kInitialBufferSize, buffer_size_ * 2);
  auto slots = std::make_unique<std::unique_ptr<DataChunk>[]>(new_size);
  for (int i = 0; i < buffer_size_; ++i) {
    slots[i] = std::move(buffer_[i]);
  }
  buffer_ = std::move(slots);
  buffer_size_ = new_size;
}

void URLRequestClient::DeleteBuffer() {
  buffer_.reset();
  buffer_size_ = 0;
  used_slots_ = 0;
}

void URLRequestClient::Fail(scoped_refptr<CefURLRequest> request) {
  if (completed_) {
    return;
  }
  // completed_ is set before the handler runs, so even a re-entrant call cannot report twice.
  completed_ = true;
  handler_->URLRequestFailure(request);
}
