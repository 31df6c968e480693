/*
 * Keeps the emulated Mac's whole state as one JSON object in machine.json under a folder in the
 * home directory. A flock on machine.lock guards it: shared for reads, exclusive for changes.
 * snapshot reads through a per-process cache keyed by path and exact file bytes. update loads
 * under the exclusive lock, applies a change, bumps "generation" and replaces the file via rename.
 * A missing or unparsable file is seeded. The same lock guards an appended, size-bounded
 * JSON-lines log and the fault list. Lookup helpers find displays, applications and windows and
 * compute usable screen areas.
 */
#include "platform/mac/machine.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <system_error>

#include "json/writer.hpp"
#include "platform/mac/internal.hpp"
#include "support/home.hpp"
#include "support/utf8.hpp"

namespace lumivane::mac::machine {

namespace {

using nlohmann::json;

// Formats an error as the action, the path and the strerror text for the given errno value.
std::string errno_text(std::string_view what, const std::filesystem::path& path, int error) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

// Holds machine.lock shared or exclusive for its lifetime.
class FileLock {
 public:
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  }

  // create_directories returns true only when it made the folder, so permissions are narrowed only
  // on a folder it just created. flock is retried when a signal interrupts it, and on any other
  // error the descriptor is closed before returning.
  static std::expected<FileLock, std::string> take(bool exclusive) {
    std::error_code ec;
    if (std::filesystem::create_directories(folder(), ec)) {
      std::filesystem::permissions(folder(), std::filesystem::perms::owner_all, ec);
    }
    if (ec) return std::unexpected("cannot create " + folder().string() + ": " + ec.message());
    const auto path = lock_file();
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(errno_text("cannot open", path, errno));
    while (::flock(fd, exclusive ? LOCK_EX : LOCK_SH) != 0) {
      if (errno != EINTR) {
        int error = errno;
        ::close(fd);
        return std::unexpected(errno_text("cannot lock", path, error));
      }
    }
    return FileLock(fd);
  }

  // The moved-from lock gets -1, so only one destructor closes the descriptor and releases the
  // lock.
  FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_;
};

// nullopt when the file does not exist.
std::expected<std::optional<std::string>, std::string> read_bytes(
    const std::filesystem::path& path) {
  // Returns three outcomes: an error, nullopt for a missing file, or the bytes (possibly empty).
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<std::string>{};
    return std::unexpected(errno_text("cannot open", path, errno));
  }
  std::string bytes;
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    // An interrupted read is simply retried; 0 means end of file.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      ::close(fd);
      return std::unexpected(errno_text("cannot read", path, error));
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return std::optional<std::string>(std::move(bytes));
}

// Writes a sibling and renames it over `path`, so readers see the old or the new file whole.
std::expected<void, std::string> write_replace(const std::filesystem::path& path,
                                               std::string_view bytes) {
  // The temporary is a sibling, so rename stays within one filesystem and replaces the target in
  // one step under POSIX.
  auto temp = path;
  temp += ".new";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(errno_text("cannot create", temp, errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    // Loops because write may store fewer bytes than asked; done tracks the offset already
    // written.
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      ::close(fd);
      return std::unexpected(errno_text("cannot write", temp, error));
    }
    done += static_cast<std::size_t>(n);
  }
  // Close errors count as write failures, because buffered data may only fail on close.
  if (::close(fd) != 0) return std::unexpected(errno_text("cannot write", temp, errno));
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    return std::unexpected(errno_text("cannot replace", path, errno));
  }
  return {};
}

// Strings (and keys) that are not valid UTF-8 get U+FFFD in place of the bad bytes, so that the
// text always parses back: the tools store what their command lines hand them.
void make_valid_utf8(json& value) {
  if (value.is_string()) {
    auto& text = value.get_ref<std::string&>();
    if (std::string valid = lumivane::lossy_utf8(text); valid != text) text = std::move(valid);
  } else if (value.is_array()) {
    for (auto& element : value) make_valid_utf8(element);
  } else if (value.is_object()) {
    // Keys cannot be changed in place, so when any key needs repair the object is rebuilt with
    // repaired keys. If two keys become equal, the one visited later overwrites the other.
    bool renamed = false;
    for (auto& [key, member] : value.items()) {
      make_valid_utf8(member);
      renamed = renamed || lumivane::lossy_utf8(key) != key;
    }
    if (!renamed) return;
    json fixed = json::object();
    for (auto& [key, member] : value.items()) fixed[lumivane::lossy_utf8(key)] = std::move(member);
    value = std::move(fixed);
  }
}

