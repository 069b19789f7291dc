#pragma once
// The local-file scheme pvfile://localhost/<absolute path, each segment
// percent-encoded> through which the page shows pictures and videos from
// disk. Only regular files with a media extension are served: never folders,
// devices, FIFOs or anything below /proc, /sys or /dev.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace pv {

// The absolute path named by a pvfile URL.
Result<std::filesystem::path> local_file_path(std::string_view url);

// The content type for a media file name, or nullopt when it is not a media file.
std::optional<std::string> media_content_type(const std::filesystem::path& path);

// An open media file; the descriptor is owned (closed by the destructor unless released).
struct LocalMedia {
  LocalMedia() = default;
  LocalMedia(LocalMedia&& o) noexcept;
  LocalMedia& operator=(LocalMedia&&) = delete;
  ~LocalMedia();
  int release();

  int fd = -1;
  std::uint64_t size = 0;
  std::string content_type;
};

// Opens a file for the scheme, refusing at once anything that is not a
// regular media file (a FIFO is never waited on).
Result<LocalMedia> open_local_media(const std::filesystem::path& path);

struct ByteRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;  // inclusive
};

// One range of a "Range: bytes=…" header against a file of `size` bytes.
// nullopt: no usable single range (serve the whole file); a failure: the
// range cannot be satisfied (416).
Result<std::optional<ByteRange>> parse_byte_range(std::string_view header, std::uint64_t size);

}  // namespace pv
