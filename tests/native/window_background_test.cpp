/*
 * Checks the window background commands through test::run_command, with RecordingWindow capturing
 * each colour passed to set_background. Only update_blur_effect with enabled false paints, one
 * opaque colour picked by isDark, and every accepted command answers JSON false. Bad arguments or
 * a missing window fail with an error naming the culprit.
 */
#include <gtest/gtest.h>

#include <vector>

#include "lib/window_port.hpp"
#include "support/commands.hpp"

namespace pv {
namespace {

// Records every set_background colour as r, g, b, a ints so results compare directly against
// nested int vectors.
class RecordingWindow final : public WindowPort {
 public:
  Status set_background(Rgba c) override {
    colours.push_back({c.r, c.g, c.b, c.a});
    return ok_status();
  }
  std::vector<std::vector<int>> colours;
};

TEST(WindowBackground, LinuxHasNoBackdropAndPaintsTheOpaqueColours) {
  struct Case {
    const char* command;
    bool enabled, dark;
    // Expected set_background calls in order; empty means the command must not touch the window.
    std::vector<std::vector<int>> painted;
  } cases[] = {
      {"update_blur_effect", false, true, {{28, 27, 26, 255}}},
      {"update_blur_effect", false, false, {{254, 252, 248, 255}}},
      {"update_blur_effect", true, true, {}},
      {"init_blur", false, true, {}},
      {"init_blur", true, false, {}},
  };
  for (const auto& c : cases) {
    // A fresh window per case keeps recordings from leaking between cases.
    RecordingWindow w;
    auto a = test::run_command(c.command, {{"enabled", c.enabled}, {"isDark", c.dark}}, &w);
    ASSERT_TRUE(a.ok) << a.json;
    EXPECT_EQ(a.json, "false") << c.command;
    EXPECT_EQ(w.colours, c.painted) << c.command << " " << c.enabled << " " << c.dark;
  }
  RecordingWindow w;
  EXPECT_EQ(test::run_command("blur_supported", Json::object(), &w).json, "false");
  // Without a window the answer is still false.
  EXPECT_EQ(test::run_command("blur_supported", Json::object()).json, "false");
}

TEST(WindowBackground, BadArgumentsAndMissingWindowsChangeNothing) {
  RecordingWindow w;
  auto missing = test::run_command("update_blur_effect", {{"enabled", false}}, &w);
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.json.find("`isDark`"), std::string::npos) << missing.json;
  // Integer 0 is rejected as the wrong type, not read as false.
  auto typed = test::run_command("update_blur_effect", {{"enabled", 0}, {"isDark", true}}, &w);
  EXPECT_FALSE(typed.ok);
  EXPECT_NE(typed.json.find("`enabled`"), std::string::npos) << typed.json;
  // Neither rejected call painted, so argument checks happen before any painting.
  EXPECT_TRUE(w.colours.empty());
  auto windowless = test::run_command("update_blur_effect", {{"enabled", false}, {"isDark", true}});
  EXPECT_FALSE(windowless.ok);
  EXPECT_NE(windowless.json.find("update_blur_effect"), std::string::npos);
}

}  // namespace
}  // namespace pv
