/*
 * Relays one streaming chat request over libcurl as events. start_chat_stream reads the key,
 * replaces any older stream under the same id and spawns run_chat_stream. That function runs a
 * Relay and then emits a "done" event. Relay validates URL, headers and body, then drives each
 * HTTP hop through a curl multi handle, following redirects itself so every target is checked. The
 * callbacks only fill a Hop; the polling loop drains it, turning 2xx bodies into line events and
 * keeping a capped error body otherwise.
 */
#include "agent/net/chat_stream.hpp"

#include <curl/curl.h>

#include <chrono>
#include <deque>
#include <optional>

#include "agent/net/api_key.hpp"
#include "agent/net/net_config.hpp"
#include "common/net/curl_handles.hpp"
#include "common/net/local_host_guard.hpp"

namespace pv::net {
namespace {

using Clock = std::chrono::steady_clock;

void emit(EventSink* events, Json payload) {
  if (!events) return;
  try {
    events->emit(kChatStreamEvent, std::move(payload));
  } catch (...) {
    // A failed emit is ignored; the stream goes on.
  }
}

// One hop of the exchange: what the callbacks saw.
struct Hop {
  CURL* handle = nullptr;
  // Body pieces in arrival order; the callback only queues them and the polling loop in exchange
  // consumes them.
  std::deque<std::string> chunks;
  // Read lazily on the first body callback; 0 means no status seen yet.
  long status = 0;
  bool redirect = false;
  // Grows with each header line, letting the loop see progress before any body arrives.
  std::size_t header_bytes = 0;
};

// Returning n tells libcurl the bytes were taken. A 3xx that names a redirect target marks the hop
// and drops its body; a 3xx without a target is queued like any body.
std::size_t on_body(char* data, std::size_t, std::size_t n, void* user) {
  auto* hop = static_cast<Hop*>(user);
  if (hop->status == 0) curl_easy_getinfo(hop->handle, CURLINFO_RESPONSE_CODE, &hop->status);
  if (hop->status >= 300 && hop->status < 400) {
    char* target = nullptr;
    curl_easy_getinfo(hop->handle, CURLINFO_REDIRECT_URL, &target);
    if (target) {
      hop->redirect = true;
      return n;  // the body of a redirect is not relayed
    }
  }
  hop->chunks.emplace_back(data, n);
  return n;
}

std::size_t on_header(char*, std::size_t, std::size_t n, void* user) {
  static_cast<Hop*>(user)->header_bytes += n;
  return n;
}

struct Origin {
  std::string scheme, host, port;
  bool operator==(const Origin&) const = default;
};

std::optional<Origin> origin_of(const std::string& url) {
  CurlUrl u(curl_url());
  if (curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return std::nullopt;
  Origin o;
  for (auto [part, out] : {std::pair{CURLUPART_SCHEME, &o.scheme}, {CURLUPART_HOST, &o.host}, {CURLUPART_PORT, &o.port}}) {
    char* v = nullptr;
    if (curl_url_get(u.get(), part, &v, part == CURLUPART_PORT ? CURLU_DEFAULT_PORT : 0) == CURLUE_OK) {
      *out = tools::ascii_lower(v);
      curl_free(v);
    }
  }
  return o;
}

class Relay {
 public:
  Relay(const ChatRequest& r, const std::string& key, const HttpClient& client, const CancelReceiver& cancel,
        EventSink* events)
      : req_(r), key_(key), client_(client), cancel_(cancel), events_(events) {}

  // Ends normally (nullopt) or with the failure message of an "error" event.
  std::optional<std::string> run() {
    {
      CurlUrl u(curl_url());
      CURLUcode rc = curl_url_set(u.get(), CURLUPART_URL, req_.url.c_str(), CURLU_NON_SUPPORT_SCHEME);
      if (rc != CURLUE_OK) return "模型地址不合法：" + std::string(curl_url_strerror(rc));
    }
    if (is_local_url(req_.url)) return std::string("拒绝访问本机 / 内网地址");
    for (const auto& [name, value] : req_.headers) {
      // Caller-supplied Authorization headers are skipped here and in build_headers, so only the
      // stored key can add one.
      if (is_authorization_header(name)) continue;
      if (auto s = check_header(name, value); !s.ok()) return "连接失败：" + s.error();
    }
    std::string body;
    // A body that cannot be serialized ends the stream with the exception text as its message.
    try {
      body = to_json_text(req_.body);
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
    return exchange(std::move(body));
  }

 private:
  // Content-Type is sent only with a posted body. The empty "Expect:" stops libcurl from adding
  // its own Expect header to the POST.
  curl_slist* build_headers(bool with_auth, bool json_body) {
    curl_slist* l = nullptr;
    if (json_body) l = curl_slist_append(l, "Content-Type: application/json");
    l = curl_slist_append(l, "Accept: text/event-stream");
    l = curl_slist_append(l, (std::string("User-Agent: ") + kAgentUserAgent).c_str());
    if (with_auth) {
      std::string bearer = bearer_value(key_);
      if (!bearer.empty()) l = curl_slist_append(l, ("Authorization: " + bearer).c_str());
    }
    for (const auto& [name, value] : req_.headers) {
      if (is_authorization_header(name)) continue;
      // "Name;" is libcurl's way of sending a header with an empty value.
      l = curl_slist_append(l, (value.empty() ? name + ";" : name + ": " + value).c_str());
    }
    l = curl_slist_append(l, "Expect:");
    return l;
  }

  // One outer turn per hop: a fresh easy handle with automatic redirects off, so each target is
  // counted, checked by is_local_url and given Authorization only on the first URL's origin. 301,
  // 302 and 303 switch all later hops to a bodiless GET; other redirects repost. nullopt is
  // returned whenever an event was already emitted, so run_chat_stream adds no second error.
  std::optional<std::string> exchange(std::string body) {
    const auto silence = current_hooks().limits.chat_silence;
    CurlMulti multi(curl_multi_init());
    if (!multi) return std::string("连接失败：curl_multi_init failed");
    std::string url = req_.url;
    const auto first_origin = origin_of(url);
    bool post = true;
    int redirects = 0;
    while (true) {
      auto easy = client_.new_request();
      if (!easy.ok()) return "连接失败：" + easy.error();
      CURL* h = easy.value().get();
      Hop hop;
      hop.handle = h;
      char errbuf[CURL_ERROR_SIZE] = {0};
      curl_slist* resolve_raw = nullptr;
      apply_common_options(h, resolve_raw);
      CurlSlist resolve(resolve_raw);
      // Authorization only goes to the origin the caller named.
      CurlSlist headers(build_headers(origin_of(url) == first_origin, post));
      curl_easy_setopt(h, CURLOPT_URL, url.c_str());
      curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
      if (post) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
      } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
      }
      curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
      curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
      curl_easy_setopt(h, CURLOPT_WRITEDATA, &hop);
      curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
      curl_easy_setopt(h, CURLOPT_HEADERDATA, &hop);
      curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
      curl_multi_add_handle(multi.get(), h);
      // Declared after the handle and header lists, so it is destroyed first and the handle leaves
      // the multi before they are freed.
      struct Detach {
        CURLM* m;
        CURL* h;
        ~Detach() { curl_multi_remove_handle(m, h); }
      } detach{multi.get(), h};

      std::optional<CURLcode> done;
      std::string error_body;
      bool error_body_capped = false;
      auto deadline = Clock::now() + silence;
      while (true) {
        // A cancel that has arrived wins over a ready chunk.
        if (cancel_->fired()) {
          // A cancelled stream drops its partial line and ends without an error event.
          lines_.discard();
          return std::nullopt;
        }
        if (!hop.chunks.empty()) {
          std::string chunk = std::move(hop.chunks.front());
          hop.chunks.pop_front();
          deadline = Clock::now() + silence;
          if (hop.status >= 200 && hop.status < 300) {
            lines_.feed(chunk, [&](std::string line) { emit(events_, stream_line_event(req_.stream_id, std::move(line))); });
          } else if (!error_body_capped) {
            // The error body is kept up to kErrorBodyCap bytes. With room for 100 more, a 200-byte
            // chunk adds its first 100 and marks the body capped; later chunks are dropped.
            std::size_t room = kErrorBodyCap - std::min(kErrorBodyCap, error_body.size());
            error_body.append(chunk, 0, std::min(room, chunk.size()));
            error_body_capped = chunk.size() > room;
          }
          continue;
        }
        // The transfer's end is acted on only after every queued chunk has been relayed.
        if (done) break;
        auto now = Clock::now();
        if (now >= deadline) {
          lines_.discard();
          // If an error status has arrived and the hop is not a redirect, the silence is reported
          // as that status with an empty body. Otherwise it gets the fixed timeout message.
          if (hop.status != 0 && (hop.status < 200 || hop.status >= 300) && !hop.redirect) {
            // An error body that stops coming counts as unreadable.
            emit(events_, stream_error_event(req_.stream_id, static_cast<unsigned>(hop.status), std::string(), std::nullopt));
            return std::nullopt;
          }
          emit(events_, stream_error_event(req_.stream_id, std::nullopt, std::nullopt,
                                           std::string("模型 120 秒没有响应，已中断这次生成。")));
          return std::nullopt;
        }
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        // Waits at most 20 ms so a cancel is seen promptly. The +1 rounds the truncated wait up:
        // 4.6 ms left gives 4 + 1 = 5 ms.
        int wait_ms = static_cast<int>(std::min<long long>(wait.count() + 1, 20));
        std::size_t headers_before = hop.header_bytes;
        curl_multi_poll(multi.get(), nullptr, 0, wait_ms, nullptr);
        int running = 0;
        curl_multi_perform(multi.get(), &running);
        // Header bytes alone count as activity; when chunks did arrive, draining them restarts the
        // deadline instead.
        if (hop.header_bytes != headers_before && hop.chunks.empty()) deadline = Clock::now() + silence;
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(multi.get(), &left))
          if (m->msg == CURLMSG_DONE && m->easy_handle == h) done = m->data.result;
      }

      long status = hop.status;
      if (status == 0) curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
      const std::string client_text = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(*done));
      // No status at all means no response arrived, so it is a connection failure.
      if (status == 0) return "连接失败：" + client_text;
      char* target_raw = nullptr;
      curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &target_raw);
      if (status >= 300 && status < 400 && target_raw) {
        std::string target = target_raw;
        // The eleventh redirect ends the stream.
        if (++redirects > 10) return "连接失败：Maximum (10) redirects followed";
        // Redirects are judged like the first address.
        if (is_local_url(target)) return std::string("拒绝访问本机 / 内网地址");
        if (status == 301 || status == 302 || status == 303) post = false;
        url = std::move(target);
        continue;
      }
      if (status >= 200 && status < 300) {
        // A 2xx reply cut off mid-stream drops its partial line and reports the read error. A
        // complete one flushes its last unterminated line.
        if (*done != CURLE_OK) {
          lines_.discard();
          return "读取中断：" + client_text;
        }
        if (auto rest = lines_.finish()) emit(events_, stream_line_event(req_.stream_id, std::move(*rest)));
        return std::nullopt;
      }
      // The error body is sent only when read to its end or to the cap; one cut off by a transfer
      // error is sent empty.
      std::string text = (*done == CURLE_OK || error_body_capped) ? tools::utf8_lossy(error_body) : std::string();
      emit(events_, stream_error_event(req_.stream_id, static_cast<unsigned>(status), std::move(text), std::nullopt));
      return std::nullopt;
    }
  }

  const ChatRequest& req_;
  const std::string& key_;
  const HttpClient& client_;
  const CancelReceiver& cancel_;
  EventSink* events_;
  LineSplitter lines_;
};

}  // namespace

