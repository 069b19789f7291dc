#pragma once
// The compiled application configuration: nothing here is read at run time.
#include <string_view>

#include "lib/window_port.hpp"

namespace pv::config {

inline constexpr std::string_view kProductName = "Plumvale";
inline constexpr std::string_view kVersion = "1.0.15";
inline constexpr std::string_view kIdentifier = "com.plumvale.plumvale";

inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kWindowTitle = "Plumvale";
inline constexpr int kWindowWidth = 1200;
inline constexpr int kWindowHeight = 800;
inline constexpr int kWindowMinWidth = 1050;
inline constexpr int kWindowMinHeight = 625;

inline constexpr std::string_view kAppScheme = "plumvale";
inline constexpr std::string_view kAppOrigin = "plumvale://localhost";
inline constexpr std::string_view kAppStartUrl = "plumvale://localhost/";
inline constexpr std::string_view kLocalFileScheme = "pvfile";

// Light paper colour: the start background and the light opaque colour.
inline constexpr Rgba kPaperLight{254, 252, 248, 255};
inline constexpr Rgba kPaperDark{28, 27, 26, 255};

inline constexpr std::string_view kDatabaseFile = "plumvale.db";
inline constexpr std::string_view kWebViewProfileDir = "webview";

// Repository address shown by the about pages.
inline constexpr std::string_view kRepositoryUrl = "https://github.com/plumvale/plumvale";

}  // namespace pv::config
