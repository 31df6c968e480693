#include "store/settings_json.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <tuple>
#include <type_traits>
#include <utility>

#include "json/messages.hpp"
#include "json/text_reader.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"

namespace lumivane {

namespace {

// ---- The member tables: one per record, in declaration order (the written key order). ----

template <class R, class M>
struct Field {
  std::string_view key;
  M R::*member;
};

template <class R, class M>
Field(std::string_view, M R::*) -> Field<R, M>;

template <class T>
struct Record;  // name: the expected-type text; fields: the member table

template <>
struct Record<General> {
  static constexpr std::string_view name = "struct General";
  static constexpr auto fields = std::tuple{
      Field{"autostart", &General::autostart},
      Field{"startMinimized", &General::start_minimized},
      Field{"closeToTray", &General::close_to_tray},
      Field{"restoreDisplaysOnExit", &General::restore_displays_on_exit},
      Field{"startupScenario", &General::startup_scenario},
      Field{"reviewAsked", &General::review_asked},
      Field{"textSize", &General::text_size},
      Field{"theme", &General::theme},
      Field{"trayPinned", &General::tray_pinned},
  };
};

template <>
struct Record<KnownDisplay> {
  static constexpr std::string_view name = "struct KnownDisplay";
  static constexpr auto fields = std::tuple{
      Field{"id", &KnownDisplay::id},
      Field{"x", &KnownDisplay::x},
      Field{"y", &KnownDisplay::y},
      Field{"primary", &KnownDisplay::primary},
  };
};

template <>
struct Record<ScreenSaver> {
  static constexpr std::string_view name = "struct ScreenSaver";
  static constexpr auto fields = std::tuple{
      Field{"displayId", &ScreenSaver::display_id},
      Field{"enabled", &ScreenSaver::enabled},
      Field{"delaySeconds", &ScreenSaver::delay_seconds},
      Field{"mode", &ScreenSaver::mode},
      Field{"file", &ScreenSaver::file},
      Field{"clock", &ScreenSaver::clock},
      Field{"skipFullscreen", &ScreenSaver::skip_fullscreen},
  };
};

template <>
struct Record<DisplaysCfg> {
  static constexpr std::string_view name = "struct DisplaysCfg";
  static constexpr auto fields = std::tuple{
      Field{"disabled", &DisplaysCfg::disabled},
      Field{"warmthEnabled", &DisplaysCfg::warmth_enabled},
      Field{"warmth", &DisplaysCfg::warmth},
      Field{"aliases", &DisplaysCfg::aliases},
      Field{"known", &DisplaysCfg::known},
      Field{"savers", &DisplaysCfg::savers},
  };
};

template <>
struct Record<TaskbarCfg> {
  static constexpr std::string_view name = "struct TaskbarCfg";
  static constexpr auto fields = std::tuple{
      Field{"effect", &TaskbarCfg::effect},
      Field{"color", &TaskbarCfg::color},
  };
};

template <>
struct Record<SavedWindow> {
  static constexpr std::string_view name = "struct SavedWindow";
  static constexpr auto fields = std::tuple{
      Field{"exe", &SavedWindow::exe},
      Field{"title", &SavedWindow::title},
      Field{"class", &SavedWindow::class_name},
      Field{"x", &SavedWindow::x},
      Field{"y", &SavedWindow::y},
      Field{"w", &SavedWindow::w},
      Field{"h", &SavedWindow::h},
      Field{"state", &SavedWindow::state},
  };
};

template <>
struct Record<LayoutProfile> {
  static constexpr std::string_view name = "struct LayoutProfile";
  static constexpr auto fields = std::tuple{
      Field{"id", &LayoutProfile::id},
      Field{"name", &LayoutProfile::name},
      Field{"createdAt", &LayoutProfile::created_at},
      Field{"launchMissing", &LayoutProfile::launch_missing},
      Field{"windows", &LayoutProfile::windows},
  };
};

template <>
struct Record<Zone> {
  static constexpr std::string_view name = "struct Zone";
  static constexpr auto fields = std::tuple{
      Field{"x", &Zone::x},
      Field{"y", &Zone::y},
      Field{"w", &Zone::w},
      Field{"h", &Zone::h},
  };
};

template <>
struct Record<AppRule> {
  static constexpr std::string_view name = "struct AppRule";
  static constexpr auto fields = std::tuple{
      Field{"id", &AppRule::id},           Field{"enabled", &AppRule::enabled},
      Field{"exe", &AppRule::exe},         Field{"monitor", &AppRule::monitor},
      Field{"zone", &AppRule::zone},       Field{"topmost", &AppRule::topmost},
      Field{"opacity", &AppRule::opacity},
  };
};

template <>
struct Record<WindowsCfg> {
  static constexpr std::string_view name = "struct WindowsCfg";
  static constexpr auto fields = std::tuple{
      Field{"hotkeys", &WindowsCfg::hotkeys},
      Field{"gap", &WindowsCfg::gap},
      Field{"profiles", &WindowsCfg::profiles},
      Field{"rules", &WindowsCfg::rules},
      Field{"titleButtons", &WindowsCfg::title_buttons},
      Field{"titleButtonsBottom", &WindowsCfg::title_buttons_bottom},
  };
};

template <>
struct Record<PowerCfg> {
  static constexpr std::string_view name = "struct PowerCfg";
  static constexpr auto fields = std::tuple{
      Field{"keepAwake", &PowerCfg::keep_awake},
  };
};

template <>
struct Record<ScenarioActions> {
  static constexpr std::string_view name = "struct ScenarioActions";
  static constexpr auto fields = std::tuple{
      Field{"displaysOff", &ScenarioActions::displays_off},
      Field{"powerPlan", &ScenarioActions::power_plan},
      Field{"darkMode", &ScenarioActions::dark_mode},
      Field{"taskbarEffect", &ScenarioActions::taskbar_effect},
      Field{"audioOutput", &ScenarioActions::audio_output},
      Field{"volume", &ScenarioActions::volume},
      Field{"layoutProfile", &ScenarioActions::layout_profile},
      Field{"keepAwake", &ScenarioActions::keep_awake},
      Field{"warmth", &ScenarioActions::warmth},
      Field{"notifications", &ScenarioActions::notifications},
  };
};

template <>
struct Record<Scenario> {
  static constexpr std::string_view name = "struct Scenario";
  static constexpr auto fields = std::tuple{
      Field{"id", &Scenario::id},           Field{"name", &Scenario::name},
      Field{"color", &Scenario::color},     Field{"icon", &Scenario::icon},
      Field{"hotkey", &Scenario::hotkey},   Field{"schedule", &Scenario::schedule},
      Field{"actions", &Scenario::actions},
  };
};

template <>
struct Record<StartMenuCfg> {
  static constexpr std::string_view name = "struct StartMenuCfg";
  static constexpr auto fields = std::tuple{
      Field{"winKey", &StartMenuCfg::win_key},
      Field{"align", &StartMenuCfg::align},
      Field{"pinned", &StartMenuCfg::pinned},
      Field{"showRecent", &StartMenuCfg::show_recent},
      Field{"showFolders", &StartMenuCfg::show_folders},
  };
};

template <>
struct Record<Settings> {
  static constexpr std::string_view name = "struct Settings";
  static constexpr auto fields = std::tuple{
      Field{"version", &Settings::version},     Field{"general", &Settings::general},
      Field{"displays", &Settings::displays},   Field{"taskbar", &Settings::taskbar},
      Field{"windows", &Settings::windows},     Field{"power", &Settings::power},
      Field{"scenarios", &Settings::scenarios}, Field{"startMenu", &Settings::start_menu},
  };
};

// ---- Kinds ----

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

using Aliases = std::map<std::string, std::string>;
using Result = std::expected<void, std::string>;

template <class R>
constexpr std::size_t field_count = std::tuple_size_v<decltype(Record<R>::fields)>;

// The member's index, or field_count<R> ("other") for any other key; exact bytes.
template <class R>
std::size_t match_key(std::string_view key) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    std::size_t index = field_count<R>;
    (void)((std::get<I>(Record<R>::fields).key == key ? (index = I, true) : false) || ...);
    return index;
  }
  (std::make_index_sequence<field_count<R>>{});
}

