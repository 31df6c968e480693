#include "update/update_check.hpp"

#include "json/writer.hpp"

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

std::string serialize_update_info(const UpdateInfo& info) {
  std::string out;
  json::Writer writer(out);
  writer.begin_object();
  writer.key("current");
  writer.string(info.current);
  writer.key("version");
  writer.string(info.version);
  writer.key("notes");
  writer.string(info.notes);
  writer.key("date");
  if (info.date) {
    writer.string(*info.date);
  } else {
    writer.null();
  }
  writer.key("pageUrl");
  writer.string(info.page_url);
  writer.end_object();
  return out;
}

}  // namespace lumivane::update
