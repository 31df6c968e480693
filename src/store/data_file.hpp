// The settings data file: an opaque prefix, the compact JSON payload, its length and a magic.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "src/store/settings.hpp"

namespace lumivane {

inline constexpr std::string_view data_file_magic = "LMVNDAT1";

// Where the payload sits in a whole file; none when the trailer is not valid (shorter than
// 16 bytes, another magic, or a stored length beyond the file).
struct PayloadSpan {
  std::size_t offset;
  std::size_t length;
};
std::optional<PayloadSpan> find_payload(std::string_view file);

// The path's extension with the suffix appended: "Lumivane.data" gives "Lumivane.data.new".
std::filesystem::path path_with_suffix(const std::filesystem::path& path, std::string_view suffix);

// The settings in the file, `version` set to 1; none when the file cannot be read or holds no
// valid document.
std::optional<Settings> try_load_settings_file(const std::filesystem::path& path);
// The same, the defaults standing in for a missing or unreadable document. Never fails.
Settings load_settings_file(const std::filesystem::path& path);

// Writes the payload behind the old file's prefix through the ".new" sibling (flushed to
// disk), renamed over the file, with the ".old" fallback. The failure is the system's error
// text ("Permission denied (os error 13)").
std::expected<void, std::string> write_data_file(const std::filesystem::path& path,
                                                 std::string_view payload);

// Far above any settings document; what an import reads at most.
inline constexpr std::size_t import_size_cap = 16u << 20;

// A regular file's whole content, or the system's error text. Opened without blocking, so a
// FIFO or a device never holds the caller: a folder gives the system's text, any other file
// that is not regular "not a regular file", and one longer than `cap` "file too large" (at
// most cap + 1 bytes are read).
std::expected<std::string, std::string> read_whole_file(
    const std::filesystem::path& path, std::size_t cap = static_cast<std::size_t>(-1) - 1);

}  // namespace lumivane
