#pragma once
// The chat stream relay: posts one chat request and relays every line of the
// answer as a "chat://stream" event, ending with exactly one "done".
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agent/net/http_client.hpp"
#include "agent/net/stream_registry.hpp"
#include "common/json.hpp"
#include "lib/events.hpp"

namespace pv::net {

inline constexpr const char* kChatStreamEvent = "chat://stream";

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct ChatRequest {
  std::string stream_id;
  std::string url;
  HeaderList headers;  // the caller's, in their order
  Json body;
};

Json stream_line_event(const std::string& id, std::string line);
Json stream_error_event(const std::string& id, std::optional<unsigned> status, std::optional<std::string> body,
                        std::optional<std::string> message);
Json stream_done_event(const std::string& id);

// Splits response bytes into lines as they arrive.
class LineSplitter {
 public:
  LineSplitter() { buffer_.reserve(8192); }
  // Complete lines of `chunk` (one CR dropped from each, decoded lossily).
  template <class Emit>
  void feed(std::string_view chunk, Emit&& emit);
  // The leftover with every trailing CR removed, when there is one.
  std::optional<std::string> finish();
  void discard() { buffer_.clear(); }

 private:
  std::string buffer_;
};

// Cancels an older stream under the id, registers the new one and runs the
// relay as a detached task on `spawn`; answers at once.
void start_chat_stream(ChatRequest request, std::shared_ptr<HttpClient> client,
                       std::shared_ptr<StreamRegistry> registry, EventSink* events,
                       const std::function<void(std::function<void()>)>& spawn);

// The stream task itself (runs on the calling thread until the stream ends).
void run_chat_stream(const ChatRequest& request, const std::string& key, const HttpClient& client,
                     StreamRegistry& registry, const CancelReceiver& cancel, EventSink* events);

}  // namespace pv::net

#include "agent/tools/text.hpp"

namespace pv::net {
template <class Emit>
void LineSplitter::feed(std::string_view chunk, Emit&& emit) {
  const std::size_t old = buffer_.size();
  buffer_.append(chunk);
  std::size_t start = 0;
  for (std::size_t nl = buffer_.find('\n', old); nl != std::string::npos; nl = buffer_.find('\n', start)) {
    std::size_t end = nl;
    if (end > start && buffer_[end - 1] == '\r') --end;
    emit(tools::utf8_lossy(std::string_view(buffer_).substr(start, end - start)));
    start = nl + 1;
  }
  if (start) buffer_.erase(0, start);
}
}  // namespace pv::net
