#pragma once
// The shell's own facilities that the page calls directly
// ("plugin:<facility>|<operation>"), each checked against the compiled
// permission set before it runs. Handlers run on the main thread.
#include <functional>
#include <string>
#include <unordered_map>

#include "common/json.hpp"
#include "lib/dispatcher.hpp"

namespace pv::shell {

class MainWindow;

struct FacilityCaller {
  std::string window_label;
  std::string origin;
};

using FacilityHandler = std::function<void(const Json& args, AnswerFn answer)>;

class Facilities {
 public:
  void add(std::string key, FacilityHandler handler);
  // Answers exactly once: the operation's answer, or the refusal.
  void call(const std::string& key, const Json& args, const FacilityCaller& caller, AnswerFn answer) const;

 private:
  std::unordered_map<std::string, FacilityHandler> handlers_;
};

// Registers the facilities of the main window.
void register_facilities(Facilities& facilities, MainWindow& window);

}  // namespace pv::shell
