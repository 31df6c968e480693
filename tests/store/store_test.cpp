/*
 * Tests SettingsStore's delayed saving. update changes the settings in memory and marks them
 * changed. run_writer, on its own thread, waits write_delay after a mark and then writes once,
 * while save writes immediately. The fixture counts writes through on_save and reads the file back
 * with load_settings_file. Other cases cover a failed save that stays pending with its message,
 * and the effect of poisoning each of the store's three locks.
 */
#include "src/store/store.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "src/store/data_file.hpp"
#include "tests/common/temp_home.hpp"

namespace lumivane {
namespace {

using namespace std::chrono_literals;

// A store with a short write delay, its writer thread running, and a count of its writes.
class StoreTest : public ::testing::Test {
 protected:
  // Kept short so tests run fast. Waiting three times this long is taken as proof that no further
  // write is coming.
  static constexpr auto delay = 300ms;

  // on_save is wrapped so every write is counted before the test's own hook runs. The writer
  // thread is started only after the store exists, since it reaches the store through store_.
  void start(std::function<void()> on_save = {}) {
    StoreOptions options;
    options.data_path = dir_.path() / "Lumivane.data";
    options.write_delay = delay;
    options.on_save = [this, on_save = std::move(on_save)] {
      ++writes_;
      if (on_save) on_save();
    };
    store_.emplace(std::move(options));
    writer_ = std::thread([this] { store_->run_writer(); });
  }

  // The writer is told to stop before join, because join waits for run_writer to return. Tests
  // that never called start have no thread to join.
  void TearDown() override {
    if (writer_.joinable()) {
      store_->stop_writer();
      writer_.join();
    }
  }

  // Waits (generously, for loaded machines) until the count reaches `count`.
  bool wait_for_writes(int count, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // Polls every 10 ms until the count is reached or the limit passes.
    while (writes_ < count && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(10ms);
    }
    return writes_ >= count;
  }

  Settings on_disk() { return load_settings_file(store_->data_path()); }

  testing::TempDir dir_;
  // Optional so that start can build the store with each test's own hook.
  std::optional<SettingsStore> store_;
  std::thread writer_;
  std::atomic<int> writes_{0};
};

TEST_F(StoreTest, NothingIsWrittenWithoutAChange) {
  start();
  std::this_thread::sleep_for(3 * delay);
  EXPECT_EQ(writes_, 0);
  EXPECT_FALSE(std::filesystem::exists(store_->data_path()));
}

// Both changes land within one delay, so they merge into a single write holding both.
TEST_F(StoreTest, ChangesWithinTheDelayMakeOneWrite) {
  start();
  store_->update([](Settings& s) { s.general.theme = "dark"; });
  store_->update([](Settings& s) { s.power.keep_awake = true; });
  ASSERT_TRUE(wait_for_writes(1));
  std::this_thread::sleep_for(3 * delay);
  EXPECT_EQ(writes_, 1);
  EXPECT_EQ(on_disk().general.theme, "dark");
  EXPECT_TRUE(on_disk().power.keep_awake);
}

// The hook changes gap once, with exchange preventing a repeat, while the first save is running.
// That new mark causes exactly one more write, leaving 12 in the file.
TEST_F(StoreTest, AChangeDuringASaveMakesASecondWrite) {
  std::atomic<bool> changed{false};
  start([&] {
    if (!changed.exchange(true)) {
      store_->update([](Settings& s) { s.windows.gap = 12; });
    }
  });
  store_->update([](Settings& s) { s.windows.gap = 10; });
  ASSERT_TRUE(wait_for_writes(2));
  std::this_thread::sleep_for(3 * delay);
  EXPECT_EQ(writes_, 2);
  EXPECT_EQ(on_disk().windows.gap, 12u);
}

// save writes at once and clears the mark, so the delayed writer later has nothing to do.
TEST_F(StoreTest, TheExitSaveWritesAtOnceAndTheWriterThenFindsNothing) {
  start();
  store_->update([](Settings& s) { s.general.theme = "light"; });
  store_->save();
  EXPECT_EQ(writes_, 1);
  EXPECT_EQ(on_disk().general.theme, "light");
  std::this_thread::sleep_for(3 * delay);
  EXPECT_EQ(writes_, 1);
}

TEST_F(StoreTest, AFailedSaveIsReportedKeptPendingAndClearedByALaterSuccess) {
  // A regular file sits where the data folder should be, so creating the data file fails. No
  // writer thread runs here; only save writes.
  testing::write_file(dir_.path() / "blocker", "a file where a folder should be");
  StoreOptions options;
  options.data_path = dir_.path() / "blocker" / "Lumivane.data";
  SettingsStore store(std::move(options));
  store.update([](Settings& s) { s.general.theme = "dark"; });
  store.save();
  // The message is a fixed prefix followed by the operating system's own text.
  EXPECT_EQ(store.storage_error(),
            "Enregistrement des réglages impossible : Not a directory (os error 20)");
  EXPECT_TRUE(*store.dirty_lock().lock());  // still pending: the next pass tries again

  std::filesystem::remove(dir_.path() / "blocker");
  std::filesystem::create_directory(dir_.path() / "blocker");
  store.save();
  EXPECT_EQ(store.storage_error(), std::nullopt);
  EXPECT_EQ(load_settings_file(store.data_path()).general.theme, "dark");
}

// An exception thrown inside update poisons the settings lock. After that, snapshot gives the
// defaults instead of the half-changed data, and replace is refused with the poisoned-lock
// message.
TEST_F(StoreTest, APoisonedSettingsLock) {
  start();
  store_->update([](Settings& s) { s.general.theme = "dark"; });
  store_->save();
  ASSERT_EQ(writes_, 1);
  EXPECT_THROW(store_->update([](Settings& s) {
    s.general.theme = "half-changed";
    throw std::runtime_error("failed while holding the settings");
  }),
               std::runtime_error);
  ASSERT_TRUE(store_->settings_lock().poisoned());

  EXPECT_EQ(store_->snapshot(), Settings{});
  auto replaced = store_->replace(Settings{});
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error(), "poisoned lock: another task failed inside");
  // A change in place is still made, but the defaults never overwrite the user's file.
  store_->update([](Settings& s) { s.windows.gap = 3; });
  EXPECT_EQ(store_->settings_lock().lock()->windows.gap, 3u);
  store_->save();
  std::this_thread::sleep_for(3 * delay);
  EXPECT_EQ(writes_, 1);
  EXPECT_EQ(on_disk().general.theme, "dark");
}

// A poisoned change flag makes run_writer return by itself, so join needs no stop_writer. The flag
// is left false and nothing is written.
TEST_F(StoreTest, APoisonedChangedFlagEndsTheWriter) {
  start();
  store_->dirty_lock().poison();
  store_->mark_dirty();  // wakes the writer, which finds the mark and ends
  writer_.join();
  EXPECT_FALSE(*store_->dirty_lock().lock());
  std::this_thread::sleep_for(delay);
  EXPECT_EQ(writes_, 0);
}

// With the error lock poisoned, the failed save's message is dropped instead of being recorded.
TEST_F(StoreTest, APoisonedErrorLockDropsTheOutcome) {
  testing::write_file(dir_.path() / "blocker", "x");
  StoreOptions options;
  options.data_path = dir_.path() / "blocker" / "Lumivane.data";
  SettingsStore store(std::move(options));
  store.storage_error_lock().poison();
  store.mark_dirty();
  store.save();
  EXPECT_EQ(store.storage_error(), std::nullopt);
}

}  // namespace
}  // namespace lumivane
