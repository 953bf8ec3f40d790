/*
 * Turns Chromium's network error text into its numeric code by stripping the optional "net::" and
 * the "ERR_" prefixes and scanning a table built from Chromium's error list, and maps codes to the
 * DevTools protocol's error reason names.
 */
#include "runtime/engine/net_errors.h"

namespace runtime::engine {

namespace {

struct NetError {
  std::string_view name;
  int code;
};

// Chromium's net error list (the names without "ERR_").
constexpr NetError kNetErrors[] = {
#define NET_ERROR(label, value) {#label, value},
#include "include/base/internal/cef_net_error_list.h"
#undef NET_ERROR
};

// ERR_FAILED, the answer for any non-empty text that names no known error.
constexpr int kErrFailed = -2;

}  // namespace

int NetErrorCodeFromText(std::string_view text) {
  if (text.empty()) {
    return 0;
  }
  // "ERR_X" and "net::ERR_X" give the same code.
  if (text.starts_with("net::")) {
    text.remove_prefix(5);
  }
  // Text without "ERR_" is a generic failure, not 0.
  if (!text.starts_with("ERR_")) {
    return kErrFailed;
  }
  text.remove_prefix(4);
  // Linear scan; a match compares the whole remaining name.
  for (const NetError& error : kNetErrors) {
    if (error.name == text) {
      return error.code;
    }
  }
  return kErrFailed;
}

std::string FetchErrorReasonForCode(int code) {
  switch (code) {
    case -3:
      return "Aborted";
    case -7:
    case -118:
      return "TimedOut";
    case -10:
    case -138:
      return "AccessDenied";
    case -100:
      return "ConnectionClosed";
    case -101:
      return "ConnectionReset";
    case -102:
      return "ConnectionRefused";
    case -103:
      return "ConnectionAborted";
    case -104:
      return "ConnectionFailed";
    case -105:
    case -137:
      return "NameNotResolved";
    case -106:
      return "InternetDisconnected";
    case -109:
      return "AddressUnreachable";
    case -20:
      return "BlockedByClient";
    case -27:
      return "BlockedByResponse";
    // Any code not listed, 0 and positive values included, falls back to "Failed".
    default:
      return "Failed";
  }
}

}  // namespace runtime::engine
