#ifndef CEF_RUNTIME_NET_URL_REQUEST_IMPL_H_
#define CEF_RUNTIME_NET_URL_REQUEST_IMPL_H_

#include <curl/curl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "include/cef_task.h"
#include "include/cef_urlrequest.h"
#include "runtime/net/http_response_head.h"

namespace runtime::net {

// CefURLRequest over libcurl. The transfer runs on the IO thread (see
// CurlDriver); the client hears of it on the thread that created the
// request (the UI or the IO thread), in order: response, data, progress,
// completion. http and https only; redirects are followed here, not by
// libcurl, so that headers the caller set can be checked at every hop: a
// Cookie or Authorization header never follows a redirect to another origin.
class URLRequestImpl : public CefURLRequest {
 public:
  URLRequestImpl(CefRefPtr<CefRequest> request,
                 CefRefPtr<CefURLRequestClient> client,
                 CefThreadId client_thread);
  ~URLRequestImpl() override;

  URLRequestImpl(const URLRequestImpl&) = delete;
  URLRequestImpl& operator=(const URLRequestImpl&) = delete;

  // Called once by CefURLRequest::Create on the client thread.
  void Start();

  // CefURLRequest:
  CefRefPtr<CefRequest> GetRequest() override;
  CefRefPtr<CefURLRequestClient> GetClient() override;
  Status GetRequestStatus() override;
  ErrorCode GetRequestError() override;
  CefRefPtr<CefResponse> GetResponse() override;
  bool ResponseWasCached() override;
  void Cancel() override;

  // The IO-thread side, driven by CurlDriver.
  enum class Next { kFinished, kRestart, kWait };
  CURL* easy() const { return easy_; }
  // Sets the easy handle up for the current hop.
  bool ConfigureHop();
  // Hands what arrived during the last curl_multi_perform to the client.
  // Returns whether anything arrived.
  bool AfterPerform();
  // The hop's transfer ended with `result`: finish, follow a redirect
  // (kRestart), or wait for credentials (kWait).
  Next OnTransferDone(CURLcode result);
  // Ends the request with a failure before or between transfers.
  void FailOnIO(cef_errorcode_t error);

 private:
  class AuthCallback;
  using Headers = std::vector<std::pair<std::string, std::string>>;

  static size_t OnWrite(char* data, size_t size, size_t count, void* self);
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  static int OnProgress(void* self,
                        curl_off_t download_total,
                        curl_off_t download_now,
                        curl_off_t upload_total,
                        curl_off_t upload_now);

  // Runs `event` on the client thread unless the request has ended there.
  void Deliver(std::function<void(URLRequestImpl* self)> event);
  void DeliverResponse();
  void DeliverCompletion(cef_urlrequest_status_t status, cef_errorcode_t error);
  // Client thread: the server asked for credentials.
  void AskForCredentials(bool proxy,
                         std::string host,
                         int port,
                         std::string realm,
                         std::string scheme);
  void ContinueWithCredentials(const std::string& username,
                               const std::string& password);
  void GiveUpCredentials();
  bool ShouldFollow(int status) const;
  void DropHeader(std::string_view name);

  const CefRefPtr<CefRequest> request_;
  const CefRefPtr<CefURLRequestClient> client_;
  const CefThreadId client_thread_;

  // Read and written under `mutex_` from any thread.
  std::mutex mutex_;
  cef_urlrequest_status_t status_ = UR_UNKNOWN;
  cef_errorcode_t error_ = ERR_NONE;
  CefRefPtr<CefResponse> response_;

  // Client thread only: the client has seen the completion (or a cancel).
  bool ended_on_client_ = false;

  // IO thread only.
  CURL* easy_ = nullptr;
  curl_slist* header_list_ = nullptr;
  std::string url_;
  std::string method_;
  Headers headers_;
  std::string body_;
  int flags_ = 0;
  int redirects_ = 0;
  bool auth_tried_ = false;
  std::string username_;
  std::string password_;
  HttpResponseHead head_;
  bool response_delivered_ = false;
  bool hold_body_ = false;  // a redirect or credential request: no body out
  std::string held_body_;
  std::string pending_data_;
  curl_off_t download_now_ = 0;
  curl_off_t download_total_ = 0;
  curl_off_t upload_now_ = 0;
  curl_off_t upload_total_ = 0;
  curl_off_t reported_download_ = -1;
  curl_off_t reported_upload_ = -1;

  IMPLEMENT_REFCOUNTING(URLRequestImpl);
};

}  // namespace runtime::net

#endif  // CEF_RUNTIME_NET_URL_REQUEST_IMPL_H_