// Calls `visit` with the field of the given index.
template <class R, class Visit>
Result with_field(std::size_t index, Visit&& visit) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    Result result;
    (void)((I == index ? (result = visit(std::get<I>(Record<R>::fields)), true) : false) || ...);
    return result;
  }
  (std::make_index_sequence<field_count<R>>{});
}

template <class T>
constexpr std::string_view expected_text() {
  if constexpr (std::is_same_v<T, bool>)
    return "a boolean";
  else if constexpr (std::is_same_v<T, std::uint8_t>)
    return "u8";
  else if constexpr (std::is_same_v<T, std::uint32_t>)
    return "u32";
  else if constexpr (std::is_same_v<T, std::int32_t>)
    return "i32";
  else if constexpr (std::is_same_v<T, double>)
    return "f64";
  else if constexpr (std::is_same_v<T, float>)
    return "f32";
  else if constexpr (std::is_same_v<T, std::string>)
    return "a string";
  else if constexpr (IsOptional<T>::value)
    return expected_text<typename T::value_type>();
  else if constexpr (IsVector<T>::value)
    return "a sequence";
  else if constexpr (std::is_same_v<T, Aliases>)
    return "a map";
  else
    return Record<T>::name;
}

// A scalar of a parsed value into a member (booleans, integers, floats).
template <class T>
std::expected<T, std::string> read_scalar(const nlohmann::json& value) {
  if constexpr (std::is_same_v<T, bool>)
    return json::read_bool(value);
  else if constexpr (std::is_same_v<T, std::uint8_t>)
    return json::read_u8(value);
  else if constexpr (std::is_same_v<T, std::uint32_t>)
    return json::read_u32(value);
  else if constexpr (std::is_same_v<T, std::int32_t>)
    return json::read_i32(value);
  else if constexpr (std::is_same_v<T, double>)
    return json::read_f64(value);
  else
    return json::read_f32(value);
}

