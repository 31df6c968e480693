#include "update/update_check.hpp"

#include "json/record.hpp"

namespace lumivane::update {

Poisonable<std::optional<UpdateInfo>>& pending_update_slot() {
  static auto* slot = new Poisonable<std::optional<UpdateInfo>>();  // never destroyed
  return *slot;
}

std::optional<std::string> pending_version() {
  auto slot = pending_update_slot().lock();
  if (slot.poisoned() || !*slot) return std::nullopt;
  return (*slot)->version;
}

// Placeholder until the check against the web service lands: it always fails and the pending
// update stays empty.
CheckOutcome check_update_now() {
  return std::unexpected("Vérification des mises à jour indisponible");
}

constexpr auto json_record(json::Of<UpdateInfo>) {
  return json::record(
      json::field("current", &UpdateInfo::current), json::field("version", &UpdateInfo::version),
      json::field("notes", &UpdateInfo::notes), json::field("date", &UpdateInfo::date),
      json::field("pageUrl", &UpdateInfo::page_url));
}

std::string serialize_update_info(const UpdateInfo& info) { return json::to_text(info); }

}  // namespace lumivane::update
