/*
 * Tests the pieces that serve local files to pages. One decodes pvfile addresses to absolute
 * paths, and another opens only regular media files. The others parse an HTTP Range header against
 * a file size and turn a dropped text/uri-list into paths. Each is a free function checked with
 * table-driven cases.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lib/shell_local_files.hpp"
#include "lib/shell_uri_list.hpp"
#include "support/temp_dir.hpp"

namespace pv {
namespace {

using test::TempDir;

TEST(ShellLocalFiles, AddressesDecodeToAbsolutePaths) {
  struct Case {
    const char* url;
    // A null path marks an address that must be refused.
    const char* path;  // nullptr: refused
  } cases[] = {
      {"pvfile://localhost/home/u/a%20b.png", "/home/u/a b.png"},
      {"pvfile://localhost/home/u/%E5%9B%BE.png?x=1#f", "/home/u/图.png"},
      {"pvfile://localhost/a/../b/c.png", "/b/c.png"},
      {"pvfile://localhost/a%2Fb.png", nullptr},
      {"pvfile://localhost/a%00b.png", nullptr},
      {"pvfile://otherhost/a.png", nullptr},
      {"file:///a.png", nullptr},
      {"pvfile://localhost", nullptr},
  };
  // Percent escapes are decoded, query and fragment are dropped, and ".." segments are resolved.
  // An encoded slash or NUL, a host other than localhost, another scheme and an empty path are
  // refused.
  for (const auto& c : cases) {
    auto p = local_file_path(c.url);
    if (!c.path) {
      EXPECT_FALSE(p.ok()) << c.url;
    } else {
      ASSERT_TRUE(p.ok()) << c.url << ": " << p.error();
      EXPECT_EQ(p.value(), c.path);
    }
  }
}

TEST(ShellLocalFiles, OnlyRegularMediaFilesOpen) {
  TempDir t;
  test::write_file(t / "pic.PNG", "\x89PNG");
  test::write_file(t / "clip.mp4", "mp4data");
  test::write_file(t / "notes.txt", "text");
  std::filesystem::create_directories(t / "folder.png");
  // A FIFO with an image name; opening it for reading could block.
  ASSERT_EQ(::mkfifo((t / "pipe.png").c_str(), 0600), 0);
  // One link points to a special file and one to a text file, both under image names, so a link
  // cannot disguise what it reaches.
  std::filesystem::create_symlink("/proc/self/environ", t / "env.png");
  std::filesystem::create_symlink(t / "notes.txt", t / "alias.png");

  // The upper-case ".PNG" still maps to image/png.
  auto png = open_local_media(t / "pic.PNG");
  ASSERT_TRUE(png.ok()) << png.error();
  EXPECT_EQ(png->size, 4u);
  EXPECT_EQ(png->content_type, "image/png");
  auto mp4 = open_local_media(t / "clip.mp4");
  ASSERT_TRUE(mp4.ok());
  EXPECT_EQ(mp4->content_type, "video/mp4");

  // Each of these is refused at once (a FIFO is never waited on).
  for (const char* name : {"notes.txt", "folder.png", "pipe.png", "env.png", "alias.png", "missing.png"}) {
    EXPECT_FALSE(open_local_media(t / name).ok()) << name;
  }
  // Paths under /proc, /dev and /sys are refused even though they do not exist as named.
  for (const char* p : {"/proc/self/status.png", "/dev/null.png", "/sys/x.png"}) {
    EXPECT_FALSE(open_local_media(p).ok()) << p;
  }
}

TEST(ShellLocalFiles, RangesOfAFile) {
  struct Case {
    const char* header;
    int outcome;  // 0 whole file, 1 range, 2 unsatisfiable
    std::uint64_t first, last;
  } cases[] = {
      {"bytes=0-", 1, 0, 99},        {"bytes=10-19", 1, 10, 19},   {"bytes=90-200", 1, 90, 99},
      {"bytes=-10", 1, 90, 99},      {"bytes=-500", 1, 0, 99},     {"bytes=100-", 2, 0, 0},
      {"bytes=-0", 2, 0, 0},         {"bytes=5-1", 0, 0, 0},       {"bytes=0-1,5-6", 0, 0, 0},
      {"items=0-5", 0, 0, 0},        {"bytes=a-b", 0, 0, 0},       {" bytes= 3 - 4 ", 1, 3, 4},
  };
  // With size 100 the last byte is 99. An end past it is clamped (90-200 → 90-99), -10 means the
  // last ten bytes and -500 the whole file. A start at 100 or -0 is unsatisfiable. Reversed,
  // multiple, other-unit and non-numeric ranges fall back to the whole file, and spaces are
  // tolerated.
  for (const auto& c : cases) {
    auto r = parse_byte_range(c.header, 100);
    if (c.outcome == 2) {
      EXPECT_FALSE(r.ok()) << c.header;
      continue;
    }
    ASSERT_TRUE(r.ok()) << c.header;
    // An empty optional means the whole file is served.
    ASSERT_EQ(r->has_value(), c.outcome == 1) << c.header;
    if (c.outcome == 1) {
      EXPECT_EQ((*r)->first, c.first) << c.header;
      EXPECT_EQ((*r)->last, c.last) << c.header;
    }
  }
}

TEST(ShellDrop, UriListBecomesAbsolutePaths) {
  // Comment lines, non-file URIs and a host other than empty or localhost are skipped, and CRLF
  // separators and a trailing blank line are accepted.
  auto paths = paths_from_uri_list(
      "# dropped\r\nfile:///home/u/a%20b.txt\r\nhttps://example.com/x\r\nfile://localhost/tmp/%E6%96%87.md\r\n"
      "file://elsewhere/share/c.txt\r\n\r\n");
  EXPECT_EQ(paths, (std::vector<std::string>{"/home/u/a b.txt", "/tmp/文.md"}));
  EXPECT_TRUE(paths_from_uri_list("").empty());
}

}  // namespace
}  // namespace pv
