/*
 * Makes a random UUID with libuuid and returns its 36-character lower-case hyphenated text.
 */
#include "common/uuid.hpp"

#include <uuid/uuid.h>

namespace pv {
std::string new_uuid() {
  uuid_t raw;
  uuid_generate_random(raw);  // getrandom(2) underneath
  char text[37];
  uuid_unparse_lower(raw, text);
  return std::string(text, 36);
}
}  // namespace pv
