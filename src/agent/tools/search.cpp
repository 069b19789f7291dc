/*
 * Implements the glob and grep tools over files collected below a start folder inside the
 * workspace. Both turn glob text into an anchored RE2 pattern with glob_to_regex and match it
 * against paths relative to the workspace root. glob lists the matching paths, sorted and capped.
 * grep reads each text file that passes the include filter and collects matching lines up to
 * max_results.
 */
#include <re2/re2.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "agent/tools/text.hpp"
#include "agent/tools/tools.hpp"
#include "agent/tools/walk.hpp"

namespace pv::tools {
namespace {

constexpr std::size_t kGlobResults = 300;
constexpr std::uint64_t kGrepMaxBytes = 4194304;
constexpr std::size_t kGrepLineBytes = 400;

std::unique_ptr<RE2> compile(const std::string& pattern) {
  RE2::Options o;
  // Errors are read back through ok() and error() instead of being logged.
  o.set_log_errors(false);
  return std::make_unique<RE2>(pattern, o);
}

std::string slashes(std::string s) {
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

Result<fs::path> search_start(const fs::path& root, const Json& args) {
  const Json* p = arg_member(args, "path");
  if (p && p->is_string()) {
    const auto& s = p->get_ref<const std::string&>();
    // An empty path or "." searches from the workspace root.
    if (!s.empty() && s != ".") return resolve_in_workspace(root, s);
  }
  return root;
}

}  // namespace

std::string glob_to_regex(std::string_view g) {
  std::string re = "^";
  for (std::size_t i = 0; i < g.size(); ++i) {
    char c = g[i];
    if (c == '*') {
      if (i + 1 < g.size() && g[i + 1] == '*') {
        ++i;
        if (i + 1 < g.size() && g[i + 1] == '/') {
          ++i;
          re += "(?:.*/)?";
        } else {
          re += ".*";
        }
      } else {
        re += "[^/]*";
      }
      continue;
    }
    switch (c) {
      case '?': re += "[^/]"; break;
      case '.': case '$': case '(': case ')': case '+': case '[': case '\\': case ']': case '^':
      case '{': case '}': case '|':
        re += '\\';
        re += c;
        break;
      default: re += c;
    }
  }
  re += "$";
  return re;
}

ToolRun glob(const fs::path& root, const Json& args) {
  PV_TRY(std::string pattern, arg_str(args, "pattern"));
  PV_TRY(fs::path start, search_start(root, args));
  // Backslashes in the pattern become slashes first, so they act as separators.
  auto re = compile(glob_to_regex(slashes(pattern)));
  if (!re->ok()) return fail("模式无效：" + re->error());
  auto files = collect_files(root, start, kSearchFileLimit);
  std::vector<std::string> kept;
  for (const auto& f : files) {
    std::string rel = workspace_rel_path(root, f);
    if (RE2::PartialMatch(rel, *re)) kept.push_back(std::move(rel));
  }
  Json data = Json::object();
  if (kept.empty()) {
    data["matches"] = 0;
    return ToolOutput{"没有匹配 `" + pattern + "` 的文件（已扫描 " + std::to_string(files.size()) + " 个文件）",
                      std::move(data)};
  }
  std::sort(kept.begin(), kept.end());
  // The count shown is taken after the cut to kGlobResults.
  if (kept.size() > kGlobResults) kept.resize(kGlobResults);
  std::string content = "匹配 " + std::to_string(kept.size()) + " 个文件：\n";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i) content += '\n';
    content += kept[i];
  }
  data["files"] = kept;
  data["matches"] = kept.size();
  return ToolOutput{std::move(content), std::move(data)};
}

ToolRun grep(const fs::path& root, const Json& args) {
  PV_TRY(std::string pattern, arg_str(args, "pattern"));
  PV_TRY(fs::path start, search_start(root, args));
  std::int64_t max = 80;
  // max_results defaults to 80 and is clamped to 1..400.
  if (auto m = arg_int(args, "max_results")) max = std::min<std::int64_t>(std::max<std::int64_t>(*m, 1), 400);
  const bool case_sensitive = arg_flag(args, "case_sensitive");
  // Matching ignores case unless case_sensitive is set, through an inline (?i) prefix.
  auto re = compile(case_sensitive ? pattern : "(?i)" + pattern);
  if (!re->ok()) return fail("正则无效：" + re->error());
  std::unique_ptr<RE2> include;
  if (const Json* inc = arg_member(args, "include"); inc && inc->is_string()) {
    include = compile(glob_to_regex(slashes(inc->get<std::string>())));
    if (!include->ok()) return fail(include->error());
  }
  auto files = collect_files(root, start, kSearchFileLimit);
  std::size_t scanned = 0;
  std::vector<std::string> hits;
  for (const auto& f : files) {
    // Once max hits are held, the loop stops before opening another file.
    if (hits.size() >= static_cast<std::size_t>(max)) break;
    std::string rel = workspace_rel_path(root, f);
    if (include && !RE2::PartialMatch(rel, *include)) continue;
    struct stat st;
    // Files over kGrepMaxBytes are skipped, first by stat size and again by the bytes actually
    // read; binary files are skipped as well.
    if (stat(f.c_str(), &st) != 0 || static_cast<std::uint64_t>(st.st_size) > kGrepMaxBytes) continue;
    auto bytes = read_whole_file(f);
    if (!bytes.ok() || bytes.value().size() > kGrepMaxBytes || has_nul_prefix(bytes.value(), 8000)) continue;
    // scanned counts only files that were actually searched.
    ++scanned;
    std::string text = decode_text_lossy(bytes.value());
    auto lines = split_lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Lines longer than kGrepLineBytes are skipped whole, not cut.
      if (lines[i].size() > kGrepLineBytes) continue;
      if (!RE2::PartialMatch(lines[i], *re)) continue;
      // Each hit reads path:line: text, with trailing white space trimmed.
      hits.push_back(rel + ":" + std::to_string(i + 1) + ": " + std::string(trim_end_unicode(lines[i])));
      if (hits.size() >= static_cast<std::size_t>(max)) break;
    }
  }
  Json data = Json::object();
  data["matches"] = hits.size();
  data["scanned"] = scanned;
  if (hits.empty()) {
    return ToolOutput{"没有匹配 `" + pattern + "` 的内容（已扫描 " + std::to_string(scanned) + " 个文件）",
                      std::move(data)};
  }
  std::string content = std::to_string(hits.size()) + " 处匹配：\n";
  for (std::size_t i = 0; i < hits.size(); ++i) {
    if (i) content += '\n';
    content += hits[i];
  }
  return ToolOutput{truncate_chars(std::move(content), kOutputCut), std::move(data)};
}

}  // namespace pv::tools