// Takes the document by value, so the caller's copy keeps its original strings.
std::string json_text(Document doc, lumivane::json::Layout layout) {
  make_valid_utf8(doc);
  return lumivane::json::to_text(doc, layout);
}

// Also leaves `doc` as it will read back, for the cache.
std::string document_text(Document& doc) {
  make_valid_utf8(doc);
  return lumivane::json::to_text(doc, lumivane::json::Layout::indented) + "\n";
}

// This process's last parse, keyed by the file and its bytes.
struct Cache {
  std::mutex mutex;
  std::filesystem::path path;
  std::string bytes;
  std::shared_ptr<const Document> doc;
};

Cache& cache() {
  static auto* instance = new Cache();  // never destroyed: detached threads may still read
  return *instance;
}

// Compares the whole content string on each call, which is cheaper than parsing it again. Returns
// null on a miss.
std::shared_ptr<const Document> cached(const std::filesystem::path& path,
                                       const std::string& bytes) {
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  if (c.doc && c.path == path && c.bytes == bytes) return c.doc;
  return nullptr;
}

void remember(const std::filesystem::path& path, std::string bytes,
              std::shared_ptr<const Document> doc) {
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  c.path = path;
  c.bytes = std::move(bytes);
  c.doc = std::move(doc);
}

// Anything other than a parseable JSON object, including a valid array or number, counts as
// broken.
std::optional<Document> parse_document(const std::string& bytes) {
  auto doc = json::parse(bytes, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  return doc;
}

// With the exclusive lock held: the document, seeded (and written) when missing or broken.
std::expected<Document, std::string> load_locked() {
  const auto path = state_file();
  auto bytes = read_bytes(path);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (*bytes) {
    if (auto hit = cached(path, **bytes)) return *hit;
    if (auto doc = parse_document(**bytes)) return std::move(*doc);
    auto broken = path;
    broken += ".broken";
    std::cerr << "emulated Mac: " << path.string() << " is not a JSON object; kept as "
              << broken.string() << " and seeded again\n";
    ::rename(path.c_str(), broken.c_str());
  }
  Document doc = seed();
  std::string text = document_text(doc);
  if (auto written = write_replace(path, text); !written) {
    return std::unexpected(std::move(written.error()));
  }
  remember(path, std::move(text), std::make_shared<const Document>(doc));
  return doc;
}

// Milliseconds since the Unix epoch by the system clock.
std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A trailing '*' turns the fault's "call" into a prefix; otherwise the call names must match
// exactly.
bool call_matches(const json& fault, std::string_view call) {
  auto it = fault.find("call");
  if (it == fault.end() || !it->is_string()) return false;
  const auto& name = it->get_ref<const std::string&>();
  if (!name.empty() && name.back() == '*') {
    return call.substr(0, name.size() - 1) == std::string_view(name).substr(0, name.size() - 1);
  }
  return name == call;
}

// An array in "match" only has to be a prefix of the actual array; other values compare by
// equality.
bool value_matches(const json& wanted, const json& actual) {
  if (wanted.is_array() && actual.is_array()) {
    if (wanted.size() > actual.size()) return false;
    return std::equal(wanted.begin(), wanted.end(), actual.begin());
  }
  return wanted == actual;
}

// Every key of the fault's "match" object must be present in the context with a matching value; a
// missing or null "match" matches everything.
bool context_matches(const json& fault, const json& context) {
  auto it = fault.find("match");
  if (it == fault.end() || it->is_null()) return true;
  if (!it->is_object()) return false;
  for (const auto& [key, wanted] : it->items()) {
    if (!context.is_object()) return false;
    auto found = context.find(key);
    if (found == context.end() || !value_matches(wanted, *found)) return false;
  }
  return true;
}

// Returns the fallback when the key is absent or not numeric; a floating value is converted to an
// integer by the JSON library.
std::int64_t integer_member(const json& object, const char* key, std::int64_t fallback) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return fallback;
  return it->get<std::int64_t>();
}

