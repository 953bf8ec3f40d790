#ifndef CEF_RUNTIME_ENGINE_RENDERER_V8_H_
#define CEF_RUNTIME_ENGINE_RENDERER_V8_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "include/cef_v8.h"

namespace runtime::engine {

class V8ContextImpl;

// An exception thrown by script or by a native function.
class V8ExceptionImpl : public CefV8Exception {
 public:
  explicit V8ExceptionImpl(std::string message,
                           int line = 0,
                           int column = 0,
                           std::string script = std::string())
      : message_(std::move(message)),
        script_(std::move(script)),
        line_(line),
        column_(column) {}

  // From an "error" of the page's answer; `first_line` is the number the
  // script's first line counts as, `script` the script's name when the
  // page gives none.
  static CefRefPtr<V8ExceptionImpl> FromAnswer(
      const nlohmann::json& error,
      int first_line = 1,
      const std::string& script = std::string());

  CefString GetMessage() override { return message_; }
  // Where in `code` (the evaluated script, whose first line counts as
  // `first_line`) the exception happened: its source line and positions.
  void LocateIn(const std::string& code, int first_line);

  CefString GetSourceLine() override { return source_line_; }
  CefString GetScriptResourceName() override { return script_; }
  int GetLineNumber() override { return line_; }
  int GetStartPosition() override { return start_position_; }
  int GetEndPosition() override { return end_position_; }
  int GetStartColumn() override { return column_; }
  int GetEndColumn() override { return column_; }

 private:
  const std::string message_;
  const std::string script_;
  const int line_;
  const int column_;
  CefString source_line_;
  int start_position_ = 0;
  int end_position_ = 0;

  IMPLEMENT_REFCOUNTING(V8ExceptionImpl);
};

// A JavaScript value as the renderer helper knows it. Values that the
// renderer makes (Create*) live here; page functions handed to it are
// remote references into their context, called through the browser
// process; a context's global object forwards what is set on it to the page.
class V8ValueImpl : public CefV8Value {
 public:
  enum class Kind {
    kUndefined,
    kNull,
    kBool,
    kInt,
    kUInt,
    kDouble,
    kDate,
    kString,
    kObject,
    kArray,
    kFunction,
  };

  explicit V8ValueImpl(Kind kind) : kind_(kind) {}

  ~V8ValueImpl() override;

  static CefRefPtr<V8ValueImpl> Make(Kind kind) {
    return new V8ValueImpl(kind);
  }
  static CefRefPtr<V8ValueImpl> NativeFunction(const std::string& name,
                                               CefRefPtr<CefV8Handler> handler);
  // A native function whose page stub checks the arguments itself (see
  // the bridge script) and gives back a value.
  static CefRefPtr<V8ValueImpl> CheckedFunction(const std::string& name,
                                                CefRefPtr<CefV8Handler> handler,
                                                const std::string& check);
  static CefRefPtr<V8ValueImpl> RemoteFunction(int context_id, int64_t handle);
  // A page object other than a plain object or array, by handle.
  static CefRefPtr<V8ValueImpl> RemoteObject(int context_id, int64_t handle);
  static CefRefPtr<V8ValueImpl> Object(CefRefPtr<CefV8Accessor> accessor,
                                       CefRefPtr<CefV8Interceptor> interceptor);
  static CefRefPtr<V8ValueImpl> GlobalOf(int context_id);

  // From the page's encoding (see the bridge script) to a value of
  // `context_id`; and back.
  static CefRefPtr<CefV8Value> FromPage(const nlohmann::json& value,
                                        V8ContextImpl* context,
                                        int depth = 0);
  static nlohmann::json ToPage(CefRefPtr<CefV8Value> value,
                               int context_id,
                               int depth = 0);

  Kind kind() const { return kind_; }
  // A property set through this API, without asking the page; null if none.
  CefRefPtr<CefV8Value> LocalValue(const std::string& key) {
    auto it = properties_.find(key);
    return it == properties_.end() ? nullptr : it->second;
  }

  // A property that the page's object has of its own (the global's origin),
  // known here without being set by renderer code.
  void Mirror(const std::string& key, CefRefPtr<CefV8Value> value) {
    properties_[key] = value;
  }
  int64_t remote_handle() const { return remote_handle_; }
  int remote_context() const { return remote_context_; }

