/*
 * Picks the manifest's download for this Mac, or else its first target in document order.
 */
#include "src/update/manifest.hpp"

namespace lumivane::update {

const Target* choose_target(const Manifest& manifest) {
  if (const Target* exact = manifest.platforms.find("darwin-x86_64")) return exact;
  if (manifest.platforms.empty()) return nullptr;
  return &manifest.platforms.entries().front().second;
}

}  // namespace lumivane::update
