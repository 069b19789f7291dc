/*
 * Downloads an image from an http or https URL into a file under a vault root. check_image_url
 * validates and normalises the first URL. fetch_image then runs libcurl with automatic redirects
 * turned off, so each hop is checked by the redirect policy and by check_image_url again.
 * Per-transfer state lives in Transfer and is shared with three curl callbacks: on_header judges
 * each response head, on_body collects the body up to a size cap, and on_open_socket refuses local
 * addresses at connect time. Test hooks, guarded by a mutex, can replace the address check, add
 * resolve entries and shorten the timeout. vault_download_image ties the checks, download and file
 * write together as a blocking command.
 */
#include "vault/download.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <mutex>

#include "common/net/curl_handles.hpp"
#include "common/net/local_host_guard.hpp"
#include "vault/frame.hpp"
#include "vault/registry.hpp"
#include "vault/write.hpp"

namespace pv {
namespace {

// The cap is applied twice: to a declared Content-Length in judge_head, and to the bytes actually
// received in on_body.
constexpr std::size_t kMaxImageBytes = 20971520;
constexpr const char* kUserAgent = "Plumvale/0.20 (+image-import)";
constexpr const char* kTooLarge = "图片超过 20 MB";

std::mutex g_hooks_mutex;
std::optional<ImageDownloadTestHooks> g_hooks;

// A copy is returned, so one download uses one snapshot of the hooks even if they are replaced
// while it runs.
std::optional<ImageDownloadTestHooks> current_hooks() {
  std::lock_guard lock(g_hooks_mutex);
  return g_hooks;
}

// Only A to Z are changed, so the result does not depend on the locale and UTF-8 bytes pass
// through unchanged.
std::string ascii_lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Used only in failure messages; an unlisted code returns nullptr, and judge_head then prints a
// placeholder.
const char* reason_phrase(long code) {
  switch (code) {
    case 100: return "Continue"; case 101: return "Switching Protocols"; case 102: return "Processing";
    case 200: return "OK"; case 201: return "Created"; case 202: return "Accepted";
    case 203: return "Non Authoritative Information"; case 204: return "No Content"; case 205: return "Reset Content";
    case 206: return "Partial Content"; case 207: return "Multi-Status"; case 208: return "Already Reported";
    case 226: return "IM Used"; case 300: return "Multiple Choices"; case 301: return "Moved Permanently";
    case 302: return "Found"; case 303: return "See Other"; case 304: return "Not Modified"; case 305: return "Use Proxy";
    case 307: return "Temporary Redirect"; case 308: return "Permanent Redirect"; case 400: return "Bad Request";
    case 401: return "Unauthorized"; case 402: return "Payment Required"; case 403: return "Forbidden";
    case 404: return "Not Found"; case 405: return "Method Not Allowed"; case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required"; case 408: return "Request Timeout"; case 409: return "Conflict";
    case 410: return "Gone"; case 411: return "Length Required"; case 412: return "Precondition Failed";
    case 413: return "Payload Too Large"; case 414: return "URI Too Long"; case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable"; case 417: return "Expectation Failed"; case 418: return "I'm a teapot";
    case 421: return "Misdirected Request"; case 422: return "Unprocessable Entity"; case 423: return "Locked";
    case 424: return "Failed Dependency"; case 426: return "Upgrade Required"; case 428: return "Precondition Required";
    case 429: return "Too Many Requests"; case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons"; case 500: return "Internal Server Error";
    case 501: return "Not Implemented"; case 502: return "Bad Gateway"; case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout"; case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates"; case 507: return "Insufficient Storage"; case 508: return "Loop Detected";
    case 510: return "Not Extended"; case 511: return "Network Authentication Required";
    default: return nullptr;
  }
}

// Only these statuses are followed. Others such as 300 or 304 go to judge_head and fail as
// non-2xx.
bool followed_redirect_status(long code) {
  return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

// One download: the state the callbacks share with the request loop.
struct Transfer {
  // Kept so on_header can read the response code once a head is complete.
  CURL* curl = nullptr;
  std::function<bool(std::string_view)> address_is_local;
  // per response
  std::optional<std::string> content_type;
  std::optional<std::uint64_t> content_length;
  bool has_location = false;
  bool redirect = false;
  bool accepted = false;  // a 2xx head passed every check; body bytes follow
  // per download
  std::string body;
  std::optional<std::string> failure;
  std::optional<std::string> refused_address;
  std::string accepted_type;

  // Called for each new status line and each request. The download-wide failure, refused address
  // and accepted type survive it, while the body is cleared, so only the last response's body
  // remains.
  void reset_response() {
    content_type.reset();
    content_length.reset();
    has_location = false;
    redirect = false;
    accepted = false;
    body.clear();
  }
};

bool visible_ascii(std::string_view v) {
  for (unsigned char c : v)
    if (!(c == '\t' || (c >= 32 && c <= 126))) return false;
  return true;
}

// Judges a complete response head; false aborts the transfer with `failure` set.
bool judge_head(Transfer& t, long code) {
  // Any non-2xx code fails with its number and phrase, for example 404 gives "HTTP 404 Not Found";
  // 299 has no phrase and gets the placeholder.
  if (code < 200 || code > 299) {
    const char* reason = reason_phrase(code);
    t.failure = "下载失败：HTTP " + std::to_string(code) + " " + (reason ? reason : "<unknown status code>");
    return false;
  }
  std::string type;
  // A missing, empty or non-printable Content-Type leaves type empty. That passes the image check
  // below and is reported as an empty contentType.
  if (t.content_type && !t.content_type->empty() && visible_ascii(*t.content_type)) type = *t.content_type;
  // The prefix check ignores case, so "Image/PNG" passes and "text/html" fails. Parameters after
  // the type stay in accepted_type.
  if (!type.empty() && !ascii_lower(type).starts_with("image/")) {
    t.failure = "返回的不是图片：" + type;
    return false;
  }
  // A declared length over the cap fails before any body arrives; without a declared length,
  // on_body enforces the cap.
  if (t.content_length && *t.content_length > kMaxImageBytes) {
    t.failure = kTooLarge;
    return false;
  }
  t.accepted_type = type;
  t.accepted = true;
  return true;
}

// Header lines from curl include the line ending, so trailing CR and LF are trimmed along with
// spaces and tabs.
std::string_view trim_ows(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r' || v.back() == '\n')) v.remove_suffix(1);
  return v;
}

// curl calls this once per header line, including each status line and the blank line that ends a
// head. Returning anything but the line's length makes curl abort the transfer.
size_t on_header(char* data, size_t size, size_t n, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  std::string_view line(data, size * n);
  if (line.starts_with("HTTP/")) {
    // A new status line starts a new head, after an interim 1xx response or within the same
    // perform, so per-response state is cleared.
    t.reset_response();
    return line.size();
  }
  if (line == "\r\n" || line == "\n") {
    long code = 0;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &code);
    // Interim 1xx heads are skipped; the final head follows them.
    if (code >= 100 && code < 200) return line.size();
    // A redirect status counts only with a Location header. A 302 without one goes to judge_head
    // and fails as non-2xx.
    if (followed_redirect_status(code) && t.has_location) {
      t.redirect = true;
      return line.size();
    }
    return judge_head(t, code) ? line.size() : 0;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return line.size();
  std::string name = ascii_lower(std::string(line.substr(0, colon)));
  std::string_view value = trim_ows(line.substr(colon + 1));
  // Only the first Content-Type is kept; later duplicates are ignored.
  if (name == "content-type" && !t.content_type) t.content_type = std::string(value);
  if (name == "location" && !value.empty()) t.has_location = true;
  if (name == "content-length") {
    std::uint64_t v = 0;
    bool digits = !value.empty();
    for (char c : value) {
      // The bound stops before v * 10 + 9 could pass UINT64_MAX. Any non-digit or overflow leaves
      // the length unknown, so "123" gives 123 while "12a" or "-1" give none.
      if (c < '0' || c > '9' || v > (UINT64_MAX - 9) / 10) { digits = false; break; }
      v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (digits) t.content_length = v;
  }
  return line.size();
}

// Returning less than len makes curl abort with a write error. on_body does that for a body that
// arrives before any accepted head, and for a body that would pass the cap.
size_t on_body(char* data, size_t size, size_t n, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t len = size * n;
  if (t.redirect) return len;  // a redirect's own body is not the image
  if (!t.accepted) return 0;
  // The sum is checked before appending, so the body never grows past the cap.
  if (t.body.size() + len > kMaxImageBytes) {
    t.failure = kTooLarge;
    return 0;
  }
  t.body.append(data, len);
  return len;
}

// Every socket is judged by the address it will connect to, whatever name led there.
curl_socket_t on_open_socket(void* user, curlsocktype, struct curl_sockaddr* addr) {
  auto& t = *static_cast<Transfer*>(user);
  char text[INET6_ADDRSTRLEN] = {0};
  if (addr->family == AF_INET) {
    ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&addr->addr)->sin_addr, text, sizeof text);
  } else if (addr->family == AF_INET6) {
    ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&addr->addr)->sin6_addr, text, sizeof text);
  }
  const bool local = t.address_is_local ? t.address_is_local(text) : is_local_address(text);
  if (local) {
    t.refused_address = text;
    return CURL_SOCKET_BAD;
  }
  // A socket is opened exactly as curl would have opened it.
  return ::socket(addr->family, addr->socktype, addr->protocol);
}