  // CefV8Value:
  bool IsValid() override { return true; }
  bool IsUndefined() override { return kind_ == Kind::kUndefined; }
  bool IsNull() override { return kind_ == Kind::kNull; }
  bool IsBool() override { return kind_ == Kind::kBool; }
  bool IsInt() override;
  bool IsUInt() override;
  bool IsDouble() override;
  bool IsDate() override { return kind_ == Kind::kDate; }
  bool IsString() override { return kind_ == Kind::kString; }
  bool IsObject() override;
  bool IsArray() override { return kind_ == Kind::kArray; }
  bool IsArrayBuffer() override { return array_buffer_.has_value(); }
  bool IsFunction() override { return kind_ == Kind::kFunction; }
  bool IsPromise() override { return promise_; }
  bool IsSame(CefRefPtr<CefV8Value> that) override;
  bool GetBoolValue() override;
  int32_t GetIntValue() override;
  uint32_t GetUIntValue() override;
  double GetDoubleValue() override;
  CefBaseTime GetDateValue() override { return date_; }
  CefString GetStringValue() override;
  bool IsUserCreated() override { return user_created_; }
  bool HasException() override { return exception_ != nullptr; }
  CefRefPtr<CefV8Exception> GetException() override { return exception_; }
  bool ClearException() override {
    exception_ = nullptr;
    return true;
  }
  bool WillRethrowExceptions() override { return rethrow_; }
  bool SetRethrowExceptions(bool rethrow) override {
    rethrow_ = rethrow;
    return true;
  }
  bool HasValue(const CefString& key) override;
  bool HasValue(int index) override;
  bool DeleteValue(const CefString& key) override;
  bool DeleteValue(int index) override;
  CefRefPtr<CefV8Value> GetValue(const CefString& key) override;
  CefRefPtr<CefV8Value> GetValue(int index) override;
  bool SetValue(const CefString& key,
                CefRefPtr<CefV8Value> value,
                PropertyAttribute attribute) override;
  bool SetValue(int index, CefRefPtr<CefV8Value> value) override;
  bool SetValue(const CefString& key, PropertyAttribute attribute) override;
  bool GetKeys(std::vector<CefString>& keys) override;
  bool SetUserData(CefRefPtr<CefBaseRefCounted> user_data) override;
  CefRefPtr<CefBaseRefCounted> GetUserData() override { return user_data_; }
  int GetExternallyAllocatedMemory() override { return external_memory_; }
  int AdjustExternallyAllocatedMemory(int change_in_bytes) override;
  int GetArrayLength() override;
  CefRefPtr<CefV8ArrayBufferReleaseCallback> GetArrayBufferReleaseCallback()
      override {
    return nullptr;
  }
  bool NeuterArrayBuffer() override;
  size_t GetArrayBufferByteLength() override {
    return array_buffer_ ? array_buffer_->size() : 0;
  }
  void* GetArrayBufferData() override {
    return array_buffer_ && !array_buffer_->empty() ? array_buffer_->data()
                                                    : nullptr;
  }
  CefString GetFunctionName() override { return function_name_; }
  CefRefPtr<CefV8Handler> GetFunctionHandler() override { return handler_; }
  CefRefPtr<CefV8Value> ExecuteFunction(
      CefRefPtr<CefV8Value> object,
      const CefV8ValueList& arguments) override;
  CefRefPtr<CefV8Value> ExecuteFunctionWithContext(
      CefRefPtr<CefV8Context> context,
      CefRefPtr<CefV8Value> object,
      const CefV8ValueList& arguments) override;
  // Hands a call of this page function to the page without waiting for it
  // to run; its result and what it throws are dropped. False, and nothing
  // sent, when this is no page function of `context`'s.
  bool InvokeInPage(CefRefPtr<CefV8Context> context,
                    const CefV8ValueList& arguments);
  bool ResolvePromise(CefRefPtr<CefV8Value> /*arg*/) override { return false; }
  bool RejectPromise(const CefString& /*errorMsg*/) override { return false; }

  // Set by the Create* functions.
  bool b_ = false;
  double number_ = 0;
  std::string string_;
  CefBaseTime date_;
  bool user_created_ = true;
  // A page object that is a promise, or an ArrayBuffer with a copy of the
  // bytes it held when it came from the page.
  bool promise_ = false;
  std::optional<std::string> array_buffer_;

 private:
  // A page object (the global object included): its properties are the
  // page's, read through the browser process.
  bool IsRemoteObject() const {
    return kind_ == Kind::kObject && (global_of_ || remote_handle_);
  }
  int RemoteContextId() const {
    return global_of_ ? global_of_ : remote_context_;
  }
  // Asks the page; sets the exception and answers null on failure.
  std::optional<nlohmann::json> AskPage(nlohmann::json request);
  // A value for the page's encoding of `value`, in this value's context.
  CefRefPtr<CefV8Value> FromAnswer(const nlohmann::json& value);