template <class T>
constexpr bool is_scalar = std::is_arithmetic_v<T>;

// ---- The text reader (data file payload and import file): keys as written. ----
//
// Recursion follows the records' own shape, which is a few levels deep; values under unknown
// keys are skipped without recursion, so no input can nest the reader deeper than that.

class TextInput {
 public:
  explicit TextInput(std::string_view text) : reader_(text) {}

  json::TextReader& reader() { return reader_; }

  template <class T>
  Result read(T& out) {
    auto kind = reader_.begin_value();
    if (!kind) return std::unexpected(std::move(kind.error()));
    return read(*kind, out);
  }

  // The value's first token is read and its kind known.
  template <class T>
  Result read(json::Kind kind, T& out) {
    using json::Kind;
    if constexpr (IsOptional<T>::value) {
      if (kind == Kind::null) {
        out.reset();
        return {};
      }
      return read(kind, out.emplace());
    } else if constexpr (is_scalar<T>) {
      auto value = read_scalar<T>(scalar(kind));
      if (!value) return reader_.fail(value.error());
      out = *value;
      return {};
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (kind != Kind::string) return mismatch<T>(kind);
      out = std::move(reader_.string());
      return {};
    } else if constexpr (IsVector<T>::value) {
      if (kind != Kind::array) return mismatch<T>(kind);
      out.clear();
      while (true) {
        auto more = reader_.next_element();
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) return {};
        if (auto element = read(out.emplace_back()); !element) return element;
      }
    } else if constexpr (std::is_same_v<T, Aliases>) {
      if (kind != Kind::object) return mismatch<T>(kind);
      out.clear();
      while (true) {
        auto more = reader_.next_key();
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) return {};
        // A repeated alias keeps its last value; it is never an error.
        std::string key = reader_.key();
        std::string value;
        if (auto read_value = read(value); !read_value) return read_value;
        out.insert_or_assign(std::move(key), std::move(value));
      }
    } else {
      if (kind != Kind::object) return mismatch<T>(kind);
      std::uint32_t seen = 0;
      while (true) {
        auto more = reader_.next_key();
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) return {};
        const std::size_t index = match_key<T>(reader_.key());
        if (index == field_count<T>) {
          if (auto skipped = reader_.skip_value(); !skipped) return skipped;
          continue;
        }
        if (seen & (1u << index)) return reader_.fail(json::duplicate_field(reader_.key()));
        seen |= 1u << index;
        auto member =
            with_field<T>(index, [&](const auto& field) { return read(out.*field.member); });
        if (!member) return member;
      }
    }
  }

 private:
  // The scalar just read, as a parsed value (no allocation for numbers and booleans).
  nlohmann::json scalar(json::Kind kind) {
    using json::Kind;
    switch (kind) {
      case Kind::null:
        return nullptr;
      case Kind::boolean:
        return reader_.boolean();
      case Kind::integer:
        return reader_.integer();
      case Kind::unsigned_integer:
        return reader_.unsigned_integer();
      case Kind::floating:
        return reader_.floating();
      case Kind::string:
        return reader_.string();
      case Kind::object:
        return nlohmann::json::object();
      case Kind::array:
        return nlohmann::json::array();
    }
    return nullptr;
  }

  template <class T>
  std::unexpected<std::string> mismatch(json::Kind kind) {
    return reader_.fail(json::invalid_type(scalar(kind), expected_text<T>()));
  }

  json::TextReader reader_;
};