double number_or(const json& object, const char* key, double fallback) {
  auto it = object.find(key);
  return it != object.end() && it->is_number() ? it->get<double>() : fallback;
}

bool is_true(const json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

// The returned view points into object, so it is valid only while that member is unchanged.
std::string_view text_or(const json& object, const char* key, std::string_view fallback) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? std::string_view(it->get_ref<const std::string&>())
                                               : fallback;
}

json rect_json(double x, double y, double w, double h) {
  return {{"x", x}, {"y", y}, {"w", w}, {"h", h}};
}

// Seeded windows start visible and resizable, with an empty "refuse" list.
json window(std::int64_t id, std::string_view title, double x, double y, double w, double h) {
  return {{"id", id},
          {"title", title},
          {"x", x},
          {"y", y},
          {"w", w},
          {"h", h},
          {"minimized", false},
          {"resizable", true},
          {"refuse", json::array()}};
}

// "process_name" starts equal to name; seed overrides it where they differ.
json application(std::int64_t pid, std::string_view name, std::string_view bundle,
                 std::string_view policy, json windows, json focused, json main) {
  return {{"pid", pid},
          {"name", name},
          {"bundle_id", bundle},
          {"process_name", name},
          {"policy", policy},
          {"hidden", false},
          {"self", false},
          {"focused_window", std::move(focused)},
          {"main_window", std::move(main)},
          {"windows", std::move(windows)}};
}

// A negative volume leaves no main-element volume, and channels adds per-channel keys. For
// example, scope(-1, false, {"1":0.7,"2":0.7}) gives volume keys "1" and "2" only and no "mute",
// so element 0 volume and mute resolve as unknown. Every scope gets one stream and an empty fixed
// list.
json scope(double volume_or_negative, bool with_mute, json channels = nullptr) {
  json volume = json::object();
  if (volume_or_negative >= 0) volume["0"] = volume_or_negative;
  if (channels.is_object()) volume.update(channels);
  json s = {{"streams", 1}, {"volume", std::move(volume)}, {"fixed", json::array()}};
  if (with_mute) s["mute"] = 0;
  return s;
}

}  // namespace

std::filesystem::path folder() { return lumivane::home_folder() / ".emulated-mac"; }
std::filesystem::path state_file() { return folder() / "machine.json"; }
std::filesystem::path lock_file() { return folder() / "machine.lock"; }
std::filesystem::path log_file() { return folder() / "log.jsonl"; }