  Kind kind_;
  bool rethrow_ = false;
  CefRefPtr<CefV8Exception> exception_;
  CefRefPtr<CefV8Accessor> accessor_;
  CefRefPtr<CefV8Interceptor> interceptor_;
  // Properties served by the accessor, with their attributes.
  std::map<std::string, PropertyAttribute> accessor_keys_;
  std::map<std::string, CefRefPtr<CefV8Value>> properties_;
  std::vector<CefRefPtr<CefV8Value>> elements_;
  CefRefPtr<CefBaseRefCounted> user_data_;
  std::string function_name_;
  CefRefPtr<CefV8Handler> handler_;
  std::string page_check_;
  int remote_context_ = 0;
  int64_t remote_handle_ = 0;
  int global_of_ = 0;
  int external_memory_ = 0;
  // A plain object or array of the page, copied: changes could not reach
  // the page, so none are made.
  bool page_copy_ = false;
  // Sets the exception and answers true for a page copy.
  bool RefuseChangeOfCopy();

  IMPLEMENT_REFCOUNTING(V8ValueImpl);
};

// The stack of an uncaught exception, as the page reported it.
class V8StackFrameImpl : public CefV8StackFrame {
 public:
  V8StackFrameImpl(std::string script,
                   std::string function,
                   int line,
                   int column)
      : script_(std::move(script)),
        function_(std::move(function)),
        line_(line),
        column_(column) {}

  bool IsValid() override { return true; }
  CefString GetScriptName() override { return script_; }
  CefString GetScriptNameOrSourceURL() override { return script_; }
  CefString GetFunctionName() override { return function_; }
  int GetLineNumber() override { return line_; }
  int GetColumn() override { return column_; }

 private:
  const std::string script_;
  const std::string function_;
  const int line_;
  const int column_;

  IMPLEMENT_REFCOUNTING(V8StackFrameImpl);
};

class V8StackTraceImpl : public CefV8StackTrace {
 public:
  // From the frames of an "uncaught" message (0-based lines and columns).
  explicit V8StackTraceImpl(const nlohmann::json& frames);

  bool IsValid() override { return true; }
  int GetFrameCount() override { return static_cast<int>(frames_.size()); }
  CefRefPtr<CefV8StackFrame> GetFrame(int index) override {
    return index >= 0 && index < GetFrameCount()
               ? frames_[static_cast<size_t>(index)]
               : nullptr;
  }

 private:
  std::vector<CefRefPtr<CefV8StackFrame>> frames_;

  IMPLEMENT_REFCOUNTING(V8StackTraceImpl);
};

// One main-world JavaScript context of a frame.
class V8ContextImpl : public CefV8Context {
 public:
  V8ContextImpl(int id,
                CefRefPtr<CefBrowser> browser,
                CefRefPtr<CefFrame> frame);

  int id() const { return id_; }
  void Invalidate() { valid_ = false; }
  // The document's security origin as Chromium reports it ("null" when
  // opaque): the global object's `origin`.
  void SetOrigin(const std::string& origin);

  // Values the page got as return values of native functions, by the token
  // the page holds in their place.
  void RememberReturn(int64_t token, CefRefPtr<CefV8Value> value);
  CefRefPtr<CefV8Value> ReturnForToken(int64_t token);
  // The query whose call returned `request_id` is over: the browser process
  // no longer fails it should this process end.
  void QueryFinished(int request_id);

  // The function installed as a global property, for calls from the page.
  CefRefPtr<CefV8Value> GlobalProperty(const std::string& key);

  CefRefPtr<CefTaskRunner> GetTaskRunner() override;
  bool IsValid() override { return valid_; }
  CefRefPtr<CefBrowser> GetBrowser() override { return browser_; }
  CefRefPtr<CefFrame> GetFrame() override { return frame_; }
  CefRefPtr<CefV8Value> GetGlobal() override { return global_.get(); }
  bool Enter() override;
  bool Exit() override;
  bool IsSame(CefRefPtr<CefV8Context> that) override;
  bool Eval(const CefString& code,
            const CefString& script_url,
            int start_line,
            CefRefPtr<CefV8Value>& retval,
            CefRefPtr<CefV8Exception>& exception) override;

 private:
  const int id_;
  bool valid_ = true;
  CefRefPtr<CefBrowser> browser_;
  CefRefPtr<CefFrame> frame_;
  CefRefPtr<V8ValueImpl> global_;
  std::map<int64_t, CefRefPtr<CefV8Value>> returns_;

  IMPLEMENT_REFCOUNTING(V8ContextImpl);
};

// The context stack of the renderer's main thread.
std::vector<CefRefPtr<V8ContextImpl>>& ContextStack();
void PushCurrentContext(CefRefPtr<V8ContextImpl> context);
void PopCurrentContext();
CefRefPtr<V8ContextImpl> FindContext(int id);

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_RENDERER_V8_H_
