/*
 * Decodes the page's dialog options into FileDialogOptions and builds glob patterns that match a
 * file extension in any letter case.
 */
#include "lib/shell_dialog_options.hpp"

#include <glib.h>

#include "lib/args.hpp"

namespace pv {

// Letters become bracketed lower/upper pairs, glob metacharacters are bracketed so they match
// literally, and other bytes pass through; "a*1" gives "*.[aA][*]1".
std::string case_free_pattern(const std::string& ext) {
  std::string out = "*.";
  for (unsigned char c : ext) {
    if (g_ascii_isalpha(c)) {
      out += '[';
      out += static_cast<char>(g_ascii_tolower(c));
      out += static_cast<char>(g_ascii_toupper(c));
      out += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      out += '[';
      out += static_cast<char>(c);
      out += ']';
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

FileDialogOptions read_file_dialog_options(const Json& args, const std::string& key) {
  Args outer(args, key);
  FileDialogOptions o;
  // Without an options object the defaults stand: no title, files rather than folders, a single
  // choice and no filters.
  if (!outer.opt_object("options")) return o;
  Args a = outer.nested("options");
  o.title = a.opt_str("title");
  o.directory = a.opt_boolean("directory").value_or(false);
  o.multiple = a.opt_boolean("multiple").value_or(false);
  o.default_path = a.opt_str("defaultPath");
  if (a.opt_value("filters").is_null()) return o;
  const Json& filters = a.array("filters");
  for (std::size_t i = 0; i < filters.size(); ++i) {
    Args f(filters[i], key);
    FileFilter filter;
    try {
      filter.name = f.str("name");
      filter.extensions = f.str_array("extensions");
    } catch (const ArgumentError&) {
      a.refuse("filters", "each filter needs a name and a list of extensions");
    }
    o.filters.push_back(std::move(filter));
  }
  return o;
}

}  // namespace pv
