/*
 * Pairs each DevTools command with its reply by numeric id and passes every other message to the
 * event handler. Send gives a command a fresh id, records its callback in pending_ and writes it
 * to the pipe. Dispatch parses each message read from the pipe: a reply removes and runs its
 * callback, and any other message goes to the event handler with its method, params and session
 * id. FailPending empties pending_ and gives each callback a failed reply. pending_ is guarded by
 * mutex_, and callbacks always run outside that lock, so a callback may call Send again.
 */
#include "runtime/engine/devtools_client.h"

#include <vector>

#include "include/base/cef_logging.h"
#include "runtime/engine/devtools_pipe.h"
#include "runtime/engine/json_text.h"

namespace runtime::engine {

using nlohmann::json;

DevToolsClient::DevToolsClient(std::shared_ptr<DevToolsPipe> pipe)
    : pipe_(std::move(pipe)) {}

DevToolsClient::~DevToolsClient() = default;

int DevToolsClient::Send(const std::string& method,
                         json params,
                         const std::string& session_id,
                         ReplyCallback callback) {
  // next_id_ is atomic, so callers on different threads get distinct ids, counting up from 1.
  const int id = next_id_++;
  json message = {
      {"id", id}, {"method", method}, {"params", std::move(params)}};
  if (!session_id.empty()) {
    message["sessionId"] = session_id;
  }
  // Compact output with no indent. The replace handler puts U+FFFD in place of invalid UTF-8 in
  // strings instead of throwing, so a bad string cannot stop a command from going out.
  std::string text =
      message.dump(-1, ' ', false, json::error_handler_t::replace);
  // The callback is stored before the write, so a reply that the reading thread sees right after
  // the write always finds its entry.
  if (callback) {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.emplace(id, std::move(callback));
  }
  // A failed write marks the client closed, so later sends fail at once and do not touch the pipe.
  if (closed_ || !pipe_->Send(text)) {
    closed_ = true;
    ReplyCallback failed;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The entry is looked up again under the lock because FailPending on another thread may
      // already have taken it and failed it; either way the callback runs once.
      auto it = pending_.find(id);
      if (it != pending_.end()) {
        failed = std::move(it->second);
        pending_.erase(it);
      }
    }
    if (failed) {
      failed(DevToolsReply{false, json(), "the browser is gone"});
    }
  }
  // The id is returned even when the send failed.
  return id;
}

void DevToolsClient::Dispatch(const std::string& raw) {
  json message = ParseJsonText(raw);
  if (!message.is_object()) {
    ReportUnreadable("the DevTools pipe", "no JSON object");
    return;
  }
  auto id_it = message.find("id");
  // A message with an integer id is a reply; one whose id is not pending (sent without a callback,
  // or already failed) is dropped.
  if (id_it != message.end() && id_it->is_number_integer()) {
    ReplyCallback callback;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = pending_.find(id_it->get<int>());
      if (it == pending_.end()) {
        return;
      }
      callback = std::move(it->second);
      pending_.erase(it);
    }
    DevToolsReply reply;
    auto result = message.find("result");
    auto error = message.find("error");
    // When both "error" and "result" are present, the error wins.
    if (error != message.end()) {
      reply.ok = false;
      if (error->is_object() && error->contains("message") &&
          (*error)["message"].is_string()) {
        reply.error = (*error)["message"].get<std::string>();
      } else {
        reply.error = "unknown DevTools error";
      }
    } else {
      reply.ok = true;
      // A missing or non-object result becomes an empty object, so callbacks can look up fields
      // without checking its type first.
      reply.result = result != message.end() && result->is_object()
                         ? std::move(*result)
                         : json::object();
    }
    // A callback that reads a field with the wrong type throws a json exception; it is logged here
    // rather than escaping into the pipe reading loop.
    try {
      callback(reply);
    } catch (const json::exception& e) {
      LOG(ERROR) << "A DevTools reply was not as expected: " << e.what();
    }
    return;
  }
  auto method = message.find("method");
  // Without an id, only a message with a string method counts as an event, and events are dropped
  // while no handler is set.
  if (method == message.end() || !method->is_string() || !event_handler_) {
    return;
  }
  std::string session_id;
  auto session = message.find("sessionId");
  if (session != message.end() && session->is_string()) {
    session_id = session->get<std::string>();
  }
  auto params = message.find("params");
  // A static empty object gives the handler a reference to pass when params is missing or not an
  // object.
  static const json kEmpty = json::object();
  try {
    event_handler_(
        method->get<std::string>(),
        params != message.end() && params->is_object() ? *params : kEmpty,
        session_id);
  } catch (const json::exception& e) {
    LOG(ERROR) << "A DevTools event was not as expected: " << e.what();
  }
}

// closed_ is set first, so a Send made by one of the callbacks below fails at once instead of
// adding to a map that was already emptied.
void DevToolsClient::FailPending(const std::string& why) {
  closed_ = true;
  std::map<int, ReplyCallback> pending;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The map is swapped out under the lock and the callbacks run after it is released, so a
    // callback that calls Send cannot deadlock on mutex_.
    pending.swap(pending_);
  }
  for (auto& [id, callback] : pending) {
    callback(DevToolsReply{false, json(), why});
  }
}

}  // namespace runtime::engine
