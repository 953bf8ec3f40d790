#include "src/kiosk/message_handlers/query_sender.h"

#include <atomic>
#include <limits>
#include <map>
#include <mutex>
#include <utility>

#include "include/base/cef_logging.h"
#include "include/cef_parser.h"
#include "src/kiosk/common/kiosk_helper.h"
#include "src/shared/resource_util.h"

namespace {

constexpr char kOpaqueOrigin[] = "null";

// The id of the last query whose sender was refused, so that the handlers
// that see the same query after the first stay silent.
std::atomic<int64_t> g_last_refused_query_id{
    std::numeric_limits<int64_t>::min()};

// The documents' origins, by (browser id, frame id). Bounded: the frames
// told longest ago are forgotten first.
constexpr size_t kMaxKnownFrames = 4096;

struct KnownOrigin {
  std::string origin;
  uint64_t told = 0;
};

std::mutex g_origins_mutex;
std::map<std::pair<int, std::string>, KnownOrigin> g_origins;
uint64_t g_origins_told = 0;

std::string DocumentOrigin(const scoped_refptr<CefFrame>& frame) {
  scoped_refptr<CefBrowser> browser = frame ? frame->GetBrowser() : nullptr;
  if (!browser) {
    return kOpaqueOrigin;
  }
  std::lock_guard<std::mutex> lock(g_origins_mutex);
  auto it = g_origins.find(
      {browser->GetIdentifier(), frame->GetIdentifier().ToString()});
  return it == g_origins.end() ? kOpaqueOrigin : it->second.origin;
}

std::string DefaultPort(const std::string& scheme) {
  if (scheme == "http") {
    return "80";
  }
  if (scheme == "https") {
    return "443";
  }
  return std::string();
}

// An origin as it may appear in a log line: printable ASCII only.
std::string Printable(std::string text) {
  for (char& c : text) {
    if (c < 0x21 || c > 0x7e) {
      c = '?';
    }
  }
  return text;
}

}  // namespace

std::string GetURLOrigin(const std::string& url) {
  CefURLParts parts;
  if (url.empty() || !CefParseURL(CefString(url), parts)) {
    return kOpaqueOrigin;
  }
  const std::string scheme = CefString(&parts.scheme).ToString();
  const std::string host = CefString(&parts.host).ToString();
  const std::string port = CefString(&parts.port).ToString();
  if (scheme.empty() || host.empty()) {
    return kOpaqueOrigin;
  }
  std::string origin = scheme + "://" + host;
  if (!port.empty() && port != DefaultPort(scheme)) {
    origin += ":" + port;
  }
  return origin;
}

void RememberDocumentOrigin(int browser_id,
                            const std::string& frame_id,
                            const std::string& origin) {
  // Chromium writes origins canonically; parsing again keeps "null" and
  // anything unexpected opaque.
  const std::string canonical = GetURLOrigin(origin + "/");
  std::lock_guard<std::mutex> lock(g_origins_mutex);
  g_origins[{browser_id, frame_id}] = {canonical, ++g_origins_told};
  if (g_origins.size() > kMaxKnownFrames) {
    auto oldest = g_origins.begin();
    for (auto it = g_origins.begin(); it != g_origins.end(); ++it) {
      if (it->second.told < oldest->second.told) {
        oldest = it;
      }
    }
    g_origins.erase(oldest);
  }
}

bool IsKioskQuerySender(const scoped_refptr<CefFrame>& frame,
                        int64_t query_id) {
  // Both URLs are fixed when the program is built: their origins are worked
  // out once, not for every handler that every query meets.
  static const std::string test_origin = GetURLOrigin(shared::kTestOrigin);
  static const std::string startup_origin =
      GetURLOrigin(kiosk::GetStartupURL());
  const std::string origin = DocumentOrigin(frame);
  if (origin != kOpaqueOrigin &&
      (origin == test_origin || origin == startup_origin)) {
    return true;
  }
  if (g_last_refused_query_id.exchange(query_id) != query_id) {
    LOG(INFO) << "Page query refused from origin " << Printable(origin);
  }
  return false;
}
