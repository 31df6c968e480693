// The update service's manifest: what a found update offers, read from the answer's body.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "foundation/json/record.hpp"

namespace lumivane::update {

// One download of the manifest; kept with the pending update, never opened.
struct Target {
  std::string url;
  std::string signature;
};

struct Manifest {
  std::string version;
  std::optional<std::string> notes;     // null or absent: no notes
  std::optional<std::string> pub_date;  // null or absent: no date
  json::OrderedMap<Target> platforms;   // target name to download, in document order
};

// Generous bounds on what the service may send, far above a real manifest: nothing the page
// shows can outgrow the page, and a refusal comes as soon as one is passed.
namespace manifest_bounds {
inline constexpr std::size_t version = 256;  // bytes
inline constexpr std::size_t notes = 64 * 1024;
inline constexpr std::size_t pub_date = 256;
inline constexpr std::size_t url = 8 * 1024;
inline constexpr std::size_t signature = 8 * 1024;
inline constexpr std::size_t platforms = 1024;  // entries
}  // namespace manifest_bounds

constexpr auto json_record(json::Of<Target>) {
  return json::record(
      "struct Target", json::required("url", &Target::url).at_most(manifest_bounds::url),
      json::required("signature", &Target::signature).at_most(manifest_bounds::signature));
}

constexpr auto json_record(json::Of<Manifest>) {
  return json::record(
      "struct Manifest",
      json::required("version", &Manifest::version).at_most(manifest_bounds::version),
      json::field("notes", &Manifest::notes).at_most(manifest_bounds::notes),
      json::field("pub_date", &Manifest::pub_date).at_most(manifest_bounds::pub_date),
      json::required("platforms", &Manifest::platforms).at_most(manifest_bounds::platforms));
}

// The target for this Mac ("darwin-x86_64"), else the manifest's first one; none when there
// is no target at all.
const Target* choose_target(const Manifest& manifest);

}  // namespace lumivane::update
