#include "src/kiosk/common/json_message_handler.h"

#include <cstddef>
#include <ostream>
#include <string_view>

#include "include/base/cef_logging.h"
#include "src/kiosk/common/log_text.h"
#include "src/kiosk/message_handlers/query_sender.h"

namespace {

// Deeper parameter values are refused like text that is not JSON: writing
// one out descends once per level.
constexpr int kMaxParameterDepth = 512;

// The deepest nesting of arrays and objects in |text|, counting brackets
// outside strings, or kMaxParameterDepth + 1 as soon as it goes beyond.
// Exact for valid JSON; for anything else the parser refuses the text anyway.
int NestingDepth(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        if (++depth > kMaxParameterDepth) {
          return depth;
        }
        break;
      case ']':
      case '}':
        if (depth > 0) {
          --depth;
        }
        break;
      default:
        break;
    }
  }
  return depth;
}

// Parses the parameter text strictly. False for every text that the parser
// refuses (syntax, numbers out of range) and for values nested too deeply.
bool ParseParameters(const std::string& text, nlohmann::json& parameters) {
  if (NestingDepth(text) > kMaxParameterDepth) {
    return false;
  }
  try {
    parameters = nlohmann::json::parse(text, /*cb=*/nullptr,
                                       /*allow_exceptions=*/true,
                                       /*ignore_comments=*/false);
  } catch (const nlohmann::json::exception&) {
    return false;
  }
  return true;
}

}  // namespace

std::string ToCompactJson(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void ReplyJson(
    const scoped_refptr<CefMessageRouterBrowserSide::Callback>& callback,
    const nlohmann::json& value) {
  callback->Success(CefString(ToCompactJson(value)));
}

bool JsonMessageHandler::OnQuery(scoped_refptr<CefBrowser> browser,
                                 scoped_refptr<CefFrame> frame,
                                 int64_t query_id,
                                 const CefString& request,
                                 bool persistent,
                                 scoped_refptr<Callback> callback) {
  if (!IsKioskQuerySender(frame, query_id)) {
    return false;
  }

  const std::string text = request.ToString();
  std::string message_name;
  nlohmann::json parameters;  // null without a colon
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) {
    message_name = text;
  } else {
    message_name = text.substr(0, colon);
    const std::string parameter_text = text.substr(colon + 1);
    if (!ParseParameters(parameter_text, parameters)) {
      return OnInvalidParameter(message_name, parameter_text, callback);
    }
  }

  const bool handled = OnQuery(browser, frame, query_id, request, message_name,
                               parameters, persistent, callback);
  if (handled) {
    LOG(INFO) << "Handled message: "
              << ToLogText(DoLogParameters(message_name) ? text : message_name)
              << std::endl;
  }
  return handled;
}

bool JsonMessageHandler::DoLogParameters(const std::string& /*message_name*/) {
  return true;
}

bool JsonMessageHandler::OnFailure(const std::string& /*message_name*/,
                                   const std::string& message,
                                   scoped_refptr<Callback> callback,
                                   int code) {
  if (callback) {
    callback->Failure(code, CefString(message));
  }
  return true;
}

bool JsonMessageHandler::OnInvalidParameter(const std::string& message_name,
                                            const std::string& parameter_text,
                                            scoped_refptr<Callback> callback) {
  return OnFailure(message_name, "Unable to parse parameter: " + parameter_text,
                   callback, 1101);
}

bool JsonMessageHandler::OnInvalidParameter(const std::string& message_name,
                                            const nlohmann::json& parameters,
                                            scoped_refptr<Callback> callback,
                                            int code) {
  return OnFailure(message_name,
                   "Invalid parameter: " + ToCompactJson(parameters), callback,
                   code);
}