// Builds the initial document. Its cross-references agree: default_output 46 and default_input 38
// name devices with streams on those sides. frontmost_pid 1204 is a seeded application, and
// next_pid 2000 lies above every seeded pid.
Document seed() {
  json displays = json::array();
  displays.push_back({{"id", 1},
                      {"name", "Écran Retina intégré"},
                      {"vendor", 0x610},
                      {"model", 0xa050},
                      {"serial", 0},
                      {"builtin", true},
                      {"bounds", rect_json(0, 0, 1440, 900)},
                      {"physical_mm", {{"w", 286.0}, {"h", 179.0}}},
                      {"mode", {{"width", 1440}, {"height", 900}, {"refresh", 60.0}}},
                      {"menu_bar", 25},
                      {"desktop_picture", "/System/Library/Desktop Pictures/Sequoia.heic"}});
  // This display sits to the right of the first one (x 1440) and reaches above it (y -540), so
  // main_display_id still picks display 1, whose origin is 0,0.
  displays.push_back(
      {{"id", 2},
       {"name", "DELL U2720Q"},
       {"vendor", 0x10ac},
       {"model", 0xa179},
       {"serial", 0x4248314c},
       {"builtin", false},
       {"bounds", rect_json(1440, -540, 2560, 1440)},
       {"physical_mm", {{"w", 597.0}, {"h", 336.0}}},
       {"mode", {{"width", 2560}, {"height", 1440}, {"refresh", 60.0}}},
       {"menu_bar", 25},
       {"desktop_picture", "/System/Library/Desktop Pictures/Sequoia Sunrise.heic"}});

  json apps = json::array();
  apps.push_back(
      application(398, "Dock", "com.apple.dock", "accessory", json::array(), nullptr, nullptr));
  apps.push_back(application(405, "SystemUIServer", "com.apple.systemuiserver", "accessory",
                             json::array(), nullptr, nullptr));
  {
    json w = window(4121, "Documents", 240, 140, 920, 540);
    w["min_w"] = 320;
    w["min_h"] = 200;
    apps.push_back(
        application(412, "Finder", "com.apple.finder", "regular", json::array({w}), 4121, 4121));
  }
  apps.push_back(application(1204, "Safari", "com.apple.Safari", "regular",
                             json::array({window(2101, "Apple (France)", 180, 60, 1100, 760),
                                          window(2102, "Nouvel onglet", 1700, -400, 1200, 900)}),
                             2101, 2101));
  {
    json w = window(3101, "Sans titre", 300, 200, 600, 450);
    w["min_w"] = 200;
    w["min_h"] = 120;
    // A main window without a focused one (its text view holds the focus).
    apps.push_back(application(1311, "TextEdit", "com.apple.TextEdit", "regular", json::array({w}),
                               nullptr, 3101));
  }
  {
    json w = window(4001, "Calculette", 900, 300, 230, 408);
    w["resizable"] = false;
    apps.push_back(application(1402, "Calculette", "com.apple.calculator", "regular",
                               json::array({w}), 4001, 4001));
    apps.back()["process_name"] = "Calculator";
  }
  {
    // The one application marked "self"; attach_program later gives it the real process id.
    json lumivane =
        application(1500, "Lumivane", "be.quenmark.lumivane", "regular",
                    json::array({window(5001, "Lumivane", 240, 120, 1080, 720)}), 5001, 5001);
    lumivane["self"] = true;
    apps.push_back(std::move(lumivane));
  }

  // Devices with a null side have no streams in that direction and no volume or mute there.
  json devices = json::array();
  devices.push_back({{"id", 38},
                     {"name", "Micro MacBook Pro"},
                     {"uid", "BuiltInMicrophoneDevice"},
                     {"output", nullptr},
                     {"input", scope(0.75, true)}});
  devices.push_back({{"id", 46},
                     {"name", "Haut-parleurs MacBook Pro"},
                     {"uid", "BuiltInSpeakerDevice"},
                     {"output", scope(0.5, true)},
                     {"input", nullptr}});
  devices.push_back({{"id", 64},
                     {"name", "AirPods Pro de Camille"},
                     {"uid", "A4-83-E7-5D-21-0C:output"},
                     {"output", scope(0.6, true)},
                     {"input", scope(0.8, true)}});
  // A display's speakers: volume per channel only, no mute.
  devices.push_back({{"id", 71},
                     {"name", "DELL U2720Q"},
                     {"uid", "AppleGFXHDAEngineOutputDP:10001:0:{AC10-79A1-4C314842}"},
                     {"output", scope(-1, false, {{"1", 0.7}, {"2", 0.7}})},
                     {"input", nullptr}});
  devices.push_back({{"id", 80},
                     {"name", "Yeti Stereo Microphone"},
                     {"uid", "AppleUSBAudioEngine:Blue Microphones:Yeti Stereo Microphone"},
                     {"output", nullptr},
                     {"input", scope(0.5, false)}});

  json preferences = {
      {"NSGlobalDomain",
       {{"AppleInterfaceStyle", "Dark"},
        {"AppleShowAllExtensions", false},
        {"AppleLocale", "fr_FR"},
        {"AppleMeasurementUnits", "Centimeters"}}},
      {"com.apple.dock",
       {{"orientation", "bottom"},
        {"tilesize", 48},
        {"autohide", false},
        {"magnification", false},
        {"largesize", 64},
        {"show-recents", true},
        {"mineffect", "genie"},
        {"wvous-br-corner", 14},
        {"wvous-br-modifier", 0}}},
      {"com.apple.finder",
       {{"ShowPathbar", false}, {"ShowStatusBar", false}, {"FXPreferredViewStyle", "icnv"}}},
      {"com.apple.screencapture", json::object()}};

  json ports = json::array();
  ports.push_back(
      {{"port", "Wi-Fi"}, {"device", "en0"}, {"address", "a4:83:e7:1c:52:9e"}, {"power", true}});
  ports.push_back(
      {{"port", "Thunderbolt Bridge"}, {"device", "bridge0"}, {"address", "82:2f:55:a1:90:04"}});
  ports.push_back({{"port", "Thunderbolt 1"}, {"device", "en1"}, {"address", "82:2f:55:a1:90:05"}});

  return {
      {"schema", 1},
      {"generation", 0},
      {"system",
       {{"product_name", "macOS"},
        {"product_version", "15.5"},
        {"build_version", "24F74"},
        {"computer_name", "MacBook Pro de Camille"},
        {"local_host_name", "MacBook-Pro-de-Camille"},
        {"model", "MacBookPro18,3"},
        {"serial_number", "C02F41XJQ6L4"},
        {"platform_uuid", "8C1F7B0E-3A4D-4E6F-9A1B-2C3D4E5F6A7B"},
        {"user",
         {{"login", "camille"}, {"full_name", "Camille Martin"}, {"uid", 501}, {"gid", 20}}}}},
      {"permissions",
       {{"accessibility", true},
        {"accessibility_prompts", 0},
        {"automation", {{"System Events", true}, {"Finder", true}}}}},
      {"displays", std::move(displays)},
      {"dock_display", nullptr},
      {"display_configuration", {{"last_option", nullptr}}},
      {"applications", std::move(apps)},
      {"frontmost_pid", 1204},
      {"next_pid", 2000},
      {"audio", {{"default_output", 46}, {"default_input", 38}, {"devices", std::move(devices)}}},
      {"preferences", std::move(preferences)},
      {"network", {{"hardware_ports", std::move(ports)}}},
      {"power",
       {{"display_sleep_count", 0},
        {"sleep_count", 0},
        {"displays_asleep", false},
        {"asleep", false}}},
      {"session", {{"state", "active"}}},
      {"trash", {{"items", 3}}},
      {"keep_awake", json::array()},
      {"system_settings", {{"last_url", nullptr}}},
      {"faults", json::array()},
      {"recorded_faults", json::array()},
      {"tools", json::object()},
  };
}

