// The raw DevTools binding beside which benchmarks/query_latency.sh times the
// kiosk's page queries: it attaches to a page of a running Chromium through
// the DevTools port, adds the binding `rawBinding` to the page, and answers
// every call of it at once with Runtime.evaluate("rawReply(<payload>)"), the
// least a binding round trip can take. The payload "done" ends it.
//
//   raw_binding --port-file=<DevToolsActivePort> --url-part=<text>
//               [--deadline-s=<seconds>]
//
// Prints "READY" once the binding is in place. A benchmark helper, not a
// test.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

namespace {

using Clock = std::chrono::steady_clock;

// A blocking TCP connection to the loopback address with its own byte buffer. Read and ReadUntil
// take bytes from the buffer and call Fill only when it holds too little. Bytes past the requested
// boundary stay buffered for the next call, such as WebSocket frames that arrive in the same recv
// as the handshake's header.
class Connection {
 public:
  // If socket or connect fails, fd_ is left at -1. ok() then reports false, and the destructor has
  // nothing to close.
  explicit Connection(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&address),
                            sizeof(address)) != 0) {
      close(fd_);
      fd_ = -1;
    }
    if (fd_ >= 0) {
      const int one = 1;
      // Turns off Nagle's algorithm so each small frame is sent at once instead of waiting to be
      // coalesced, which would add delay to every round trip being timed.
      setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    }
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }

  bool ok() const { return fd_ >= 0; }

  // Loops because send may accept only part of the bytes. It returns false on an error or a
  // zero-byte send, by which point an unknown part may already be out.
  bool Write(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t written = send(fd_, bytes.data(), bytes.size(), 0);
      if (written <= 0) {
        return false;
      }
      bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
  }

  // Exactly |count| bytes, or nothing when the connection ends or the
  // deadline passes.
  std::optional<std::string> Read(size_t count, Clock::time_point deadline) {
    // Keeps filling until enough has arrived. For example, count 5 with 3 bytes buffered calls
    // Fill at least once.
    while (buffer_.size() < count) {
      if (!Fill(deadline)) {
        return std::nullopt;
      }
    }
    std::string taken = buffer_.substr(0, count);
    buffer_.erase(0, count);
    return taken;
  }

  // Up to and including |end|.
  std::optional<std::string> ReadUntil(std::string_view end,
                                       Clock::time_point deadline) {
    for (;;) {
      const size_t at = buffer_.find(end);
      if (at != std::string::npos) {
        // Returns the text up to and including the terminator. If "\r\n\r\n" is found at offset
        // 40, this returns 44 bytes; they are already buffered, so Read does not call Fill.
        return Read(at + end.size(), deadline);
      }
      if (!Fill(deadline)) {
        return std::nullopt;
      }
    }
  }

 private:
  // Adds what arrives next to the buffer; false at the end or the deadline.
  bool Fill(Clock::time_point deadline) {
    // The time left is counted in whole milliseconds, so less than 1 ms counts as expired and
    // returns false without polling.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - Clock::now());
    pollfd readable = {fd_, POLLIN, 0};
    // poll returns 0 on timeout and -1 on error, and both end the read with false.
    if (left.count() <= 0 ||
        poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
      return false;
    }
    char chunk[65536];
    // Each Fill makes a single recv of up to 64 KiB. A return of 0 means the peer closed the
    // connection.
    const ssize_t got = recv(fd_, chunk, sizeof(chunk), 0);
    if (got <= 0) {
      return false;
    }
    buffer_.append(chunk, static_cast<size_t>(got));
    return true;
  }

  int fd_ = -1;
  std::string buffer_;
};

