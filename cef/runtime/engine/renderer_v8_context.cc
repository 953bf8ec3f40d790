// V8 contexts and exceptions of the renderer helper, and the static
// entry points of CefV8Context and CefV8Value.

#include "runtime/engine/renderer_v8.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "include/base/cef_logging.h"
#include "include/cef_task.h"
#include "runtime/engine/renderer_process.h"

namespace runtime::engine {

using nlohmann::json;

// ----------------------------------------------------------- V8ContextImpl

V8ContextImpl::V8ContextImpl(int id,
                             CefRefPtr<CefBrowser> browser,
                             CefRefPtr<CefFrame> frame)
    : id_(id),
      browser_(browser),
      frame_(frame),
      global_(V8ValueImpl::GlobalOf(id)) {}

// returns_ is ordered by token, so at 4096 entries the entry with the smallest token is dropped
// before the new one is stored. Storing a token that is already present overwrites it, but at the
// limit it still drops one entry first.
void V8ContextImpl::RememberReturn(int64_t token, CefRefPtr<CefV8Value> value) {
  // A bounded memory: the page keeps few return values for long.
  if (returns_.size() >= 4096) {
    returns_.erase(returns_.begin());
  }
  returns_[token] = value;
}

// Null for a token never remembered or already dropped. FromPage then turns the token into a plain
// number.
CefRefPtr<CefV8Value> V8ContextImpl::ReturnForToken(int64_t token) {
  auto it = returns_.find(token);
  return it == returns_.end() ? nullptr : it->second;
}

// Reads only what was set on the global through this API or mirrored into it. The page is not
// asked.
CefRefPtr<CefV8Value> V8ContextImpl::GlobalProperty(const std::string& key) {
  return global_->LocalValue(key);
}

// Looks for a remembered return value that is an int equal to `request_id`, starting from the
// highest token. Only the first match is reported, as a "done" message with its token. Nothing is
// sent when no value matches.
void V8ContextImpl::QueryFinished(int request_id) {
  auto* renderer = RendererProcess::Get();
  if (!renderer) {
    return;
  }
  for (auto it = returns_.rbegin(); it != returns_.rend(); ++it) {
    if (it->second && it->second->IsInt() &&
        it->second->GetIntValue() == request_id) {
      renderer->Send({{"t", "done"}, {"c", id_}, {"tk", it->first}});
      return;
    }
  }
}

// Stored as a local property, so reading `origin` never asks the page. A later call replaces the
// earlier origin.
void V8ContextImpl::SetOrigin(const std::string& origin) {
  global_->Mirror("origin", CefV8Value::CreateString(origin));
}

CefRefPtr<CefTaskRunner> V8ContextImpl::GetTaskRunner() {
  return CefTaskRunner::GetForThread(TID_RENDERER);
}

// An invalidated context cannot be entered. Each successful Enter pushes one more entry, so nested
// entries need as many Exits.
bool V8ContextImpl::Enter() {
  if (!valid_) {
    return false;
  }
  PushCurrentContext(this);
  return true;
}

// Pops only when this context is on top of the stack. An Exit out of order fails and leaves the
// stack unchanged.
bool V8ContextImpl::Exit() {
  auto& stack = ContextStack();
  if (stack.empty() || stack.back().get() != this) {
    return false;
  }
  stack.pop_back();
  return true;
}

// Two contexts are the same when their ids match, even if they are different objects.
bool V8ContextImpl::IsSame(CefRefPtr<CefV8Context> that) {
  return that && static_cast<V8ContextImpl*>(that.get())->id_ == id_;
}

bool V8ContextImpl::Eval(const CefString& code,
                         const CefString& script_url,
                         int start_line,
                         CefRefPtr<CefV8Value>& retval,
                         CefRefPtr<CefV8Exception>& exception) {
  // Both outputs are cleared first, so a failed call never leaves values from an earlier one.
  retval = nullptr;
  exception = nullptr;
  auto* renderer = RendererProcess::Get();
  if (!valid_ || !renderer) {
    return false;
  }
  // The code runs in the page while this thread waits for its result.
  auto answer = renderer->Request({{"t", "evaluate"},
                                   {"c", id_},
                                   {"code", code.ToString()},
                                   {"url", script_url.ToString()}});
  if (!answer) {
    exception = new V8ExceptionImpl("The page did not answer");
    return false;
  }
  // A start_line below 1 counts as 1. The source line is looked up only when the error names the
  // evaluated script, because `code` is the text of that script alone.
  if (answer->contains("error")) {
    auto located = V8ExceptionImpl::FromAnswer(
        (*answer)["error"], std::max(start_line, 1), script_url.ToString());
    if (located->GetScriptResourceName() == script_url) {
      located->LocateIn(code.ToString(), std::max(start_line, 1));
    }
    exception = located;
    return false;
  }
  // An answer without "v" gives JSON null, which FromPage turns into a Null value.
  retval = V8ValueImpl::FromPage(answer->value("v", json()), this);
  return true;
}

CefRefPtr<V8ExceptionImpl> V8ExceptionImpl::FromAnswer(
    const json& error,
    int first_line,
    const std::string& script) {
  if (!error.is_object()) {
    return new V8ExceptionImpl("The call failed");
  }
  const int line = error.value("line", -1);
  std::string url = error.value("url", std::string());
  return new V8ExceptionImpl(
      error.value("message", std::string()), line >= 0 ? line + first_line : 0,
      error.value("column", 0), url.empty() ? script : url);
}

void V8ExceptionImpl::LocateIn(const std::string& code, int first_line) {
  // V8 counts positions in UTF-16 units and ends lines at \n, \r, \r\n,
  // U+2028 and U+2029.
  const std::u16string text = CefString(code).ToString16();
  const auto ends_line = [](char16_t c) {
    return c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029';
  };
  // The number of line ends to skip. For line_ 0 (unknown) this is negative, so nothing is
  // located.
  const int wanted = line_ - first_line;
  if (wanted < 0) {
    return;
  }
  size_t start = 0;
  // Each pass skips to the next line end and past it, with \r\n counted as one end. If the text
  // ends before the wanted line, nothing is set.
  for (int line = 0; line < wanted; ++line) {
    while (start < text.size() && !ends_line(text[start])) {
      ++start;
    }
    if (start == text.size()) {
      return;
    }
    start += text.compare(start, 2, u"\r\n") == 0 ? 2 : 1;
  }
  size_t end = start;
  while (end < text.size() && !ends_line(text[end])) {
    ++end;
  }
  // A column beyond the line's end leaves the exception without a source line. A column equal to
  // the line's length is accepted.
  if (column_ < 0 || static_cast<size_t>(column_) > end - start) {
    return;
  }
  // Positions are UTF-16 offsets into the whole code. For "a\nbc", line_ 2, first_line 1 and
  // column 1: start is 2 and end is 4, giving source line "bc", start position 3 and end position
  // 4.
  source_line_ = text.substr(start, end - start);
  start_position_ = static_cast<int>(start) + column_;
  end_position_ = start_position_ + 1;
}

}  // namespace runtime::engine

