#include "shell/app.hpp"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "lib/assets/asset_table.hpp"
#include "lib/config.hpp"
#include "lib/host.hpp"
#include "lib/setup.hpp"
#include "shell/dark_preference.hpp"
#include "shell/automation_commands.hpp"
#include "shell/main_thread.hpp"
#include "shell/main_window.hpp"

namespace pv::shell {
namespace {

[[noreturn]] void die(const std::string& message, int status = 1) {
  std::fflush(stdout);
  std::cerr << message << std::endl;
  std::_Exit(status);
}

// The application context: the compiled configuration and the asset table.
const AssetTable& build_context() {
  try {
    const AssetTable& assets = embedded_assets();
    if (!assets.contains("/index.html")) throw std::runtime_error("the interface document is missing");
    return assets;
  } catch (const std::exception&) {
    die("the generated application context failed during creation", 101);
  }
}

}  // namespace

int run() {
  mark_main_thread();
  if (!gtk_init_check(nullptr, nullptr)) die("error while running the application: cannot open the display");

  const AssetTable& assets = build_context();
  const std::filesystem::path data_dir = resolve_data_dir();

  MainWindow window(assets, data_dir, PLUMVALE_AUTOMATION != 0);
  follow_desktop_dark_preference();

  // Setup: background, data folder, database and its repair, registry, client.
  if (window.label() != config::kMainWindowLabel) die("主窗口未找到");
  (void)window.set_background(config::kPaperLight);
  auto state = build_app_state(data_dir, std::cout);
  if (!state.ok()) die("error while setting up the application: " + state.error());

  Host host(std::move(state).value(), window.events(), PLUMVALE_AUTOMATION ? &register_automation_commands : nullptr);
  window.start(host);
  gtk_main();

  // Running streams are not waited for: their replies are repaired at the
  // next start, and files are only ever replaced atomically.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(0);
}

}  // namespace pv::shell
