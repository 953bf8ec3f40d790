/*
 * Runs in the renderer: OnContextCreated puts a read-only native sampleChecks function on each
 * main frame's global. When the page calls it, ChecksHandler builds Checks on the current V8
 * context and runs its checks in a fixed order. Each check evaluates page code or makes native V8
 * values, tests what CEF's V8 API reports, and sends name, ok and details to the browser as a
 * check message. After the last check it sends checks_done. SourceVisitor and OnUncaughtException
 * send check messages of their own in the same form.
 */
#include "tests/cef_sample/sample_renderer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "include/cef_v8.h"
#include "include/wrapper/cef_helpers.h"

namespace sample {

namespace {

// A null exception gives a placeholder, so details strings never dereference null.
std::string MessageOf(CefRefPtr<CefV8Exception> exception) {
  return exception ? exception->GetMessage().ToString() : "no exception";
}

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// A property served by native code: "answer" starts at 42.
class AnswerAccessor : public CefV8Accessor {
 public:
  bool Get(const CefString& name,
           const CefRefPtr<CefV8Value> object,
           CefRefPtr<CefV8Value>& retval,
           CefString& exception) override {
    retval = CefV8Value::CreateInt(value_);
    return true;
  }
  // Writes store the new int and reads return it, so after setting 7 a read gives 7.
  bool Set(const CefString& name,
           const CefRefPtr<CefV8Value> object,
           const CefRefPtr<CefV8Value> value,
           CefString& exception) override {
    value_ = value->GetIntValue();
    return true;
  }

 private:
  int value_ = 42;

  IMPLEMENT_REFCOUNTING(AnswerAccessor);
};

class ThrowingHandler : public CefV8Handler {
 public:
  bool Execute(const CefString& name,
               CefRefPtr<CefV8Value> object,
               const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval,
               CefString& exception) override {
    // Setting exception and returning true makes the call throw in JavaScript, which
    // ExecuteFunction reports as a null result with HasException set.
    exception = "native failure";
    return true;
  }

 private:
  IMPLEMENT_REFCOUNTING(ThrowingHandler);
};

class Checks {
 public:
  Checks(CefRefPtr<CefV8Context> context) : context_(context) {}

  // Order matters: CheckPageObjects reads pageValue after CheckPageObjectKeys has tried and failed
  // to delete it. checks_done follows every synchronous Report, though frame_source is sent later
  // by SourceVisitor.
  void Run(const CefV8ValueList& arguments) {
    CheckArguments(arguments);
    CheckEval();
    CheckPageTypes();
    CheckDates();
    CheckNeuter();
    CheckExternalMemory();
    CheckPageObjectKeys();
    CheckPageCopies();
    CheckPageObjectSet();
    CheckPageFunctions();
    CheckNativeFunction();
    CheckPageObjects();
    CheckAccessor();
    CheckReadFallback();
    CheckBrowserAndFrame();
    context_->GetFrame()->SendProcessMessage(
        PID_BROWSER, CefProcessMessage::Create("checks_done"));
  }

 private:
  // Arguments 0, 1 and 2 are name, ok and details, the layout
  // SampleHandler::OnProcessMessageReceived reads.
  void Report(const std::string& name, bool ok, const std::string& details) {
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("check");
    CefRefPtr<CefListValue> args = message->GetArgumentList();
    args->SetString(0, name);
    args->SetBool(1, ok);
    args->SetString(2, details);
    context_->GetFrame()->SendProcessMessage(PID_BROWSER, message);
  }

  // Evaluates `code`, which must succeed.
  CefRefPtr<CefV8Value> Eval(const std::string& code) {
    // A failed evaluation returns nullptr and drops the exception, so each caller tests the result
    // for null.
    CefRefPtr<CefV8Value> retval;
    CefRefPtr<CefV8Exception> exception;
    return context_->Eval(code, CefString(), 0, retval, exception) ? retval
                                                                   : nullptr;
  }

