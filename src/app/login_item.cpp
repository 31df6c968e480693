/*
 * Writes or removes a per-user LaunchAgent property list that opens the enclosing .app bundle in
 * the background with --autostart. Turning it on finds the running executable and walks up to its
 * bundle. It then builds the list text, with the bundle path checked as UTF-8 and XML-safe and
 * then escaped, and writes it through a temporary sibling renamed into place. Turning it off
 * deletes the file. Failures come back as texts, several prefixed with the login-item failure
 * lead.
 */
#include "src/app/login_item.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "config/identity.hpp"
#include "foundation/support/home.hpp"
#include "foundation/support/os_error.hpp"
#include "src/app/texts.hpp"

namespace lumivane {
namespace {

std::string write_failure(std::string_view reason) {
  std::string text(app::texts::login_item_failed);
  text.append(reason);
  return text;
}

std::optional<std::filesystem::path> running_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return path;
}

// Decodes one UTF-8 sequence at `i`; none when it is ill-formed.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  char32_t value = 0, minimum = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    // Continuation bytes 80–BF, the overlong leads C0 and C1, and leads F5–FF are rejected here.
    return std::nullopt;
  }
  // A sequence cut short by the end of the text fails instead of reading past it.
  if (i + length > text.size()) return std::nullopt;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (byte(i + k) & 0x3F);
  }
  // Rejects overlong forms (E0 80 80 yields 0, below 0x800), values above U+10FFFF and surrogates;
  // on any failure i is left at the lead byte.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return std::nullopt;
  }
  i += length;
  return value;
}

// The characters the XML 1.0 Char production allows; other control characters, U+FFFE and U+FFFF
// fail.
bool xml_character(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace

std::filesystem::path login_item_path() {
  std::string name(identity::identifier);
  name += ".plist";
  return home_folder() / "Library" / "LaunchAgents" / name;
}

std::optional<std::filesystem::path> enclosing_bundle(const std::filesystem::path& executable) {
  for (std::filesystem::path path = executable;; path = path.parent_path()) {
    const std::string name = path.filename().native();
    const std::size_t dot = name.rfind('.');
    // The name must end in exactly "app" after a non-leading dot: "Lumivane.app" matches, while
    // ".app" and "x.apps" do not.
    if (dot != std::string::npos && dot != 0 &&
        name.compare(dot + 1, std::string::npos, "app") == 0) {
      return path;
    }
    // Ends at the root or an empty path; e.g. /Applications/Lumivane.app/Contents/MacOS/lumivane
    // climbs three levels to /Applications/Lumivane.app.
    if (!path.has_relative_path() || path.parent_path() == path) return std::nullopt;
  }
}

std::expected<std::string, std::string> login_item_text(const std::filesystem::path& bundle) {
  const std::string& raw = bundle.native();
  std::string escaped;
  for (std::size_t i = 0; i < raw.size();) {
    const std::size_t start = i;
    const auto c = next_code_point(raw, i);
    if (!c) return std::unexpected(write_failure(app::texts::path_not_utf8));
    if (!xml_character(*c)) {
      return std::unexpected(write_failure(app::texts::path_forbidden_character));
    }
    switch (*c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      default:
        // Characters that need no escape are copied as their original bytes, the whole sequence
        // from start to i.
        escaped.append(raw, start, i - start);
    }
  }
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n"
      "<dict>\n"
      "  <key>Label</key><string>";
  text += identity::identifier;
  text +=
      "</string>\n"
      "  <key>ProgramArguments</key><array><string>/usr/bin/open</string><string>-g</string>"
      "<string>";
  text += escaped;
  text +=
      "</string><string>--args</string><string>--autostart</string></array>\n"
      "  <key>RunAtLoad</key><true/>\n"
      "</dict>\n"
      "</plist>\n";
  return text;
}

std::expected<void, std::string> set_login_item_for(
    bool on, const std::optional<std::filesystem::path>& executable) {
  const std::filesystem::path path = login_item_path();
  // Removal errors, a missing file included, are ignored, so turning the item off always succeeds.
  if (!on) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return {};
  }
  if (!executable) return std::unexpected(std::string(app::texts::bundle_needed));
  const auto bundle = enclosing_bundle(*executable);
  if (!bundle) return std::unexpected(std::string(app::texts::bundle_needed));
  auto text = login_item_text(*bundle);
  if (!text) return std::unexpected(std::move(text.error()));

  if (path.has_parent_path()) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) return std::unexpected(os_error_text(error.value()));
  }
  // Written beside the file and renamed over it: a failed write never leaves half a file.
  std::filesystem::path sibling = path;
  sibling += ".tmp";
  {
    std::ofstream out(sibling, std::ios::binary | std::ios::trunc);
    if (!out) return std::unexpected(write_failure(last_os_error_text()));
    out.write(text->data(), static_cast<std::streamsize>(text->size()));
    out.flush();
    if (!out) {
      // errno is saved before the cleanup remove, which could overwrite it.
      const int saved = errno;
      std::error_code ignored;
      std::filesystem::remove(sibling, ignored);
      return std::unexpected(write_failure(os_error_text(saved)));
    }
  }
  if (std::rename(sibling.c_str(), path.c_str()) != 0) {
    const int saved = errno;
    std::error_code ignored;
    std::filesystem::remove(sibling, ignored);
    return std::unexpected(write_failure(os_error_text(saved)));
  }
  return {};
}

std::expected<void, std::string> set_login_item(bool on) {
  // The executable is only looked up when turning the item on.
  return set_login_item_for(on, on ? running_executable() : std::nullopt);
}

}  // namespace lumivane
