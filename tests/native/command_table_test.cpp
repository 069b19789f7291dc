/*
 * Reads the interface's commands.ts from the source tree and collects every quoted lowercase name
 * that starts a line and is followed by a comma. That set must equal the names registered by
 * build_command_table, which must number 68.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "lib/command.hpp"

namespace pv {
namespace {

// The interface declares the command names once; both lists must agree.
TEST(CommandTable, MatchesTheInterfaceList) {
  std::ifstream in(PV_SOURCE_DIR "/web/shell/commands.ts");
  ASSERT_TRUE(in) << "web/shell/commands.ts";
  std::stringstream text;
  text << in.rdbuf();
  const std::string source = text.str();
  std::set<std::string> declared;
  // Matches lines such as   "save_text", and allows only lowercase letters and underscores, so a
  // name with other characters would not be collected.
  const std::regex name(R"re(^\s*"([a-z_]+)",)re", std::regex::multiline);
  for (auto it = std::sregex_iterator(source.begin(), source.end(), name); it != std::sregex_iterator(); ++it)
    declared.insert((*it)[1]);

  CommandTable table = build_command_table();
  const auto names = table.names();
  const std::set<std::string> registered(names.begin(), names.end());
  EXPECT_EQ(registered.size(), 68u);
  EXPECT_EQ(declared, registered);
}

}  // namespace
}  // namespace pv
