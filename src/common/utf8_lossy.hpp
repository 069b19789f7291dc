#pragma once
// UTF-8 decoding that replaces each maximal invalid subpart with U+FFFD, and
// encoding of single scalars.
#include <string>
#include <string_view>

namespace pv {

bool is_valid_utf8(std::string_view bytes);
// The text with invalid sequences replaced; `replaced` tells whether any was.
std::string utf8_lossy(std::string_view bytes, bool* replaced = nullptr);

// Appends the UTF-8 form of the scalar value `c`.
void append_utf8(std::string& out, char32_t c);

}  // namespace pv