  void CheckEval() {
    CefRefPtr<CefV8Value> retval;
    CefRefPtr<CefV8Exception> exception;
    bool ok = context_->Eval("6 * 7", CefString(), 0, retval, exception);
    Report("eval_value",
           ok && retval && retval->IsInt() && retval->GetIntValue() == 42 &&
               !exception,
           retval ? std::to_string(retval->GetIntValue()) : "no value");

    // The script name and starting line passed in must come back on the exception.
    ok = context_->Eval("throw new Error('boom')", "https://sample.test/x.js",
                        1, retval, exception);
    Report("eval_exception",
           !ok && exception && Contains(MessageOf(exception), "boom") &&
               exception->GetLineNumber() == 1 &&
               exception->GetScriptResourceName() == "https://sample.test/x.js",
           MessageOf(exception) + " line " +
               std::to_string(exception ? exception->GetLineNumber() : -1));

    // The source line and positions count from the script's own start.
    ok = context_->Eval("var a = 1;\n  throw new Error('where');", CefString(),
                        10, retval, exception);
    Report("eval_exception_source",
           !ok && exception && exception->GetLineNumber() == 11 &&
               exception->GetSourceLine() == "  throw new Error('where');" &&
               exception->GetStartColumn() == 2 &&
               exception->GetStartPosition() == 13 &&
               exception->GetEndPosition() > 13,
           exception
               ? exception->GetSourceLine().ToString() + " at " +
                     std::to_string(exception->GetStartPosition()) +
                     " column " + std::to_string(exception->GetStartColumn())
               : "no exception");
  }

  // Keys and deletion reach the page's own objects, the global included.
  void CheckPageObjectKeys() {
    // before must hold a and b; after deleting a, only b remains.
    CefRefPtr<CefV8Value> box =
        Eval("new (class Box { constructor() { this.a = 1; this.b = 2; } })");
    std::vector<CefString> before, after, global_keys;
    const bool listed = box && box->GetKeys(before);
    const bool deleted = box && box->DeleteValue("a");
    if (box) {
      box->GetKeys(after);
    }
    CefRefPtr<CefV8Value> global = context_->GetGlobal();
    global->GetKeys(global_keys);
    // A plain assignment makes a deletable global, so after the delete the 'in' test gives false.
    Eval("window.loose = 1");
    const bool loose_deleted = global->DeleteValue("loose");
    CefRefPtr<CefV8Value> loose_left = Eval("'loose' in window");
    // A var is not configurable: it stays.
    const bool var_deleted = global->DeleteValue("pageValue");
    const auto has = [](const std::vector<CefString>& keys, const char* key) {
      return std::find(keys.begin(), keys.end(), CefString(key)) != keys.end();
    };
    Report("page_object_keys",
           listed && before.size() == 2 && has(before, "a") &&
               has(before, "b") && deleted && after.size() == 1 &&
               has(after, "b") && has(global_keys, "pageValue") &&
               loose_deleted && loose_left && !loose_left->GetBoolValue() &&
               !var_deleted,
           std::to_string(before.size()) + " keys, then " +
               std::to_string(after.size()));
  }

  // A value set on a page object is the page's, with its attributes; a
  // native function cannot live there.
  void CheckPageObjectSet() {
    // The object is also stored on window so the next Eval's page code can reach it as target.
    CefRefPtr<CefV8Value> target = Eval("window.target = new (class T {})");
    const bool set = target && target->SetValue("c", CefV8Value::CreateInt(3),
                                                V8_PROPERTY_ATTRIBUTE_READONLY);
    CefRefPtr<CefV8Value> seen = Eval(
        "target.c === 3 && "
        "!Object.getOwnPropertyDescriptor(target, 'c').writable");
    // Putting a native function on a page object must fail and leave an exception on target.
    const bool function_set =
        target &&
        target->SetValue("f",
                         CefV8Value::CreateFunction("f", new ThrowingHandler()),
                         V8_PROPERTY_ATTRIBUTE_NONE);
    Report("page_object_set",
           set && seen && seen->GetBoolValue() && !function_set &&
               target->HasException(),
           "set=" + std::to_string(set) +
               " seen=" + std::to_string(seen && seen->GetBoolValue()));
  }

  // Plain objects and arrays of the page arrive as copies: a change could
  // not reach the page, so it fails and says why.
  void CheckPageCopies() {
    CefRefPtr<CefV8Value> object = Eval("({a: 1})");
    CefRefPtr<CefV8Value> array = Eval("[1, 2]");
    // Every change must fail. Afterwards a is still 1, element 0 is still 1 and the length is
    // still 2.
    const bool refused = object && array &&
                         !object->SetValue("a", CefV8Value::CreateInt(2),
                                           V8_PROPERTY_ATTRIBUTE_NONE) &&
                         object->HasException() && !object->DeleteValue("a") &&
                         !array->SetValue(0, CefV8Value::CreateInt(5)) &&
                         !array->DeleteValue(1) && array->HasException();
    Report("page_copies_unchanged",
           refused && object->GetValue("a")->GetIntValue() == 1 &&
               array->GetValue(0)->GetIntValue() == 1 &&
               array->GetArrayLength() == 2,
           object && object->HasException() ? MessageOf(object->GetException())
                                            : "no exception");
  }