// One text frame from the client: masked, as the protocol requires.
std::string TextFrame(const std::string& text) {
  std::string frame;
  // 0x81 sets the FIN bit with opcode 1 (text), so every message goes out as a single unfragmented
  // frame.
  frame.push_back(static_cast<char>(0x81));
  const uint64_t length = text.size();
  // The length takes 7 bits below 126, marker 126 plus two big-endian bytes up to 65535, and
  // marker 127 plus eight bytes beyond that. For example, 300 bytes gives 0xFE, 0x01, 0x2C, where
  // 0x80 is the mask bit.
  if (length < 126) {
    frame.push_back(static_cast<char>(0x80 | length));
  } else if (length < 65536) {
    frame.push_back(static_cast<char>(0x80 | 126));
    frame.push_back(static_cast<char>(length >> 8));
    frame.push_back(static_cast<char>(length & 0xff));
  } else {
    frame.push_back(static_cast<char>(0x80 | 127));
    for (int shift = 56; shift >= 0; shift -= 8) {
      frame.push_back(static_cast<char>((length >> shift) & 0xff));
    }
  }
  const unsigned char mask[4] = {0x12, 0x34, 0x56, 0x78};
  frame.append(reinterpret_cast<const char*>(mask), 4);
  // Payload byte i is XORed with mask[i % 4], which the server reverses using the key written just
  // before.
  for (size_t i = 0; i < text.size(); ++i) {
    frame.push_back(static_cast<char>(text[i] ^ mask[i % 4]));
  }
  return frame;
}

// The next text message from the server; nothing when the connection ended.
std::optional<std::string> NextMessage(Connection& connection,
                                       Clock::time_point deadline) {
  std::string message;
  for (;;) {
    const auto head = connection.Read(2, deadline);
    if (!head) {
      return std::nullopt;
    }
    const auto byte0 = static_cast<unsigned char>((*head)[0]);
    const auto byte1 = static_cast<unsigned char>((*head)[1]);
    // The low 7 bits hold either the length itself or the marker 126 or 127, which selects a
    // 2-byte or 8-byte big-endian length that follows.
    uint64_t length = byte1 & 0x7f;
    if (length >= 126) {
      const auto extended = connection.Read(length == 126 ? 2 : 8, deadline);
      if (!extended) {
        return std::nullopt;
      }
      length = 0;
      // Folds the length bytes big-endian. For example, 0x01 0x2C gives 300.
      for (char c : *extended) {
        length = (length << 8) | static_cast<unsigned char>(c);
      }
    }
    // The payload is read even for frames that are skipped below, so the next two-byte header
    // starts at the right byte.
    const auto payload = connection.Read(length, deadline);
    if (!payload) {
      return std::nullopt;
    }
    const int opcode = byte0 & 0x0f;
    if (opcode == 8) {
      return std::nullopt;
    }
    // Text (1) and continuation (0) payloads are appended to the message. Frames with other
    // opcodes, except close, are consumed and ignored.
    if (opcode == 0 || opcode == 1) {
      message += *payload;
      // The FIN bit 0x80 marks the last fragment of a message.
      if (byte0 & 0x80) {
        return message;
      }
    }
  }
}

// Returns the value of the first argument that starts with "--name=", or "" if there is none, so
// an empty value looks the same as a missing option.
std::string Option(int argc, char** argv, const std::string& name) {
  const std::string prefix = "--" + name + "=";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.starts_with(prefix)) {
      return arg.substr(prefix.size());
    }
  }
  return "";
}

// Prints the reason to stderr and returns 1 for main to return as the exit code.
int Fail(const char* what) {
  std::fprintf(stderr, "raw_binding: %s\n", what);
  return 1;
}

}  // namespace