// curl_global_init runs once per process, on the first download, so fetch_image may be called from
// any thread.
std::once_flag g_curl_once;

}  // namespace

// CURLU_NON_SUPPORT_SCHEME lets any scheme parse, so an ftp: URL is refused by the scheme check
// with its own message rather than as invalid. The URL returned is curl's normalised form, which
// is what gets downloaded.
Result<std::string> check_image_url(std::string_view url) {
  CurlUrl h(curl_url());
  if (!h || curl_url_set(h.get(), CURLUPART_URL, std::string(url).c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return fail("图片地址不是合法 URL");
  char* scheme = nullptr;
  if (curl_url_get(h.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK || !scheme) return fail("图片地址不是合法 URL");
  std::string s = ascii_lower(scheme);
  curl_free(scheme);
  if (s != "http" && s != "https") return fail("只允许 http(s) 图片地址");
  char* full = nullptr;
  if (curl_url_get(h.get(), CURLUPART_URL, &full, 0) != CURLUE_OK || !full) return fail("图片地址不是合法 URL");
  std::string normalized(full);
  curl_free(full);
  // This is a name-level check on the URL; addresses reached through DNS are checked again in
  // on_open_socket.
  if (is_local_url(normalized)) return fail("不允许下载本机 / 内网地址");
  return normalized;
}

// Only the last path component is examined, split on either slash. A leading dot does not count,
// so ".png" is refused, and case is ignored, so "a/B.PNG" is accepted.
bool is_image_ext(std::string_view rel_path) {
  auto cut = rel_path.find_last_of("/\\");
  std::string_view name = cut == std::string_view::npos ? rel_path : rel_path.substr(cut + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string ext = ascii_lower(std::string(name.substr(dot + 1)));
  return ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "gif" || ext == "webp" || ext == "avif";
}

std::optional<std::string> image_download_redirect_policy(const std::vector<std::string>& requested,
                                                          std::string_view next) {
  // requested holds the first URL plus each followed hop, so at most three redirects are followed.
  // The fourth finds four entries and is refused.
  if (requested.size() >= 4) return std::string("重定向次数过多");
  if (is_local_url(next)) return std::string("重定向到了内网地址");
  return std::nullopt;
}

// Passing nullopt removes the hooks so later downloads use the real checks.
void set_image_download_test_hooks(std::optional<ImageDownloadTestHooks> hooks) {
  std::lock_guard lock(g_hooks_mutex);
  g_hooks = std::move(hooks);
}

namespace {

struct Downloaded {
  std::string body;
  std::string content_type;
};

// The returned content type is the head's accepted type; the body is the last response's bytes.
Result<Downloaded> fetch_image(const std::string& first_url) {
  std::call_once(g_curl_once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  auto hooks = current_hooks();
  CurlEasy curl(curl_easy_init());
  if (!curl) return fail("HTTP 客户端创建失败：curl_easy_init failed");
  CurlSlist resolve;
  Transfer t;
  t.curl = curl.get();
  if (hooks) {
    t.address_is_local = hooks->address_is_local;
    // curl_slist_append returns the new head, so the list is released to it and taken back,
    // keeping ownership in CurlSlist.
    for (const auto& r : hooks->resolve) resolve.reset(curl_slist_append(resolve.release(), r.c_str()));
  }
  char errbuf[CURL_ERROR_SIZE] = {0};
  CURL* c = curl.get();
  // NOSIGNAL is needed because downloads run on worker threads. Timeouts bound a connect and the
  // whole transfer, and a hook timeout applies only when positive.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, 15000L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, hooks && hooks->total_timeout_ms > 0 ? hooks->total_timeout_ms : 60000L);
  // Redirects are followed by the loop below, so every hop passes the redirect policy and URL
  // check.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // A direct connection, so the address judged is the one actually reached.
  curl_easy_setopt(c, CURLOPT_PROXY, "");
  curl_easy_setopt(c, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, &on_open_socket);
  curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, &t);
  if (resolve) curl_easy_setopt(c, CURLOPT_RESOLVE, resolve.get());

  std::vector<std::string> requested{first_url};
  std::string url = first_url;
  while (true) {
    // State and the error buffer are cleared each round so a previous hop's message or flags
    // cannot leak into this one.
    t.reset_response();
    errbuf[0] = 0;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    CURLcode rc = curl_easy_perform(c);
    // A failure set by a callback takes priority over curl's own error, which for an aborted
    // callback only says the callback refused.
    if (t.failure) return fail(*t.failure);
    if (rc != CURLE_OK) {
      std::string why = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
      if (t.refused_address) why = "不允许连接本机 / 内网地址（" + *t.refused_address + "）";
      // After an accepted head the download was cut off mid-body; before that it failed outright.
      return fail((t.accepted ? "下载中断：" : "下载失败：") + why);
    }
    if (t.redirect) {
      char* location = nullptr;
      // curl reports the redirect target resolved against the current URL even though it does not
      // follow it.
      curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location);
      if (!location) {
        long code = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
        // judge_head on a redirect code always fails, so failure is set before it is read.
        judge_head(t, code);
        return fail(*t.failure);
      }
      std::string next = location;
      auto refusal = image_download_redirect_policy(requested, next);
      // The hop is checked again like a first URL, for its scheme and local host. Its normalised
      // form is not used; next is requested as given.
      if (!refusal && !check_image_url(next).ok()) refusal = "不允许的重定向地址";
      if (refusal) return fail("下载失败：error following redirect for url (" + url + ")");
      requested.push_back(next);
      url = next;
      continue;
    }
    // A head that on_header never judged is judged here from the final response code.
    if (!t.accepted) {
      long code = 0;
      curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
      if (!judge_head(t, code)) return fail(*t.failure);
    }
    // An accepted but empty body is refused, so no empty image file is written.
    if (t.body.empty()) return fail("下载到的文件是空的");
    return Downloaded{std::move(t.body), t.accepted_type};
  }
}

// Every local check comes before the network: URL, extension, and whether the path stays inside
// the root. A rejected request therefore never downloads.
CommandResult vault_download_image(const Args& args, const CommandContext&) {
  std::string root = path_arg(args, "path");
  std::string rel = args.str("relPath");
  std::string url = args.str("url");
  PV_TRY(auto checked, check_image_url(url));
  if (!is_image_ext(rel)) return fail("图片扩展名只支持 png / jpg / jpeg / webp / gif / avif");
  PV_TRY(auto target, resolve_rel_path(root, rel));
  if (check_target_inside(target, false).outcome == DirWalk::Escapes) return fail(illegal_rel_path_message(rel));
  PV_TRY(auto image, fetch_image(checked));
  WriteResult r = write_file_checked(target, image.body, std::nullopt);
  if (!r.ok) return fail(r.error.value_or("图片写入失败"));
  // The relative path is answered with forward slashes, so "img\\a.png" comes back as "img/a.png".
  std::string answered = rel;
  for (char& ch : answered)
    if (ch == '\\') ch = '/';
  Json out = Json::object();
  out["relPath"] = answered;
  out["bytes"] = static_cast<std::uint64_t>(image.body.size());
  out["contentType"] = image.content_type;
  return CommandValue{std::move(out)};
}

}  // namespace

void register_download_commands(CommandTable& table) {
  // Registered through add_blocking under the name the page calls, vault_download_image.
  add_blocking(table, "vault_download_image", vault_download_image);
}

}  // namespace pv
