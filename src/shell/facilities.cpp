#include "shell/facilities.hpp"

#include "lib/config.hpp"
#include "shell/main_window.hpp"

namespace pv::shell {

void Facilities::add(std::string key, FacilityHandler handler) { handlers_.insert_or_assign(std::move(key), std::move(handler)); }

void Facilities::call(const std::string& key, const Json& args, const FacilityCaller& caller, AnswerFn answer) const {
  auto it = handlers_.find(key);
  if (it == handlers_.end() || caller.window_label != config::kMainWindowLabel || caller.origin != config::kAppOrigin) {
    answer({false, key + " not allowed"});
    return;
  }
  it->second(args, std::move(answer));
}

void register_facilities(Facilities& facilities, MainWindow& window) {
  facilities.add("plugin:window|destroy", [&window](const Json&, AnswerFn answer) {
    answer({true, "null"});
    window.destroy();
  });
}

}  // namespace pv::shell
