/*
 * Implements the renderer's CefV8Value, in two kinds. Local values keep their number, string,
 * elements, properties or native handler here; page values hold only a context id and a handle
 * (`remote_handle_`), or the id of the context whose global they are (`global_of_`), and reach the
 * page through AskPage. AskPage is a blocking RendererProcess::Request, and every failure becomes
 * `exception_`. Storing a property on a global sends an "install" message instead of asking.
 * Destroying a page value queues a release, and native handlers run with their context pushed on
 * ContextStack.
 */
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

// One stack for the whole process, reached through a function-local static; its back is the
// current context. ExecuteFunctionWithContext pushes a context before a native handler runs and
// pops it after.
std::vector<CefRefPtr<V8ContextImpl>>& ContextStack() {
  static std::vector<CefRefPtr<V8ContextImpl>> stack;
  return stack;
}

namespace {

constexpr int kMaxDepth = 16;

// Infinity needs the isfinite test, since floor(inf) == inf. So 3.0 passes, while 3.5, NaN and
// infinity fail.
bool IsIntegral(double value) {
  return std::isfinite(value) && std::floor(value) == value;
}

}  // namespace

void PushCurrentContext(CefRefPtr<V8ContextImpl> context) {
  ContextStack().push_back(context);
}

// Popping an empty stack does nothing, so an unbalanced pop cannot underflow the vector.
void PopCurrentContext() {
  if (!ContextStack().empty()) {
    ContextStack().pop_back();
  }
}

// Null when no RendererProcess exists yet, as well as when the id is unknown.
CefRefPtr<V8ContextImpl> FindContext(int id) {
  auto* renderer = RendererProcess::Get();
  return renderer ? renderer->FindContext(id) : nullptr;
}

// ------------------------------------------------------------- V8ValueImpl

CefRefPtr<V8ValueImpl> V8ValueImpl::NativeFunction(
    const std::string& name,
    CefRefPtr<CefV8Handler> handler) {
  auto v = Make(Kind::kFunction);
  v->function_name_ = name;
  v->handler_ = handler;
  return v;
}

// The `page_check_` text is sent as "check", with "returns" true, when SetValue installs this
// function on a global object.
CefRefPtr<V8ValueImpl> V8ValueImpl::CheckedFunction(
    const std::string& name,
    CefRefPtr<CefV8Handler> handler,
    const std::string& check) {
  auto v = NativeFunction(name, handler);
  v->page_check_ = check;
  return v;
}

// Values made by native code have handle 0 and report nothing. ReleaseHandle only batches the
// release, so destruction does not wait on the channel.
V8ValueImpl::~V8ValueImpl() {
  // The page keeps a value of its own only while native code holds it.
  if (remote_handle_ != 0) {
    if (auto* renderer = RendererProcess::Get()) {
      renderer->ReleaseHandle(remote_context_, remote_handle_);
    }
  }
}

// `user_created_` is false, so AdjustExternallyAllocatedMemory keeps no count for page values.
CefRefPtr<V8ValueImpl> V8ValueImpl::RemoteFunction(int context_id,
                                                   int64_t handle) {
  auto v = Make(Kind::kFunction);
  v->remote_context_ = context_id;
  v->remote_handle_ = handle;
  v->user_created_ = false;
  return v;
}

CefRefPtr<V8ValueImpl> V8ValueImpl::RemoteObject(int context_id,
                                                 int64_t handle) {
  auto v = Make(Kind::kObject);
  v->remote_context_ = context_id;
  v->remote_handle_ = handle;
  v->user_created_ = false;
  return v;
}

CefRefPtr<V8ValueImpl> V8ValueImpl::Object(
    CefRefPtr<CefV8Accessor> accessor,
    CefRefPtr<CefV8Interceptor> interceptor) {
  auto v = Make(Kind::kObject);
  v->accessor_ = accessor;
  v->interceptor_ = interceptor;
  return v;
}

// Requests for this value use handle 0, which the page takes as its global object.
CefRefPtr<V8ValueImpl> V8ValueImpl::GlobalOf(int context_id) {
  auto v = Make(Kind::kObject);
  v->global_of_ = context_id;
  v->user_created_ = false;
  return v;
}

// Any numeric kind qualifies when the value is whole and fits int32. kDouble 3.0 is an int;
// 2147483648.0 and 3.5 are not.
bool V8ValueImpl::IsInt() {
  return (kind_ == Kind::kInt || kind_ == Kind::kUInt ||
          kind_ == Kind::kDouble) &&
         IsIntegral(number_) &&
         number_ >= std::numeric_limits<int32_t>::min() &&
         number_ <= std::numeric_limits<int32_t>::max();
}

