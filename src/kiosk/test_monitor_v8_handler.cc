// Copyright 2026 The Tarnwell Kiosk Authors.

#include "src/kiosk/test_monitor_v8_handler.h"

#include <algorithm>

namespace kiosk {

bool TestMonitorV8Handler::Execute(const CefString& name,
                                   scoped_refptr<CefV8Value> /*object*/,
                                   const CefV8ValueList& arguments,
                                   scoped_refptr<CefV8Value>& /*retval*/,
                                   CefString& /*exception*/) {
  // This is the only function the handler serves; any other name is left unhandled.
  if (name.ToString() != kRegisterTestMonitorEventHandler) {
    return false;
  }
  // Exactly one argument is accepted, and it must be a function; extra arguments reject the call.
  if (arguments.size() != 1 || !arguments[0] || !arguments[0]->IsFunction()) {
    return false;
  }
  // Registrations are not de-duplicated, so a function registered twice is called twice per event.
  // The current context is stored so delivery can enter it.
  callbacks_.push_back({arguments[0], CefV8Context::GetCurrentContext()});
  return true;
}

void TestMonitorV8Handler::DeliverEvent(const std::string& test_monitor_url,
                                        const std::string& event,
                                        int32_t query_id) {
  // A page function may register again while it runs: walk a snapshot.
  const std::vector<TestMonitorCallback> callbacks = callbacks_;
  for (const TestMonitorCallback& callback : callbacks) {
    // Dead contexts are skipped here rather than removed; removal happens only in RemoveContext.
    if (!callback.context || !callback.context->IsValid()) {
      continue;
    }
    // Every successful Enter is paired with the Exit below; a context that cannot be entered is
    // skipped.
    if (!callback.context->Enter()) {
      continue;
    }
    CefV8ValueList arguments;
    // The argument order the page sees is URL, event, then query id.
    arguments.push_back(CefV8Value::CreateString(test_monitor_url));
    arguments.push_back(CefV8Value::CreateString(event));
    arguments.push_back(CefV8Value::CreateInt(query_id));
    // The result, and an exception the function threw, are dropped.
    callback.function->ExecuteFunction(nullptr, arguments);
    callback.context->Exit();
  }
}

void TestMonitorV8Handler::RemoveContext(scoped_refptr<CefV8Context> context) {
  if (!context) {
    return;
  }
  std::erase_if(callbacks_, [&context](const TestMonitorCallback& callback) {
    // Entries with a null context are removed along with those of the released context.
    return !callback.context || callback.context->IsSame(context);
  });
}

}  // namespace kiosk
