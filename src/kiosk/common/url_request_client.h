// The client of a background URL request: collects the whole response body
// and hands the outcome to a receiver.

#ifndef SRC_KIOSK_COMMON_URL_REQUEST_CLIENT_H_
#define SRC_KIOSK_COMMON_URL_REQUEST_CLIENT_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "include/cef_urlrequest.h"

// The receiver of one request's outcome. Exactly one of the two operations
// is called, on the IO thread.
class URLRequestHandler {
 public:
  // The request succeeded with HTTP status 200. |data| addresses the whole
  // body followed by one NUL byte; |size| is the body's length without it.
  // The memory belongs to the client and stays valid until the client is
  // destroyed.
  virtual void URLRequestComplete(scoped_refptr<CefURLRequest> request,
                                  const unsigned char* data,
                                  int size) = 0;
  // The request did not succeed. |request| is null when it never started.
  virtual void URLRequestFailure(scoped_refptr<CefURLRequest> request) = 0;
  virtual ~URLRequestHandler() {}
};

// One received piece of the body.
struct DataChunk {
  std::unique_ptr<char[]> data;
  int size = 0;
};

// Bounds of one request. A body beyond |max_body_size| bytes, or a request
// that has not completed |timeout_ms| after its start, fails.
struct URLRequestLimits {
  static constexpr std::size_t kDefaultMaxBodySize = 64u * 1024 * 1024;
  static constexpr int64_t kDefaultTimeoutMs = 60 * 1000;

  std::size_t max_body_size = kDefaultMaxBodySize;
  int64_t timeout_ms = kDefaultTimeoutMs;
};

class URLRequestDeadline;

// Collects the body piece by piece and decides success: request status
// UR_SUCCESS, a response, and HTTP status exactly 200. Every operation runs
// on the IO thread, the thread that started the request.
class URLRequestClient : public CefURLRequestClient {
 public:
  explicit URLRequestClient(std::unique_ptr<URLRequestHandler> handler,
                            URLRequestLimits limits = URLRequestLimits());
  URLRequestClient(const URLRequestClient&) = delete;
  URLRequestClient& operator=(const URLRequestClient&) = delete;
  ~URLRequestClient() override;

  void OnRequestComplete(scoped_refptr<CefURLRequest> request) override;
  void OnUploadProgress(scoped_refptr<CefURLRequest> request,
                        int64_t current,
                        int64_t total) override;
  void OnDownloadProgress(scoped_refptr<CefURLRequest> request,
                          int64_t current,
                          int64_t total) override;
  void OnDownloadData(scoped_refptr<CefURLRequest> request,
                      const void* data,
                      size_t data_length) override;
  bool GetAuthCredentials(bool is_proxy,
                          const CefString& host,
                          int port,
                          const CefString& realm,
                          const CefString& scheme,
                          scoped_refptr<CefAuthCallback> callback) override;

  // Called once |request| has been created for this client, on the IO
  // thread: arms the time-out. A null |request| (it could not be created)
  // fails the receiver at once.
  void OnRequestStarted(scoped_refptr<CefURLRequest> request);

  // The number of slots for pieces; 0 once the pieces have been released.
  int buffer_size() const { return buffer_size_; }

 private:
  static constexpr int kInitialBufferSize = 10;
  // Bounds the bookkeeping of a body that arrives in very many tiny pieces.
  static constexpr int kMaxPieces = 1 << 20;

  // Replaces the slots with twice as many, keeping the pieces in order.
  void ResizeBuffer();
  // Releases the pieces and the slots.
  void DeleteBuffer();
  // Tells the receiver once, and only once, that the request failed.
  void Fail(scoped_refptr<CefURLRequest> request);

  std::unique_ptr<std::unique_ptr<DataChunk>[]> buffer_;
  int buffer_size_ = kInitialBufferSize;
  // The first free slot; the slots before it hold the pieces in order.
  int used_slots_ = 0;
  std::unique_ptr<char[]> data_;
  int data_size_ = -1;
  std::unique_ptr<URLRequestHandler> handler_;

  const URLRequestLimits limits_;
  std::size_t received_size_ = 0;
  bool too_large_ = false;
  bool completed_ = false;
  scoped_refptr<URLRequestDeadline> deadline_;

  IMPLEMENT_REFCOUNTING(URLRequestClient);
};

#endif  // SRC_KIOSK_COMMON_URL_REQUEST_CLIENT_H_
