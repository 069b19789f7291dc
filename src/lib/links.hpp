#pragma once
// Opening web links in the user's default handler.
#include <memory>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace pv {

// The refusal of open_external.
inline constexpr std::string_view kOnlyHttpLinks = "只允许打开 http/https 链接";

// open_external's check: http or https (letter case free), and no control
// character, Unicode white space or any of " & ' < > \ ^ ` |.
bool is_openable_web_link(std::string_view url);

// Schemes that link clicks and window.open hand to the system.
bool is_system_link(std::string_view url);

// Hands a URL to the system's default handler as one argument (no shell).
class LinkLauncher {
 public:
  virtual ~LinkLauncher() = default;
  virtual Status launch(const std::string& url) = 0;
};

// GIO's default handler for the URL's scheme.
std::shared_ptr<LinkLauncher> system_link_launcher();

// The launcher in use; tests install their own.
std::shared_ptr<LinkLauncher> link_launcher();
void set_link_launcher(std::shared_ptr<LinkLauncher> launcher);

// The command's work: validate, then launch ("打开链接失败：…" on failure).
Status open_external(const std::string& url);

}  // namespace pv
