/*
 * Describes the Mac by running sw_vers twice, then scutil, then id, one after the other. A failed
 * run gives an empty string, and the user name falls back to the USER variable. The OS name comes
 * from the major version looked up in a fixed release table. build and win11 are left at their
 * defaults.
 */
#include "src/mac/power/system_info.hpp"

#include <charconv>
#include <cstdlib>
#include <optional>
#include <utility>

#include "foundation/process/runner.hpp"
#include "foundation/support/utf8.hpp"

namespace lumivane::power {
namespace {

// Major versions absent from this table, such as 10 or 16, give plain "macOS".
constexpr std::pair<std::uint32_t, std::string_view> releases[] = {
    {11, "Big Sur"}, {12, "Monterey"}, {13, "Ventura"},
    {14, "Sonoma"},  {15, "Sequoia"},  {26, "Tahoe"},
};

std::optional<std::uint32_t> major_version(std::string_view product_version) {
  // "15.5" keeps "15"; text without a dot is taken whole.
  std::string_view major = product_version.substr(0, product_version.find('.'));
  if (major.starts_with('+')) major.remove_prefix(1);
  if (major.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(major.data(), major.data() + major.size(), value);
  // Trailing characters reject the number, so "15a" reads as nothing.
  if (error != std::errc() || end != major.data() + major.size()) return std::nullopt;
  return value;
}

std::string output_of(std::string_view program, const std::vector<std::string>& args) {
  auto run = run_program(program, args);
  return run ? std::move(*run) : std::string();
}

std::string user_variable() {
  const char* user = std::getenv("USER");
  if (user == nullptr) return {};
  std::string text(user);
  // USER is kept only when lossy conversion leaves it unchanged, that is, when it is already valid
  // UTF-8.
  return lossy_utf8(text) == text ? text : std::string();
}

}  // namespace

std::string os_name(std::string_view product_version) {
  if (const auto major = major_version(product_version)) {
    for (const auto& [number, name] : releases) {
      if (number == *major) return "macOS " + std::string(name);
    }
  }
  return "macOS";
}

SystemInfo system_info() {
  const std::string product = output_of("sw_vers", {"-productVersion"});
  const std::string build = output_of("sw_vers", {"-buildVersion"});
  SystemInfo info;
  info.os = os_name(product);
  // With both sw_vers runs failed this gives " ()".
  info.version = product + " (" + build + ")";
  info.computer = output_of("scutil", {"--get", "ComputerName"});
  info.user = output_of("id", {"-F"});
  if (info.user.empty()) info.user = user_variable();
  return info;
}

}  // namespace lumivane::power