  // Only objects made here count external memory, never below zero.
  void CheckExternalMemory() {
    CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(nullptr, nullptr);
    // Worked case: adding 100 gives 100, then subtracting 500 stops at 0 rather than -400. A page
    // Map and an int report 0 for any change.
    const int grown = object->AdjustExternallyAllocatedMemory(100);
    const int shrunk = object->AdjustExternallyAllocatedMemory(-500);
    CefRefPtr<CefV8Value> page_object = Eval("new Map()");
    Report(
        "external_memory",
        grown == 100 && shrunk == 0 &&
            object->GetExternallyAllocatedMemory() == 0 && page_object &&
            page_object->AdjustExternallyAllocatedMemory(100) == 0 &&
            CefV8Value::CreateInt(1)->AdjustExternallyAllocatedMemory(1) == 0,
        std::to_string(grown) + " then " + std::to_string(shrunk));
  }

  // What each Is* says of values that come from the page, and the bytes of
  // an ArrayBuffer.
  void CheckPageTypes() {
    // Bit flags let one int hold every Is* answer; a promise row, for example, must give 1 | 8 =
    // 9.
    enum Type {
      kObject = 1,
      kArray = 2,
      kFunction = 4,
      kPromise = 8,
      kBuffer = 16,
      kDate = 32
    };
    struct Row {
      const char* code;
      int type;
      const char* bytes;
    };
    const Row kRows[] = {
        {"Promise.resolve(1)", kObject | kPromise, ""},
        {"(async () => { throw new Error('later'); })().catch(() => {})",
         kObject | kPromise, ""},
        {"new Promise(() => {})", kObject | kPromise, ""},
        {"new Uint8Array([1, 2, 250]).buffer", kObject | kBuffer,
         "\x01\x02\xfa"},
        {"new ArrayBuffer(0)", kObject | kBuffer, ""},
        {"new Uint8Array(2)", kObject, ""},
        {"({then() {}})", kObject, ""},
        {"({byteLength: 3})", kObject, ""},
        {"[Promise.resolve()]", kObject | kArray, ""},
        {"() => {}", kObject | kFunction, ""},
        {"new Date(86400000)", kObject | kDate, ""},
        {"new Date(NaN)", kObject | kDate, ""},
    };
    std::string failures;
    for (const Row& row : kRows) {
      CefRefPtr<CefV8Value> v = Eval(row.code);
      // -1 marks a failed Eval and never matches a row.
      const int type = !v ? -1
                          : (v->IsObject() ? kObject : 0) |
                                (v->IsArray() ? kArray : 0) |
                                (v->IsFunction() ? kFunction : 0) |
                                (v->IsPromise() ? kPromise : 0) |
                                (v->IsArrayBuffer() ? kBuffer : 0) |
                                (v->IsDate() ? kDate : 0);
      std::string bytes;
      // Bytes are copied only from a non-empty buffer, so an empty buffer matches a row with empty
      // bytes.
      if (v && v->IsArrayBuffer() && v->GetArrayBufferByteLength() > 0) {
        bytes.assign(static_cast<const char*>(v->GetArrayBufferData()),
                     v->GetArrayBufferByteLength());
      }
      // A row also fails if the value claims to be a string, int, null or undefined, or if
      // ResolvePromise succeeds on a page value.
      if (type != row.type || bytes != row.bytes ||
          (v && (v->IsString() || v->IsInt() || v->IsNull() ||
                 v->IsUndefined() || v->ResolvePromise(nullptr)))) {
        // Each wrong row adds its code and type bits, so an empty string means every row passed.
        failures += std::string(" ") + row.code + "=" + std::to_string(type);
      }
    }
    Report("page_types", failures.empty(), failures);
  }

  // Neutering a page's ArrayBuffer detaches it in the page.
  void CheckNeuter() {
    // Kept on window.neutered so page code can read its length after neutering.
    CefRefPtr<CefV8Value> buffer =
        Eval("window.neutered = new ArrayBuffer(8); neutered");
    const bool neutered = buffer && buffer->NeuterArrayBuffer();
    CefRefPtr<CefV8Value> length = Eval("neutered.byteLength");
    // Both the native value and the page must see length 0, and neutering an int must fail.
    Report("neuter_array_buffer",
           neutered && buffer->GetArrayBufferByteLength() == 0 && length &&
               length->GetIntValue() == 0 &&
               !CefV8Value::CreateInt(1)->NeuterArrayBuffer(),
           "page length " +
               (length ? std::to_string(length->GetIntValue()) : "?"));
  }

