// The update check against the maker's web service and the process-wide pending update.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "support/poisonable.hpp"

namespace lumivane::update {

// What the program reports of a found update.
struct UpdateInfo {
  std::string current;
  std::string version;
  std::string notes;
  std::optional<std::string> date;
  std::string page_url;

  bool operator==(const UpdateInfo&) const = default;
};

// The pending update: the last update a check found, or nothing. Written only by the check.
Poisonable<std::optional<UpdateInfo>>& pending_update_slot();

// The pending update's version, copied under the slot's lock; nothing when the slot is empty or
// its lock poisoned.
std::optional<std::string> pending_version();

// An update (now pending), none (the slot is now empty) or a failure text (slot unchanged).
using CheckOutcome = std::expected<std::optional<UpdateInfo>, std::string>;

// Asks the web service for a newer version. Blocks for the network exchange.
CheckOutcome check_update_now();

// {"current","version","notes","date","pageUrl"}, "date" null when there is none.
std::string serialize_update_info(const UpdateInfo& info);

}  // namespace lumivane::update
