#pragma once
// A seeded generator of a realistic large mirror folder, with the manifest of
// what a scan must find in it.
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "temp_dir.hpp"

namespace pv::test {

struct VaultManifest {
  std::map<std::string, std::string> notes;  // relPath -> content as the scan answers it
  std::set<std::string> skipped_dirs;
  std::set<std::string> dirs;
  std::set<std::string> other_files;   // every other file, before the 500 cap
  std::set<std::string> warnings;      // exact texts
};

struct VaultFixtureOptions {
  unsigned seed = 42;
  int notes = 3000;
  int images = 520;
  bool oversized = true;
  int filler = 3000;  // notes get up to this many filler bytes
};

inline VaultManifest generate_vault(const std::filesystem::path& root, const VaultFixtureOptions& o) {
  namespace fs = std::filesystem;
  VaultManifest m;
  std::mt19937 rng(o.seed);
  const std::vector<std::string> kinds = {"角色", "国家", "事件", "世界观", "标签", "时期", "小说/卷一", "01-角色/主角", "Notes/Characters"};
  auto add_dir_chain = [&](const std::string& rel) {
    std::string cur;
    for (auto& part : fs::path(rel)) {
      cur = cur.empty() ? part.string() : cur + "/" + part.string();
      m.dirs.insert(cur);
    }
  };
  for (const auto& k : kinds) add_dir_chain(k);
  const char* fronts[] = {"", "---\ntitle: 甲\n---\n\n", "\n\n---\nname: 乙\ntags:\n  - a\n---\n\n",
                          "---\r\ntitle: CRLF\r\n---\r\n\r\n", "---\ntitle: unclosed\n", "---\n- top\n- level\n---\n"};
  for (int i = 0; i < o.notes; ++i) {
    const std::string& kind = kinds[rng() % kinds.size()];
    std::string rel = kind + "/note-" + std::to_string(i) + ((i % 17 == 0) ? ".MD" : ".md");
    std::string body = fronts[rng() % 6] + std::string("正文 ") + std::to_string(rng()) + "\n" +
                       std::string(rng() % o.filler, 'x') + "\n";
    bool bom = i % 11 == 0;
    write_file(root / rel, (bom ? "\xEF\xBB\xBF" : "") + body);
    m.notes[rel] = body;
  }
  // Root files, a BOM-only note, a non-UTF-8 note and the marker.
  write_file(root / "README.md", "# readme\n");
  m.notes["README.md"] = "# readme\n";
  write_file(root / "bom-only.md", "\xEF\xBB\xBF");
  m.notes["bom-only.md"] = "";
  write_file(root / "latin1.md", "caf\xE9\n");
  m.notes["latin1.md"] = "caf\xEF\xBF\xBD\n";
  m.warnings.insert("非 UTF-8 内容已按容错方式解码：latin1.md");
  write_file(root / "plumvale.json", "{\"app\":\"plumvale\",\"schemaVersion\":1,\"extra\":true}\n");
  write_file(root / "notes.txt", "t");
  m.other_files.insert("notes.txt");
  write_file(root / "a.markdown", "m");
  m.other_files.insert("a.markdown");
  // Skipped folders at several depths, full of notes that must not appear.
  for (const std::string d : {".git", "node_modules", ".obsidian", ".plumvale", "角色/.hidden", "事件/node_modules"}) {
    for (int i = 0; i < 30; ++i) write_file(root / d / ("x" + std::to_string(i) + ".md"), "skip");
    m.skipped_dirs.insert(d);
  }
  std::string journal;
  for (int i = 0; i < 3000; ++i) {
    journal += "{\"ts\":" + std::to_string(1700000000000LL + i) + ",\"kind\":\"update\"}";
    journal += i % 7 == 0 ? "\r\n" : "\n";
    if (i % 500 == 0) journal += "\n   \n{corrupt\n";
  }
  write_file(root / ".plumvale/journal.jsonl", journal);
  write_file(root / ".plumvale/trash/20240101-000000/角色/旧.md", "old");
  write_file(root / ".plumvale/trash/20240102-000000/旧.md", "old");
  write_file(root / ".plumvale/trash/2024-01-03/旧.md", "not a batch");
  // "Target" (capital T) is walked; "target" is skipped.
  write_file(root / "Target/t.md", "walked");
  m.notes["Target/t.md"] = "walked";
  add_dir_chain("Target");
  write_file(root / "target/t.md", "skipped");
  m.skipped_dirs.insert("target");
  // Links to files and folders are in no list.
  fs::create_symlink(root / "README.md", root / "link.md");
  fs::create_directory_symlink(root / "角色", root / "角色-link");
  // An attachments folder with more images than the other-files cap.
  add_dir_chain("附件");
  for (int i = 0; i < o.images; ++i) {
    std::string rel = "附件/img-" + std::to_string(i) + ".png";
    write_file(root / rel, "\x89PNG");
    m.other_files.insert(rel);
  }
  if (o.oversized) {
    write_file(root / "大/exact.md", std::string(8388608, 'a'));
    m.notes["大/exact.md"] = std::string(8388608, 'a');
    write_file(root / "大/over.md", std::string(8388609, 'a'));
    m.other_files.insert("大/over.md");
    m.warnings.insert("文件过大已跳过：大/over.md（8388609 字节）");
    add_dir_chain("大");
  }
  return m;
}

}  // namespace pv::test
