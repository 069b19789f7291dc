#pragma once
// The body text of a DOCX document (its word/document.xml).
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace pv::docx {

// An uncompressed document.xml above this size is refused (a ZIP bomb).
inline constexpr std::size_t kDocumentXmlCap = 64u << 20;

Result<std::string> docx_to_text(const std::filesystem::path& path, std::size_t cap = kDocumentXmlCap);
// The text rules applied to the document XML.
std::string document_xml_to_text(std::string xml);

}  // namespace pv::docx
