/*
 * Indexes asset entries by key over one compressed blob. read decompresses an entry's brotli bytes
 * from blob_ plus offset into a buffer of its recorded raw size, failing on a decode error or a
 * size mismatch. Keys are views of the entries' key strings, so entries and blob must outlive the
 * table.
 */
#include "lib/assets/asset_table.hpp"

#include <brotli/decode.h>

namespace pv {

AssetTable::AssetTable(const AssetEntry* entries, std::size_t count, const unsigned char* blob) : blob_(blob) {
  index_.reserve(count);
  // emplace keeps the first entry when a key repeats.
  for (std::size_t i = 0; i < count; ++i) index_.emplace(entries[i].key, &entries[i]);
}

std::optional<std::string> AssetTable::read(std::string_view key) const {
  auto it = index_.find(key);
  if (it == index_.end()) return std::nullopt;
  const AssetEntry& e = *it->second;
  std::string out(e.raw_size, '\0');
  std::size_t decoded = out.size();
  auto rc = BrotliDecoderDecompress(e.size, blob_ + e.offset, &decoded, reinterpret_cast<std::uint8_t*>(out.data()));
  if (rc != BROTLI_DECODER_RESULT_SUCCESS || decoded != e.raw_size) return std::nullopt;
  return out;
}

}  // namespace pv