// The shared lock is held only inside this block and released before the exclusive one is taken.
// Each FileLock opens its own descriptor, so holding both at once in one process would block on
// itself. load_locked re-reads the file because another process may have seeded it between the two
// locks.
std::expected<std::shared_ptr<const Document>, std::string> snapshot() {
  const auto path = state_file();
  {
    auto lock = FileLock::take(false);
    if (!lock) return std::unexpected(std::move(lock.error()));
    auto bytes = read_bytes(path);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    if (*bytes) {
      if (auto hit = cached(path, **bytes)) return hit;
      if (auto doc = parse_document(**bytes)) {
        auto shared = std::make_shared<const Document>(std::move(*doc));
        remember(path, std::move(**bytes), shared);
        return shared;
      }
    }
  }
  // Missing or broken: seed under the exclusive lock (another process may have done it).
  auto lock = FileLock::take(true);
  if (!lock) return std::unexpected(std::move(lock.error()));
  auto doc = load_locked();
  if (!doc) return std::unexpected(std::move(doc.error()));
  return std::make_shared<const Document>(std::move(*doc));
}

// If change leaves the document equal to what was loaded, nothing is written and "generation"
// stays as it was. Otherwise it rises by one (7 becomes 8) and the new text is cached, so the next
// snapshot needs no parse.
std::expected<void, std::string> update(const std::function<void(Document&)>& change) {
  auto lock = FileLock::take(true);
  if (!lock) return std::unexpected(std::move(lock.error()));
  auto loaded = load_locked();
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  Document doc = *loaded;
  change(doc);
  if (doc == *loaded) return {};
  doc["generation"] = integer_member(doc, "generation", 0) + 1;
  std::string text = document_text(doc);
  const auto path = state_file();
  if (auto written = write_replace(path, text); !written) return written;
  remember(path, std::move(text), std::make_shared<const Document>(std::move(doc)));
  return {};
}

