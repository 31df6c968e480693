// A short description of the Mac: macOS name and version, computer name, the user's name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/json/record.hpp"

namespace lumivane::power {

struct SystemInfo {
  std::string os;       // "macOS" and the release name, when the major version has one
  std::string version;  // "15.5 (24F74)"
  std::uint32_t build = 0;
  bool win11 = false;
  std::string computer;
  std::string user;
};

constexpr auto json_record(json::Of<SystemInfo>) {
  return json::record(
      json::field("os", &SystemInfo::os), json::field("version", &SystemInfo::version),
      json::field("build", &SystemInfo::build), json::field("win11", &SystemInfo::win11),
      json::field("computer", &SystemInfo::computer), json::field("user", &SystemInfo::user));
}

// "macOS Sequoia" for "15.5": the text before the first "." read as an unsigned 32-bit number
// (an optional "+", digits only); "macOS" when it does not read or has no release name.
std::string os_name(std::string_view product_version);

// sw_vers twice, scutil and id, one after the other; a failed tool gives "" (the user name
// falls back to USER). Never fails.
SystemInfo system_info();

}  // namespace lumivane::power
