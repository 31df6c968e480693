#include "src/store/store.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <mutex>

#include "foundation/support/home.hpp"
#include "foundation/support/os_error.hpp"
#include "foundation/support/threads.hpp"
#include "src/store/data_file.hpp"
#include "src/store/settings_json.hpp"
#include "src/store/texts.hpp"

namespace lumivane {

std::filesystem::path default_data_path() {
  return home_folder() / "Library/Application Support/Lumivane" / "Lumivane.data";
}

namespace {

void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

std::string save_failure(const std::string& reason) {
  return std::string(store::texts::save_failed) + reason;
}

}  // namespace

SettingsStore::SettingsStore(StoreOptions options) : options_(std::move(options)) {
  std::error_code ignored;
  std::filesystem::create_directories(options_.data_path.parent_path(), ignored);
  lock_folder();
  const auto old = path_with_suffix(options_.data_path, ".old");
  const auto fresh = path_with_suffix(options_.data_path, ".new");
  std::optional<Settings> loaded = try_load_settings_file(options_.data_path);
  if (options_.tidy_siblings && !memory_only_) {
    // A crash between the fallback's two renames leaves the last good file as ".old".
    if (!loaded) {
      if (auto parked = try_load_settings_file(old)) {
        std::filesystem::rename(old, options_.data_path, ignored);
        if (!ignored) loaded = std::move(parked);
      }
    }
    remove_quietly(old);
    remove_quietly(fresh);
  }
  *settings_.lock() = loaded ? std::move(*loaded) : Settings{};
}

// Every writer uses the same ".new" sibling: two at once would corrupt the file. Only a lock
// held elsewhere makes the store memory-only; any other failure is left to the writes, which
// report their own error, and the next save tries again.
void SettingsStore::lock_folder() {
  auto folder = options_.data_path.parent_path();
  if (folder.empty()) folder = ".";
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return;
  int locked;
  while ((locked = ::flock(fd.get(), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (locked == 0) {
    folder_lock_ = std::move(fd);
  } else if (errno == EWOULDBLOCK) {
    memory_only_ = true;
    auto error = storage_error_.lock();
    if (!error.poisoned()) *error = save_failure(os_error_text(EAGAIN));
  }
}

Settings SettingsStore::snapshot() {
  auto settings = settings_.lock();
  if (settings.poisoned()) return Settings{};
  return *settings;
}

Settings SettingsStore::update(const std::function<void(Settings&)>& change) {
  Settings copy;
  {
    auto settings = settings_.lock();
    change(*settings);
    copy = *settings;
  }
  mark_dirty();
  return copy;
}

std::expected<Settings, std::string> SettingsStore::replace(Settings next) {
  auto settings = settings_.lock();
  if (settings.poisoned()) return std::unexpected("poisoned lock: another task failed inside");
  next.version = 1;
  *settings = std::move(next);
  return *settings;
}

void SettingsStore::mark_dirty() {
  {
    auto dirty = dirty_.lock();
    if (!dirty.poisoned()) *dirty = true;
  }
  dirty_signal_.notify_one();
}

void SettingsStore::save() {
  auto saving = save_lock_.lock();  // a poisoned mark changes nothing here
  {
    auto dirty = dirty_.lock();
    if (!*dirty) return;
    *dirty = false;
  }
  Settings copy;
  {
    auto settings = settings_.lock();
    // Writing the defaults that a poisoned lock stands for would overwrite the user's file.
    if (settings.poisoned()) return;
    copy = *settings;
  }
  if (!memory_only_ && !folder_lock_.valid()) lock_folder();
  if (memory_only_) {
    // The other process owns the file; the change stays in memory and says so every time.
    auto error = storage_error_.lock();
    if (!error.poisoned()) *error = save_failure(os_error_text(EAGAIN));
    return;
  }
  if (options_.on_save) options_.on_save();
  std::string payload;
  serialize_settings(payload, copy);
  auto written = write_data_file(options_.data_path, payload);
  if (!written) {
    {
      auto dirty = dirty_.lock();
      *dirty = true;
    }
    dirty_signal_.notify_one();
  }
  auto error = storage_error_.lock();
  if (error.poisoned()) return;
  if (written) {
    error->reset();
  } else {
    *error = save_failure(written.error());
  }
}

std::optional<std::string> SettingsStore::storage_error() {
  auto error = storage_error_.lock();
  if (error.poisoned()) return std::nullopt;
  return *error;
}

void SettingsStore::run_writer() {
  while (true) {
    {
      auto dirty = dirty_.lock();
      while (true) {
        if (dirty.poisoned() || stopping_) return;
        if (*dirty) break;
        dirty_signal_.wait(dirty.native());
      }
    }
    // Every change made meanwhile lands in the same write.
    std::this_thread::sleep_for(options_.write_delay);
    save();
  }
}

void SettingsStore::stop_writer() {
  {
    auto dirty = dirty_.lock();
    stopping_ = true;
  }
  dirty_signal_.notify_all();
}

namespace {

std::once_flag store_once;
SettingsStore* the_store = nullptr;  // leaked on purpose: the writer thread outlives main

}  // namespace

void start_store(bool another_instance_running) {
  std::call_once(store_once, [another_instance_running] {
    StoreOptions options;
    options.data_path = default_data_path();
    options.tidy_siblings = !another_instance_running;
    the_store = new SettingsStore(std::move(options));
    spawn_detached("settings writer", [] { the_store->run_writer(); });
  });
}

void ensure_store_writer() { start_store(false); }

SettingsStore& settings_store() {
  ensure_store_writer();
  return *the_store;
}

Settings settings_snapshot() { return settings_store().snapshot(); }

Settings update_settings(const std::function<void(Settings&)>& change) {
  return settings_store().update(change);
}

void mark_settings_dirty() { settings_store().mark_dirty(); }

void save_settings_file() { settings_store().save(); }

std::filesystem::path data_path() { return settings_store().data_path(); }

std::optional<std::string> storage_error() { return settings_store().storage_error(); }

bool store_writes() { return settings_store().writes(); }

}  // namespace lumivane
