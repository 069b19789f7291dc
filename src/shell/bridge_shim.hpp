#pragma once
#include <string>

namespace pv::shell {

// The page-side half of the bridge, injected into the app's top frame at
// document start: window.__PLUMVALE__ = {invoke, listen}. Calls carry a
// per-process token so that frames without the shim cannot use the handler.
std::string bridge_shim_source(const std::string& token);

inline constexpr const char* kBridgeHandlerName = "plumvale";
inline constexpr const char* kCloseRequestedEvent = "window://close-requested";

}  // namespace pv::shell