// ---- The argument reader: a parsed value, keys in ascending byte order. ----

template <class T>
Result read_parsed(const nlohmann::json& value, T& out) {
  if constexpr (std::is_same_v<T, std::optional<Zone>>) {
    // A rule's zone reads like a window command's zone argument.
    if (value.is_null()) {
      out.reset();
      return {};
    }
    auto zone = read_zone(value);
    if (!zone) return std::unexpected(std::move(zone.error()));
    out = *zone;
    return {};
  } else if constexpr (IsOptional<T>::value) {
    if (value.is_null()) {
      out.reset();
      return {};
    }
    return read_parsed(value, out.emplace());
  } else if constexpr (is_scalar<T>) {
    auto scalar = read_scalar<T>(value);
    if (!scalar) return std::unexpected(std::move(scalar.error()));
    out = *scalar;
    return {};
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!value.is_string()) return std::unexpected(json::invalid_type(value, "a string"));
    out = value.get<std::string>();
    return {};
  } else if constexpr (IsVector<T>::value) {
    if (!value.is_array()) return std::unexpected(json::invalid_type(value, "a sequence"));
    out.clear();
    out.reserve(value.size());
    for (const auto& element : value) {
      if (auto read = read_parsed(element, out.emplace_back()); !read) return read;
    }
    return {};
  } else if constexpr (std::is_same_v<T, Aliases>) {
    if (!value.is_object()) return std::unexpected(json::invalid_type(value, "a map"));
    out.clear();
    for (const auto& [key, member] : value.items()) {
      if (!member.is_string()) return std::unexpected(json::invalid_type(member, "a string"));
      out.insert_or_assign(key, member.template get<std::string>());
    }
    return {};
  } else {
    if (!value.is_object()) return std::unexpected(json::invalid_type(value, Record<T>::name));
    for (const auto& [key, member] : value.items()) {
      const std::size_t index = match_key<T>(key);
      if (index == field_count<T>) continue;
      auto read = with_field<T>(
          index, [&](const auto& field) { return read_parsed(member, out.*field.member); });
      if (!read) return read;
    }
    return {};
  }
}

// ---- The writers ----

template <class T>
void write(json::Writer& writer, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    writer.boolean(value);
  } else if constexpr (std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::uint32_t>) {
    writer.unsigned_integer(value);
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    writer.integer(value);
  } else if constexpr (std::is_same_v<T, double>) {
    writer.f64(value);
  } else if constexpr (std::is_same_v<T, float>) {
    writer.f32(value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    writer.string(value);
  } else if constexpr (IsOptional<T>::value) {
    if (value) {
      write(writer, *value);
    } else {
      writer.null();
    }
  } else if constexpr (IsVector<T>::value) {
    writer.begin_array();
    for (const auto& element : value) write(writer, element);
    writer.end_array();
  } else if constexpr (std::is_same_v<T, Aliases>) {
    writer.begin_object();
    for (const auto& [key, alias] : value) {
      writer.key(key);
      writer.string(alias);
    }
    writer.end_object();
  } else {
    writer.begin_object();
    std::apply(
        [&](const auto&... field) {
          ((writer.key(field.key), write(writer, value.*field.member)), ...);
        },
        Record<T>::fields);
    writer.end_object();
  }
}

}  // namespace

std::expected<Settings, std::string> read_settings_text(std::string_view text) {
  TextInput input(text);
  Settings settings;
  if (auto read = input.read(settings); !read) return std::unexpected(std::move(read.error()));
  if (auto end = input.reader().finish(); !end) return std::unexpected(std::move(end.error()));
  return settings;
}

std::expected<Settings, std::string> read_settings_value(const nlohmann::json& value) {
  Settings settings;
  if (auto read = read_parsed(value, settings); !read) {
    return std::unexpected(std::move(read.error()));
  }
  return settings;
}

void serialize_settings(std::string& out, const Settings& settings) {
  json::Writer writer(out);
  write(writer, settings);
}

void serialize_settings_pretty(std::string& out, const Settings& settings) {
  json::Writer writer(out, json::Layout::indented);
  write(writer, settings);
}

std::string settings_to_json(const Settings& settings) {
  std::string out;
  serialize_settings(out, settings);
  return out;
}

}  // namespace lumivane
