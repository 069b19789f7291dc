#pragma once
// The interface files compiled into the program: URL path -> raw brotli stream.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace pv {

struct AssetEntry {
  const char* key;
  std::uint32_t offset;
  std::uint32_t size;
  std::uint32_t raw_size;
};

class AssetTable {
 public:
  AssetTable(const AssetEntry* entries, std::size_t count, const unsigned char* blob);

  // The decompressed bytes of `key`; nullopt when missing or corrupt.
  std::optional<std::string> read(std::string_view key) const;
  bool contains(std::string_view key) const { return index_.count(key) != 0; }
  std::size_t size() const { return index_.size(); }

 private:
  std::unordered_map<std::string_view, const AssetEntry*> index_;
  const unsigned char* blob_;
};

// The table built into the program (generated at build time).
const AssetTable& embedded_assets();

}  // namespace pv
