// The update check against the maker's web service and the process-wide pending update.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/record.hpp"
#include "foundation/support/poisonable.hpp"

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

// {"current","version","notes","date","pageUrl"}, "date" null when there is none.
constexpr auto json_record(json::Of<UpdateInfo>) {
  return json::record(
      json::field("current", &UpdateInfo::current), json::field("version", &UpdateInfo::version),
      json::field("notes", &UpdateInfo::notes), json::field("date", &UpdateInfo::date),
      json::field("pageUrl", &UpdateInfo::page_url));
}

// A found update with the download the manifest offers for it (kept, never opened).
struct PendingUpdate {
  UpdateInfo info;
  std::string url;
  std::string signature;
};

// The pending update: the last update a check found, or nothing. Written only by the check.
Poisonable<std::optional<PendingUpdate>>& pending_update_slot();

// The pending update's version, copied under the slot's lock; nothing when the slot is empty or
// its lock poisoned.
std::optional<std::string> pending_version();
// The pending update's record, copied under the lock; nothing when empty or poisoned.
std::optional<UpdateInfo> pending_update();

// An update (now pending), none (the slot is now empty) or a failure text (slot unchanged).
using CheckOutcome = std::expected<std::optional<UpdateInfo>, std::string>;

// Asks the web service for a newer version. Blocks for the network exchange.
CheckOutcome check_update_now();

// The download page: the service base, "/telechargement/lumivane?platform=macos".
std::string download_page_url();

// The record's JSON, as the "update-available" event carries it.
std::string serialize_update_info(const UpdateInfo& info);

}  // namespace lumivane::update

namespace lumivane::events {

inline constexpr std::string_view update_available = "update-available";  // UpdateInfo

}  // namespace lumivane::events
