#ifndef TESTS_RUNTIME_ROUTER_ROUTER_FAKES_H_
#define TESTS_RUNTIME_ROUTER_ROUTER_FAKES_H_

// Stand-ins for the browser, frames and V8 objects that the message router
// talks to. Only what the router uses does something; the rest of CEF's
// interfaces answer with empty values.

#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "include/cef_process_message.h"
#include "include/cef_urlrequest.h"
#include "include/cef_v8.h"

namespace runtime::wrapper::testing {

// clang-format off
class FakeBrowser : public CefBrowser {
 public:
  // The identifier is the only state, so two fakes built with the same id compare as the same
  // browser through IsSame.
  explicit FakeBrowser(int id) : id_(id) {}
  int GetIdentifier() override { return id_; }
  // Compares by identifier rather than pointer. A null argument gives false, and a different
  // object with an equal id gives true: FakeBrowser(3) matches any other FakeBrowser(3).
  bool IsSame(CefRefPtr<CefBrowser> that) override {
    return that && that->GetIdentifier() == id_;
  }
  bool IsValid() override { return true; }
  CefRefPtr<CefBrowserHost> GetHost() override { return nullptr; }
  bool CanGoBack() override { return false; }
  void GoBack() override { }
  bool CanGoForward() override { return false; }
  void GoForward() override { }
  bool IsLoading() override { return false; }
  void Reload() override { }
  void ReloadIgnoreCache() override { }
  void StopLoad() override { }
  bool IsPopup() override { return false; }
  bool HasDocument() override { return false; }
  // Returns null because the browser keeps no list of its frames. Any lookup made through the
  // browser, rather than through a held FakeFrame, finds nothing.
  CefRefPtr<CefFrame> GetMainFrame() override { return nullptr; }
  CefRefPtr<CefFrame> GetFrameByIdentifier(const CefString& /*identifier*/) override { return nullptr; }
  CefRefPtr<CefFrame> GetFrameByName(const CefString& /*name*/) override { return nullptr; }
  size_t GetFrameCount() override { return 0; }
  void GetFrameIdentifiers(std::vector<CefString>& /*identifiers*/) override { }
  void GetFrameNames(std::vector<CefString>& /*names*/) override { }
 private:
  const int id_;
  IMPLEMENT_REFCOUNTING(FakeBrowser);
};

// A frame whose outgoing process messages go to `send`.
class FakeFrame : public CefFrame {
 public:
  using Send = std::function<void(FakeFrame* frame, CefProcessId target,
                                  CefRefPtr<CefProcessMessage> message)>;
  // The id is taken by value and moved into the member. main decides what IsMain answers, and send
  // receives every SendProcessMessage.
  FakeFrame(CefRefPtr<CefBrowser> browser, std::string id, bool main, Send send)
      : browser_(browser), id_(std::move(id)), main_(main),
        send_(std::move(send)) {}
  bool IsValid() override { return true; }
  bool IsMain() override { return main_; }
  CefString GetIdentifier() override { return id_; }
  CefRefPtr<CefBrowser> GetBrowser() override { return browser_; }
  // Passes this frame along with the target and message, so one callback shared by several frames
  // can tell which frame sent.
  void SendProcessMessage(CefProcessId target,
                          CefRefPtr<CefProcessMessage> message) override {
    send_(this, target, message);
  }
  void Undo() override { }
  void Redo() override { }
  void Cut() override { }
  void Copy() override { }
  void Paste() override { }
  void PasteAndMatchStyle() override { }
  void Delete() override { }
  void SelectAll() override { }
  void GetSource(CefRefPtr<CefStringVisitor> /*visitor*/) override { }
  void GetText(CefRefPtr<CefStringVisitor> /*visitor*/) override { }
  void LoadRequest(CefRefPtr<CefRequest> /*request*/) override { }
  void LoadURL(const CefString& /*url*/) override { }
  void ExecuteJavaScript(const CefString& /*code*/, const CefString& /*script_url*/, int /*start_line*/) override { }
  bool IsFocused() override { return false; }
  CefString GetName() override { return CefString(); }
  CefRefPtr<CefFrame> GetParent() override { return nullptr; }
  CefString GetURL() override { return CefString(); }
  // Returns null even when a FakeV8Context names this frame, because the frame does not link back
  // to a context.
  CefRefPtr<CefV8Context> GetV8Context() override { return nullptr; }
  CefRefPtr<CefURLRequest> CreateURLRequest(CefRefPtr<CefRequest> /*request*/, CefRefPtr<CefURLRequestClient> /*client*/) override { return nullptr; }
 private:
  CefRefPtr<CefBrowser> browser_;
  const std::string id_;
  const bool main_;
  const Send send_;
  IMPLEMENT_REFCOUNTING(FakeFrame);
};

// A JavaScript value: undefined, null, bool, int, string, object or function.
// Functions made by the page record their calls; functions made with
// CreateFunction run their CefV8Handler.
class FakeV8Value : public CefV8Value {
 public:
  // kNull has no factory below, so a null value is built with the explicit constructor.
  enum class Kind { kUndefined, kNull, kBool, kInt, kString, kObject,
                    kFunction };
  // Holds one recorded invocation. context is null when the call came through ExecuteFunction.
  struct Call {
    CefRefPtr<CefV8Context> context;
    CefV8ValueList arguments;
  };