// -1 fails and 4294967295 passes, whatever kind the number was stored as.
bool V8ValueImpl::IsUInt() {
  return (kind_ == Kind::kInt || kind_ == Kind::kUInt ||
          kind_ == Kind::kDouble) &&
         IsIntegral(number_) && number_ >= 0 &&
         number_ <= std::numeric_limits<uint32_t>::max();
}

bool V8ValueImpl::IsDouble() {
  return kind_ == Kind::kInt || kind_ == Kind::kUInt || kind_ == Kind::kDouble;
}

int V8ValueImpl::AdjustExternallyAllocatedMemory(int change_in_bytes) {
  // Only objects made by native code keep a count; it never goes below 0.
  if (!IsObject() || !user_created_) {
    return 0;
  }
  // Summing in 64 bits keeps a change near INT_MAX from overflowing int. The clamp then bounds the
  // count: 100 plus -300 gives 0, not -200.
  const int64_t total =
      static_cast<int64_t>(external_memory_) + change_in_bytes;
  external_memory_ = static_cast<int>(
      std::clamp<int64_t>(total, 0, std::numeric_limits<int>::max()));
  return external_memory_;
}

bool V8ValueImpl::IsObject() {
  return kind_ == Kind::kObject || kind_ == Kind::kArray ||
         kind_ == Kind::kFunction || kind_ == Kind::kDate;
}

// Two values match when they are the same object, stand for the same page handle in the same
// context, or are both the global of one context.
bool V8ValueImpl::IsSame(CefRefPtr<CefV8Value> that) {
  if (!that) {
    return false;
  }
  if (that.get() == this) {
    return true;
  }
  auto* other = static_cast<V8ValueImpl*>(that.get());
  if (remote_handle_ && other->remote_handle_ == remote_handle_ &&
      other->remote_context_ == remote_context_) {
    return true;
  }
  return global_of_ && other->global_of_ == global_of_;
}

// This follows JavaScript truthiness: 0, NaN, "", undefined and null are false, and every object
// kind is true.
bool V8ValueImpl::GetBoolValue() {
  switch (kind_) {
    case Kind::kBool:
      return b_;
    case Kind::kInt:
    case Kind::kUInt:
    case Kind::kDouble:
      return number_ != 0 && !std::isnan(number_);
    case Kind::kString:
      return !string_.empty();
    case Kind::kUndefined:
    case Kind::kNull:
      return false;
    default:
      return true;
  }
}

// This wraps like JavaScript ToInt32: truncate, reduce modulo 2^32, then reinterpret the bits. For
// 4294967297.5, truncation gives 4294967297 and fmod gives 1. For -1.7, truncation gives -1,
// adding 2^32 gives 4294967295, and that reads as -1. NaN, infinity and non-numbers give 0, except
// a bool, which gives 0 or 1.
int32_t V8ValueImpl::GetIntValue() {
  if (!IsDouble() || !std::isfinite(number_)) {
    return kind_ == Kind::kBool ? b_ : 0;
  }
  double clamped = std::fmod(std::trunc(number_), 4294967296.0);
  if (clamped < 0) {
    clamped += 4294967296.0;
  }
  return static_cast<int32_t>(static_cast<uint32_t>(clamped));
}

// This uses the same bits as GetIntValue, so -1.0 gives 4294967295.
uint32_t V8ValueImpl::GetUIntValue() {
  return static_cast<uint32_t>(GetIntValue());
}

double V8ValueImpl::GetDoubleValue() {
  if (IsDouble()) {
    return number_;
  }
  return kind_ == Kind::kBool ? (b_ ? 1.0 : 0.0) : 0.0;
}

CefString V8ValueImpl::GetStringValue() {
  return kind_ == Kind::kString ? string_ : std::string();
}

// Adds the value's context id and waits for the answer. A missing renderer or context, no answer
// in time, and an "error" answer each set `exception_` and return nullopt. Success returns "v", or
// JSON null if the answer has none.
std::optional<json> V8ValueImpl::AskPage(json request) {
  auto* renderer = RendererProcess::Get();
  auto context = FindContext(RemoteContextId());
  if (!renderer || !context || !context->IsValid()) {
    exception_ = new V8ExceptionImpl("The context of the value is gone");
    return std::nullopt;
  }
  request["c"] = RemoteContextId();
  auto answer = renderer->Request(std::move(request));
  if (!answer) {
    exception_ = new V8ExceptionImpl("The page did not answer");
    return std::nullopt;
  }
  if (answer->contains("error")) {
    exception_ = V8ExceptionImpl::FromAnswer((*answer)["error"]);
    return std::nullopt;
  }
  return answer->value("v", json());
}