  // A page's Date read here, and a native Date handed to the page.
  void CheckDates() {
    // 86400000 ms is one day after the epoch, so the date reads as 2 January 1970.
    CefRefPtr<CefV8Value> page_date = Eval("new Date(86400000)");
    cef_time_t time{};
    const bool read =
        page_date && page_date->IsDate() &&
        cef_time_from_basetime(page_date->GetDateValue(), &time) &&
        time.year == 1970 && time.month == 1 && time.day_of_month == 2;
    CefRefPtr<CefV8Value> time_of =
        Eval("(d) => d instanceof Date ? d.getTime() : -1");
    // A native Date built from the same value must reach a page function as a real Date with the
    // same milliseconds.
    CefRefPtr<CefV8Value> native_date =
        page_date ? CefV8Value::CreateDate(page_date->GetDateValue()) : nullptr;
    CefRefPtr<CefV8Value> millis =
        time_of && native_date
            ? time_of->ExecuteFunction(nullptr, {native_date})
            : nullptr;
    Report("page_dates",
           read && millis && millis->GetDoubleValue() == 86400000.0,
           "day " + std::to_string(time.day_of_month) + ", page got " +
               (millis ? std::to_string(millis->GetDoubleValue()) : "null"));
  }

  // sampleChecks(promise, buffer) from the page.
  void CheckArguments(const CefV8ValueList& arguments) {
    // The page passes Promise.resolve('ready') and a one-byte buffer holding 7, and each argument
    // must report only its own kind.
    const bool ok = arguments.size() == 2 && arguments[0]->IsPromise() &&
                    !arguments[0]->IsArrayBuffer() &&
                    arguments[1]->IsArrayBuffer() &&
                    arguments[1]->GetArrayBufferByteLength() == 1 &&
                    *static_cast<const unsigned char*>(
                        arguments[1]->GetArrayBufferData()) == 7 &&
                    !arguments[1]->IsPromise();
    Report("page_type_arguments", ok,
           std::to_string(arguments.size()) + " arguments");
  }

  void CheckPageFunctions() {
    // Passing 41 to the page's x + 1 must give the int 42.
    CefRefPtr<CefV8Value> add_one = Eval("(x) => x + 1");
    CefRefPtr<CefV8Value> result =
        add_one ? add_one->ExecuteFunction(nullptr, {CefV8Value::CreateInt(41)})
                : nullptr;
    Report("execute_page_function",
           add_one && add_one->IsFunction() && result && result->IsInt() &&
               result->GetIntValue() == 42,
           result ? std::to_string(result->GetIntValue()) : "null");

    CefRefPtr<CefV8Value> thrower = Eval("() => { throw new Error('bad'); }");
    // A throwing page function returns null and leaves its error on the function value.
    result = thrower ? thrower->ExecuteFunction(nullptr, {}) : nullptr;
    Report("page_function_throws",
           thrower && !result && thrower->HasException() &&
               Contains(MessageOf(thrower->GetException()), "bad"),
           thrower ? MessageOf(thrower->GetException()) : "no function");
  }

  void CheckNativeFunction() {
    // A native function called from here throws the handler's message the same way a page function
    // does.
    CefRefPtr<CefV8Value> function =
        CefV8Value::CreateFunction("thrower", new ThrowingHandler());
    CefRefPtr<CefV8Value> result = function->ExecuteFunction(nullptr, {});
    Report("native_function_throws",
           !result && function->HasException() &&
               Contains(MessageOf(function->GetException()), "native failure"),
           MessageOf(function->GetException()));
  }

  void CheckPageObjects() {
    CefRefPtr<CefV8Value> global = context_->GetGlobal();
    // Reads the var set by the page's first script, which must still be there after
    // CheckPageObjectKeys.
    CefRefPtr<CefV8Value> value = global->GetValue("pageValue");
    Report("global_get",
           value && value->IsString() && value->GetStringValue() == "from page",
           value ? value->GetStringValue().ToString() : "null");

    CefRefPtr<CefV8Value> document = global->GetValue("document");
    // Reaches a DOM object through the global and reads the title set in the page.
    CefRefPtr<CefV8Value> title = document && document->IsObject()
                                      ? document->GetValue("title")
                                      : nullptr;
    Report("page_object_get",
           title && title->IsString() && title->GetStringValue() == "Sample",
           title ? title->GetStringValue().ToString() : "null");
  }

