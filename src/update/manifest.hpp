// The update service's manifest: what a found update offers, read from the answer's body.
#pragma once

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

constexpr auto json_record(json::Of<Target>) {
  return json::record("struct Target", json::required("url", &Target::url),
                      json::required("signature", &Target::signature));
}

constexpr auto json_record(json::Of<Manifest>) {
  return json::record("struct Manifest", json::required("version", &Manifest::version),
                      json::field("notes", &Manifest::notes),
                      json::field("pub_date", &Manifest::pub_date),
                      json::required("platforms", &Manifest::platforms));
}

// The target for this Mac ("darwin-x86_64"), else the manifest's first one; none when there
// is no target at all.
const Target* choose_target(const Manifest& manifest);

}  // namespace lumivane::update
