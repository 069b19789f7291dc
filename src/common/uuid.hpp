#pragma once
#include <string>

namespace pv {
// Lower-case hyphenated random (version 4) UUID from the system's
// cryptographic source.
std::string new_uuid();
}  // namespace pv
