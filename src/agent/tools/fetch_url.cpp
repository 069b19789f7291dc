/*
 * Fetches one http or https page for the assistant and returns it as text. fetch_url parses the
 * address and refuses local hosts, then performs each hop itself with automatic redirects off.
 * Every Location target is re-parsed and passed through the redirect policy, while one deadline
 * spans all hops. Bodies pass through on_body, which caps them, and on_header, which tracks
 * whether a full header block arrived. HTML-looking bodies are then reduced to text by
 * html_to_text.
 */
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "agent/net/net_config.hpp"
#include "agent/tools/text.hpp"
#include "agent/tools/tools.hpp"
#include "common/net/curl_handles.hpp"
#include "common/net/local_host_guard.hpp"

namespace pv::tools {
namespace {

using Clock = std::chrono::steady_clock;

// Parses like a browser would: surrounding blanks and control characters are
// ignored. Answers the serialised URL and its scheme.
struct ParsedUrl {
  std::string text;
  std::string scheme;
};
// Bytes at or below 0x20 are trimmed from both ends. CURLU_NON_SUPPORT_SCHEME lets any scheme
// parse, so the caller can answer an ftp address with the scheme message rather than a parse
// failure.
std::optional<ParsedUrl> parse_url(std::string_view raw) {
  std::size_t b = 0, e = raw.size();
  while (b < e && static_cast<unsigned char>(raw[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(raw[e - 1]) <= 0x20) --e;
  std::string s(raw.substr(b, e - b));
  CurlUrl u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, s.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return std::nullopt;
  char* full = nullptr;
  char* scheme = nullptr;
  if (curl_url_get(u.get(), CURLUPART_URL, &full, 0) != CURLUE_OK) return std::nullopt;
  ParsedUrl p{full, ""};
  curl_free(full);
  if (curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK) {
    p.scheme = ascii_lower(scheme);
    curl_free(scheme);
  }
  return p;
}

struct Exchange {
  std::string body;
  bool headers_done = false;
  bool capped = false;
};

// Example: with C = kFetchBodyCap and C - 100 bytes already held, a 300-byte chunk appends 100,
// sets capped and returns 0. That return makes curl abort the transfer with a write error.
std::size_t on_body(char* data, std::size_t, std::size_t n, void* user) {
  auto* x = static_cast<Exchange*>(user);
  std::size_t room = net::kFetchBodyCap - std::min(net::kFetchBodyCap, x->body.size());
  x->body.append(data, std::min(room, n));
  if (n > room) {
    x->capped = true;
    return 0;  // the page is cut at the cap
  }
  return n;
}

std::size_t on_header(char* data, std::size_t, std::size_t n, void* user) {
  auto* x = static_cast<Exchange*>(user);
  std::string_view line(data, n);
  // A blank line ends a header block; a new status line, such as a final response after an interim
  // one, starts another.
  if (line == "\r\n" || line == "\n") x->headers_done = true;
  else if (line.rfind("HTTP/", 0) == 0) x->headers_done = false;
  return n;
}

// Only the haystack is lowered, so the needle must already be lowercase, as every caller's literal
// is.
std::size_t find_ci(std::string_view hay, std::string_view needle, std::size_t from) {
  if (needle.size() > hay.size()) return std::string_view::npos;
  for (std::size_t i = from; i + needle.size() <= hay.size(); ++i) {
    std::size_t k = 0;
    for (; k < needle.size(); ++k) {
      char c = hay[i + k];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != needle[k]) break;
    }
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

void find_blocks(std::string_view html, std::string_view open, std::string_view close,
                 std::vector<std::pair<std::size_t, std::size_t>>& out) {
  std::size_t from = 0;
  while (true) {
    std::size_t s = find_ci(html, open, from);
    if (s == std::string_view::npos) return;
    std::size_t c = find_ci(html, close, s);
    // An unclosed block runs to the end of the input.
    std::size_t e = c == std::string_view::npos ? html.size() : c + close.size();
    out.emplace_back(s, e);
    from = e;
  }
}

}  // namespace

std::string html_to_text(std::string_view html) {
  std::vector<std::pair<std::size_t, std::size_t>> blocks;
  find_blocks(html, "<script", "</script>", blocks);
  find_blocks(html, "<style", "</style>", blocks);
  // Script and style blocks may overlap. After sorting by start, the skip test below therefore
  // checks every block that has already begun, not just the first.
  std::sort(blocks.begin(), blocks.end());
  std::string out;
  out.reserve(html.size() / 2);
  bool in_tag = false;
  std::size_t bi = 0;
  std::size_t i = 0;
  while (i < html.size()) {
    std::size_t len = 1;
    auto b = static_cast<unsigned char>(html[i]);
    // The UTF-8 lead byte sets the step so a multi-byte character is copied whole; ASCII and
    // continuation bytes step by one, and the step is clamped at the end.
    if (b >= 0xF0) len = 4;
    else if (b >= 0xE0) len = 3;
    else if (b >= 0xC0) len = 2;
    len = std::min(len, html.size() - i);
    while (bi < blocks.size() && blocks[bi].second <= i) ++bi;
    bool skipped = false;
    for (std::size_t k = bi; k < blocks.size() && blocks[k].first <= i; ++k)
      if (i < blocks[k].second) skipped = true;
    if (!skipped) {
      char c = html[i];
      if (c == '<') {
        in_tag = true;
      } else if (c == '>') {
        in_tag = false;
        // Each tag end leaves at most one space, so "a<b>c" gives "a c".
        if (out.empty() || (out.back() != ' ' && out.back() != '\n')) out += ' ';
      } else if (!in_tag) {
        out.append(html.substr(i, len));
      } else if (c == '\n') {
        out += '\n';
        in_tag = false;
      }
    }
    i += len;
  }
  std::string result;
  int empty_run = 0;
  for (std::string_view line : split_lines(out)) {
    std::string collapsed;
    // Word splitting on Unicode white space.
    std::string word;
    std::size_t j = 0;
    while (j < line.size()) {
      std::size_t k = j;
      auto c0 = static_cast<unsigned char>(line[k]);
      std::size_t l = c0 >= 0xF0 ? 4 : c0 >= 0xE0 ? 3 : c0 >= 0xC0 ? 2 : 1;
      l = std::min(l, line.size() - k);
      std::string_view ch = line.substr(k, l);
      // A character counts as white space when trim_unicode leaves nothing of it.
      bool space = trim_unicode(ch).empty();
      if (space) {
        if (!word.empty()) {
          if (!collapsed.empty()) collapsed += ' ';
          collapsed += word;
          word.clear();
        }
      } else {
        word.append(ch);
      }
      j += l;
    }
    if (!word.empty()) {
      if (!collapsed.empty()) collapsed += ' ';
      collapsed += word;
    }
    if (!collapsed.empty()) {
      result += collapsed;
      result += '\n';
      empty_run = 0;
    } else if (++empty_run == 1) {
      result += '\n';
    }
  }
  return std::string(trim_unicode(result));
}

ToolRun fetch_url(const Json& args) {
  PV_TRY(std::string url_arg, arg_str(args, "url"));
  auto parsed = parse_url(url_arg);
  if (!parsed) return fail("URL 不是合法地址");
  if (parsed->scheme != "http" && parsed->scheme != "https") return fail("只支持 http / https 地址");
  if (is_local_url(parsed->text)) return fail("不允许访问本机 / 内网地址");

  CurlEasy h(curl_easy_init());
  if (!h) return fail("创建请求失败：curl_easy_init failed");
  const auto limit = net::current_hooks().limits.fetch_total;
  // One deadline covers all hops. With a 30000 ms limit and a first hop taking 12000 ms, the next
  // hop gets 18000 ms and a connect limit of min(18000, 30000).
  const auto deadline = Clock::now() + limit;
  std::vector<std::string> requested;
  std::string current = parsed->text;
  Exchange x;
  long status = 0;
  while (true) {
    requested.push_back(current);
    // The reset drops the last hop's options and the common options are applied again. The resolve
    // list is owned by this iteration and lives past perform.
    curl_easy_reset(h.get());
    curl_slist* resolve_raw = nullptr;
    net::apply_common_options(h.get(), resolve_raw);
    CurlSlist resolve(resolve_raw);
    const std::string send_error = "请求失败：error sending request for url (" + current + ")";
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return fail(send_error);
    x = Exchange{};
    curl_easy_setopt(h.get(), CURLOPT_URL, current.c_str());
    curl_easy_setopt(h.get(), CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h.get(), CURLOPT_USERAGENT, net::kAgentUserAgent);
    curl_easy_setopt(h.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(left));
    curl_easy_setopt(h.get(), CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::min<long long>(left, 30000)));
    curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &x);
    curl_easy_setopt(h.get(), CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(h.get(), CURLOPT_HEADERDATA, &x);
    CURLcode rc = curl_easy_perform(h.get());
    // A failure before the header block ended is a send error; once headers are in, a failed or
    // capped body still yields the status.
    if (rc != CURLE_OK && !x.headers_done) return fail(send_error);
    curl_easy_getinfo(h.get(), CURLINFO_RESPONSE_CODE, &status);
    char* redirect = nullptr;
    curl_easy_getinfo(h.get(), CURLINFO_REDIRECT_URL, &redirect);
    if (status >= 300 && status < 400 && redirect) {
      std::string target = redirect;
      // requested.size() is the number of URLs tried so far, which is the hop count the policy
      // receives.
      if (web_fetch_redirect_policy(target, requested.size()))
        return fail("请求失败：error following redirect for url (" + current + ")");
      auto next = parse_url(target);
      if (!next) return fail("请求失败：error following redirect for url (" + current + ")");
      current = next->text;
      continue;
    }
    // The capped case keeps its partial page.
    if (rc != CURLE_OK && !x.capped) x.body.clear();  // a failed body read counts as empty
    break;
  }
  std::string body = utf8_lossy(x.body);
  std::string page;
  std::string lower = ascii_lower(body);
  // HTML is detected by "<html" or "<!doctype" anywhere in the lowered body; other bodies pass
  // through unchanged.
  if (lower.find("<html") != std::string::npos || lower.find("<!doctype") != std::string::npos) page = html_to_text(body);
  else page = std::move(body);
  page = truncate_chars(std::move(page), kOutputCut);
  // current and status are those of the last hop.
  std::string content = "GET " + current + "\n状态码：" + std::to_string(status) + "\n\n" + page;
  Json data = Json::object();
  data["status"] = status;
  data["url"] = current;
  return ToolOutput{std::move(content), std::move(data)};
}

}  // namespace pv::tools
