#ifndef CEF_RUNTIME_ENGINE_DEVTOOLS_CLIENT_H_
#define CEF_RUNTIME_ENGINE_DEVTOOLS_CLIENT_H_

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace runtime::engine {

class DevToolsPipe;

// Result of one DevTools command.
struct DevToolsReply {
  bool ok = false;
  nlohmann::json result;  // the "result" object when ok
  std::string error;      // the error message otherwise
};

// Commands, replies and events of the DevTools protocol over the pipe, with
// flattened sessions: a command for a target carries its session id.
//
// Send() may be called from any thread. Replies and events are delivered by
// Dispatch(), on the thread that reads the pipe (the UI thread).
class DevToolsClient {
 public:
  using ReplyCallback = std::function<void(const DevToolsReply&)>;
  // `session_id` is empty for browser-level events.
  using EventHandler = std::function<void(const std::string& method,
                                          const nlohmann::json& params,
                                          const std::string& session_id)>;

  explicit DevToolsClient(std::shared_ptr<DevToolsPipe> pipe);
  ~DevToolsClient();

  DevToolsClient(const DevToolsClient&) = delete;
  DevToolsClient& operator=(const DevToolsClient&) = delete;

  void SetEventHandler(EventHandler handler) {
    event_handler_ = std::move(handler);
  }

  // Sends `method` with `params` (an object) to the browser (empty session)
  // or to a target session. `callback` (optional) gets the reply; when the
  // pipe is gone it gets a failed reply at once. Returns the command id.
  int Send(const std::string& method,
           nlohmann::json params = nlohmann::json::object(),
           const std::string& session_id = std::string(),
           ReplyCallback callback = nullptr);

  // Handles one raw message read from the pipe. Malformed messages are
  // ignored.
  void Dispatch(const std::string& raw);

  // Fails every command still waiting for its reply (the pipe closed).
  void FailPending(const std::string& why);

  bool closed() const { return closed_; }

 private:
  std::shared_ptr<DevToolsPipe> pipe_;
  EventHandler event_handler_;
  std::atomic<int> next_id_{1};
  std::mutex mutex_;
  std::map<int, ReplyCallback> pending_;
  std::atomic<bool> closed_{false};
};

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_DEVTOOLS_CLIENT_H_
