/*
 * Tests the allow-list that decides whether a page may call a native facility. Each call is
 * described by an operation key, a window label and a page origin. Only the window labelled "main"
 * on the app origin is granted, and only for the listed keys. Every refusal names the key in its
 * message.
 */
#include <gtest/gtest.h>

#include "lib/shell_permissions.hpp"

namespace pv {
namespace {

// The only granted origin; another host on the same scheme is refused.
constexpr std::string_view kApp = "plumvale://localhost";

TEST(ShellPermissions, GrantedOperationsPassForTheMainWindowOfTheAppOrigin) {
  for (std::string_view key :
       {"plugin:window|minimize", "plugin:window|toggle_maximize", "plugin:window|internal_toggle_maximize",
        "plugin:window|close", "plugin:window|destroy", "plugin:window|start_dragging", "plugin:window|is_maximized",
        "plugin:dialog|open", "plugin:dialog|save", "plugin:dialog|message", "plugin:path|resolve_directory",
        "plugin:fs|read_file", "plugin:fs|read_text_file", "plugin:fs|write_file", "plugin:fs|write_text_file",
        "plugin:fs|exists", "plugin:fs|mkdir", "plugin:fs|remove", "plugin:event|listen", "plugin:tray|new"}) {
    // The fields are key, window label and origin, in that order.
    EXPECT_TRUE(check_facility_call({key, "main", kApp}).ok()) << key;
  }
}

TEST(ShellPermissions, EverythingOutsideTheSetIsRefusedWithTheOperationNamed) {
  // Keys match exactly, so unlisted operations, empty parts, a missing prefix, a trailing space,
  // an upper-case plugin name and the empty key all fail.
  for (std::string_view key :
       {"plugin:clipboard-manager|read_text", "plugin:clipboard-manager|write_text", "plugin:opener|open_url",
        "plugin:window|set_size", "plugin:window|set_title", "plugin:window|set_position", "plugin:window|hide",
        "plugin:webview|set_webview_size", "plugin:app|exit", "plugin:fs|stat", "plugin:fs|watch",
        "plugin:fs|scope-app-index", "plugin:fs|", "plugin:window", "plugin:|minimize", "window|minimize",
        "plugin:window|minimize ", "plugin:WINDOW|minimize", ""}) {
    Status s = check_facility_call({key, "main", kApp});
    ASSERT_FALSE(s.ok()) << key;
    EXPECT_NE(s.error().find(std::string(key)), std::string::npos) << s.error();
  }
}

TEST(ShellPermissions, OtherWindowsAndOriginsAreRefusedEverything) {
  // The label is case-sensitive ("Main" fails), and a foreign, other-host or empty origin fails
  // even for the main window.
  for (auto [label, origin] : {std::pair<std::string_view, std::string_view>{"other", kApp},
                               {"Main", kApp},
                               {"main", "https://example.com"},
                               {"main", "plumvale://otherhost"},
                               {"main", ""}}) {
    Status s = check_facility_call({"plugin:window|minimize", label, origin});
    ASSERT_FALSE(s.ok()) << label << " " << origin;
    EXPECT_NE(s.error().find("plugin:window|minimize"), std::string::npos);
  }
}

}  // namespace
}  // namespace pv
