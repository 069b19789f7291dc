/*
 * Serves pictures and videos from disk to the page through the pvfile scheme. local_file_path
 * decodes the URL into an absolute, normalised path. open_local_media checks the media extension
 * and refuses system trees for both the written and the resolved path, opens the file without
 * blocking and returns an owning LocalMedia. parse_byte_range turns a single Range header into an
 * inclusive byte span checked against the file size. The descriptor in LocalMedia is closed by its
 * destructor unless release hands it on.
 */
#include "lib/shell_local_files.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

namespace fs = std::filesystem;

namespace pv {
namespace {

constexpr std::string_view kPrefix = "pvfile://localhost/";

struct MediaType {
  std::string_view ext, type;
};
constexpr MediaType kMedia[] = {
    {"png", "image/png"},   {"jpg", "image/jpeg"},       {"jpeg", "image/jpeg"},         {"gif", "image/gif"},
    {"webp", "image/webp"}, {"avif", "image/avif"},      {"svg", "image/svg+xml"},       {"bmp", "image/bmp"},
    {"ico", "image/x-icon"}, {"heic", "image/heic"},     {"heif", "image/heif"},         {"mp4", "video/mp4"},
    {"webm", "video/webm"}, {"mov", "video/quicktime"},
};

// True when the first component below the root is proc, sys or dev: "/proc/self" yes, "/home/proc"
// no, and a relative path never.
bool is_system_tree(const fs::path& p) {
  auto it = p.begin();
  if (!p.has_root_directory() || ++it == p.end()) return false;
  return *it == "proc" || *it == "sys" || *it == "dev";
}

}  // namespace

Result<fs::path> local_file_path(std::string_view url) {
  if (url.substr(0, kPrefix.size()) != kPrefix) return fail("not a local-file address");
  // Keeping the slash makes the rest an absolute path; a query or fragment is then cut off.
  std::string_view rest = url.substr(kPrefix.size() - 1);  // keeps the leading "/"
  rest = rest.substr(0, rest.find_first_of("?#"));
  // Separators stay separators; a percent-encoded "/" or NUL is refused.
  gchar* decoded = g_uri_unescape_string(std::string(rest).c_str(), "/");
  if (!decoded) return fail("malformed local-file address");
  std::string path(decoded);
  g_free(decoded);
  // Normalising folds ".." segments, so "/a/../etc" becomes "/etc" before any check sees it.
  fs::path p = fs::path(path).lexically_normal();
  if (!p.is_absolute()) return fail("not an absolute path");
  return p;
}

std::optional<std::string> media_content_type(const fs::path& path) {
  std::string ext = path.extension().string();
  // An extension shorter than two characters is at most the dot, as in "file.", so there is no
  // type.
  if (ext.size() < 2) return std::nullopt;
  ext.erase(0, 1);
  // Lowercasing lets "PHOTO.JPG" map the same way as "photo.jpg".
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& m : kMedia) {
    if (m.ext == ext) return std::string(m.type);
  }
  return std::nullopt;
}

// The moved-from object is left with -1, so only one destructor closes the descriptor.
LocalMedia::LocalMedia(LocalMedia&& o) noexcept
    : fd(std::exchange(o.fd, -1)), size(o.size), content_type(std::move(o.content_type)) {}
LocalMedia::~LocalMedia() {
  if (fd >= 0) ::close(fd);
}
int LocalMedia::release() { return std::exchange(fd, -1); }

Result<LocalMedia> open_local_media(const fs::path& path) {
  auto type = media_content_type(path);
  if (!type) return fail("not a media file: " + path.string());
  if (is_system_tree(path)) return fail("not served: " + path.string());
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return fail(std::strerror(errno) + std::string(": ") + path.string());
  LocalMedia media;
  media.fd = fd;
  struct stat st{};
  // media already owns the descriptor, so an early return closes it through the destructor.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return fail("not a regular file: " + path.string());
  // Where the links lead counts too: a link into /proc is refused.
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return fail(std::strerror(errno) + std::string(": ") + path.string());
  fs::path real_path(real);
  ::free(real);
  // The resolved path must also carry a media extension, so a link named x.png that leads to a
  // non-media file is refused.
  if (is_system_tree(real_path) || !media_content_type(real_path)) return fail("not served: " + path.string());
  int flags = ::fcntl(fd, F_GETFL);
  // Once the file is known to be regular, blocking mode is restored for ordinary reads.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  media.size = static_cast<std::uint64_t>(st.st_size);
  media.content_type = *type;
  return media;
}

Result<std::optional<ByteRange>> parse_byte_range(std::string_view header, std::uint64_t size) {
  auto trim = [](std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
  };
  header = trim(header);
  constexpr std::string_view unit = "bytes=";
  if (header.substr(0, unit.size()) != unit) return std::optional<ByteRange>{};
  std::string_view spec = trim(header.substr(unit.size()));
  if (spec.find(',') != std::string_view::npos) return std::optional<ByteRange>{};  // several ranges: whole file
  auto dash = spec.find('-');
  if (dash == std::string_view::npos) return std::optional<ByteRange>{};
  std::string_view a = trim(spec.substr(0, dash)), b = trim(spec.substr(dash + 1));
  auto number = [](std::string_view s, std::uint64_t& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
  };
  std::uint64_t first = 0, last = 0;
  // With size 1000, "bytes=-200" gives 800 to 999, and "bytes=-5000" is clamped to the whole file,
  // 0 to 999.
  if (a.empty()) {  // suffix: the last n bytes
    std::uint64_t n = 0;
    if (!number(b, n)) return std::optional<ByteRange>{};
    // A zero-length suffix, or any suffix on an empty file, cannot be satisfied.
    if (n == 0 || size == 0) return fail("range not satisfiable");
    n = std::min(n, size);
    return std::optional<ByteRange>{ByteRange{size - n, size - 1}};
  }
  // An unparsable start ignores the header, and the whole file is served.
  if (!number(a, first)) return std::optional<ByteRange>{};
  if (b.empty()) {
    // "bytes=500-" runs to the last byte; for an empty file last is 0, and the next check refuses
    // it because first is not below size.
    last = size == 0 ? 0 : size - 1;
  } else if (!number(b, last) || last < first) {
    return std::optional<ByteRange>{};
  }
  if (first >= size) return fail("range not satisfiable");
  // An end beyond the file is clamped: "bytes=0-99999" on 1000 bytes gives 0 to 999.
  last = std::min(last, size - 1);
  return std::optional<ByteRange>{ByteRange{first, last}};
}

}  // namespace pv