// Carries the old generation over the seed, so update's bump still moves it forward: 7 is restored
// and becomes 8. A document already equal to the seed at that generation is left unwritten.
std::expected<void, std::string> reset() {
  return update([](Document& doc) {
    auto generation = integer_member(doc, "generation", 0);
    doc = seed();
    doc["generation"] = generation;
  });
}

// Gives the first "self" application the new pid. frontmost_pid follows only if it pointed at the
// old pid: with the seed, frontmost stays 1204 while 1500 is replaced.
std::expected<void, std::string> attach_program(pid_t pid) {
  return update([pid](Document& doc) {
    auto& apps = doc["applications"];
    if (!apps.is_array()) return;
    for (auto& app : apps) {
      if (!app.is_object() || !is_true(app, "self")) continue;
      const json old = app.value("pid", json());
      app["pid"] = pid;
      if (doc.value("frontmost_pid", json()) == old && !old.is_null()) doc["frontmost_pid"] = pid;
      return;
    }
  });
}

// Serialises the entry before locking, then appends it as one line under the exclusive lock.
std::expected<void, std::string> append_log(Document entry) {
  if (!entry.is_object()) entry = {{"entry", std::move(entry)}};
  if (!entry.contains("time")) entry["time"] = now_ms();
  if (!entry.contains("pid")) entry["pid"] = ::getpid();
  const std::string line = json_text(std::move(entry), lumivane::json::Layout::compact) + "\n";

  auto lock = FileLock::take(true);
  if (!lock) return std::unexpected(std::move(lock.error()));
  const auto path = log_file();
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(errno_text("cannot open", path, errno));
  ssize_t n;
  do n = ::write(fd, line.data(), line.size());
  while (n < 0 && errno == EINTR);
  int error = errno;
  struct stat info {};
  bool sized = ::fstat(fd, &info) == 0;
  ::close(fd);
  if (n < 0) return std::unexpected(errno_text("cannot write", path, error));
  if (!sized || static_cast<std::size_t>(info.st_size) <= log_limit_bytes) return {};

  // Over the bound: keep the newer half of the lines.
  auto bytes = read_bytes(path);
  if (!bytes || !*bytes) return {};
  const std::string& all = **bytes;
  // Keeps the lines after the first newline at or after the midpoint. A 1000-byte log with its
  // next newline at 512 keeps bytes 513 to the end; with no such newline the log is emptied.
  std::size_t cut = all.find('\n', all.size() / 2);
  return write_replace(
      path, cut == std::string::npos ? std::string_view{} : std::string_view(all).substr(cut + 1));
}

// Unparsable lines are dropped; failure to lock or read gives an empty list.
std::vector<Document> read_log() {
  std::vector<Document> entries;
  auto lock = FileLock::take(false);
  if (!lock) return entries;
  auto bytes = read_bytes(log_file());
  if (!bytes || !*bytes) return entries;
  std::istringstream lines(**bytes);
  for (std::string line; std::getline(lines, line);) {
    auto entry = json::parse(line, nullptr, false);
    if (!entry.is_discarded()) entries.push_back(std::move(entry));
  }
  return entries;
}

// ENOENT is accepted, so clearing a missing log succeeds.
std::expected<void, std::string> clear_log() {
  auto lock = FileLock::take(true);
  if (!lock) return std::unexpected(std::move(lock.error()));
  if (::unlink(log_file().c_str()) != 0 && errno != ENOENT) {
    return std::unexpected(errno_text("cannot remove", log_file(), errno));
  }
  return {};
}

