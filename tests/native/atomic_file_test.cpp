/*
 * Tests replace_file_atomically, which writes new content into a named file inside a folder,
 * against real files in temporary directories. Each call passes kNaming, which turns a counter
 * value into a hidden temporary-file name. An AtomicWriteOptions chooses how symlinks, read-only
 * targets and unwritable folders are treated. A returned value describes a failure by stage and
 * errno, and an empty one means success. The helpers read permission bits and count folder
 * entries, so each test can show no temporary file was left behind.
 */
#include "common/atomic_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "support/temp_dir.hpp"

namespace pv {
namespace {

namespace fs = std::filesystem;

// Counter handed to TempNaming together with the name function; the value 5, for example, yields
// the name .t.5.tmp.
std::atomic<std::uint64_t> g_counter{0};
const TempNaming kNaming{[](std::uint64_t n) { return ".t." + std::to_string(n) + ".tmp"; }, &g_counter};

// Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
// bits, so a regular file with st_mode 0100751 yields 0751.
mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// Counts every entry, hidden ones included, so a leftover .t.N.tmp file raises the count.
std::size_t entries_in(const fs::path& dir) {
  std::size_t n = 0;
  for (auto it = fs::directory_iterator(dir); it != fs::directory_iterator(); ++it) ++n;
  return n;
}

TEST(AtomicFile, LinkedTargetsAreReplacedAsAsked) {
  struct Case {
    LinkedTarget linked;
    bool link_stays;
    mode_t new_mode;  // of the file now at the link's place (0: the pointee's)
  };
  // ReplaceLink and ReplaceLinkKeepMode put a regular file where the link was and leave the
  // pointee holding "old". Only the keep-mode variant gives that file the pointee's 0751;
  // ReplaceLink's mode is not checked. ReplacePointee keeps the link and rewrites real/f.txt
  // through it.
  for (const Case& c : {Case{LinkedTarget::ReplaceLink, false, 0},
                        Case{LinkedTarget::ReplaceLinkKeepMode, false, 0751},
                        Case{LinkedTarget::ReplacePointee, true, 0751}}) {
    test::TempDir t;
    fs::create_directories(t / "real");
    test::write_file(t / "real/f.txt", "old");
    ::chmod((t / "real/f.txt").c_str(), 0751);
    fs::create_symlink(t / "real/f.txt", t / "link.txt");
    AtomicWriteOptions o;
    o.linked = c.linked;
    o.sync = true;
    EXPECT_FALSE(replace_file_atomically(t.str(), "link.txt", "new", kNaming, o).has_value());
    EXPECT_EQ(fs::is_symlink(t / "link.txt"), c.link_stays);
    EXPECT_EQ(test::read_file(t / "link.txt"), "new");
    EXPECT_EQ(test::read_file(t / "real/f.txt"), c.link_stays ? "new" : "old");
    if (c.new_mode != 0) {
      EXPECT_EQ(mode_of(t / "link.txt"), c.new_mode);
    }
    // real must hold only f.txt and the top folder only real and link.txt, so no temporary file
    // remains in either place.
    EXPECT_EQ(entries_in(t / "real"), 1u);
    EXPECT_EQ(entries_in(t.path()), 2u);
  }
}

TEST(AtomicFile, ReadOnlyTargetsAreRefusedUnlessTheCallerAllowsThem) {
  test::TempDir t;
  test::write_file(t / "ro.txt", "old");
  ::chmod((t / "ro.txt").c_str(), 0444);
  // By default a 0444 target yields EACCES at the Replace stage and keeps its content.
  auto refused = replace_file_atomically(t.str(), "ro.txt", "new", kNaming);
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->stage, AtomicStage::Replace);
  EXPECT_EQ(refused->error_code, EACCES);
  EXPECT_EQ(test::read_file(t / "ro.txt"), "old");

  AtomicWriteOptions o;
  o.refuse_read_only = false;
  // With refuse_read_only off, the content is replaced and the file keeps its 0444 mode.
  EXPECT_FALSE(replace_file_atomically(t.str(), "ro.txt", "new", kNaming, o).has_value());
  EXPECT_EQ(test::read_file(t / "ro.txt"), "new");
  EXPECT_EQ(mode_of(t / "ro.txt"), 0444u);
  EXPECT_EQ(entries_in(t.path()), 1u);
}

TEST(AtomicFile, AFolderThatRefusesNewFilesIsWrittenInPlaceOnlyWhenAsked) {
  // The superuser bypasses directory write permission, so the 0555 folder would not refuse the
  // temporary file.
  if (::geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind the superuser";
  test::TempDir t;
  fs::create_directories(t / "ro");
  test::write_file(t / "ro/f.txt", "old");
  ::chmod((t / "ro").c_str(), 0555);
  // Creating the temporary file in the 0555 folder fails with EACCES, reported as stage
  // CreateTemp, and the target is untouched.
  auto refused = replace_file_atomically((t / "ro").string(), "f.txt", "new", kNaming);
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->stage, AtomicStage::CreateTemp);
  EXPECT_EQ(refused->error_code, EACCES);
  EXPECT_EQ(test::read_file(t / "ro/f.txt"), "old");

  AtomicWriteOptions o;
  // With this option set, the existing f.txt is rewritten directly, since the folder's permission
  // does not stop writing to a file already in it.
  o.write_in_place_if_folder_refuses = true;
  EXPECT_FALSE(replace_file_atomically((t / "ro").string(), "f.txt", "new", kNaming, o).has_value());
  EXPECT_EQ(test::read_file(t / "ro/f.txt"), "new");
  // No target to rewrite: the folder's refusal is the answer.
  auto missing = replace_file_atomically((t / "ro").string(), "g.txt", "new", kNaming, o);
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(missing->stage, AtomicStage::CreateTemp);
  EXPECT_EQ(missing->error_code, EACCES);
}

}  // namespace
}  // namespace pv
