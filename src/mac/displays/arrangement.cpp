/*
 * Changes the display arrangement. set_primary_display shifts every active display by the chosen
 * display's offset inside one CoreGraphics configuration, which is either completed for the
 * session or cancelled. monitors_off hands display sleep to pmset and passes on the runner's
 * failure text.
 */
#include "src/mac/displays/arrangement.hpp"

#include <algorithm>

#include "foundation/process/runner.hpp"
#include "platform/mac/cg.hpp"
#include "src/mac/displays/convert.hpp"
#include "src/mac/displays/identities.hpp"
#include "src/mac/displays/texts.hpp"

namespace lumivane::displays {

std::expected<void, std::string> set_primary_display(const std::string& id) {
  const std::vector<DisplayIdentity> identities = display_identities();
  const auto chosen = std::ranges::find(identities, id, &DisplayIdentity::id);
  if (chosen == identities.end()) return std::unexpected(std::string(texts::screen_not_found));
  // Subtracting the chosen display's origin from every display keeps their relative layout: with
  // the chosen one at (1920, 0) and another at (0, 0), they move to (0, 0) and (-1920, 0).
  const double ox = chosen->bounds.x;
  const double oy = chosen->bounds.y;

  auto config = mac::cg::begin_configuration();
  if (!config) return std::unexpected(std::string(texts::arrangement_refused));
  // The chosen display goes through the loop too and is given (0, 0).
  for (const DisplayIdentity& identity : identities) {
    const auto x = round_to<std::int32_t>(identity.bounds.x - ox);
    const auto y = round_to<std::int32_t>(identity.bounds.y - oy);
    if (mac::cg::configure_display_origin(*config, identity.display_id, x, y) !=
        mac::cg::Error::success) {
      // Completing now would move only some of the displays.
      (void)mac::cg::cancel_configuration(*config);
      return std::unexpected(std::string(texts::arrangement_refused));
    }
  }
  // A completion, even a refused one, ends the configuration: there is nothing left to cancel.
  if (mac::cg::complete_configuration(*config, mac::cg::ConfigureOption::for_session) !=
      mac::cg::Error::success) {
    return std::unexpected(std::string(texts::primary_refused));
  }
  return {};
}

std::expected<void, std::string> monitors_off() {
  auto ran = run_program("pmset", {"displaysleepnow"});
  if (!ran) return std::unexpected(std::move(ran.error()));
  return {};
}

}  // namespace lumivane::displays
