#pragma once
// One plain GET for the page (model lists): any status is an answer.
#include <string>

#include "agent/net/chat_stream.hpp"
#include "agent/net/http_client.hpp"
#include "common/json.hpp"
#include "common/result.hpp"

namespace pv::net {

// The HttpGetResult record {status, body}, or "连接失败：{}".
Result<Json> http_get(const HttpClient& client, const std::string& url, const HeaderList& headers);

}  // namespace pv::net