// Runs in this order: read the port file, find the page in the target list, open the WebSocket,
// add the binding, then answer calls. Every wait shares the one deadline.
int main(int argc, char** argv) {
  const std::string port_file = Option(argc, argv, "port-file");
  const std::string url_part = Option(argc, argv, "url-part");
  const std::string deadline_text = Option(argc, argv, "deadline-s");
  // Defaults to 240 seconds. std::stoi throws on text that does not start with a number.
  const auto deadline =
      Clock::now() + std::chrono::seconds(deadline_text.empty()
                                              ? 240
                                              : std::stoi(deadline_text));
  if (port_file.empty() || url_part.empty()) {
    return Fail("usage: raw_binding --port-file=F --url-part=T");
  }

  int port = 0;
  // The port file may not exist yet or may not hold a number yet, so it is retried every 50 ms. A
  // port read as 0 also counts as not yet available.
  while (port == 0 && Clock::now() < deadline) {
    std::ifstream file(port_file);
    if (!(file >> port)) {
      port = 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  if (port == 0) {
    return Fail("no DevTools port");
  }

  // The page's WebSocket path, from the target list.
  std::string path;
  while (path.empty() && Clock::now() < deadline) {
    // Opens a new connection on each attempt because the request asks the server to close the
    // connection after replying.
    Connection http(port);
    if (http.ok() && http.Write("GET /json/list HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Connection: close\r\n\r\n")) {
      std::string body;
      if (const auto head = http.ReadUntil("\r\n\r\n", deadline)) {
        const std::string field = "Content-Length:";
        // Accepts the header in two spellings of the same length, so at + field.size() lands after
        // the colon either way. Without the header the body stays empty.
        size_t at = head->find(field);
        if (at == std::string::npos) {
          at = head->find("content-length:");
        }
        if (at != std::string::npos) {
          const size_t length = std::stoul(head->substr(at + field.size()));
          body = http.Read(length, deadline).value_or("");
        }
      }
      // Parsing without exceptions gives a discarded value for bad JSON. That value is not an
      // array, so the loop runs over nothing and the outer loop tries again.
      const auto list = nlohmann::json::parse(body, nullptr, false);
      for (const auto& target :
           list.is_array() ? list : nlohmann::json::array()) {
        // Later matches overwrite path, so the last matching page target wins.
        if (target.value("type", "") == "page" &&
            target.value("url", "").find(url_part) != std::string::npos) {
          const std::string ws = target.value("webSocketDebuggerUrl", "");
          const size_t slash = ws.find('/', ws.find("//") + 2);
          if (slash != std::string::npos) {
            path = ws.substr(slash);
          }
        }
      }
    }
    if (path.empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  if (path.empty()) {
    return Fail("no page target");
  }

  Connection socket(port);
  if (!socket.ok() ||
      !socket.Write("GET " + path +
                    " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                    "Connection: Upgrade\r\nSec-WebSocket-Key: "
                    "dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: "
                    "13\r\n\r\n")) {
    return Fail("cannot connect");
  }
  const auto handshake = socket.ReadUntil("\r\n\r\n", deadline);
  // Only the 101 status in the response is checked.
  if (!handshake || handshake->find(" 101 ") == std::string::npos) {
    return Fail("the WebSocket handshake failed");
  }

  // Command ids count up from 1. The replies to commands carry an "id" and no "method", so the
  // loop below skips them.
  int next_id = 1;
  socket.Write(TextFrame(nlohmann::json{{"id", next_id++},
                                        {"method", "Runtime.addBinding"},
                                        {"params", {{"name", "rawBinding"}}}}
                             .dump()));
  // READY is printed once the addBinding command has been written, without waiting for its reply.
  std::printf("READY\n");
  std::fflush(stdout);

  // Ends when NextMessage fails: the socket closes, a close frame arrives, or the deadline passes.
  while (auto message = NextMessage(socket, deadline)) {
    const auto event = nlohmann::json::parse(*message, nullptr, false);
    // Only Runtime.bindingCalled events for rawBinding are handled. Unparsable messages, replies
    // and other events are skipped.
    if (!event.is_object() ||
        event.value("method", "") != "Runtime.bindingCalled") {
      continue;
    }
    const auto& params = event["params"];
    if (params.value("name", "") != "rawBinding") {
      continue;
    }
    const std::string payload = params.value("payload", "");
    // "done" ends the program with exit code 0 and gets no reply.
    if (payload == "done") {
      return 0;
    }
    // The payload is JSON-encoded as a string literal so that quotes stay inside the expression.
    // For example, the payload a"b becomes rawReply("a\"b").
    socket.Write(TextFrame(nlohmann::json{
        {"id", next_id++},
        {"method", "Runtime.evaluate"},
        {"params",
         {{"expression", "rawReply(" + nlohmann::json(payload).dump() + ")"}}}}
                               .dump()));
  }
  return Fail("the page went away before it was done");
}
