// The interface's files, compiled into the program brotli-compressed (generated at build time).
#pragma once

#include <span>
#include <string_view>

namespace lumivane::assets {

struct Asset {
  std::string_view path;    // "/index.html", "/logo.svg", "/assets/…"
  std::string_view brotli;  // a bare brotli stream
};

// Sorted by path, byte order.
std::span<const Asset> table() noexcept;

}  // namespace lumivane::assets
