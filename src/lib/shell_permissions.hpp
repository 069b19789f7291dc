#pragma once
// The compiled permission set for the shell facilities that the page calls
// directly ("plugin:<facility>|<operation>"). Program commands are not part of
// it. Every grant applies to the window "main" and the app origin only.
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace pv {

struct FacilityCall {
  std::string_view key;           // "plugin:window|minimize"
  std::string_view window_label;  // the calling window
  std::string_view origin;        // the calling page's origin
};

// True when `key` is granted at all (to anyone).
bool permission_granted(std::string_view key);

// Success, or the English refusal naming the operation.
Status check_facility_call(const FacilityCall& call);

}  // namespace pv
