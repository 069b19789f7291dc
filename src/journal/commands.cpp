// The journal file: append a batch of lines, read back the last lines.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/file_io.hpp"
#include "common/sys_error.hpp"
#include "common/utf8_lossy.hpp"
#include "lib/command_areas.hpp"
#include "vault/frame.hpp"
#include "vault/rel_path.hpp"

namespace pv {
namespace {

// A longer line refuses the batch, but lines earlier in the batch have already been written by
// then.
constexpr std::size_t kMaxLineBytes = 16384;
// Upper bound for maxLines; the lower bound of 1 is applied in journal_tail.
constexpr std::uint64_t kMaxTailLines = 2000;
// journal_tail reads the file backwards in pieces of this size.
constexpr std::size_t kChunk = 65536;

// Resolves relPath under root and walks its parent folders, which may be created (a failed
// creation reports its errno). It refuses paths that leave the root, then appends each line plus
// LF through an O_APPEND descriptor.
CommandResult journal_append(const Args& args, const CommandContext&) {
  std::string root = path_arg(args, "root");
  std::string rel = args.str("relPath");
  std::vector<std::string> lines = args.str_array("lines");
  if (!is_existing_dir(root)) return fail("不是目录: " + root);
  PV_TRY(auto p, resolve_rel_path(root, rel));
  // Every segment except the last is a folder; for example "a/b/j.log" has 3 segments, so 2
  // folders are walked.
  std::size_t parents = p.segments.empty() ? 0 : p.segments.size() - 1;
  DirWalk w = walk_dirs_inside(p, parents, true);
  if (w.outcome == DirWalk::Escapes) return fail(illegal_rel_path_message(rel));
  if (w.outcome == DirWalk::CreateFailed) return fail("创建目录失败: " + errno_text(w.error));
  // Appending follows a link at the journal's own name; it must not lead out of the root.
  if (check_target_inside(p, true).outcome == DirWalk::Escapes) return fail(illegal_rel_path_message(rel));
  // O_APPEND puts every write at the current end, and O_CREAT creates the journal with 0666
  // narrowed by the umask.
  int fd = ::open(p.joined.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return fail("打开日志失败 " + p.joined + ": " + errno_text(errno));
  for (auto& line : lines) {
    if (line.size() > kMaxLineBytes) {
      ::close(fd);
      return fail("日志行过长（" + std::to_string(line.size()) + " 字节）");
    }
    // CR and LF become spaces so each entry stays on one line; for example "a\nb" is stored as "a
    // b".
    std::replace(line.begin(), line.end(), '\r', ' ');
    std::replace(line.begin(), line.end(), '\n', ' ');
    int err = write_fully(fd, line);
    // The LF is written only after the line itself was written in full.
    if (err == 0) err = write_fully(fd, "\n");
    if (err != 0) {
      ::close(fd);
      return fail("写入日志失败: " + errno_text(err));
    }
  }
  ::close(fd);
  return CommandValue{Json(nullptr)};
}

// Only one-byte white space and 2- or 3-byte sequences are decoded; a 4-byte or other lead makes
// the line count as not blank.
bool blank_line(std::string_view s) {
  // White space by the Unicode property, including U+3000.
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) { ++i; continue; }
    std::uint32_t cp = 0;
    std::size_t n = 0;
    if ((c & 0xE0) == 0xC0) cp = c & 0x1F, n = 2;
    else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, n = 3;
    else return false;
    if (i + n > s.size()) return false;
    // Example: U+3000 is E3 80 80, so cp goes 0x3, then 0xC0, then 0x3000, which is in the space
    // list.
    for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    bool space = cp == 0x85 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 ||
                 cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
    if (!space) return false;
    i += n;
  }
  return true;
}

// A missing or non-regular journal gives an empty array. Otherwise it reads backwards until it has
// seen more than n newlines. It then decodes the bytes leniently, splits on LF, drops blank lines
// and returns the last n lines in file order.
CommandResult journal_tail(const Args& args, const CommandContext&) {
  std::string root = path_arg(args, "root");
  std::string rel = args.str("relPath");
  std::uint64_t max_lines = args.unsigned_integer("maxLines");
  PV_TRY(auto p, resolve_rel_path(root, rel));
  if (check_target_inside(p, true).outcome == DirWalk::Escapes) return fail(illegal_rel_path_message(rel));
  struct stat st {};
  // stat follows a link at the journal's name; check_target_inside has already refused links that
  // lead out of the root.
  if (::stat(p.joined.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return CommandValue{Json::array()};
  int fd = ::open(p.joined.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail("读取日志失败 " + p.joined + ": " + errno_text(errno));
  // The size is taken again from the open descriptor so the reads below match the file that was
  // actually opened.
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return fail("读取日志失败 " + p.joined + ": " + errno_text(err));
  }
  // Example: maxLines 0 becomes 1 and 5000 becomes 2000.
  const std::uint64_t n = std::clamp<std::uint64_t>(max_lines, 1, kMaxTailLines);
  std::string buf;
  std::uint64_t newlines = 0;
  auto pos = static_cast<std::uint64_t>(st.st_size);
  while (pos > 0) {
    std::size_t len = static_cast<std::size_t>(std::min<std::uint64_t>(pos, kChunk));
    std::string chunk(len, '\0');
    std::size_t got = 0;
    while (got < len) {
      // Short reads continue at the next offset. EINTR is retried, and a zero-byte read (the file
      // shrank) is reported as EIO.
      ssize_t r = ::pread(fd, chunk.data() + got, len - got, static_cast<off_t>(pos - len + got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) {
        int err = r < 0 ? errno : EIO;
        ::close(fd);
        return fail("读取日志失败: " + errno_text(err));
      }
      got += static_cast<std::size_t>(r);
    }
    newlines += static_cast<std::uint64_t>(std::count(chunk.begin(), chunk.end(), '\n'));
    // Prepending each earlier piece keeps buf in file order.
    buf.insert(0, chunk);
    pos -= len;
    // The count includes blank lines, which are dropped later, so fewer than n lines can come back
    // even when the file holds more.
    if (newlines > n) break;
  }
  ::close(fd);
  std::string text = utf8_lossy(buf);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    bool has_lf = end != std::string::npos;
    if (!has_lf) end = text.size();
    std::string line = text.substr(start, end - start);
    // A CR is stripped only before an LF; a final line without an LF keeps it.
    if (has_lf && !line.empty() && line.back() == '\r') line.pop_back();
    if (!blank_line(line)) lines.push_back(std::move(line));
    // After the last line, start passes text.size(), so a trailing LF adds no empty line.
    start = end + 1;
  }
  // Example: 7 kept lines with n=5 gives skip 2.
  std::size_t skip = lines.size() > n ? lines.size() - static_cast<std::size_t>(n) : 0;
  Json out = Json::array();
  for (std::size_t i = skip; i < lines.size(); ++i) out.push_back(std::move(lines[i]));
  return CommandValue{std::move(out)};
}

}  // namespace

void register_journal_commands(CommandTable& table) {
  add_blocking(table, "journal_append", journal_append);
  add_blocking(table, "journal_tail", journal_tail);
}

}  // namespace pv
