/*
 * Sends a URL request that carries the cookies for its URL. CreateURLRequestWithCookies hands a
 * URLRequestCookieHelper to the cookie manager, and Visit collects "name=value" strings. The
 * helper's destructor, run when the last reference goes, writes the Cookie header and starts the
 * request on the IO thread. A URLRequestClient is told of the start so that its time-out is armed.
 */
#include "src/kiosk/common/url_request_util.h"

#include <utility>

#include "include/base/cef_callback.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "src/kiosk/common/url_request_client.h"

namespace {

// A cookie that would break the header line is left out.
bool FitsHeader(const std::string& text) {
  // The length of 3 keeps the NUL in the set; the literal alone would end at it.
  return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

void IOT_ExecuteURLRequest(scoped_refptr<CefRequest> request,
                           scoped_refptr<CefURLRequestClient> client) {
  scoped_refptr<CefURLRequest> url_request =
      CefURLRequest::Create(request, client, nullptr);
  // Only this client type has OnRequestStarted; a null url_request passed on makes it fail its
  // receiver at once.
  if (auto* ours = dynamic_cast<URLRequestClient*>(client.get())) {
    ours->OnRequestStarted(url_request);
  }
}

}  // namespace

URLRequestCookieHelper::URLRequestCookieHelper(
    scoped_refptr<CefRequest> request,
    scoped_refptr<CefURLRequestClient> client)
    : request_(std::move(request)), client_(std::move(client)) {}

URLRequestCookieHelper::~URLRequestCookieHelper() {
  InsertCookies();
  // Creation has to happen on the IO thread, so from any other thread the call is posted with
  // copies of both references.
  if (CefCurrentlyOn(TID_IO)) {
    IOT_ExecuteURLRequest(request_, client_);
  } else {
    CefPostTask(TID_IO,
                base::BindOnce(&IOT_ExecuteURLRequest, request_, client_));
  }
}

bool URLRequestCookieHelper::Visit(const CefCookie& cookie,
                                   int /*count*/,
                                   int /*total*/,
                                   bool& /*delete_cookie*/) {
  std::string text = CefString(&cookie.name).ToString() + "=" +
                     CefString(&cookie.value).ToString();
  if (FitsHeader(text)) {
    cookies_.push_back(std::move(text));
  }
  // Returning true keeps the visit going through every cookie.
  return true;
}

void URLRequestCookieHelper::InsertCookies() {
  CefRequest::HeaderMap headers;
  request_->GetHeaderMap(headers);

  std::string joined;
  for (const std::string& cookie : cookies_) {
    joined += cookie + "; ";
  }
  if (!joined.empty()) {
    // Drops the trailing "; ", for example turning "a=1; b=2; " into "a=1; b=2".
    joined.resize(joined.size() - 2);
  }

  // HeaderMap is a multimap, so every old Cookie entry is erased first; with no cookies visited,
  // an empty Cookie header is still set.
  headers.erase(CefString("Cookie"));
  headers.insert(std::make_pair(CefString("Cookie"), CefString(joined)));
  request_->SetHeaderMap(headers);
}

bool CreateURLRequestWithCookies(scoped_refptr<CefRequest> request,
                                 scoped_refptr<CefURLRequestClient> client) {
  return CreateURLRequestWithCookies(
      std::move(request), std::move(client),
      CefCookieManager::GetGlobalManager(nullptr));
}

bool CreateURLRequestWithCookies(
    scoped_refptr<CefRequest> request,
    scoped_refptr<CefURLRequestClient> client,
    scoped_refptr<CefCookieManager> cookie_manager) {
  // This returns false when an argument is null, as well as when there is no manager.
  if (!cookie_manager || !request || !client) {
    return false;
  }
  const CefString url = request->GetURL();
  scoped_refptr<URLRequestCookieHelper> helper =
      new URLRequestCookieHelper(std::move(request), std::move(client));
  cookie_manager->VisitUrlCookies(url, true, helper);
  return true;
}