// Checks the snapshot first to avoid the exclusive lock when nothing can match, then searches
// again inside the transaction. Only the first matching fault in list order is considered.
std::optional<Document> take_fault(std::string_view call, const Document& context) {
  auto any_candidate = [&](const Document& doc) {
    auto it = doc.find("faults");
    if (it == doc.end() || !it->is_array()) return false;
    return std::any_of(it->begin(), it->end(), [&](const json& fault) {
      return call_matches(fault, call) && context_matches(fault, context);
    });
  };
  auto snap = snapshot();
  if (!snap || !any_candidate(**snap)) return std::nullopt;

  auto fired = transact([&](Document& doc) -> std::optional<Document> {
    auto it = doc.find("faults");
    if (it == doc.end() || !it->is_array()) return std::nullopt;
    auto& faults = *it;
    for (std::size_t i = 0; i < faults.size(); ++i) {
      auto& fault = faults[i];
      if (!call_matches(fault, call) || !context_matches(fault, context)) continue;
      // The skip countdown consumes this call: the fault does not fire and later faults are not
      // tried.
      if (auto skip = integer_member(fault, "skip", 0); skip > 0) {
        fault["skip"] = skip - 1;
        return std::nullopt;
      }
      Document copy = fault;
      // A fault without "times" never expires. When times reaches 0 or below after this firing, it
      // is removed; the returned copy still shows the value before the decrement.
      if (fault.contains("times")) {
        auto times = integer_member(fault, "times", 1) - 1;
        if (times <= 0) {
          faults.erase(i);
        } else {
          fault["times"] = times;
        }
      }
      return copy;
    }
    return std::nullopt;
  });
  if (!fired) {
    std::cerr << "emulated Mac: " << fired.error() << "\n";
    return std::nullopt;
  }
  return *fired;
}

// Replaces a non-array "faults" with an empty array before appending, so the fault is never lost
// to a malformed list.
std::expected<void, std::string> add_fault(Document fault) {
  return update([&](Document& doc) {
    if (!doc["faults"].is_array()) doc["faults"] = json::array();
    doc["faults"].push_back(fault);
  });
}

std::expected<void, std::string> clear_faults() {
  return update([](Document& doc) { doc["faults"] = json::array(); });
}

// Stores the entry in recorded_faults, dropping the oldest beyond 64, and appends it to the log
// with kind "fault". Either failure is reported on stderr only.
void record_fault(std::string_view call, std::string_view reason, Document detail) {
  json entry = detail.is_object() ? std::move(detail) : json::object();
  entry["call"] = call;
  entry["reason"] = reason;
  entry["pid"] = ::getpid();
  entry["time"] = now_ms();
  auto stored = update([&](Document& doc) {
    auto& list = doc["recorded_faults"];
    if (!list.is_array()) list = json::array();
    list.push_back(entry);
    while (list.size() > 64) list.erase(0);
  });
  json logged = entry;
  logged["kind"] = "fault";
  auto appended = append_log(std::move(logged));
  if (!stored || !appended) {
    std::cerr << "emulated Mac: cannot record the fault of " << call << "\n";
  }
}

// Matches "id" by JSON equality with the unsigned id; the first match wins.
const Document* find_display(const Document& doc, std::uint32_t display_id) {
  auto it = doc.find("displays");
  if (it == doc.end() || !it->is_array()) return nullptr;
  for (const auto& display : *it) {
    if (display.is_object() && display.value("id", json()) == display_id) return &display;
  }
  return nullptr;
}

// Reuses the const search; the result points into the caller's non-const document.
Document* find_display(Document& doc, std::uint32_t display_id) {
  return const_cast<Document*>(find_display(std::as_const(doc), display_id));
}

const Document* find_application(const Document& doc, std::int64_t pid) {
  auto it = doc.find("applications");
  if (it == doc.end() || !it->is_array()) return nullptr;
  for (const auto& app : *it) {
    if (app.is_object() && app.value("pid", json()) == pid) return &app;
  }
  return nullptr;
}

Document* find_application(Document& doc, std::int64_t pid) {
  return const_cast<Document*>(find_application(std::as_const(doc), pid));
}

const Document* find_window(const Document& app, std::int64_t window_id) {
  auto it = app.find("windows");
  if (it == app.end() || !it->is_array()) return nullptr;
  for (const auto& window : *it) {
    if (window.is_object() && window.value("id", json()) == window_id) return &window;
  }
  return nullptr;
}

