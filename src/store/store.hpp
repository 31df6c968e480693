// The process-wide settings store: the settings under a lock, the changed flag, the writer
// thread that folds the changes of 1.5 s into one write of the data file, the last save error.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "foundation/support/poisonable.hpp"
#include "foundation/support/unique_fd.hpp"
#include "src/store/settings.hpp"

namespace lumivane {

struct StoreOptions {
  std::filesystem::path data_path;
  std::chrono::milliseconds write_delay{1500};
  // Off when another instance holds the single-instance lock: its files are left alone.
  bool tidy_siblings = true;
  // Called by every save that found changes, before it writes (tests: count, pause, change).
  std::function<void()> on_save;
};

// home folder / "Library/Application Support/Lumivane" / "Lumivane.data"
std::filesystem::path default_data_path();

// One store. The program has exactly one (below); tests build their own.
class SettingsStore {
 public:
  // Creates the data folder and locks it for the store's lifetime; then restores ".old" when
  // the data file is missing or invalid, removes the stale ".old" and ".new" siblings (both
  // only with tidy_siblings and the lock) and loads the file. When another process holds the
  // lock the store lives in memory only: it never writes and its storage error says why.
  explicit SettingsStore(StoreOptions options);
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // A copy; the defaults when the settings lock is poisoned.
  Settings snapshot();
  // Changes members in place (also under a poisoned lock), marks the store changed, answers a
  // copy after the change.
  Settings update(const std::function<void(Settings&)>& change);
  // Replaces the whole document with `version` 1 and answers a copy; refused, changing
  // nothing, when the settings lock is poisoned. Does not mark the store changed.
  std::expected<Settings, std::string> replace(Settings settings);
  void mark_dirty();
  // Writes the settings when the store is marked changed, else nothing. A failure is kept in
  // storage_error and leaves the store marked changed, so a later pass tries again.
  void save();

  const std::filesystem::path& data_path() const { return options_.data_path; }
  // False when another process held the data folder's lock at creation.
  bool writes() const { return !memory_only_.load(); }
  std::optional<std::string> storage_error();

  // The writer thread's body: wait for a change, sleep the delay, save; ends when the changed
  // flag's lock is poisoned or stop_writer is called.
  void run_writer();
  void stop_writer();

  // The locks, for tests that poison them.
  Poisonable<Settings>& settings_lock() { return settings_; }
  Poisonable<bool>& dirty_lock() { return dirty_; }
  Poisonable<std::optional<std::string>>& storage_error_lock() { return storage_error_; }

 private:
  StoreOptions options_;
  Poisonable<Settings> settings_;
  Poisonable<bool> dirty_;
  std::condition_variable dirty_signal_;
  Poisonable<bool> save_lock_;  // guards no data: one save at a time
  Poisonable<std::optional<std::string>> storage_error_;
  void lock_folder();

  UniqueFd folder_lock_;  // under save_lock_ once constructed
  std::atomic<bool> memory_only_{false};
  bool stopping_ = false;  // under dirty_
};

// The process-wide store, created on first use with its detached writer thread and never
// destroyed. The application run calls start_store first, saying whether another instance
// holds the single-instance lock; every other operation creates it as if none did.
void start_store(bool another_instance_running);
void ensure_store_writer();
SettingsStore& settings_store();

Settings settings_snapshot();
Settings update_settings(const std::function<void(Settings&)>& change);
void mark_settings_dirty();
void save_settings_file();
std::filesystem::path data_path();
std::optional<std::string> storage_error();
// Whether the process-wide store writes the data file (see SettingsStore::writes).
bool store_writes();

}  // namespace lumivane