  void CheckAccessor() {
    // On an object made with an accessor, SetValue given only attributes registers answer, so
    // reads and writes go through AnswerAccessor. The first read gives 42, and after setting 7 the
    // read gives 7.
    CefRefPtr<CefV8Value> object =
        CefV8Value::CreateObject(new AnswerAccessor(), nullptr);
    const bool registered =
        object->SetValue("answer", V8_PROPERTY_ATTRIBUTE_NONE);
    CefRefPtr<CefV8Value> first = object->GetValue("answer");
    const bool set = object->SetValue("answer", CefV8Value::CreateInt(7),
                                      V8_PROPERTY_ATTRIBUTE_NONE);
    CefRefPtr<CefV8Value> second = object->GetValue("answer");
    Report("accessor",
           registered && first && first->GetIntValue() == 42 && set && second &&
               second->GetIntValue() == 7,
           "registered=" + std::to_string(registered));
  }

  void CheckReadFallback() {
    // fallback.html is served by ReadResponseHandler, so this text shows that ReadResponse
    // delivered the body.
    CefRefPtr<CefV8Value> text = Eval(
        "document.getElementById('fallback').contentDocument.body.textContent");
    Report(
        "read_fallback",
        text && text->IsString() && text->GetStringValue() == "fallback body",
        text ? text->GetStringValue().ToString() : "null");
  }

  void CheckBrowserAndFrame() {
    // The first page of the browser: nothing to go back to.
    CefRefPtr<CefBrowser> browser = context_->GetBrowser();
    Report("renderer_history",
           !browser->CanGoBack() && !browser->CanGoForward(),
           "back=" + std::to_string(browser->CanGoBack()));
    // The source arrives through SourceVisitor, which holds the frame so it can send frame_source
    // on its own.
    context_->GetFrame()->GetSource(new SourceVisitor(context_->GetFrame()));
  }

  // Reports whether the frame's source is the sample's page.
  class SourceVisitor : public CefStringVisitor {
   public:
    explicit SourceVisitor(CefRefPtr<CefFrame> frame) : frame_(frame) {}
    void Visit(const CefString& string) override {
      CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("check");
      CefRefPtr<CefListValue> args = message->GetArgumentList();
      args->SetString(0, "frame_source");
      // The source must contain the call to sampleChecks; the details give its length in
      // characters.
      args->SetBool(1, Contains(string.ToString(), "sampleChecks("));
      args->SetString(2, std::to_string(string.length()) + " characters");
      frame_->SendProcessMessage(PID_BROWSER, message);
    }

   private:
    CefRefPtr<CefFrame> frame_;
    IMPLEMENT_REFCOUNTING(SourceVisitor);
  };

  CefRefPtr<CefV8Context> context_;
};

class ChecksHandler : public CefV8Handler {
 public:
  bool Execute(const CefString& name,
               CefRefPtr<CefV8Value> object,
               const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval,
               CefString& exception) override {
    CEF_REQUIRE_RENDERER_THREAD();
    // The checks run in the context of the page that called sampleChecks, with the page's
    // arguments.
    Checks(CefV8Context::GetCurrentContext()).Run(arguments);
    return true;
  }

 private:
  IMPLEMENT_REFCOUNTING(ChecksHandler);
};

}  // namespace

void SampleRenderer::OnUncaughtException(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefRefPtr<CefV8Context> context,
    CefRefPtr<CefV8Exception> exception,
    CefRefPtr<CefV8StackTrace> stackTrace) {
  // Only the top frame is checked; main asks for a stack size so a trace exists. A missing or
  // empty trace leaves top null and fails the check.
  CefRefPtr<CefV8StackFrame> top = stackTrace && stackTrace->GetFrameCount() > 0
                                       ? stackTrace->GetFrame(0)
                                       : nullptr;
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("check");
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  args->SetString(0, "uncaught_exception");
  args->SetBool(1, Contains(MessageOf(exception), "uncaught sample") && top &&
                       top->GetFunctionName() == "throwLater" &&
                       top->GetLineNumber() > 0 &&
                       context->IsSame(CefV8Context::GetCurrentContext()));
  args->SetString(2, MessageOf(exception) + " in " +
                         (top ? top->GetFunctionName().ToString() : "?"));
  frame->SendProcessMessage(PID_BROWSER, message);
}

void SampleRenderer::OnContextCreated(CefRefPtr<CefBrowser> browser,
                                      CefRefPtr<CefFrame> frame,
                                      CefRefPtr<CefV8Context> context) {
  // Only the main frame gets sampleChecks; iframe contexts are skipped.
  if (!frame->IsMain()) {
    return;
  }
  // Read-only, so page script cannot replace the native function.
  context->GetGlobal()->SetValue(
      "sampleChecks",
      CefV8Value::CreateFunction("sampleChecks", new ChecksHandler()),
      V8_PROPERTY_ATTRIBUTE_READONLY);
}

}  // namespace sample
