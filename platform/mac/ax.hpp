// The emulated Mac's Accessibility: trust, elements, attributes and values over the machine state.
//
// Elements and values are reference-counted handles: copies share one object, the last copy
// releases it, so every object is released exactly once. `live_objects()` counts the objects
// alive in this process; a test that leaks none sees it back at its starting value.
// Attributes are named by their strings ("AXFocusedWindow", "AXPosition", …). Calls may run on
// any thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lumivane::mac::ax {

enum class Error : std::int32_t {
  success = 0,
  failure = -25200,
  illegal_argument = -25201,
  invalid_element = -25202,  // the window or application is gone
  cannot_complete = -25204,  // the application does not answer, or refused the write
  attribute_unsupported = -25205,
  not_implemented = -25208,
  api_disabled = -25211,  // this program is not trusted
  no_value = -25212,
};

struct Point {
  double x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};
struct Size {
  double w = 0, h = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// Objects (elements and values) alive in this process.
std::int64_t live_objects();

// A reference to one element: the system-wide element, an application or one of its windows.
class Element {
 public:
  enum class Kind { system_wide, application, window };

  Kind kind() const;
  pid_t pid() const;               // 0 for the system-wide element
  std::int64_t window_id() const;  // 0 unless a window
  friend bool operator==(const Element& a, const Element& b);

  struct Object;  // the shared object (ax.cpp)
  explicit Element(std::shared_ptr<const Object> object) : object_(std::move(object)) {}

 private:
  std::shared_ptr<const Object> object_;
};

// A reference to one attribute value.
class Value {
 public:
  enum class Type { point, size, boolean, number, text, element };

  Type type() const;

  struct Object;
  explicit Value(std::shared_ptr<const Object> object) : object_(std::move(object)) {}
  const Object& object() const { return *object_; }

 private:
  std::shared_ptr<const Object> object_;
};

// Trust of this program ("permissions.accessibility"). The prompt option shows the system's
// dialog (counted in "permissions.accessibility_prompts") when not trusted; it does not grant.
inline constexpr std::string_view trusted_check_option_prompt = "AXTrustedCheckOptionPrompt";
bool is_process_trusted();
bool is_process_trusted_with_options(const std::map<std::string, bool, std::less<>>& options);

Element create_system_wide();
Element create_application(pid_t pid);  // nothing checks that the process runs

// A read gives an error code and possibly a value; a value that comes with an error is a fault
// the caller must survive ("error_with_value").
struct Copied {
  Error error = Error::failure;
  std::optional<Value> value;
};
// System-wide: "AXFocusedApplication", "AXRole". Application: "AXFocusedWindow",
// "AXMainWindow" (never a minimised window), "AXTitle", "AXRole", "AXHidden", "AXFrontmost".
// Window: "AXPosition", "AXSize", "AXMinimized", "AXTitle", "AXRole", "AXMain", "AXFocused".
Copied copy_attribute(const Element& element, std::string_view attribute);

// Window: "AXPosition" (point), "AXSize" (size; raised to the window's minimum, refused with
// attribute_unsupported on a fixed-size window), "AXMinimized" (boolean). Application:
// "AXFrontmost", "AXHidden" (booleans). A value of another type: illegal_argument.
Error set_attribute(const Element& element, std::string_view attribute, const Value& value);

Value create_point(Point point);
Value create_size(Size size);
Value create_boolean(bool value);

// Extraction: nothing when the value holds another type.
std::optional<Point> value_point(const Value& value);
std::optional<Size> value_size(const Value& value);
std::optional<bool> value_boolean(const Value& value);
std::optional<std::string> value_text(const Value& value);
std::optional<Element> value_element(const Value& value);

}  // namespace lumivane::mac::ax
