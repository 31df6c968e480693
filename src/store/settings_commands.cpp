/*
 * Runs the settings commands: save, reset and import all go through apply_settings, which checks
 * the export size, swaps the document into the store under one process-wide turn, fires keep-awake
 * and login-item effects only for values that changed, then runs after_apply outside the turn. An
 * import reads a capped file, checks it is UTF-8 and parses it before applying. An export
 * serializes the indented document and writes it to a hidden sibling, which is synced and then
 * renamed over the target. install_settings_effects and in_settings_turn take the same turn as
 * apply_settings.
 */
#include "src/store/settings_commands.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <nlohmann/json.hpp>

#include "foundation/support/os_error.hpp"
#include "foundation/support/unique_fd.hpp"
#include "foundation/support/utf8.hpp"
#include "src/store/data_file.hpp"
#include "src/store/settings_json.hpp"
#include "src/store/store.hpp"
#include "src/store/texts.hpp"

namespace lumivane {

namespace {

// Two applies at once would each compare against a stale document and switch keep-awake or
// the login item the wrong way; they take turns up to the side effects on the main thread.
std::mutex& apply_turn() {
  // Allocated and never freed, so the mutex stays usable by any thread even while static objects
  // are destroyed at exit.
  static auto* turn = new std::mutex;
  return *turn;
}

SettingsEffects& effects() {
  // Kept the same way; it is written only by install_settings_effects, and read by apply_settings,
  // both under the turn.
  static auto* installed = new SettingsEffects;
  return *installed;
}

// A text argument becomes a path; a NUL inside would silently cut it short.
std::expected<std::filesystem::path, std::string> path_of(const std::string& text) {
  // Answers the system's EINVAL text, which each caller puts after its own prefix.
  if (text.find('\0') != std::string::npos) return std::unexpected(os_error_text(EINVAL));
  return std::filesystem::path(text);
}

// A document is kept only while its export would import again: the same cap bounds both.
std::string export_text(const Settings& settings) {
  std::string text;
  serialize_settings_pretty(text, settings);
  return text;
}

static_assert(import_size_cap == 16u << 20, "the refusal texts say 16 Mio");
// A document of exactly import_size_cap bytes still passes.
bool importable(std::string_view exported) { return exported.size() <= import_size_cap; }

std::expected<void, std::string> write_through_sibling(const std::filesystem::path& path,
                                                       std::string_view content) {
  // Shared by every call in the process; together with the pid it keeps sibling names distinct
  // across threads and across processes writing beside the same target.
  static std::atomic<unsigned> counter{0};
  const auto folder = path.parent_path();
  std::filesystem::path sibling;
  UniqueFd fd;
  // Up to 100 names are tried. Only EEXIST moves on to the next number; any other open failure
  // stops at once and is reported from errno.
  for (int attempt = 0; attempt < 100 && !fd.valid(); ++attempt) {
    sibling = folder / ("." + path.filename().string() + ".tmp-" + std::to_string(::getpid()) +
                        "-" + std::to_string(counter++));
    // O_EXCL never opens something already at that name, so a leftover file or link is never
    // written through.
    fd.reset(::open(sibling.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd.valid() && errno != EEXIST) break;
  }
  if (!fd.valid()) return std::unexpected(last_os_error_text());
  auto fail = [&] {
    // The error text is taken before unlink, which may overwrite errno.
    auto error = std::unexpected(last_os_error_text());
    ::unlink(sibling.c_str());
    return error;
  };
  std::string_view rest = content;
  while (!rest.empty()) {
    // write may take only part of the buffer: with 10 bytes and 6 written, the loop goes round
    // again for the last 4. EINTR retries the same write.
    const ssize_t written = ::write(fd.get(), rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A zero-byte write sets no errno, so it gets its own message instead of last_os_error_text.
      if (written == 0) {
        ::unlink(sibling.c_str());
        return std::unexpected("failed to write whole buffer");
      }
      return fail();
    }
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  // The contents reach the disk before the rename, so the target never shows only part of the new
  // file.
  if (::fsync(fd.get()) != 0) return fail();
  fd.reset();
  // If the rename fails, the target keeps its old content and fail removes the sibling.
  if (::rename(sibling.c_str(), path.c_str()) != 0) return fail();
  return {};
}

}  // namespace

void install_settings_effects(SettingsEffects installed) {
  // Taken so the effects never change while an apply is reading them.
  std::lock_guard turn(apply_turn());
  effects() = installed;
}

std::expected<Settings, std::string> apply_settings(shell::App& app, Settings settings) {
  // Checked before the turn, so an oversized document leaves the store and every effect untouched.
  if (!importable(export_text(settings))) {
    return std::unexpected(std::string(store::texts::settings_too_large));
  }
  Settings applied;
  void (*after_apply)(shell::App&) = nullptr;
  {
    std::lock_guard turn(apply_turn());
    const SettingsEffects& effect = effects();
    // Copied under the turn and called after it is released. after_apply may then call
    // in_settings_turn or apply_settings without blocking on this non-recursive mutex.
    after_apply = effect.after_apply;
    // Taken before replace so the comparisons below see the previous values: keep_awake going from
    // false to true calls keep_awake(true), while true to true calls nothing.
    const Settings old = settings_snapshot();
    auto replaced = settings_store().replace(std::move(settings));
    if (!replaced) return replaced;
    applied = std::move(*replaced);
    // replace does not mark the store changed; without this the writer thread would never save the
    // new document.
    mark_settings_dirty();
    if (effect.keep_awake != nullptr && applied.power.keep_awake != old.power.keep_awake) {
      effect.keep_awake(applied.power.keep_awake);
    }
    if (effect.login_item != nullptr && applied.general.autostart != old.general.autostart) {
      (void)effect.login_item(applied.general.autostart);  // the stored value stays as applied
    }
  }
  if (after_apply != nullptr) after_apply(app);
  return applied;
}

void in_settings_turn(const std::function<void()>& step) {
  std::lock_guard turn(apply_turn());
  step();
}

std::expected<Settings, std::string> read_settings_file(shell::App& app,
                                                        const std::filesystem::path& path) {
  auto text = read_whole_file(path, import_size_cap);
  if (!text) return std::unexpected(std::string(store::texts::read_failed) + text.error());
  // lossy_utf8 replaces invalid sequences, so any difference from the input means the file was not
  // valid UTF-8.
  if (lossy_utf8(*text) != *text) {
    return std::unexpected(std::string(store::texts::read_failed) +
                           "stream did not contain valid UTF-8");
  }
  auto settings = read_settings_text(*text);
  // The parser's message and its position are dropped; only the not_settings text is answered.
  if (!settings) return std::unexpected(std::string(store::texts::not_settings));
  return apply_settings(app, std::move(*settings));
}

Settings get_settings() { return settings_snapshot(); }

std::expected<Settings, std::string> save_settings(shell::App& app, Settings settings) {
  return apply_settings(app, std::move(settings));
}

std::expected<Settings, std::string> reset_settings(shell::App& app) {
  Settings settings;
  // Every other field goes back to its default, including keep_awake and autostart, whose switches
  // apply_settings then turns if they differed.
  settings.general.text_size = settings_snapshot().general.text_size;
  settings.general.theme = settings_snapshot().general.theme;
  return apply_settings(app, std::move(settings));
}

std::expected<void, std::string> export_settings(const std::string& path) {
  const std::string text = export_text(settings_snapshot());
  auto target = path_of(path);
  // The path is checked before the size, so a NUL in the path is reported even for an oversized
  // document.
  if (!target) return std::unexpected(std::string(store::texts::export_failed) + target.error());
  // A document that reached the store by another way (the data file, an in-place change).
  if (!importable(text)) {
    return std::unexpected(std::string(store::texts::export_failed) +
                           std::string(store::texts::export_too_large));
  }
  if (auto written = write_through_sibling(*target, text); !written) {
    return std::unexpected(std::string(store::texts::export_failed) + written.error());
  }
  return {};
}

std::expected<Settings, std::string> import_settings(shell::App& app, const std::string& path) {
  auto source = path_of(path);
  // A NUL in the path gives read_failed plus the EINVAL text, the same prefix as an unreadable
  // file.
  if (!source) return std::unexpected(std::string(store::texts::read_failed) + source.error());
  return read_settings_file(app, *source);
}

}  // namespace lumivane
