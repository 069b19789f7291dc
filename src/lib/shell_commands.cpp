/*
 * Registers the window-side commands for the background blur, opening links and the stored keys,
 * each built by window_command so every spec runs on the window. Each handler reads its arguments
 * by name from Args, calls the matching shell function and wraps the answer as a JSON command
 * value. A failed Status or result is handed back as the command's failure instead. Only the two
 * blur commands ask for a window, since they alone dereference ctx.window.
 */
#include "lib/command_areas.hpp"
#include "lib/credentials.hpp"
#include "lib/links.hpp"
#include "lib/window_background.hpp"

namespace pv {
namespace {

// Turns a Status into a command result: its failure when it failed, otherwise JSON null, so
// commands with nothing to return still answer the page with a value.
CommandResult null_or(const Status& s) {
  if (!s.ok()) return s.failure();
  return CommandValue{Json(nullptr)};
}

// needs_window defaults to false; only a handler that uses ctx.window should pass true.
CommandSpec window_command(std::string name, CommandHandler handler, bool needs_window = false) {
  CommandSpec spec;
  spec.name = std::move(name);
  spec.runs = RunsOn::Window;
  spec.needs_window = needs_window;
  spec.handler = std::move(handler);
  return spec;
}

}  // namespace

// Window background, links and credential-store commands.
void register_shell_commands(CommandTable& table) {
  table.add(window_command(
      "init_blur",
      [](const Args& a, const CommandContext& ctx) -> CommandResult {
        const bool enabled = a.boolean("enabled");
        const bool is_dark = a.boolean("isDark");
        // The window is dereferenced directly; this spec is registered with needs_window set to
        // true.
        return CommandValue{Json(init_blur(*ctx.window, enabled, is_dark))};
      },
      true));
  table.add(window_command(
      "update_blur_effect",
      [](const Args& a, const CommandContext& ctx) -> CommandResult {
        const bool enabled = a.boolean("enabled");
        const bool is_dark = a.boolean("isDark");
        return CommandValue{Json(update_blur_effect(*ctx.window, enabled, is_dark))};
      },
      true));
  table.add(window_command("blur_supported", [](const Args&, const CommandContext&) -> CommandResult {
    return CommandValue{Json(blur_supported())};
  }));
  table.add(window_command("open_external", [](const Args& a, const CommandContext&) -> CommandResult {
    const std::string url = a.str("url");
    return null_or(open_external(url));
  }));
  table.add(window_command("local_store_key", [](const Args&, const CommandContext&) -> CommandResult {
    auto key = local_store_key();
    if (!key.ok()) return key.failure();
    return CommandValue{Json(std::move(key).value())};
  }));
  table.add(window_command("clear_local_store_key", [](const Args&, const CommandContext&) -> CommandResult {
    return null_or(clear_local_store_key());
  }));
  table.add(window_command("api_key_hint", [](const Args&, const CommandContext&) -> CommandResult {
    auto hint = api_key_hint();
    if (!hint.ok()) return hint.failure();
    // The hint pair becomes a two-element JSON array, first member then second.
    return CommandValue{Json::array({hint->first, hint->second})};
  }));
  table.add(window_command("load_api_key", [](const Args&, const CommandContext&) -> CommandResult {
    auto key = load_api_key();
    if (!key.ok()) return key.failure();
    return CommandValue{Json(std::move(key).value())};
  }));
  table.add(window_command("save_api_key", [](const Args& a, const CommandContext&) -> CommandResult {
    const std::string key = a.str("key");
    return null_or(save_api_key(key));
  }));
  table.add(window_command("clear_api_key", [](const Args&, const CommandContext&) -> CommandResult {
    return null_or(clear_api_key());
  }));
}

}  // namespace pv
