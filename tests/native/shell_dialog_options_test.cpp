/*
 * Tests decoding of the options object a page sends with a file-dialog call. Known keys map to
 * typed fields, unknown keys are ignored, and missing or null values leave fields unset. A wrongly
 * typed value raises an ArgumentError whose message names the call key passed in. Also checks the
 * helper that turns a file extension into a glob matching either letter case.
 */
#include <gtest/gtest.h>

#include "lib/args.hpp"
#include "lib/shell_dialog_options.hpp"

namespace pv {
namespace {

TEST(ShellDialogOptions, ThePagesOptionsAreDecoded) {
  // "unknown":1 is dropped, and extensions keep the case they were given.
  auto o = read_file_dialog_options(
      Json::parse(R"({"options":{"title":"选择笔记库文件夹","directory":true,"multiple":false,
                   "defaultPath":"plumvale-2026-01-02.json","filters":[{"name":"图片","extensions":["png","JPG"]}],
                   "unknown":1}})"),
      "plugin:dialog|open");
  EXPECT_EQ(o.title, "选择笔记库文件夹");
  EXPECT_TRUE(o.directory);
  EXPECT_FALSE(o.multiple);
  EXPECT_EQ(o.default_path, "plumvale-2026-01-02.json");
  ASSERT_EQ(o.filters.size(), 1u);
  EXPECT_EQ(o.filters[0].name, "图片");
  EXPECT_EQ(o.filters[0].extensions, (std::vector<std::string>{"png", "JPG"}));

  // With no "options" member every field stays empty.
  auto empty = read_file_dialog_options(Json::object(), "plugin:dialog|save");
  EXPECT_FALSE(empty.title || empty.directory || empty.multiple || empty.default_path || !empty.filters.empty());
  // Null title and filters count as absent, not as the wrong type.
  auto nulls = read_file_dialog_options(Json::parse(R"({"options":{"title":null,"filters":null}})"), "k");
  EXPECT_FALSE(nulls.title);
}

TEST(ShellDialogOptions, IllTypedOptionsAreRefusedNamingTheKey) {
  // Each text breaks one rule: a string for a boolean, a filter without extensions, a non-string
  // extension, options that are not an object, or a number for title.
  for (const char* text : {R"({"options":{"multiple":"yes"}})", R"({"options":{"filters":[{"name":"x"}]}})",
                           R"({"options":{"filters":[{"name":"x","extensions":[1]}]}})", R"({"options":5})",
                           R"({"options":{"title":3}})"}) {
    try {
      (void)read_file_dialog_options(Json::parse(text), "plugin:dialog|open");
      // Reached only when no exception was thrown.
      ADD_FAILURE() << text;
    } catch (const ArgumentError& e) {
      EXPECT_NE(std::string(e.what()).find("plugin:dialog|open"), std::string::npos) << e.what();
    }
  }
}

TEST(ShellDialogOptions, FilterPatternsIgnoreLetterCase) {
  // Each letter becomes a bracket pair of its lower and upper forms, digits stay as they are, and
  // other characters such as '*' are bracketed alone so they match literally.
  EXPECT_EQ(case_free_pattern("png"), "*.[pP][nN][gG]");
  EXPECT_EQ(case_free_pattern("Mp4"), "*.[mM][pP]4");
  EXPECT_EQ(case_free_pattern("a*b"), "*.[aA][*][bB]");
}

}  // namespace
}  // namespace pv