  // bool_, int_ and string_ keep their defaults unless a factory sets them, so GetIntValue on a
  // string value gives 0.
  explicit FakeV8Value(Kind kind) : kind_(kind) {}
  static CefRefPtr<FakeV8Value> Undefined() {
    return new FakeV8Value(Kind::kUndefined);
  }
  static CefRefPtr<FakeV8Value> Bool(bool value) {
    CefRefPtr<FakeV8Value> v = new FakeV8Value(Kind::kBool);
    v->bool_ = value;
    return v;
  }
  static CefRefPtr<FakeV8Value> Int(int value) {
    CefRefPtr<FakeV8Value> v = new FakeV8Value(Kind::kInt);
    v->int_ = value;
    return v;
  }
  static CefRefPtr<FakeV8Value> String(const std::string& value) {
    CefRefPtr<FakeV8Value> v = new FakeV8Value(Kind::kString);
    v->string_ = value;
    return v;
  }
  static CefRefPtr<FakeV8Value> Object() {
    return new FakeV8Value(Kind::kObject);
  }
  // A page function that records its calls.
  static CefRefPtr<FakeV8Value> PageFunction() {
    return new FakeV8Value(Kind::kFunction);
  }
  // The name goes into string_, the same field String uses, so both GetFunctionName and
  // GetStringValue return it.
  static CefRefPtr<FakeV8Value> NativeFunction(const CefString& name,
                                               CefRefPtr<CefV8Handler> handler) {
    CefRefPtr<FakeV8Value> v = new FakeV8Value(Kind::kFunction);
    v->string_ = name.ToString();
    v->handler_ = handler;
    return v;
  }

  bool IsValid() override { return true; }
  bool IsUndefined() override { return kind_ == Kind::kUndefined; }
  bool IsNull() override { return kind_ == Kind::kNull; }
  bool IsBool() override { return kind_ == Kind::kBool; }
  bool IsInt() override { return kind_ == Kind::kInt; }
  // Only the int kind qualifies, and only when non-negative: Int(5) is a UInt, Int(-1) is not.
  // GetUIntValue still returns 0 either way.
  bool IsUInt() override { return kind_ == Kind::kInt && int_ >= 0; }
  bool IsString() override { return kind_ == Kind::kString; }
  // Functions also count as objects, so member lookups behave the same on a function value.
  bool IsObject() override {
    return kind_ == Kind::kObject || kind_ == Kind::kFunction;
  }
  bool IsFunction() override { return kind_ == Kind::kFunction; }
  bool GetBoolValue() override { return bool_; }
  int32_t GetIntValue() override { return int_; }
  CefString GetStringValue() override { return string_; }
  CefString GetFunctionName() override { return string_; }
  CefRefPtr<CefV8Handler> GetFunctionHandler() override { return handler_; }

