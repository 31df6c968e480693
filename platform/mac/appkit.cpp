/*
 * Serves AppKit-like queries from the emulated machine's document. Each public call first passes
 * the main-thread check, which counts and records a refusal when it fails, then takes any injected
 * fault for that call, then reads the current document, or for hide changes it inside
 * machine::transact. The probe lives in one heap slot shared by all threads under its mutex, and
 * the refusal count is a process-wide atomic. Faults are taken only after the thread check, so a
 * refused call leaves them for a later one.
 */
#include "platform/mac/appkit.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "platform/mac/internal.hpp"

namespace lumivane::mac::appkit {

namespace {

using internal::is_true;
using internal::json;
using internal::member;

struct ProbeSlot {
  std::mutex mutex;
  MainThreadProbe probe;
};

ProbeSlot& probe_slot() {
  static auto* slot = new ProbeSlot();  // never destroyed: detached threads may still ask
  return *slot;
}

// Counted with relaxed order: it is only a total and orders nothing else.
std::atomic<std::int64_t> refusals{0};

// On the main thread: true. Off it: records the refusal and answers false.
bool allowed(std::string_view call) {
  if (on_main_thread()) return true;
  refusals.fetch_add(1, std::memory_order_relaxed);
  machine::record_fault(call, "off_main_thread",
                        {{"thread", static_cast<std::int64_t>(::syscall(SYS_gettid))}});
  return false;
}

struct Outcome {
  bool refused = false;       // answer nothing
  bool missing_name = false;  // localizedName absent
};

// Takes the fault queued for this call, applies its delay, then maps kind error to a refusal and
// missing_name to dropped names; any other kind sets neither flag.
Outcome faults(std::string_view call, const json& context) {
  Outcome outcome;
  if (auto fault = machine::take_fault(call, context)) {
    internal::apply_delay(*fault);
    const std::string kind = internal::kind_of(*fault);
    outcome.refused = kind == "error";
    outcome.missing_name = kind == "missing_name";
  }
  return outcome;
}

RunningApplication from_json(const json& app, bool missing_name) {
  RunningApplication result;
  // A record without pid gives pid 0; the name is kept only when it is a string and no
  // missing_name fault is active, and bundle_identifier stays empty when absent.
  result.pid = static_cast<pid_t>(internal::number_or(app, "pid", 0));
  const json* name = member(app, "name");
  if (name && name->is_string() && !missing_name) result.localized_name = name->get<std::string>();
  const json* bundle = member(app, "bundle_id");
  if (bundle && bundle->is_string()) result.bundle_identifier = bundle->get<std::string>();
  result.hidden = is_true(app, "hidden");
  return result;
}

// Measures y up from the bottom of the main display instead of down from its top: with main_height
// 1080, y 0 and h 25 it gives y 1055.
Rect flipped(const Rect& r, double main_height) {
  return {r.x, main_height - (r.y + r.h), r.w, r.h};
}

}  // namespace

void set_main_thread_probe(MainThreadProbe probe) {
  auto& slot = probe_slot();
  std::lock_guard lock(slot.mutex);
  slot.probe = std::move(probe);
}

bool on_main_thread() {
  MainThreadProbe probe;
  {
    auto& slot = probe_slot();
    std::lock_guard lock(slot.mutex);
    // Copied under the lock and called after it, so a slow probe never blocks
    // set_main_thread_probe, and a probe that calls on_main_thread again cannot deadlock.
    probe = slot.probe;
  }
  if (probe) return probe();
  // On Linux the first thread's id equals the process id.
  return ::syscall(SYS_gettid) == ::getpid();
}

std::int64_t off_main_thread_refusals() { return refusals.load(std::memory_order_relaxed); }

std::optional<RunningApplication> frontmost_application() {
  if (!allowed("appkit.frontmost_application")) return std::nullopt;
  Outcome outcome = faults("appkit.frontmost_application", json::object());
  auto doc = internal::current();
  if (outcome.refused || !doc) return std::nullopt;
  const json* pid = member(*doc, "frontmost_pid");
  // frontmost_pid is null once hide found no other visible regular application, and the answer is
  // then empty.
  if (pid == nullptr || !pid->is_number_integer()) return std::nullopt;
  const json* app = machine::find_application(*doc, pid->get<std::int64_t>());
  if (app == nullptr) return std::nullopt;
  return from_json(*app, outcome.missing_name);
}

std::vector<RunningApplication> running_applications() {
  if (!allowed("appkit.running_applications")) return {};
  Outcome outcome = faults("appkit.running_applications", json::object());
  auto doc = internal::current();
  if (outcome.refused || !doc) return {};
  std::vector<RunningApplication> result;
  if (const json* apps = member(*doc, "applications"); apps && apps->is_array()) {
    for (const auto& app : *apps) result.push_back(from_json(app, outcome.missing_name));
  }
  return result;
}

bool hide(const RunningApplication& application) {
  if (!allowed("appkit.hide")) return false;
  if (faults("appkit.hide", {{"pid", application.pid}}).refused) return false;
  auto hidden = machine::transact([&](machine::Document& doc) {
    json* app = machine::find_application(doc, application.pid);
    if (app == nullptr) return false;
    (*app)["hidden"] = true;
    // The target is already marked hidden, so the search below skips it; when no visible regular
    // application is left, frontmost_pid becomes null.
    if (doc.value("frontmost_pid", json()) == application.pid) {
      json next = nullptr;
      for (const auto& other : doc["applications"]) {
        if (other.value("policy", json()) == "regular" && !is_true(other, "hidden")) {
          next = other.value("pid", json());
          break;
        }
      }
      doc["frontmost_pid"] = next;
    }
    return true;
  });
  // False also when transact gives no value.
  return hidden && *hidden;
}

std::vector<Screen> screens() {
  if (!allowed("appkit.screens")) return {};
  Outcome outcome = faults("appkit.screens", json::object());
  auto doc = internal::current();
  if (outcome.refused || !doc) return {};
  const json* displays = member(*doc, "displays");
  if (displays == nullptr || !displays->is_array() || displays->empty()) return {};

  const std::uint32_t main_id = machine::main_display_id(*doc);
  const json* main = machine::find_display(*doc, main_id);
  // Without a main display the height is 0, so every y becomes -(y + h).
  const double main_height = main ? machine::display_bounds(*main).h : 0;
  auto screen_of = [&](const json& display) {
    Screen screen;
    const json* name = member(display, "name");
    if (name && name->is_string() && !outcome.missing_name) {
      screen.localized_name = name->get<std::string>();
    }
    screen.frame = flipped(machine::display_bounds(display), main_height);
    screen.visible_frame = flipped(machine::work_area(*doc, display), main_height);
    return screen;
  };

  std::vector<Screen> result;
  if (main) result.push_back(screen_of(*main));
  for (const auto& display : *displays) {
    // Compared by address, so main must point into this document's displays array for the main
    // screen to be listed once.
    if (&display != main) result.push_back(screen_of(display));
  }
  return result;
}

}  // namespace lumivane::mac::appkit