// Null when the context has gone since the request was answered.
CefRefPtr<CefV8Value> V8ValueImpl::FromAnswer(const json& value) {
  auto context = FindContext(RemoteContextId());
  if (!context) {
    return nullptr;
  }
  return FromPage(value, context.get());
}

// Local properties and accessor keys answer without a round trip. Only page values ask, and they
// read "has" from the answer object.
bool V8ValueImpl::HasValue(const CefString& key) {
  const std::string name = key.ToString();
  if (properties_.count(name) > 0 || accessor_keys_.count(name) > 0) {
    return true;
  }
  if (!IsRemoteObject()) {
    return false;
  }
  auto answer = AskPage(
      {{"t", "get"}, {"h", global_of_ ? 0 : remote_handle_}, {"k", name}});
  return answer && answer->is_object() && answer->value("has", false);
}

// Only locally held elements count; page arrays are not asked.
bool V8ValueImpl::HasValue(int index) {
  return index >= 0 && static_cast<size_t>(index) < elements_.size();
}

// The local bytes are cleared only after the page answers true, so a failed or refused neuter
// leaves them intact.
bool V8ValueImpl::NeuterArrayBuffer() {
  if (!array_buffer_ || !remote_handle_) {
    return false;
  }
  auto answer = AskPage({{"t", "neuter"}, {"h", remote_handle_}});
  if (!answer || !answer->is_boolean() || !answer->get<bool>()) {
    return false;
  }
  array_buffer_->clear();
  return true;
}

// Every mutator calls this first. Values marked `page_copy_` are read-only here and fail with an
// exception set.
bool V8ValueImpl::RefuseChangeOfCopy() {
  if (!page_copy_) {
    return false;
  }
  exception_ = new V8ExceptionImpl(
      "This object is a copy of the page's; it cannot be changed from native "
      "code");
  return true;
}

bool V8ValueImpl::DeleteValue(const CefString& key) {
  if (RefuseChangeOfCopy()) {
    return false;
  }
  const std::string name = key.ToString();
  // The sum makes both erases run; `||` would skip the accessor key after a property was erased.
  const bool local = properties_.erase(name) + accessor_keys_.erase(name) > 0;
  if (!IsRemoteObject()) {
    return local;
  }
  // The page's own property goes too; true when it is gone (or never was).
  auto answer = AskPage(
      {{"t", "delete"}, {"h", global_of_ ? 0 : remote_handle_}, {"k", name}});
  return answer && answer->is_boolean() && answer->get<bool>();
}

// The slot becomes undefined, like a JavaScript hole, and the array length stays the same.
bool V8ValueImpl::DeleteValue(int index) {
  if (RefuseChangeOfCopy() || !HasValue(index)) {
    return false;
  }
  elements_[static_cast<size_t>(index)] = Make(Kind::kUndefined);
  return true;
}

// Lookup order: the interceptor, if it throws or gives a value; then the accessor for keys
// registered with it; then local properties; then the page. Anything else yields undefined, and
// non-objects yield null.
CefRefPtr<CefV8Value> V8ValueImpl::GetValue(const CefString& key) {
  if (!IsObject()) {
    return nullptr;
  }
  const std::string name = key.ToString();
  CefRefPtr<CefV8Value> self = this;
  if (interceptor_) {
    CefRefPtr<CefV8Value> retval;
    CefString exception;
    interceptor_->Get(key, self, retval, exception);
    if (!exception.empty()) {
      exception_ =
          new V8ExceptionImpl("Uncaught Error: " + exception.ToString());
      return nullptr;
    }
    if (retval) {
      return retval;
    }
  }
  if (accessor_ && accessor_keys_.count(name)) {
    CefRefPtr<CefV8Value> retval;
    CefString exception;
    accessor_->Get(key, self, retval, exception);
    if (!exception.empty()) {
      exception_ =
          new V8ExceptionImpl("Uncaught Error: " + exception.ToString());
      return nullptr;
    }
    // An accessor that gives no value reads as undefined rather than null.
    return retval ? retval : CefRefPtr<CefV8Value>(Make(Kind::kUndefined));
  }
  auto it = properties_.find(name);
  if (it != properties_.end()) {
    return it->second;
  }
  if (IsRemoteObject()) {
    auto answer = AskPage(
        {{"t", "get"}, {"h", global_of_ ? 0 : remote_handle_}, {"k", name}});
    if (!answer) {
      return nullptr;
    }
    // An answer that is not an object is passed on as JSON null.
    return FromAnswer(answer->is_object() ? answer->value("v", json())
                                          : json());
  }
  return Make(Kind::kUndefined);
}