Document* find_window(Document& app, std::int64_t window_id) {
  return const_cast<Document*>(find_window(std::as_const(app), window_id));
}

// A missing "bounds" gives an empty Rect, and each missing or non-numeric field reads as 0.
Rect display_bounds(const Document& display) {
  auto it = display.find("bounds");
  if (it == display.end() || !it->is_object()) return {};
  auto number = [&](const char* key) {
    auto member = it->find(key);
    return member != it->end() && member->is_number() ? member->get<double>() : 0.0;
  };
  return {number("x"), number("y"), number("w"), number("h")};
}

// Picks the first display whose bounds start at 0,0, else the first display's id. Returns 0 when
// there are no displays.
std::uint32_t main_display_id(const Document& doc) {
  auto it = doc.find("displays");
  if (it == doc.end() || !it->is_array() || it->empty()) return 0;
  for (const auto& display : *it) {
    Rect b = display_bounds(display);
    if (b.x == 0 && b.y == 0) return static_cast<std::uint32_t>(number_or(display, "id", 0));
  }
  return static_cast<std::uint32_t>(number_or(it->front(), "id", 0));
}

// Example with the seed: display 1 at 0,0,1440,900 loses its 25-point menu bar (y 25, h 875). Then
// a bottom Dock of tilesize 48 takes 70 more, leaving h 805.
Rect work_area(const Document& doc, const Document& display) {
  Rect area = display_bounds(display);
  const json empty = json::object();
  const auto& prefs = doc.contains("preferences") ? doc["preferences"] : empty;
  const auto& global = prefs.contains("NSGlobalDomain") ? prefs["NSGlobalDomain"] : empty;
  const auto& dock = prefs.contains("com.apple.dock") ? prefs["com.apple.dock"] : empty;

  // The menu bar is skipped when _HIHideMenuBar is true; otherwise the display's "menu_bar" height
  // is used, 0 when missing.
  double menu = is_true(global, "_HIHideMenuBar") ? 0.0 : number_or(display, "menu_bar", 0);
  area.y += menu;
  area.h -= menu;

  std::uint32_t dock_display = main_display_id(doc);
  // Only an unsigned number overrides the Dock's display; the seeded null keeps it on the main
  // display.
  if (auto it = doc.find("dock_display"); it != doc.end() && it->is_number_unsigned()) {
    dock_display = it->get<std::uint32_t>();
  }
  if (number_or(display, "id", -1) != dock_display) return area;

  double thickness = 4;  // an autohidden Dock still keeps its trigger edge
  if (!is_true(dock, "autohide")) {
    // Thickness is the tile size clamped to 16..128 plus 22, so 48 gives 70 and 200 gives 150.
    thickness = std::clamp(number_or(dock, "tilesize", 48), 16.0, 128.0) + 22;
  }
  // Any orientation other than "left" or "right", including a missing one, is treated as bottom.
  std::string_view side = text_or(dock, "orientation", "bottom");
  if (side == "left") {
    area.x += thickness;
    area.w -= thickness;
  } else if (side == "right") {
    // A right-side Dock only narrows the area; its x stays put.
    area.w -= thickness;
  } else {
    area.h -= thickness;
  }
  return area;
}

// Hands out next_pid and advances it: with next_pid 2000 it returns 2000 and stores 2001. The
// caller must write doc back, as inside update, for the count to persist.
std::int64_t allocate_pid(Document& doc) {
  std::int64_t pid = integer_member(doc, "next_pid", 2000);
  doc["next_pid"] = pid + 1;
  return pid;
}

}  // namespace lumivane::mac::machine

namespace lumivane::mac::internal {

// Converts snapshot's error into a stderr message and a null pointer, which the audio reads treat
// as an unreadable state.
std::shared_ptr<const machine::Document> current() {
  auto doc = machine::snapshot();
  if (doc) return *doc;
  std::cerr << "emulated Mac: " << doc.error() << "\n";
  return nullptr;
}

}  // namespace lumivane::mac::internal
