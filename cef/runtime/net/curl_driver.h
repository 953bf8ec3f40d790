#ifndef CEF_RUNTIME_NET_CURL_DRIVER_H_
#define CEF_RUNTIME_NET_CURL_DRIVER_H_

#include <curl/curl.h>

#include <map>

#include "include/cef_base.h"
#include "runtime/net/curl_library.h"

namespace runtime::net {

class URLRequestImpl;

// The one libcurl multi handle of the process, used on the IO thread only.
// While transfers run it drives them with short delayed tasks on the IO
// thread (1 ms while data flows, backing off to 10 ms while idle), so the
// IO thread stays free for its other work between steps.
class CurlDriver {
 public:
  // IO thread only.
  static CurlDriver& Get();

  CurlDriver(const CurlDriver&) = delete;
  CurlDriver& operator=(const CurlDriver&) = delete;

  // Starts (or restarts after credentials) the request's transfer.
  void Add(CefRefPtr<URLRequestImpl> request);
  // Stops the request's transfer, if any; no callback follows from here.
  void Remove(URLRequestImpl* request);

 private:
  CurlDriver();
  ~CurlDriver();

  void SchedulePump(int delay_ms);
  void Pump();

  // Null when libcurl cannot be loaded; every transfer then fails.
  const CurlApi* const curl_;
  CURLM* multi_ = nullptr;
  std::map<CURL*, CefRefPtr<URLRequestImpl>> active_;
  bool pump_scheduled_ = false;
  int idle_delay_ms_ = 1;
};

}  // namespace runtime::net

#endif  // CEF_RUNTIME_NET_CURL_DRIVER_H_
