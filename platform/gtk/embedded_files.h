// The files the program carries inside itself (icon, link cursor); the build
// generates their bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qelvora::gtk {

struct EmbeddedFile {
    std::string_view name;  // path under resources/
    std::span<const std::uint8_t> bytes;
};

std::span<const EmbeddedFile> embeddedFiles();

}  // namespace qelvora::gtk