// ---------------------------------------------------------------- statics

using runtime::engine::V8ValueImpl;

// The current context is the top of the stack, and GetEnteredContext gives the same one.
CefRefPtr<CefV8Context> CefV8Context::GetCurrentContext() {
  auto& stack = runtime::engine::ContextStack();
  return stack.empty() ? nullptr : stack.back().get();
}

CefRefPtr<CefV8Context> CefV8Context::GetEnteredContext() {
  return GetCurrentContext();
}

bool CefV8Context::InContext() {
  return !runtime::engine::ContextStack().empty();
}

CefRefPtr<CefV8Value> CefV8Value::CreateUndefined() {
  return V8ValueImpl::Make(V8ValueImpl::Kind::kUndefined).get();
}

CefRefPtr<CefV8Value> CefV8Value::CreateNull() {
  return V8ValueImpl::Make(V8ValueImpl::Kind::kNull).get();
}

CefRefPtr<CefV8Value> CefV8Value::CreateBool(bool value) {
  auto v = V8ValueImpl::Make(V8ValueImpl::Kind::kBool);
  v->b_ = value;
  return v.get();
}

CefRefPtr<CefV8Value> CefV8Value::CreateInt(int32_t value) {
  auto v = V8ValueImpl::Make(V8ValueImpl::Kind::kInt);
  v->number_ = value;
  return v.get();
}

CefRefPtr<CefV8Value> CefV8Value::CreateUInt(uint32_t value) {
  auto v = V8ValueImpl::Make(V8ValueImpl::Kind::kUInt);
  v->number_ = value;
  return v.get();
}

CefRefPtr<CefV8Value> CefV8Value::CreateDouble(double value) {
  auto v = V8ValueImpl::Make(V8ValueImpl::Kind::kDouble);
  v->number_ = value;
  return v.get();
}

CefRefPtr<CefV8Value> CefV8Value::CreateDate(CefBaseTime date) {
  auto v = V8ValueImpl::Make(V8ValueImpl::Kind::kDate);
  v->date_ = date;
  return v.get();
}

CefRefPtr<CefV8Value> CefV8Value::CreateString(const CefString& value) {
  auto v = V8ValueImpl::Make(V8ValueImpl::Kind::kString);
  v->string_ = value.ToString();
  return v.get();
}

CefRefPtr<CefV8Value> CefV8Value::CreateObject(
    CefRefPtr<CefV8Accessor> accessor,
    CefRefPtr<CefV8Interceptor> interceptor) {
  return V8ValueImpl::Object(accessor, interceptor).get();
}

// Every slot starts as undefined. A length of zero or less gives an empty array.
CefRefPtr<CefV8Value> CefV8Value::CreateArray(int length) {
  auto v = V8ValueImpl::Make(V8ValueImpl::Kind::kArray);
  for (int i = 0; i < length; ++i) {
    v->SetValue(i, V8ValueImpl::Make(V8ValueImpl::Kind::kUndefined).get());
  }
  return v.get();
}

// Without a handler no function is made and null is returned.
CefRefPtr<CefV8Value> CefV8Value::CreateFunction(
    const CefString& name,
    CefRefPtr<CefV8Handler> handler) {
  if (!handler) {
    return nullptr;
  }
  return V8ValueImpl::NativeFunction(name.ToString(), handler).get();
}