// A non-array gives null; an index out of range gives undefined.
CefRefPtr<CefV8Value> V8ValueImpl::GetValue(int index) {
  if (kind_ != Kind::kArray) {
    return nullptr;
  }
  if (!HasValue(index)) {
    return Make(Kind::kUndefined);
  }
  return elements_[static_cast<size_t>(index)];
}

bool V8ValueImpl::SetValue(const CefString& key,
                           CefRefPtr<CefV8Value> value,
                           PropertyAttribute attribute) {
  if (!IsObject() || !value || RefuseChangeOfCopy()) {
    return false;
  }
  const std::string name = key.ToString();
  CefRefPtr<CefV8Value> self = this;
  // The interceptor sees every set, but unless it throws, the value still goes on to be stored
  // below.
  if (interceptor_) {
    CefString exception;
    interceptor_->Set(key, self, value, exception);
    if (!exception.empty()) {
      exception_ =
          new V8ExceptionImpl("Uncaught Error: " + exception.ToString());
      return false;
    }
  }
  if (accessor_ && accessor_keys_.count(name)) {
    CefString exception;
    accessor_->Set(key, self, value, exception);
    if (!exception.empty()) {
      exception_ =
          new V8ExceptionImpl("Uncaught Error: " + exception.ToString());
      return false;
    }
    return true;
  }
  // Only plain page objects are set on the page. Page functions and arrays with a handle fall
  // through to the local property map.
  if (remote_handle_ && kind_ == Kind::kObject) {
    // The page's own object: defined there, with the attributes.
    auto* v = static_cast<V8ValueImpl*>(value.get());
    if (v->kind_ == Kind::kFunction && v->handler_) {
      exception_ = new V8ExceptionImpl(
          "A native function can be set on the global object only");
      return false;
    }
    auto answer = AskPage({{"t", "set"},
                           {"h", remote_handle_},
                           {"k", name},
                           {"v", ToPage(value, remote_context_)},
                           {"attr", static_cast<int>(attribute)}});
    return answer && answer->is_boolean() && answer->get<bool>();
  }
  // Stored before the install is sent, so the local copy stays even when this returns false for a
  // vanished context.
  properties_[name] = value;
  if (global_of_) {
    auto context = FindContext(global_of_);
    auto* renderer = RendererProcess::Get();
    if (!context || !context->IsValid() || !renderer) {
      return false;
    }
    auto* v = static_cast<V8ValueImpl*>(value.get());
    json install = {{"t", "install"},
                    {"c", global_of_},
                    {"k", name},
                    {"attr", static_cast<int>(attribute)}};
    // A native function goes over as "fn" alone. The page then calls it by key, and
    // RendererProcess::OnCall routes that call back here.
    if (v->kind_ == Kind::kFunction && v->handler_) {
      install["fn"] = true;
      if (!v->page_check_.empty()) {
        install["check"] = v->page_check_;
        install["returns"] = true;
      }
    } else {
      install["v"] = ToPage(value, global_of_);
    }
    renderer->Send(install);
  }
  return true;
}

bool V8ValueImpl::SetValue(int index, CefRefPtr<CefV8Value> value) {
  if (kind_ != Kind::kArray || index < 0 || !value || RefuseChangeOfCopy()) {
    return false;
  }
  // Assigning past the end grows the array with undefined. Length 2, index 4 gives length 5, with
  // slots 2 and 3 undefined.
  if (static_cast<size_t>(index) >= elements_.size()) {
    elements_.resize(static_cast<size_t>(index) + 1, Make(Kind::kUndefined));
  }
  elements_[static_cast<size_t>(index)] = value;
  return true;
}

// Drops any plain property of the same name, so later gets and sets of this key reach the
// accessor.
bool V8ValueImpl::SetValue(const CefString& key, PropertyAttribute attribute) {
  // Only an object made with an accessor forwards properties to it.
  if (kind_ != Kind::kObject || !accessor_) {
    return false;
  }
  const std::string name = key.ToString();
  properties_.erase(name);
  accessor_keys_[name] = attribute;
  return true;
}

