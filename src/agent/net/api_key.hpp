#pragma once
// Where the assistant's requests read the API key: the credential store by
// default; tests replace it through code. The key is never logged nor put
// into a message.
#include <functional>
#include <string>

#include "common/result.hpp"

namespace pv::net {

using KeyProvider = std::function<Result<std::string>()>;

void set_key_provider(KeyProvider provider);  // an empty function restores the default
// The stored key, or "" when none is stored or the read failed.
std::string read_api_key();
// "Bearer {key}" value for the trimmed key; empty when the key is blank.
std::string bearer_value(const std::string& key);

}  // namespace pv::net
