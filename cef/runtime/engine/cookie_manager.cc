// CefCookieManager over Chromium's cookie store (DevTools Storage domain).
// Visitors and completion callbacks run on the UI thread.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "include/base/cef_logging.h"
#include "include/cef_cookie.h"
#include "runtime/engine/engine_context.h"
#include "runtime/engine/task_util.h"

namespace runtime::engine {

using nlohmann::json;

namespace {

// Seconds between 1601-01-01 and 1970-01-01.
constexpr int64_t kWindowsToUnixEpochSeconds = 11644473600;

// Lowercased scheme and host, and the path, as ParseUrl fills them.
struct UrlParts {
  std::string scheme;
  std::string host;
  std::string path;
};

bool ParseUrl(const std::string& url, UrlParts* parts) {
  auto scheme_end = url.find("://");
  // A URL without :// or with nothing before it is rejected.
  if (scheme_end == std::string::npos || scheme_end == 0) {
    return false;
  }
  parts->scheme = url.substr(0, scheme_end);
  std::transform(parts->scheme.begin(), parts->scheme.end(),
                 parts->scheme.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  size_t host_start = scheme_end + 3;
  size_t host_end = url.find_first_of("/?#", host_start);
  std::string authority = url.substr(host_start, host_end == std::string::npos
                                                     ? std::string::npos
                                                     : host_end - host_start);
  if (auto at = authority.rfind('@'); at != std::string::npos) {
    authority = authority.substr(at + 1);
  }
  // A bracketed IPv6 host keeps its brackets and is cut after ]: [::1]:80 gives [::1].
  if (!authority.empty() && authority[0] == '[') {
    auto close = authority.find(']');
    parts->host = authority.substr(
        0, close == std::string::npos ? std::string::npos : close + 1);
  } else {
    parts->host = authority.substr(0, authority.find(':'));
  }
  std::transform(parts->host.begin(), parts->host.end(), parts->host.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  if (parts->host.empty()) {
    return false;
  }
  // A URL with no path, or one that goes straight to ? or #, gets path /.
  parts->path = "/";
  if (host_end != std::string::npos && url[host_end] == '/') {
    size_t path_end = url.find_first_of("?#", host_end);
    parts->path = url.substr(host_end, path_end == std::string::npos
                                           ? std::string::npos
                                           : path_end - host_end);
  }
  return true;
}

// domain is taken by value so it can be lowercased; host is compared as given, lowercased when it
// comes from ParseUrl.
bool DomainMatches(const std::string& host, std::string domain) {
  std::transform(domain.begin(), domain.end(), domain.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  if (domain.empty()) {
    return false;
  }
  // A domain without a leading dot matches only that exact host.
  if (domain[0] != '.') {
    return host == domain;
  }
  std::string bare = domain.substr(1);
  // .example.com matches example.com and a.example.com but not badexample.com, since the suffix
  // includes the dot.
  return host == bare ||
         (host.size() > domain.size() && host.ends_with(domain));
}

// An empty cookie path or / matches every path.
bool PathMatches(const std::string& path, const std::string& cookie_path) {
  if (cookie_path.empty() || cookie_path == "/") {
    return true;
  }
  if (path == cookie_path) {
    return true;
  }
  // /a matches /a/b but not /ab; /a/ matches /a/b because the cookie path ends in a slash.
  return path.starts_with(cookie_path) &&
         (cookie_path.back() == '/' || path[cookie_path.size()] == '/');
}

// DevTools expiry values are Unix seconds and cef_basetime_t counts microseconds from 1601, so 0
// seconds becomes 11644473600000000.
cef_basetime_t BaseTimeFromUnixSeconds(double seconds) {
  cef_basetime_t time;
  time.val = static_cast<int64_t>(
      std::llround((seconds + kWindowsToUnixEpochSeconds) * 1000000.0));
  return time;
}

// The inverse of BaseTimeFromUnixSeconds, from microseconds since 1601 back to Unix seconds.
double UnixSecondsFromBaseTime(cef_basetime_t time) {
  return static_cast<double>(time.val) / 1000000.0 -
         static_cast<double>(kWindowsToUnixEpochSeconds);
}

// Missing fields take defaults: empty strings, not secure, not HttpOnly, a session cookie,
// unspecified SameSite and medium priority.
CefCookie ToCefCookie(const json& c) {
  CefCookie cookie;
  CefString(&cookie.name) = c.value("name", std::string());
  CefString(&cookie.value) = c.value("value", std::string());
  CefString(&cookie.domain) = c.value("domain", std::string());
  CefString(&cookie.path) = c.value("path", std::string());
  cookie.secure = c.value("secure", false);
  cookie.httponly = c.value("httpOnly", false);
  const bool session = c.value("session", true);
  const double expires = c.value("expires", -1.0);
  // An expiry is kept only for a non-session cookie with a positive expires; -1 or the session
  // flag leaves has_expires false.
  cookie.has_expires = !session && expires > 0;
  if (cookie.has_expires) {
    cookie.expires = BaseTimeFromUnixSeconds(expires);
  }
  const std::string same_site = c.value("sameSite", std::string());
  cookie.same_site = same_site == "Strict" ? CEF_COOKIE_SAME_SITE_STRICT_MODE
                     : same_site == "Lax"  ? CEF_COOKIE_SAME_SITE_LAX_MODE
                     : same_site == "None" ? CEF_COOKIE_SAME_SITE_NO_RESTRICTION
                                           : CEF_COOKIE_SAME_SITE_UNSPECIFIED;
  const std::string priority = c.value("priority", std::string("Medium"));
  cookie.priority = priority == "Low"    ? CEF_COOKIE_PRIORITY_LOW
                    : priority == "High" ? CEF_COOKIE_PRIORITY_HIGH
                                         : CEF_COOKIE_PRIORITY_MEDIUM;
  return cookie;
}

// The global cookie manager: every operation becomes Storage commands sent through Run, with
// replies handled on the UI thread.
class CookieManagerImpl : public CefCookieManager {
 public:
  bool VisitAllCookies(CefRefPtr<CefCookieVisitor> visitor) override {
    // A null URL tells Visit not to filter by URL.
    return Visit(nullptr, true, visitor);
  }

  bool VisitUrlCookies(const CefString& url,
                       bool includeHttpOnly,
                       CefRefPtr<CefCookieVisitor> visitor) override {
    UrlParts parts;
    if (!ParseUrl(url.ToString(), &parts)) {
      return false;
    }
    // Shared so that the reply lambda can hold the parsed URL.
    return Visit(std::make_shared<UrlParts>(parts), includeHttpOnly, visitor);
  }

  bool SetCookie(const CefString& url,
                 const CefCookie& cookie,
                 CefRefPtr<CefSetCookieCallback> callback) override {
    UrlParts parts;
    if (!ParseUrl(url.ToString(), &parts)) {
      return false;
    }
    json c = {{"name", CefString(&cookie.name).ToString()},
              {"value", CefString(&cookie.value).ToString()},
              {"secure", cookie.secure != 0},
              {"httpOnly", cookie.httponly != 0}};
    std::string domain = CefString(&cookie.domain).ToString();
    std::string path = CefString(&cookie.path).ToString();
    // Without a domain the URL is sent instead, and Chromium takes the cookie's host from it.
    if (domain.empty()) {
      c["url"] = url.ToString();
    } else {
      c["domain"] = domain;
    }
    // An empty path becomes /; the parsed URL's path is not used.
    c["path"] = path.empty() ? "/" : path;
    if (cookie.has_expires) {
      c["expires"] = UnixSecondsFromBaseTime(cookie.expires);
    }
    // The callback gets the reply's ok flag; the return value only says whether the command was
    // handed on.
    return Run("Storage.setCookies", {{"cookies", json::array({c})}},
               [callback](const DevToolsReply& reply) {
                 if (callback) {
                   callback->OnComplete(reply.ok);
                 }
               });
  }

  bool DeleteCookies(const CefString& url,
                     const CefString& cookie_name,
                     CefRefPtr<CefDeleteCookiesCallback> callback) override {
    // Empty URL and name: all cookies are counted first, then cleared, and the count is reported
    // only if clearing succeeded.
    if (url.empty() && cookie_name.empty()) {
      return Run(
          "Storage.getCookies", json::object(),
          [this, callback](const DevToolsReply& reply) {
            int count =
                reply.ok
                    ? static_cast<int>(
                          reply.result.value("cookies", json::array()).size())
                    : 0;
            Run("Storage.clearCookies", json::object(),
                [callback, count](const DevToolsReply& r) {
                  if (callback) {
                    callback->OnComplete(r.ok ? count : 0);
                  }
                });
          });
    }
    UrlParts parts;
    // An empty URL means any domain; a non-empty one must parse.
    if (!url.empty() && !ParseUrl(url.ToString(), &parts)) {
      return false;
    }
    std::string name = cookie_name.ToString();
    bool any_url = url.empty();
    return Run(
        "Storage.getCookies", json::object(),
        [this, parts, name, any_url, callback](const DevToolsReply& reply) {
          json doomed = json::array();
          if (reply.ok) {
            for (const auto& c : reply.result.value("cookies", json::array())) {
              // Filters by name when one is given and by domain against the URL's host; paths are
              // not compared here.
              if (!name.empty() && c.value("name", "") != name) {
                continue;
              }
              if (!any_url &&
                  !DomainMatches(parts.host, c.value("domain", ""))) {
                continue;
              }
              // Deletion rewrites the cookie with expires 1, one second after the Unix epoch,
              // keeping its name, domain and path; session and size are left out of what is sent
              // back.
              json expired = c;
              expired["expires"] = 1;
              expired.erase("session");
              expired.erase("size");
              doomed.push_back(expired);
            }
          }
          int count = static_cast<int>(doomed.size());
          // When nothing matches, no command is sent and the callback gets 0.
          if (count == 0) {
            if (callback) {
              callback->OnComplete(0);
            }
            return;
          }
          Run("Storage.setCookies", {{"cookies", doomed}},
              [callback, count](const DevToolsReply& r) {
                if (callback) {
                  callback->OnComplete(r.ok ? count : 0);
                }
              });
        });
  }

  // No command is sent; the callback is only posted to the UI thread.
  bool FlushStore(CefRefPtr<CefCompletionCallback> callback) override {
    if (callback) {
      PostUi([callback] { callback->OnComplete(); });
    }
    return true;
  }

 private:
  // Sends a browser-level command from any thread; the reply is handled on
  // the UI thread.
  bool Run(const std::string& method,
           json params,
           DevToolsClient::ReplyCallback callback) {
    Context* context = Context::Get();
    // False when there is no engine context or Chromium has gone, so the caller fails at once and
    // no callback runs.
    if (!context || context->chromium_gone()) {
      return false;
    }
    auto devtools = context->devtools();
    if (!devtools) {
      return false;
    }
    // The send happens on the UI thread; Run returns true once the task is handed over, before any
    // reply.
    RunOn(TID_UI, [devtools, method, params, callback] {
      devtools->Send(method, params, "", callback);
    });
    return true;
  }

  bool Visit(std::shared_ptr<UrlParts> url,
             bool include_http_only,
             CefRefPtr<CefCookieVisitor> visitor) {
    if (!visitor) {
      return false;
    }
    return Run(
        "Storage.getCookies", json::object(),
        [this, url, include_http_only, visitor](const DevToolsReply& reply) {
          // When the read fails, the visitor is never called.
          if (!reply.ok) {
            LOG(WARNING) << "Cannot read the cookies: " << reply.error;
            return;
          }
          std::vector<json> matching;
          for (const auto& c : reply.result.value("cookies", json::array())) {
            // HttpOnly cookies are skipped unless asked for; with a URL, the domain and path must
            // match as well, and a secure cookie needs an https or wss scheme.
            if (!include_http_only && c.value("httpOnly", false)) {
              continue;
            }
            if (url) {
              if (!DomainMatches(url->host, c.value("domain", "")) ||
                  !PathMatches(url->path, c.value("path", "/")) ||
                  (c.value("secure", false) && url->scheme != "https" &&
                   url->scheme != "wss")) {
                continue;
              }
            }
            matching.push_back(c);
          }
          // Longer paths first, as Chromium sends them.
          std::stable_sort(matching.begin(), matching.end(),
                           [](const json& a, const json& b) {
                             return a.value("path", "").size() >
                                    b.value("path", "").size();
                           });
          // After the sort, paths /, /a/b and /a come out as /a/b, /a, /, while cookies with paths
          // of equal length keep Chromium's order.
          const int total = static_cast<int>(matching.size());
          json doomed = json::array();
          for (int i = 0; i < total; ++i) {
            bool delete_cookie = false;
            // The visitor sees each cookie with its index and the total, and can mark it for
            // deletion through delete_cookie.
            bool go_on = visitor->Visit(ToCefCookie(matching[i]), i, total,
                                        delete_cookie);
            if (delete_cookie) {
              json expired = matching[i];
              expired["expires"] = 1;
              expired.erase("session");
              expired.erase("size");
              doomed.push_back(expired);
            }
            // Stopping early still sends the deletions gathered so far.
            if (!go_on) {
              break;
            }
          }
          // All deletions go out in one Storage.setCookies with no reply handler.
          if (!doomed.empty()) {
            Run("Storage.setCookies", {{"cookies", doomed}}, nullptr);
          }
        });
  }

  IMPLEMENT_REFCOUNTING(CookieManagerImpl);
};

}  // namespace

}  // namespace runtime::engine

CefRefPtr<CefCookieManager> CefCookieManager::GetGlobalManager(
    CefRefPtr<CefCompletionCallback> callback) {
  // One manager for the whole process, made on the first call; any callback is posted to the UI
  // thread straight away.
  static CefRefPtr<CefCookieManager> manager =
      new runtime::engine::CookieManagerImpl();
  if (callback) {
    runtime::engine::PostUi([callback] { callback->OnComplete(); });
  }
  return manager;
}