bool V8ValueImpl::GetKeys(std::vector<CefString>& keys) {
  if (!IsObject()) {
    return false;
  }
  keys.clear();
  // Keys come in this order: array indices, local properties, accessor keys, then the page's own
  // keys not already listed.
  if (kind_ == Kind::kArray) {
    for (size_t i = 0; i < elements_.size(); ++i) {
      keys.push_back(std::to_string(i));
    }
  }
  for (auto& [key, value] : properties_) {
    keys.push_back(key);
  }
  for (auto& [key, attribute] : accessor_keys_) {
    keys.push_back(key);
  }
  if (IsRemoteObject()) {
    // The page object's own enumerable keys, after those set from here.
    auto answer =
        AskPage({{"t", "keys"}, {"h", global_of_ ? 0 : remote_handle_}});
    // A failed page query returns false, leaving the local keys already in `keys`.
    if (!answer || !answer->is_array()) {
      return false;
    }
    for (const auto& key : *answer) {
      if (key.is_string() && !properties_.count(key.get<std::string>()) &&
          !accessor_keys_.count(key.get<std::string>())) {
        keys.push_back(key.get<std::string>());
      }
    }
  }
  return true;
}

bool V8ValueImpl::SetUserData(CefRefPtr<CefBaseRefCounted> user_data) {
  if (!IsObject()) {
    return false;
  }
  user_data_ = user_data;
  return true;
}

// Non-arrays report length 0.
int V8ValueImpl::GetArrayLength() {
  return kind_ == Kind::kArray ? static_cast<int>(elements_.size()) : 0;
}

CefRefPtr<CefV8Value> V8ValueImpl::ExecuteFunction(
    CefRefPtr<CefV8Value> object,
    const CefV8ValueList& arguments) {
  return ExecuteFunctionWithContext(nullptr, object, arguments);
}

CefRefPtr<CefV8Value> V8ValueImpl::ExecuteFunctionWithContext(
    CefRefPtr<CefV8Context> context,
    CefRefPtr<CefV8Value> object,
    const CefV8ValueList& arguments) {
  if (kind_ != Kind::kFunction) {
    return nullptr;
  }
  // The given context, or else the current one, is pushed so that the handler sees it as current
  // during its run.
  if (handler_) {
    CefRefPtr<V8ContextImpl> impl =
        context ? static_cast<V8ContextImpl*>(context.get())
                : (ContextStack().empty() ? nullptr : ContextStack().back());
    if (impl) {
      PushCurrentContext(impl);
    }
    CefRefPtr<CefV8Value> retval;
    CefString exception;
    handler_->Execute(function_name_, object, arguments, retval, exception);
    if (impl) {
      PopCurrentContext();
    }
    if (!exception.empty()) {
      exception_ =
          new V8ExceptionImpl("Uncaught Error: " + exception.ToString());
      return nullptr;
    }
    return retval ? retval : CefRefPtr<CefV8Value>(Make(Kind::kUndefined));
  }
  // A page function: it runs on the page's thread while this one waits.
  if (context &&
      static_cast<V8ContextImpl*>(context.get())->id() != remote_context_) {
    exception_ = new V8ExceptionImpl("The function belongs to another context");
    return nullptr;
  }
  json args = json::array();
  for (const auto& arg : arguments) {
    args.push_back(ToPage(arg, remote_context_));
  }
  // Handle 0 is sent when there is no `this`, when it belongs to another context, or when it is a
  // native value without a handle.
  int64_t this_handle = 0;
  if (object) {
    auto* self = static_cast<V8ValueImpl*>(object.get());
    if (self->remote_context_ == remote_context_) {
      this_handle = self->remote_handle_;
    }
  }
  auto answer = AskPage({{"t", "call"},
                         {"h", remote_handle_},
                         {"this", this_handle},
                         {"a", args}});
  if (!answer) {
    return nullptr;
  }
  return FromAnswer(*answer);
}

V8StackTraceImpl::V8StackTraceImpl(const json& frames) {
  if (!frames.is_array()) {
    return;
  }
  for (const auto& frame : frames) {
    if (!frame.is_object()) {
      continue;
    }
    // CEF counts lines and columns from 1.
    frames_.push_back(new V8StackFrameImpl(
        frame.value("url", std::string()),
        frame.value("function", std::string()), frame.value("line", 0) + 1,
        frame.value("column", 0) + 1));
  }
}

}  // namespace runtime::engine
