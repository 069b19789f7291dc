#pragma once
// Follows the desktop's colour-scheme preference (the settings portal) with
// GTK's dark theme variant, which the web view reports to the page as
// prefers-color-scheme; the page's "auto" theme follows it.
namespace pv::shell {

void follow_desktop_dark_preference();

}  // namespace pv::shell
