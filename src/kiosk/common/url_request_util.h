// Background HTTP requests that carry the browser's cookies for their URL.

#ifndef SRC_KIOSK_COMMON_URL_REQUEST_UTIL_H_
#define SRC_KIOSK_COMMON_URL_REQUEST_UTIL_H_

#include <string>
#include <vector>

#include "include/cef_cookie.h"
#include "include/cef_request.h"
#include "include/cef_urlrequest.h"

// Visits the cookies of the request's URL and, once the cookie manager lets
// go of it, writes them into the request's "Cookie" header and starts the
// request on the IO thread.
class URLRequestCookieHelper : public CefCookieVisitor {
 public:
  URLRequestCookieHelper(scoped_refptr<CefRequest> request,
                         scoped_refptr<CefURLRequestClient> client);
  URLRequestCookieHelper(const URLRequestCookieHelper&) = delete;
  URLRequestCookieHelper& operator=(const URLRequestCookieHelper&) = delete;
  // Sends the request.
  ~URLRequestCookieHelper() override;

  bool Visit(const CefCookie& cookie,
             int count,
             int total,
             bool& delete_cookie) override;

 private:
  // Replaces every "Cookie" header with one holding the visited cookies.
  void InsertCookies();

  scoped_refptr<CefRequest> request_;
  scoped_refptr<CefURLRequestClient> client_;
  std::vector<std::string> cookies_;

  IMPLEMENT_REFCOUNTING(URLRequestCookieHelper);
};

// Sends |request|, which carries its URL, with the cookies that the global
// cookie manager holds for that URL (HttpOnly ones included); the outcome
// reaches |client| on the IO thread. Call on the UI thread. Returns false,
// sending nothing, when there is no cookie manager.
bool CreateURLRequestWithCookies(scoped_refptr<CefRequest> request,
                                 scoped_refptr<CefURLRequestClient> client);

// The same with the cookies of |cookie_manager|.
bool CreateURLRequestWithCookies(
    scoped_refptr<CefRequest> request,
    scoped_refptr<CefURLRequestClient> client,
    scoped_refptr<CefCookieManager> cookie_manager);

#endif  // SRC_KIOSK_COMMON_URL_REQUEST_UTIL_H_
