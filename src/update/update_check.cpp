/*
 * Asks the service whether a build newer than this one exists and keeps the answer in a
 * process-wide slot behind a poisonable lock. A 204 empties the slot, a manifest with a target
 * fills it, and any failure returns text and leaves the slot as it was. The readers copy out under
 * the lock.
 */
#include "src/update/update_check.hpp"

#include "config/identity.hpp"
#include "foundation/json/record.hpp"
#include "src/update/http_agent.hpp"
#include "src/update/manifest.hpp"
#include "src/update/texts.hpp"

namespace lumivane::update {

Poisonable<std::optional<PendingUpdate>>& pending_update_slot() {
  // Allocated and never freed, so the slot stays alive through static destruction for any thread
  // still reading it.
  static auto* slot = new Poisonable<std::optional<PendingUpdate>>();  // never destroyed
  return *slot;
}

std::optional<std::string> pending_version() {
  auto slot = pending_update_slot().lock();
  // A poisoned lock reads as no pending update, not as an error.
  if (slot.poisoned() || !*slot) return std::nullopt;
  return (*slot)->info.version;
}

std::optional<UpdateInfo> pending_update() {
  auto slot = pending_update_slot().lock();
  if (slot.poisoned() || !*slot) return std::nullopt;
  return (*slot)->info;
}

std::string download_page_url() {
  return std::string(service_base()) + "/telechargement/lumivane?platform=macos";
}

CheckOutcome check_update_now() {
  const auto answer =
      http_get(std::string(service_base()) + "/api/apps/lumivane/update/darwin/x86_64/" +
               std::string(identity::version));
  // A transport failure or a status of 400 or more becomes the French failure text; the slot is
  // not touched.
  if (!answer) return std::unexpected(http_error_text(answer.error()));
  if (answer->status == 204) {  // no update: the body is not read
    *pending_update_slot().lock() = std::nullopt;
    return std::optional<UpdateInfo>{};
  }
  auto manifest = read_json_body_as<Manifest>(*answer);
  if (!manifest) return std::unexpected(std::move(manifest.error()));
  const Target* target = choose_target(*manifest);
  // A manifest with no platforms at all is a failure, and the slot keeps the update it already
  // held.
  if (target == nullptr) return std::unexpected(std::string(texts::no_download));
  UpdateInfo info{
      .current = std::string(identity::version),
      .version = manifest->version,
      .notes = manifest->notes.value_or(""),
      .date = manifest->pub_date,
      .page_url = download_page_url(),
  };
  *pending_update_slot().lock() = PendingUpdate{info, target->url, target->signature};
  return std::optional{std::move(info)};
}

std::string serialize_update_info(const UpdateInfo& info) { return json::to_text(info); }

}  // namespace lumivane::update
