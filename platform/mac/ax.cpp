/*
 * Implements the emulated Accessibility calls by reading and writing the shared machine document.
 * Element and value handles each wrap an immutable object held by shared_ptr, and each object
 * derives from Counted so that live_objects() reports how many are alive. copy_attribute and
 * set_attribute first check that the document exists and grants accessibility, then consult the
 * fault hook under an "ax." name, and finally fall through to read on a snapshot or to write
 * inside a machine transaction. Faults can delay a call, fail it with a code, or substitute a
 * described value.
 */
#include "platform/mac/ax.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <variant>

#include "platform/mac/internal.hpp"
#include "platform/mac/machine.hpp"

namespace lumivane::mac::ax {

namespace {

using internal::is_true;
using internal::json;
using internal::member;

// A function-local static shared by both object types; its atomic updates let handles be made and
// dropped on any thread.
std::atomic<std::int64_t>& live_counter() {
  static std::atomic<std::int64_t> count{0};
  return count;
}

// Counts an object alive from construction to destruction.
struct Counted {
  Counted() { live_counter().fetch_add(1, std::memory_order_relaxed); }
  // Copy construction delegates to the default constructor, so a copy counts as one more live
  // object. Assignment changes no count, because both objects already exist.
  Counted(const Counted&) : Counted() {}
  Counted& operator=(const Counted&) = default;
  ~Counted() { live_counter().fetch_sub(1, std::memory_order_relaxed); }
};

}  // namespace

// The object behind every Element handle. The window field is 0 for non-window kinds, since the
// factories below pass 0 for them.
struct Element::Object : Counted {
  Kind kind;
  pid_t pid;
  std::int64_t window;
  Object(Kind k, pid_t p, std::int64_t w) : kind(k), pid(p), window(w) {}
};

// The alternatives follow Value::Type in order (point, size, boolean, number, text, element), so
// Value::type() can cast the variant index directly.
struct Value::Object : Counted {
  std::variant<Point, Size, bool, double, std::string, Element> data;
  explicit Object(decltype(data) d) : data(std::move(d)) {}
};

namespace {

Element make_element(Element::Kind kind, pid_t pid, std::int64_t window) {
  return Element(std::make_shared<const Element::Object>(kind, pid, window));
}

template <class T>
Value make_value(T data) {
  return Value(std::make_shared<const Value::Object>(std::move(data)));
}

const char* kind_name(Element::Kind kind) {
  switch (kind) {
    case Element::Kind::system_wide:
      return "system";
    case Element::Kind::application:
      return "application";
    case Element::Kind::window:
      return "window";
  }
  // Reached only for an enum value outside the three named kinds.
  return "";
}

// Describes the call site to the fault hook, so a fault can be targeted at one element kind, pid,
// window or attribute.
json context_of(const Element& element, std::string_view attribute) {
  return {{"element", kind_name(element.kind())},
          {"pid", element.pid()},
          {"window", element.window_id()},
          {"attribute", attribute}};
}

// The value a "wrong_type" or "error_with_value" fault hands out when it names one.
Value value_from_description(const json* described) {
  // A missing or non-object description yields an empty text value. Any type other than point,
  // size, boolean or number falls through to text, so {"type":"point","x":3} gives Point{3,0} and
  // {"value":7} gives empty text.
  if (described == nullptr || !described->is_object()) return make_value(std::string());
  const json* type_member = member(*described, "type");
  const std::string type =
      type_member && type_member->is_string() ? type_member->get<std::string>() : "";
  if (type == "point") {
    return make_value(
        Point{internal::number_or(*described, "x", 0), internal::number_or(*described, "y", 0)});
  }
  if (type == "size") {
    return make_value(
        Size{internal::number_or(*described, "w", 0), internal::number_or(*described, "h", 0)});
  }
  if (type == "boolean") return make_value(is_true(*described, "value"));
  if (type == "number") return make_value(internal::number_or(*described, "value", 0));
  const json* text = member(*described, "value");
  return make_value(text && text->is_string() ? text->get<std::string>() : std::string());
}

// Trust means the document's "permissions" object has "accessibility" set true. A missing object
// counts as untrusted.
bool trusted(const json& doc) {
  const json* permissions = member(doc, "permissions");
  return permissions != nullptr && is_true(*permissions, "accessibility");
}

// Accepts only JSON integers, so a stored 3.0 is treated as absent.
std::optional<std::int64_t> integer(const json* value) {
  if (value == nullptr || !value->is_number_integer()) return std::nullopt;
  return value->get<std::int64_t>();
}

// The usable window of an application named by `key` ("focused_window", "main_window").
std::optional<std::int64_t> app_window(const json& app, const char* key) {
  auto id = integer(member(app, key));
  if (!id) return std::nullopt;
  const json* window = machine::find_window(app, *id);
  // A window id that names no window, or a minimised window, yields nothing, so AXFocusedWindow
  // and AXMainWindow answer no_value for it.
  if (window == nullptr || is_true(*window, "minimized")) return std::nullopt;
  return id;
}

// Answers one attribute from a document snapshot without changing it. The element kind picks the
// table; a missing application is cannot_complete, a missing window is invalid_element, and an
// unknown attribute is attribute_unsupported.
Copied read(const json& doc, const Element& element, std::string_view attribute) {
  auto ok = [](Value value) { return Copied{Error::success, std::move(value)}; };
  switch (element.kind()) {
    case Element::Kind::system_wide: {
      if (attribute == "AXRole") return ok(make_value(std::string("AXSystemWide")));
      if (attribute != "AXFocusedApplication") return {Error::attribute_unsupported, {}};
      auto pid = integer(member(doc, "frontmost_pid"));
      // The frontmost pid must also name a listed application; a stale pid reads as no_value
      // rather than an element for a dead process.
      if (!pid || machine::find_application(doc, *pid) == nullptr) return {Error::no_value, {}};
      return ok(make_value(make_element(Element::Kind::application, static_cast<pid_t>(*pid), 0)));
    }
    case Element::Kind::application: {
      const json* app = machine::find_application(doc, element.pid());
      if (app == nullptr) return {Error::cannot_complete, {}};
      if (attribute == "AXFocusedWindow" || attribute == "AXMainWindow") {
        auto id =
            app_window(*app, attribute == "AXFocusedWindow" ? "focused_window" : "main_window");
        if (!id) return {Error::no_value, {}};
        return ok(make_value(make_element(Element::Kind::window, element.pid(), *id)));
      }
      if (attribute == "AXRole") return ok(make_value(std::string("AXApplication")));
      if (attribute == "AXTitle") {
        const json* name = member(*app, "name");
        if (name == nullptr || !name->is_string()) return {Error::no_value, {}};
        return ok(make_value(name->get<std::string>()));
      }
      if (attribute == "AXHidden") return ok(make_value(is_true(*app, "hidden")));
      if (attribute == "AXFrontmost") {
        // A missing "frontmost_pid" is JSON null, which equals no pid, so the answer is false.
        return ok(make_value(doc.value("frontmost_pid", json()) == element.pid()));
      }
      return {Error::attribute_unsupported, {}};
    }
    case Element::Kind::window: {
      const json* app = machine::find_application(doc, element.pid());
      const json* window = app ? machine::find_window(*app, element.window_id()) : nullptr;
      if (window == nullptr) return {Error::invalid_element, {}};
      auto n = [&](const char* key) { return internal::number_or(*window, key, 0); };
      if (attribute == "AXPosition") return ok(make_value(Point{n("x"), n("y")}));
      if (attribute == "AXSize") return ok(make_value(Size{n("w"), n("h")}));
      if (attribute == "AXMinimized") return ok(make_value(is_true(*window, "minimized")));
      if (attribute == "AXRole") return ok(make_value(std::string("AXWindow")));
      if (attribute == "AXTitle") {
        const json* title = member(*window, "title");
        return ok(make_value(title && title->is_string() ? title->get<std::string>() : ""));
      }
      if (attribute == "AXMain" || attribute == "AXFocused") {
        // The window was found inside app, so app is non-null here. A missing key gives nullopt,
        // which compares unequal to any id and answers false.
        auto id = integer(member(*app, attribute == "AXMain" ? "main_window" : "focused_window"));
        return ok(make_value(id == element.window_id()));
      }
      return {Error::attribute_unsupported, {}};
    }
  }
  return {Error::failure, {}};
}

// A window's "refuse" array lists attribute names whose writes it rejects; non-string entries are
// ignored.
bool refuses(const json& window, std::string_view attribute) {
  const json* refuse = member(window, "refuse");
  if (refuse == nullptr || !refuse->is_array()) return false;
  for (const auto& name : *refuse) {
    if (name.is_string() && name.get_ref<const std::string&>() == attribute) return true;
  }
  return false;
}

// Mutates the document inside a transaction. Checks run in order: unsupported attribute, fixed
// size, refused, then value type. A wrongly typed value for a refused attribute therefore gets
// cannot_complete, not illegal_argument.
Error write(json& doc, const Element& element, std::string_view attribute, const Value& value) {
  switch (element.kind()) {
    case Element::Kind::system_wide:
      return Error::attribute_unsupported;
    case Element::Kind::application: {
      json* app = machine::find_application(doc, element.pid());
      if (app == nullptr) return Error::cannot_complete;
      auto flag = value_boolean(value);
      if (attribute == "AXHidden") {
        if (!flag) return Error::illegal_argument;
        (*app)["hidden"] = *flag;
        return Error::success;
      }
      if (attribute == "AXFrontmost") {
        // Writing false to AXFrontmost succeeds but changes nothing. Writing true also unhides the
        // application.
        if (!flag) return Error::illegal_argument;
        if (*flag) {
          (*app)["hidden"] = false;
          doc["frontmost_pid"] = element.pid();
        }
        return Error::success;
      }
      return Error::attribute_unsupported;
    }
    case Element::Kind::window: {
      json* app = machine::find_application(doc, element.pid());
      json* window = app ? machine::find_window(*app, element.window_id()) : nullptr;
      if (window == nullptr) return Error::invalid_element;
      if (attribute != "AXPosition" && attribute != "AXSize" && attribute != "AXMinimized") {
        return Error::attribute_unsupported;
      }
      // A window counts as resizable unless "resizable" is explicitly false.
      if (attribute == "AXSize" && window->value("resizable", json(true)) == json(false)) {
        return Error::attribute_unsupported;
      }
      if (refuses(*window, attribute)) return Error::cannot_complete;
      if (attribute == "AXPosition") {
        auto point = value_point(value);
        // NaN or infinite coordinates are rejected before they reach the document.
        if (!point || !std::isfinite(point->x) || !std::isfinite(point->y)) {
          return Error::illegal_argument;
        }
        (*window)["x"] = point->x;
        (*window)["y"] = point->y;
      } else if (attribute == "AXSize") {
        auto size = value_size(value);
        if (!size || !std::isfinite(size->w) || !std::isfinite(size->h)) {
          return Error::illegal_argument;
        }
        (*window)["w"] = std::max({size->w, internal::number_or(*window, "min_w", 1), 1.0});
        (*window)["h"] = std::max({size->h, internal::number_or(*window, "min_h", 1), 1.0});
      } else {
        auto flag = value_boolean(value);
        if (!flag) return Error::illegal_argument;
        (*window)["minimized"] = *flag;
      }
      return Error::success;
    }
  }
  return Error::failure;
}

}  // namespace

// Relaxed load, so it is a momentary count. It is exact only once other threads have stopped
// making and dropping handles.
std::int64_t live_objects() { return live_counter().load(std::memory_order_relaxed); }

Element::Kind Element::kind() const { return object_->kind; }
pid_t Element::pid() const { return object_->pid; }
std::int64_t Element::window_id() const { return object_->window; }
// Equality compares the three fields, not object identity, so two separately created handles to
// the same window are equal.
bool operator==(const Element& a, const Element& b) {
  return a.kind() == b.kind() && a.pid() == b.pid() && a.window_id() == b.window_id();
}

Value::Type Value::type() const {
  return static_cast<Type>(object_->data.index());  // variant order follows Type
}

bool is_process_trusted() { return is_process_trusted_with_options({}); }

// Only a true "AXTrustedCheckOptionPrompt" entry prompts; other keys are ignored.
bool is_process_trusted_with_options(const std::map<std::string, bool, std::less<>>& options) {
  auto option = options.find(trusted_check_option_prompt);
  const bool prompt = option != options.end() && option->second;
  if (auto fault = machine::take_fault("ax.is_process_trusted", {{"prompt", prompt}})) {
    internal::apply_delay(*fault);
    // An "error" fault reports untrusted whatever the document says, and it skips the prompt
    // count.
    if (internal::kind_of(*fault) == "error") return false;
  }
  auto doc = internal::current();
  const bool is_trusted = doc && trusted(*doc);
  // The returned answer comes from the snapshot taken before the prompt is counted. Prompting
  // never grants trust, and a failed count update is ignored.
  if (!is_trusted && prompt) {
    auto shown = machine::update([](machine::Document& d) {
      auto& permissions = d["permissions"];
      if (!permissions.is_object()) permissions = json::object();
      permissions["accessibility_prompts"] =
          static_cast<std::int64_t>(internal::number_or(permissions, "accessibility_prompts", 0)) +
          1;
    });
    (void)shown;
  }
  return is_trusted;
}

Element create_system_wide() { return make_element(Element::Kind::system_wide, 0, 0); }

// No process check is made, so an element for an absent pid fails only when its attributes are
// read (cannot_complete).
Element create_application(pid_t pid) { return make_element(Element::Kind::application, pid, 0); }

Copied copy_attribute(const Element& element, std::string_view attribute) {
  auto doc = internal::current();
  if (!doc) return {Error::cannot_complete, {}};
  if (!trusted(*doc)) return {Error::api_disabled, {}};
  if (auto fault = machine::take_fault("ax.copy_attribute", context_of(element, attribute))) {
    internal::apply_delay(*fault);
    const std::string kind = internal::kind_of(*fault);
    const auto code = static_cast<Error>(
        internal::fault_code(*fault, static_cast<std::int64_t>(Error::cannot_complete)));
    // The fault's code defaults to cannot_complete when the fault names none.
    if (kind == "error") return {code, {}};
    if (kind == "wrong_type")
      return {Error::success, value_from_description(member(*fault, "value"))};
    // Returns the real value when the read produced one, otherwise the described value, always
    // paired with the fault's code. The caller thus sees a value together with an error.
    if (kind == "error_with_value") {
      Copied real = read(*doc, element, attribute);
      if (!real.value) real.value = value_from_description(member(*fault, "value"));
      return {code, std::move(real.value)};
    }
    // Other fault kinds only delay the call, so the read uses a fresh snapshot rather than the one
    // taken before the delay.
    doc = internal::current();  // the delay may have let the machine change
    if (!doc) return {Error::cannot_complete, {}};
  }
  return read(*doc, element, attribute);
}

Error set_attribute(const Element& element, std::string_view attribute, const Value& value) {
  auto doc = internal::current();
  if (!doc) return Error::cannot_complete;
  if (!trusted(*doc)) return Error::api_disabled;
  if (auto fault = machine::take_fault("ax.set_attribute", context_of(element, attribute))) {
    internal::apply_delay(*fault);
    const std::string kind = internal::kind_of(*fault);
    if (kind == "refuse_write" || kind == "error") {
      return static_cast<Error>(
          internal::fault_code(*fault, static_cast<std::int64_t>(Error::cannot_complete)));
    }
  }
  auto result =
      machine::transact([&](machine::Document& d) { return write(d, element, attribute, value); });
  // When transact yields no result, the write is reported as cannot_complete.
  return result ? *result : Error::cannot_complete;
}

Value create_point(Point point) { return make_value(point); }
Value create_size(Size size) { return make_value(size); }
Value create_boolean(bool value) { return make_value(value); }

namespace {
template <class T>
std::optional<T> extract(const Value& value) {
  // get_if yields null for any other alternative, so a value of a different type extracts as
  // nothing rather than being converted.
  if (const T* held = std::get_if<T>(&value.object().data)) return *held;
  return std::nullopt;
}
}  // namespace

std::optional<Point> value_point(const Value& value) { return extract<Point>(value); }
std::optional<Size> value_size(const Value& value) { return extract<Size>(value); }
std::optional<bool> value_boolean(const Value& value) { return extract<bool>(value); }
std::optional<std::string> value_text(const Value& value) { return extract<std::string>(value); }
std::optional<Element> value_element(const Value& value) { return extract<Element>(value); }

}  // namespace lumivane::mac::ax