std::optional<std::string> LineSplitter::finish() {
  // The buffer is cleared, so a second call returns nullopt.
  if (buffer_.empty()) return std::nullopt;
  std::size_t end = buffer_.size();
  while (end > 0 && buffer_[end - 1] == '\r') --end;
  std::string line = tools::utf8_lossy(std::string_view(buffer_).substr(0, end));
  buffer_.clear();
  return line;
}

Json stream_line_event(const std::string& id, std::string line) {
  Json e = Json::object();
  e["streamId"] = id;
  e["kind"] = "line";
  e["line"] = std::move(line);
  return e;
}

Json stream_error_event(const std::string& id, std::optional<unsigned> status, std::optional<std::string> body,
                        std::optional<std::string> message) {
  Json e = Json::object();
  e["streamId"] = id;
  e["kind"] = "error";
  if (status) e["status"] = *status;
  if (body) e["body"] = std::move(*body);
  if (message) e["message"] = std::move(*message);
  return e;
}

Json stream_done_event(const std::string& id) {
  Json e = Json::object();
  e["streamId"] = id;
  e["kind"] = "done";
  return e;
}

void run_chat_stream(const ChatRequest& request, const std::string& key, const HttpClient& client,
                     StreamRegistry& registry, const CancelReceiver& cancel, EventSink* events) {
  // An exception escaping the relay becomes a connection failure. Any error event is emitted
  // before the done event.
  std::optional<std::string> failure;
  try {
    failure = Relay(request, key, client, cancel, events).run();
  } catch (const std::exception& e) {
    failure = "连接失败：" + std::string(e.what());
  }
  if (failure) emit(events, stream_error_event(request.stream_id, std::nullopt, std::nullopt, std::move(*failure)));
  emit(events, stream_done_event(request.stream_id));
  // Only this stream's own entry: a newer stream under the id keeps running.
  registry.remove_own(request.stream_id, cancel);
}

void start_chat_stream(ChatRequest request, std::shared_ptr<HttpClient> client,
                       std::shared_ptr<StreamRegistry> registry, EventSink* events,
                       const std::function<void(std::function<void()>)>& spawn) {
  // The key is read on the caller's thread. The older stream under the id is cancelled before the
  // new sender is inserted, so the new entry is not the one cancelled.
  std::string key = read_api_key();
  registry->cancel(request.stream_id);
  CancelChannel channel = make_cancel_channel();
  CancelReceiver receiver = channel.receiver;
  registry->insert(request.stream_id, std::move(channel.sender));
  spawn([request = std::move(request), key = std::move(key), client = std::move(client),
         registry = std::move(registry), receiver = std::move(receiver), events]() {
    run_chat_stream(request, key, *client, *registry, receiver, events);
  });
}

}  // namespace pv::net
