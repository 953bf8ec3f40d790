// Requests of the renderer helper that wait for a value from the page:
// CefV8Context::Eval, CefV8Value::ExecuteFunction on a page function and
// CefV8Value::GetValue on a page object.

#include <map>
#include <string>

#include "runtime/engine/browser_registry.h"
#include "runtime/engine/json_fields.h"
#include "runtime/engine/page_bridge.h"

namespace runtime::engine {

using nlohmann::json;

namespace {

// The page-side object that the bridge script installs. Every request type except evaluate becomes
// a call on one of its methods (neuter, set, keys, remove, call, get), and evaluate uses its
// encode method for object results.
constexpr char kInternals[] = "globalThis.__cefRuntimeBridgeInternals";

// Gives only a message in the answer shape the helper reads. Unlike ExceptionAnswer, it has no
// line, column or url.
json ErrorAnswer(const std::string& message) {
  return {{"error", {{"message", message}}}};
}

// The failure of an evaluation as V8 words it ("Uncaught Error: boom").
json ExceptionAnswer(const json& details) {
  // The message is "text", then a space and the exception's description. When there is no
  // description, the JSON dump of its primitive value is used instead: text "Uncaught" with value
  // 42 gives "Uncaught 42".
  std::string message = JsonString(details, "text");
  const json exception = details.value("exception", json::object());
  std::string description = JsonString(exception, "description");
  if (description.empty() && exception.contains("value")) {
    description = exception["value"].dump();
  }
  // Keeps only the first line, so "Error: boom\n    at f" becomes "Error: boom". With no newline,
  // find gives npos and the whole string stays.
  description = description.substr(0, description.find('\n'));
  if (!description.empty()) {
    message += (message.empty() ? "" : " ") + description;
  }
  return {{"error",
           {{"message", message},
            {"line", details.value("lineNumber", 0)},
            {"column", details.value("columnNumber", 0)},
            {"url", JsonString(details, "url")}}}};
}

// A primitive result of Runtime.evaluate, encoded as the bridge script
// encodes values.
json EncodePrimitive(const json& remote) {
  // The unserializableValue test must come before the number test, or such values would read as 0.
  // A null, or any type not handled below, gives JSON null.
  const std::string type = JsonString(remote, "type");
  if (type == "undefined") {
    return {{"u", 1}};
  }
  if (remote.contains("unserializableValue")) {
    return {{"ns", JsonString(remote, "unserializableValue")}};
  }
  if (type == "number") {
    return {{"n", remote.value("value", 0.0)}};
  }
  if (type == "string" || type == "boolean") {
    return remote.value("value", json());
  }
  return nullptr;
}

}  // namespace

// Each (browser, request) pair gets at most one answer, because the first SendAnswer erases the
// key and later ones stop here. The copy gains "t" and "rq" so the helper's Request loop can match
// it to its wait.
void PageBridge::SendAnswer(int browser_id, int request, const json& answer) {
  // Answered already when its context went.
  if (pending_answers_.erase({browser_id, request}) == 0) {
    return;
  }
  json message = answer;
  message["t"] = "answer";
  message["rq"] = request;
  SendToRenderer(browser_id, message);
}

void PageBridge::ReportUncaughtException(const std::string& session_id,
                                         const json& details) {
  // Uncaught exceptions are forwarded only while a positive stack size is set. They also need an
  // execution context that the bridge knows for this session.
  if (uncaught_exception_stack_size_ <= 0) {
    return;
  }
  auto it =
      context_ids_.find({session_id, JsonInt(details, "executionContextId")});
  if (it == context_ids_.end()) {
    return;
  }
  json frames = json::array();
  const json stack = details.value("stackTrace", json::object());
  const json calls = stack.value("callFrames", json::array());
  if (calls.is_array()) {
    for (const auto& call : calls) {
      // The frames are capped at the configured size: with a size of 3 and ten call frames, only
      // the first three are sent.
      if (static_cast<int>(frames.size()) >= uncaught_exception_stack_size_) {
        break;
      }
      frames.push_back({{"function", JsonString(call, "functionName")},
                        {"url", JsonString(call, "url")},
                        {"line", call.value("lineNumber", 0)},
                        {"column", call.value("columnNumber", 0)}});
    }
  }
  auto context = contexts_.find(it->second);
  // The execution context is known but its bridge context record is gone, so there is no browser
  // to tell.
  if (context == contexts_.end()) {
    return;
  }
  // Reuses ExceptionAnswer so an uncaught error carries the same message, line, column and url as
  // a failed evaluation.
  json error = ExceptionAnswer(details)["error"];
  SendToRenderer(context->second.browser_id, {{"t", "uncaught"},
                                              {"c", it->second},
                                              {"error", error},
                                              {"stack", frames}});
}

// Answers the helper's browser-level requests and runs its fire-and-forget browser and frame
// calls.
void PageBridge::OnRendererCall(int browser_id, const json& message) {
  const std::string type = JsonString(message, "t");
  // A helper speaks for its own browser only.
  auto browser = registry_.Find(browser_id);
  const bool open = browser && browser->state() == BrowserImpl::State::kOpen;
  if (type == "browser_state") {
    // Registered with context 0 before answering, because SendAnswer drops any request it does not
    // find in pending_answers_.
    pending_answers_[{browser_id, JsonInt(message, "rq")}] = 0;
    json state = json::object();
    // A browser that is not open still gets an answer, with an empty object. The helper then reads
    // false for each field instead of waiting out its timeout.
    if (open) {
      state["back"] = browser->CanGoBack();
      state["forward"] = browser->CanGoForward();
      state["loading"] = browser->IsLoading();
    }
    SendAnswer(browser_id, JsonInt(message, "rq"), {{"v", state}});
    return;
  }
  // All other calls send no answer, so on a closed browser they are dropped without a word.
  if (!open) {
    return;
  }
  const std::string method = JsonString(message, "m");
  if (type == "browser_call") {
    static const std::map<std::string, void (CefBrowser::*)()> kMethods = {
        {"GoBack", &CefBrowser::GoBack},
        {"GoForward", &CefBrowser::GoForward},
        {"Reload", &CefBrowser::Reload},
        {"ReloadIgnoreCache", &CefBrowser::ReloadIgnoreCache},
        {"StopLoad", &CefBrowser::StopLoad},
    };
    // Only the names in the table can be invoked; an unknown method name does nothing.
    auto it = kMethods.find(method);
    if (it != kMethods.end()) {
      (browser.get()->*(it->second))();
    }
    return;
  }
  // Any message type other than the two above is treated as a frame call. A missing frame or an
  // unknown method does nothing.
  static const std::map<std::string, void (CefFrame::*)()> kFrameMethods = {
      {"Undo", &CefFrame::Undo},
      {"Redo", &CefFrame::Redo},
      {"Cut", &CefFrame::Cut},
      {"Copy", &CefFrame::Copy},
      {"Paste", &CefFrame::Paste},
      {"PasteAndMatchStyle", &CefFrame::PasteAndMatchStyle},
      {"Delete", &CefFrame::Delete},
      {"SelectAll", &CefFrame::SelectAll},
  };
  auto frame = browser->FindFrame(JsonString(message, "f"));
  auto it = kFrameMethods.find(method);
  if (frame && it != kFrameMethods.end()) {
    (frame.get()->*(it->second))();
  }
}

void PageBridge::AnswerRequest(int browser_id, const json& message) {
  const int request = JsonInt(message, "rq");
  const std::string type = JsonString(message, "t");
  // Recorded before the context check, so even the "gone" error reaches the helper through
  // SendAnswer.
  pending_answers_[{browser_id, request}] = JsonInt(message, "c");
  auto it = contexts_.find(JsonInt(message, "c"));
  // A helper speaks for its own browser's contexts only.
  if (it == contexts_.end() || it->second.browser_id != browser_id) {
    SendAnswer(browser_id, request, ErrorAnswer("The context is gone"));
    return;
  }
  // Copied because the DevTools callbacks run later, when contexts_ may no longer hold this entry.
  const ContextInfo info = it->second;
  // Captured by the evaluate callback for its second DevTools step.
  auto devtools = devtools_;
  // A value the bridge script encoded in the page (returnByValue).
  auto answer_by_value = [this, browser_id,
                          request](const DevToolsReply& reply) {
    // Three outcomes: a transport failure, a thrown exception, or the encoded value. The value is
    // null when the result holds none.
    if (!reply.ok) {
      SendAnswer(browser_id, request, ErrorAnswer(reply.error));
    } else if (reply.result.contains("exceptionDetails")) {
      SendAnswer(browser_id, request,
                 ExceptionAnswer(reply.result["exceptionDetails"]));
    } else {
      SendAnswer(browser_id, request,
                 {{"v", reply.result.value("result", json::object())
                            .value("value", json())}});
    }
  };
  // Each request type maps to one internals method, with arguments from "h", "this", "a", "v" and
  // "attr". Key strings are dumped as JSON string literals, so quotes stay inside them: get with h
  // 7 and key a"b becomes ...get(7, "a\"b").
  if (type == "call" || type == "get" || type == "keys" || type == "delete" ||
      type == "set" || type == "neuter") {
    std::string expression = std::string(kInternals);
    if (type == "neuter") {
      expression += ".neuter(" + std::to_string(message.value("h", 0)) + ")";
    } else if (type == "set") {
      expression += ".set(" + std::to_string(message.value("h", 0)) + ", " +
                    json(JsonString(message, "k")).dump() + ", " +
                    message.value("v", json()).dump() + ", " +
                    std::to_string(JsonInt(message, "attr")) + ")";
    } else if (type == "keys") {
      expression += ".keys(" + std::to_string(message.value("h", 0)) + ")";
    } else if (type == "delete") {
      expression += ".remove(" + std::to_string(message.value("h", 0)) + ", " +
                    json(JsonString(message, "k")).dump() + ")";
    } else if (type == "call") {
      expression += ".call(" + std::to_string(message.value("h", 0)) + ", " +
                    std::to_string(message.value("this", 0)) + ", " +
                    message.value("a", json::array()).dump() + ")";
    } else {
      expression += ".get(" + std::to_string(message.value("h", 0)) + ", " +
                    json(JsonString(message, "k")).dump() + ")";
    }
    // With returnByValue, the reply carries the bridge script's encoding as plain JSON, which
    // answer_by_value passes on.
    devtools_->Send("Runtime.evaluate",
                    {{"expression", expression},
                     {"contextId", info.execution_context_id},
                     {"returnByValue", true},
                     {"silent", true}},
                    info.session_id, answer_by_value);
    return;
  }
  // evaluate: the code runs as a script of its own; an object result is
  // then encoded by the bridge script.
  std::string code = JsonString(message, "code");
  const std::string url = JsonString(message, "url");
  // The sourceURL comment is added only for a url without a newline, since a newline would end the
  // comment. For example, code "1+1" with url "a.js" becomes "1+1\n//# sourceURL=a.js".
  if (!url.empty() && url.find('\n') == std::string::npos) {
    code += "\n//# sourceURL=" + url;
  }
  // The first step has no returnByValue, so an object result comes back as a remote object id
  // rather than a value.
  devtools_->Send(
      "Runtime.evaluate",
      {{"expression", code},
       {"contextId", info.execution_context_id},
       {"silent", true}},
      info.session_id,
      [this, browser_id, request, info, devtools,
       answer_by_value](const DevToolsReply& reply) {
        if (!reply.ok) {
          SendAnswer(browser_id, request, ErrorAnswer(reply.error));
          return;
        }
        if (reply.result.contains("exceptionDetails")) {
          SendAnswer(browser_id, request,
                     ExceptionAnswer(reply.result["exceptionDetails"]));
          return;
        }
        const json remote = reply.result.value("result", json::object());
        const std::string object_id = JsonString(remote, "objectId");
        // No objectId means the result is a primitive. It is encoded here, with no second round
        // trip.
        if (object_id.empty()) {
          SendAnswer(browser_id, request, {{"v", EncodePrimitive(remote)}});
          return;
        }
        // The second step runs the bridge script's encode with this bound to the remote object.
        // Its reply goes through answer_by_value like the other request types.
        devtools->Send(
            "Runtime.callFunctionOn",
            {{"functionDeclaration", std::string("function() { return ") +
                                         kInternals + ".encode(this); }"},
             {"objectId", object_id},
             {"returnByValue", true},
             {"silent", true}},
            info.session_id, answer_by_value);
        // Released without waiting for the encode reply; this send has no reply callback.
        devtools->Send("Runtime.releaseObject", {{"objectId", object_id}},
                       info.session_id);
      });
}

}  // namespace runtime::engine
