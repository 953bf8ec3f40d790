// Copyright 2026 The Tarnwell Kiosk Authors.

#ifndef SRC_KIOSK_TEST_MONITOR_V8_HANDLER_H_
#define SRC_KIOSK_TEST_MONITOR_V8_HANDLER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "include/cef_v8.h"

namespace kiosk {

// The page function through which a page registers for test-monitor events.
inline constexpr char kRegisterTestMonitorEventHandler[] =
    "registerTestMonitorEventHandler";

// One registration: the page's function and the context it was made in.
struct TestMonitorCallback {
  scoped_refptr<CefV8Value> function;
  scoped_refptr<CefV8Context> context;
};

// The native body of "registerTestMonitorEventHandler", shared by every
// context of a renderer process, and the list of registered functions.
// Used on the renderer's main thread only.
class TestMonitorV8Handler : public CefV8Handler {
 public:
  TestMonitorV8Handler() = default;
  TestMonitorV8Handler(const TestMonitorV8Handler&) = delete;
  TestMonitorV8Handler& operator=(const TestMonitorV8Handler&) = delete;

  // CefV8Handler: registers the one function argument. Any other call is
  // a silent no-op; the page call returns undefined either way.
  bool Execute(const CefString& name,
               scoped_refptr<CefV8Value> object,
               const CefV8ValueList& arguments,
               scoped_refptr<CefV8Value>& retval,
               CefString& exception) override;

  // Calls every registered function whose context is alive, oldest first,
  // with (test-monitor URL, event, query id). Functions registered during
  // the delivery wait for the next event.
  void DeliverEvent(const std::string& test_monitor_url,
                    const std::string& event,
                    int32_t query_id);

  // Forgets the registrations made in |context|, which is being released.
  void RemoveContext(scoped_refptr<CefV8Context> context);

 private:
  std::vector<TestMonitorCallback> callbacks_;

  IMPLEMENT_REFCOUNTING(TestMonitorV8Handler);
};

}  // namespace kiosk

#endif  // SRC_KIOSK_TEST_MONITOR_V8_HANDLER_H_
