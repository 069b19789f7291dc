/*
 * Performs one blocking GET and returns its status and body as JSON. Headers are validated as in
 * the chat relay and the stored key goes out as a bearer token. libcurl follows redirects within
 * apply_common_options' limits, and the total time limit comes from the hooks.
 */
#include "agent/net/http_get.hpp"

#include <curl/curl.h>

#include <memory>

#include "agent/net/api_key.hpp"
#include "agent/net/net_config.hpp"
#include "agent/tools/text.hpp"
#include "common/net/curl_handles.hpp"

namespace pv::net {
namespace {

struct Body {
  std::string bytes;
  bool over_cap = false;
};

std::size_t on_body(char* data, std::size_t, std::size_t n, void* user) {
  auto* b = static_cast<Body*>(user);
  // Returning fewer bytes than given makes libcurl abort with a write error. An oversized body
  // therefore ends with rc != CURLE_OK, and the result carries an empty body.
  if (b->bytes.size() + n > kHttpGetBodyCap) {
    b->over_cap = true;
    return 0;
  }
  b->bytes.append(data, n);
  return n;
}

}  // namespace

Result<Json> http_get(const HttpClient& client, const std::string& url, const HeaderList& headers) {
  const std::string key = read_api_key();
  for (const auto& [name, value] : headers) {
    // Caller Authorization headers are neither checked nor sent.
    if (is_authorization_header(name)) continue;
    if (auto s = check_header(name, value); !s.ok()) return fail("连接失败：" + s.error());
  }
  PV_TRY(CurlEasy easy, client.new_request());
  CURL* h = easy.get();
  curl_slist* resolve_raw = nullptr;
  apply_common_options(h, resolve_raw);
  CurlSlist resolve(resolve_raw);
  curl_slist* list = nullptr;
  list = curl_slist_append(list, (std::string("User-Agent: ") + kAgentUserAgent).c_str());
  // A blank key sends no Authorization header.
  if (std::string bearer = bearer_value(key); !bearer.empty())
    list = curl_slist_append(list, ("Authorization: " + bearer).c_str());
  for (const auto& [name, value] : headers) {
    if (is_authorization_header(name)) continue;
    list = curl_slist_append(list, (value.empty() ? name + ";" : name + ": " + value).c_str());
  }
  // libcurl would add "Accept: */*" of its own; no Accept header is sent.
  list = curl_slist_append(list, "Accept:");
  CurlSlist header_list(list);
  Body body;
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, header_list.get());
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(current_hooks().limits.http_get_total.count()));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
  CURLcode rc = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // Only a failure with no HTTP status is an error. Any received status is returned as an answer,
  // even when the transfer failed.
  if (rc != CURLE_OK && status == 0)
    return fail("连接失败：" + (errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc))));
  // A body that could not be read whole (time limit, cut, size cap) is empty.
  std::string text = rc == CURLE_OK ? tools::utf8_lossy(body.bytes) : std::string();
  Json result = Json::object();
  result["status"] = static_cast<unsigned>(status);
  result["body"] = std::move(text);
  return result;
}

}  // namespace pv::net