  // A missing key yields a new undefined value each time, never null, so callers can test
  // IsUndefined without a null check.
  CefRefPtr<CefV8Value> GetValue(const CefString& key) override {
    auto it = members_.find(key.ToString());
    return it == members_.end() ? Undefined() : it->second;
  }
  CefRefPtr<CefV8Value> GetValue(int /*index*/) override { return Undefined(); }
  // Setting the same key again overwrites both the value and its attribute. It always reports
  // success.
  bool SetValue(const CefString& key, CefRefPtr<CefV8Value> value,
                PropertyAttribute attribute) override {
    members_[key.ToString()] = value;
    attributes_[key.ToString()] = attribute;
    return true;
  }
  bool SetValue(int /*index*/, CefRefPtr<CefV8Value> /*value*/) override {
    return false;
  }
  bool SetValue(const CefString& /*key*/,
                PropertyAttribute /*attribute*/) override {
    return false;
  }
  CefRefPtr<CefV8Value> ExecuteFunction(
      CefRefPtr<CefV8Value> object,
      const CefV8ValueList& arguments) override {
    // Forwards with a null context, which is then stored in the recorded Call.
    return ExecuteFunctionWithContext(nullptr, object, arguments);
  }
  // Appends every call to calls_ and returns undefined, whatever the kind. handler_ is not invoked
  // here, and the receiver object is dropped.
  CefRefPtr<CefV8Value> ExecuteFunctionWithContext(
      CefRefPtr<CefV8Context> context,
      CefRefPtr<CefV8Value> /*object*/,
      const CefV8ValueList& arguments) override {
    calls_.push_back({context, arguments});
    return Undefined();
  }
  bool IsDouble() override { return false; }
  bool IsDate() override { return false; }
  bool IsArray() override { return false; }
  bool IsArrayBuffer() override { return false; }
  bool IsPromise() override { return false; }
  // Always returns false, even for the same object, so identity must be checked by pointer.
  bool IsSame(CefRefPtr<CefV8Value> /*that*/) override { return false; }
  uint32_t GetUIntValue() override { return 0; }
  double GetDoubleValue() override { return 0; }
  CefBaseTime GetDateValue() override { return {}; }
  bool IsUserCreated() override { return false; }
  bool HasException() override { return false; }
  CefRefPtr<CefV8Exception> GetException() override { return nullptr; }
  bool ClearException() override { return false; }
  bool WillRethrowExceptions() override { return false; }
  bool SetRethrowExceptions(bool /*rethrow*/) override { return false; }
  bool HasValue(const CefString& /*key*/) override { return false; }
  bool HasValue(int /*index*/) override { return false; }
  bool DeleteValue(const CefString& /*key*/) override { return false; }
  bool DeleteValue(int /*index*/) override { return false; }
  bool GetKeys(std::vector<CefString>& /*keys*/) override { return false; }
  bool SetUserData(CefRefPtr<CefBaseRefCounted> /*user_data*/) override { return false; }
  CefRefPtr<CefBaseRefCounted> GetUserData() override { return nullptr; }
  int GetExternallyAllocatedMemory() override { return 0; }
  int AdjustExternallyAllocatedMemory(int /*change_in_bytes*/) override { return 0; }
  int GetArrayLength() override { return 0; }
  CefRefPtr<CefV8ArrayBufferReleaseCallback> GetArrayBufferReleaseCallback() override { return nullptr; }
  bool NeuterArrayBuffer() override { return false; }
  size_t GetArrayBufferByteLength() override { return 0; }
  void* GetArrayBufferData() override { return nullptr; }
  bool ResolvePromise(CefRefPtr<CefV8Value> /*arg*/) override { return false; }
  bool RejectPromise(const CefString& /*errorMsg*/) override { return false; }
  const std::vector<Call>& calls() const { return calls_; }
  // Uses map operator[], so asking for a key that was never set inserts and returns a zero-valued
  // attribute.
  PropertyAttribute attribute(const std::string& key) {
    return attributes_[key];
  }
  // Stores a member without touching attributes_, which suits seeding page state. attribute() on
  // such a key reads zero.
  void Set(const std::string& key, CefRefPtr<CefV8Value> value) {
    members_[key] = value;
  }

 private:
  const Kind kind_;
  bool bool_ = false;
  int int_ = 0;
  std::string string_;
  CefRefPtr<CefV8Handler> handler_;
  std::map<std::string, CefRefPtr<CefV8Value>> members_;
  std::map<std::string, PropertyAttribute> attributes_;
  // Holds one entry per ExecuteFunction or ExecuteFunctionWithContext call, in call order.
  std::vector<Call> calls_;
  IMPLEMENT_REFCOUNTING(FakeV8Value);
};

class FakeV8Context : public CefV8Context {
 public:
  // The global object is created here and stays the same value for the context's lifetime.
  // Properties set on it therefore remain visible through global().
  FakeV8Context(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame)
      : browser_(browser), frame_(frame), global_(FakeV8Value::Object()) {}
  bool IsValid() override { return valid_; }
  CefRefPtr<CefBrowser> GetBrowser() override { return browser_; }
  CefRefPtr<CefFrame> GetFrame() override { return frame_; }
  CefRefPtr<CefV8Value> GetGlobal() override { return global_; }
  // Enter and Exit always succeed and keep no count, so unbalanced pairs go unnoticed.
  bool Enter() override { return true; }
  bool Exit() override { return true; }
  // Compares by pointer identity, unlike FakeBrowser::IsSame, which compares identifiers.
  bool IsSame(CefRefPtr<CefV8Context> that) override {
    return that.get() == this;
  }
  CefRefPtr<CefTaskRunner> GetTaskRunner() override { return nullptr; }
  bool Eval(const CefString& /*code*/, const CefString& /*script_url*/, int /*start_line*/, CefRefPtr<CefV8Value>& /*retval*/, CefRefPtr<CefV8Exception>& /*exception*/) override { return false; }
  // Returns the fake type, so tests can read calls and attributes without casting.
  CefRefPtr<FakeV8Value> global() { return global_; }
  // The change is one-way: once cleared, IsValid stays false while GetBrowser, GetFrame and
  // GetGlobal keep answering.
  void Invalidate() { valid_ = false; }

 private:
  CefRefPtr<CefBrowser> browser_;
  CefRefPtr<CefFrame> frame_;
  CefRefPtr<FakeV8Value> global_;
  bool valid_ = true;
  IMPLEMENT_REFCOUNTING(FakeV8Context);
};
// clang-format on

}  // namespace runtime::wrapper::testing

#endif  // TESTS_RUNTIME_ROUTER_ROUTER_FAKES_H_
