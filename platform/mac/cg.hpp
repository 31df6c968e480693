// The emulated Mac's CoreGraphics display services: displays, modes and display configuration.
//
// Rectangles are in the global top-left space (origin at the main display's top-left corner).
// Calls may run on any thread. A query about a display that is not active answers zero.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <vector>

#include "platform/mac/machine.hpp"

namespace lumivane::mac::cg {

using DisplayId = std::uint32_t;
using Rect = machine::Rect;

enum class Error : std::int32_t {
  success = 0,
  failure = 1000,
  illegal_argument = 1001,  // an invalid configuration handle, an unknown display
  cannot_complete = 1004,
  range_check = 1007,
  invalid_operation = 1010,  // the arrangement would be impossible (overlap, nothing at 0,0)
};

struct Size {
  double width = 0, height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// At most `max` active display ids, in the system's order.
std::expected<std::vector<DisplayId>, Error> active_displays(std::uint32_t max);
DisplayId main_display();  // 0 when there is no display

Rect display_bounds(DisplayId display);
std::uint32_t display_vendor_number(DisplayId display);
std::uint32_t display_model_number(DisplayId display);
std::uint32_t display_serial_number(DisplayId display);  // 0: the display has none
bool display_is_builtin(DisplayId display);
Size display_screen_size(DisplayId display);  // millimetres

struct DisplayMode {
  std::uint32_t width = 0, height = 0;
  double refresh_rate = 0;  // hertz; 0 when the display does not say
};
std::optional<DisplayMode> copy_display_mode(DisplayId display);

// How long a completed configuration lasts. The emulated Mac applies all three at once and
// records which was asked ("display_configuration.last_option": "app", "session", "permanent").
enum class ConfigureOption : std::uint32_t { for_app_only = 0, for_session = 1, permanently = 2 };

// One display-configuration transaction. Valid from begin until it is completed (whatever the
// outcome) or cancelled; then every call on it answers illegal_argument and changes nothing.
// Dropping a still-open configuration cancels it.
class Configuration {
 public:
  Configuration(Configuration&& other) noexcept;
  Configuration& operator=(Configuration&& other) noexcept;
  Configuration(const Configuration&) = delete;
  Configuration& operator=(const Configuration&) = delete;
  ~Configuration() = default;

  bool valid() const { return valid_; }

 private:
  Configuration() = default;
  friend std::expected<Configuration, Error> begin_configuration();
  friend Error configure_display_origin(Configuration&, DisplayId, std::int32_t, std::int32_t);
  friend Error complete_configuration(Configuration&, ConfigureOption);
  friend Error cancel_configuration(Configuration&);

  bool valid_ = false;
  std::map<DisplayId, std::pair<std::int32_t, std::int32_t>> origins_;
};

std::expected<Configuration, Error> begin_configuration();
// Asks for a display's new top-left corner; may be refused (a fault) without ending the
// configuration. An unknown display: illegal_argument.
Error configure_display_origin(Configuration& config, DisplayId display, std::int32_t x,
                               std::int32_t y);
// Moves the displays (and the windows on them) at once. Refused, with nothing changed, when two
// displays that are not mirrors would overlap or no display would lie at (0, 0); the display at
// (0, 0) becomes the main display and the screens follow.
Error complete_configuration(Configuration& config, ConfigureOption option);
Error cancel_configuration(Configuration& config);

}  // namespace lumivane::mac::cg
