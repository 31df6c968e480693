/*
 * Runs the `defaults` tool through run_program, one domain and key per run, and supplies the rules
 * that turn its text output into bools and integers.
 */
#include "src/mac/desktop/defaults.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "foundation/process/runner.hpp"
#include "foundation/support/utf8.hpp"

namespace lumivane::desktop {

std::expected<std::string, std::string> defaults_read(std::string_view domain,
                                                      std::string_view key) {
  return run_program("defaults", {"read", std::string(domain), std::string(key)});
}

std::expected<void, std::string> defaults_write(std::string_view domain, std::string_view key,
                                                std::string_view flag, std::string value) {
  auto run = run_program(
      "defaults", {"write", std::string(domain), std::string(key), std::string(flag), value});
  if (!run) return std::unexpected(std::move(run.error()));
  return {};
}

void defaults_delete(std::string_view domain, std::string_view key) {
  (void)run_program("defaults", {"delete", std::string(domain), std::string(key)});
}

// Exact comparison with no trimming: "YES" and "1" give true, while "0", "no" and " true" give
// false.
bool defaults_bool(std::string_view output) {
  return equals_ignoring_ascii_case(output, "true") || equals_ignoring_ascii_case(output, "yes") ||
         output == "1";
}

// Example: 3.9 gives 3, -3.9 gives -3, 1e19 gives the i64 maximum and -1e19 the minimum.
std::int64_t truncate_to_i64(double number) {
  // 2^63 is exact in a double while the i64 maximum is not, so comparing against it keeps every
  // cast below in range.
  constexpr double limit = 9223372036854775808.0;  // 2^63
  if (std::isnan(number)) return 0;
  if (number >= limit) return std::numeric_limits<std::int64_t>::max();
  if (number <= -limit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(number);
}

}  // namespace lumivane::desktop
