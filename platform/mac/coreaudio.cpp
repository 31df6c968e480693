/*
 * Answers emulated CoreAudio property calls from the "audio" section of the shared machine
 * document. `resolve` maps an object id and address to a Property: its type, whether it is
 * settable, and either a pointer to the stored JSON value or a list of computed ids. Every public
 * call first asks the machine for an injected fault. Reads then resolve against a snapshot, which
 * the caller keeps alive while it reads through the slot pointer. Writes resolve and assign inside
 * one transaction. Object values are reference-counted texts, and `live` tallies how many exist.
 */
#include "platform/mac/coreaudio.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <variant>

#include "platform/mac/internal.hpp"

namespace lumivane::mac::coreaudio {

namespace {

using internal::json;
using internal::member;

// Counts Object::Data instances currently alive. Relaxed ordering is enough because the value is
// only a tally read by live_objects and orders no other memory.
std::atomic<std::int64_t> live{0};

// Reverses four_cc. The lowest byte goes to the last character and each shift moves the next byte
// one place left, so four_cc(code_text(c)) == c for any 32-bit c.
std::string code_text(std::uint32_t code) {
  std::string text(4, ' ');
  for (int i = 3; i >= 0; --i, code >>= 8)
    text[static_cast<std::size_t>(i)] = static_cast<char>(code & 0xff);
  return text;
}

// Builds the context a fault's "match" object is compared against. Selector and scope appear as
// four-character texts so a fault can name them as text; object and element stay numbers.
json context_of(ObjectId object, const PropertyAddress& address) {
  return {{"object", object},
          {"selector", code_text(address.selector)},
          {"scope", code_text(address.scope)},
          {"element", address.element}};
}

// Decides which typed getter a property answers to; get_property_data_size derives its byte count
// from it.
enum class Type { ids, u32, f32, text };

// Where a property lives in the document. `slot` is the stored value (absent for computed ids).
template <class J>
struct Property {
  Type type = Type::u32;
  bool settable = false;
  // Points into the document that resolve searched, so it is valid only while that document lives.
  // It is null when the key is absent: reads then give 0 or no text, and writes refuse.
  J* slot = nullptr;
  // Filled only for Type::ids properties (the device list and stream lists).
  std::vector<ObjectId> ids;
};

// Returns a pointer to parent[key], or null when parent is not an object or lacks the key. A key
// present with a null value still yields a pointer, to that null.
template <class J>
J* child(J& parent, std::string_view key) {
  if (!parent.is_object()) return nullptr;
  auto it = parent.find(key);
  return it == parent.end() ? nullptr : &*it;
}

// Finds the device in audio.devices whose "id" equals object; with duplicate ids the first one
// wins. A device without an "id" compares as null and never matches.
template <class J>
J* device_of(J& doc, ObjectId object) {
  J* audio = child(doc, "audio");
  J* devices = audio ? child(*audio, "devices") : nullptr;
  if (devices == nullptr || !devices->is_array()) return nullptr;
  for (auto& device : *devices) {
    if (device.is_object() && device.value("id", json()) == object) return &device;
  }
  return nullptr;
}

// True when the scope's "fixed" array holds exactly this text, e.g. "mute" or "volume/1". Such
// properties stay readable but are reported as not settable.
bool fixed(const json& scope_object, const std::string& name) {
  const json* list = member(scope_object, "fixed");
  if (list == nullptr || !list->is_array()) return false;
  return std::find(list->begin(), list->end(), json(name)) != list->end();
}

// Templated on const and non-const json so reads can resolve against a shared snapshot and write
// can resolve inside a transaction, then assign through slot.
template <class J>
std::expected<Property<J>, Status> resolve(J& doc, ObjectId object,
                                           const PropertyAddress& address) {
  Property<J> property;
  if (object == system_object) {
    // The system object only has global, main-element properties; any other scope or element is
    // unknown.
    if (address.scope != scope::global || address.element != element_main) {
      return std::unexpected(status::unknown_property);
    }
    J* audio = child(doc, "audio");
    if (address.selector == selector::devices) {
      property.type = Type::ids;
      J* devices = audio ? child(*audio, "devices") : nullptr;
      if (devices && devices->is_array()) {
        for (const auto& device : *devices) {
          // A device lacking a numeric "id" contributes 0 to the list.
          property.ids.push_back(static_cast<ObjectId>(internal::number_or(device, "id", 0)));
        }
      }
      return property;
    }
    if (address.selector == selector::default_output ||
        address.selector == selector::default_input) {
      property.type = Type::u32;
      // Default devices count as settable even when the key is absent. The slot then stays null,
      // and write answers illegal_operation.
      property.settable = true;
      if (audio) {
        property.slot =
            child(*audio, address.selector == selector::default_output ? "default_output"
                                                                       : "default_input");
      }
      return property;
    }
    return std::unexpected(status::unknown_property);
  }

  J* device = device_of(doc, object);
  if (device == nullptr) return std::unexpected(status::bad_object);
  // The name answers for any scope and element, before the scope check below.
  if (address.selector == selector::name) {
    property.type = Type::text;
    property.slot = child(*device, "name");
    return property;
  }
  if (address.scope != scope::output && address.scope != scope::input) {
    return std::unexpected(status::unknown_property);
  }
  J* side = child(*device, address.scope == scope::output ? "output" : "input");
  if (address.selector == selector::streams) {
    property.type = Type::ids;
    // Takes the count from the side's "streams". A missing or null side gives 0, so the call
    // succeeds with an empty list.
    auto count = static_cast<ObjectId>(side ? internal::number_or(*side, "streams", 0) : 0);
    for (ObjectId i = 0; i < count; ++i) {
      // Stream ids are computed, not stored. Device 46's first output stream is 4600, and on the
      // input side 50 is added, so device 64's first input stream is 6450.
      property.ids.push_back(object * 100 + (address.scope == scope::input ? 50 : 0) + i);
    }
    return property;
  }
  // Volume and mute need a side object. A side stored as null, meaning the device has no such
  // direction, makes both unknown.
  if (side == nullptr || !side->is_object()) return std::unexpected(status::unknown_property);
  if (address.selector == selector::volume_scalar) {
    // The element becomes the volume key in decimal. Element 0 reads "0" and channel 2 reads "2",
    // and the fixed entry checked is "volume/" plus the same key.
    const std::string key = std::to_string(address.element);
    J* volume = child(*side, "volume");
    J* slot = volume ? child(*volume, key) : nullptr;
    if (slot == nullptr) return std::unexpected(status::unknown_property);
    property.type = Type::f32;
    property.settable = !fixed(*side, "volume/" + key);
    property.slot = slot;
    return property;
  }
  // Mute exists only on the main element and only where the side has a "mute" key; anything else
  // falls through to unknown_property.
  if (address.selector == selector::mute && address.element == element_main) {
    if (J* slot = child(*side, "mute")) {
      property.type = Type::u32;
      property.settable = !fixed(*side, "mute");
      property.slot = slot;
      return property;
    }
  }
  return std::unexpected(status::unknown_property);
}

// A read-only view of the current document for `resolve`.
std::shared_ptr<const machine::Document> read_view() { return internal::current(); }

// The kind and status of an injected fault that fired.
struct Fired {
  std::string kind;
  Status code = status::ok;
};

// Asks the machine for a fault matching this call and context and sleeps for its "delay_ms" before
// answering. A fault of any kind delays, but only the kinds a caller checks change its result. The
// code falls back to illegal_operation when the fault has no usable "code".
std::optional<Fired> fault(const char* call, ObjectId object, const PropertyAddress& address) {
  auto fired = machine::take_fault(call, context_of(object, address));
  if (!fired) return std::nullopt;
  internal::apply_delay(*fired);
  return Fired{internal::kind_of(*fired),
               static_cast<Status>(internal::fault_code(*fired, status::illegal_operation))};
}

// Stores the snapshot into doc so the caller keeps it alive while reading through property slots.
// A null snapshot, meaning the state could not be read, becomes illegal_operation.
std::expected<Property<const json>, Status> readable(std::shared_ptr<const machine::Document>& doc,
                                                     ObjectId object,
                                                     const PropertyAddress& address) {
  doc = read_view();
  if (!doc) return std::unexpected(status::illegal_operation);
  return resolve(*doc, object, address);
}

}  // namespace

// Immutable payload shared by Object copies. Constructing and destroying it adjusts `live`, and
// copying is deleted so each counted instance is its own allocation.
struct Object::Data {
  std::variant<std::string, double> value;
  explicit Data(std::variant<std::string, double> v) : value(std::move(v)) {
    live.fetch_add(1, std::memory_order_relaxed);
  }
  Data(const Data&) = delete;
  ~Data() { live.fetch_sub(1, std::memory_order_relaxed); }
};

std::int64_t live_objects() { return live.load(std::memory_order_relaxed); }

// Answers nullopt when the value holds a number, which happens only after a "wrong_type" fault.
std::optional<std::string> Object::text() const {
  if (const auto* text = std::get_if<std::string>(&data_->value)) return *text;
  return std::nullopt;
}

bool has_property(ObjectId object, const PropertyAddress& address) {
  // Only an "error" fault changes the answer, to false; other kinds are ignored. Without a
  // readable document the property also counts as absent.
  if (auto fired = fault("coreaudio.has", object, address); fired && fired->kind == "error") {
    return false;
  }
  auto doc = read_view();
  return doc && resolve(*doc, object, address).has_value();
}

std::expected<bool, Status> is_property_settable(ObjectId object, const PropertyAddress& address) {
  // An "error" fault answers its code before the document is consulted.
  if (auto fired = fault("coreaudio.settable", object, address); fired && fired->kind == "error") {
    return std::unexpected(fired->code);
  }
  std::shared_ptr<const machine::Document> doc;
  auto property = readable(doc, object, address);
  if (!property) return std::unexpected(property.error());
  return property->settable;
}

std::expected<std::uint32_t, Status> get_property_data_size(ObjectId object,
                                                            const PropertyAddress& address) {
  if (auto fired = fault("coreaudio.size", object, address); fired && fired->kind == "error") {
    return std::unexpected(fired->code);
  }
  std::shared_ptr<const machine::Document> doc;
  auto property = readable(doc, object, address);
  if (!property) return std::unexpected(property.error());
  // Example: with five devices the system device list answers 20 bytes. A name answers 8 for the
  // object reference, and u32 and f32 answer 4.
  switch (property->type) {
    case Type::ids:
      return static_cast<std::uint32_t>(4 * property->ids.size());
    case Type::text:
      return 8;
    default:
      return 4;
  }
}

namespace {

// The common start of every typed read: faults, then the property, of the wanted type.
std::expected<Property<const json>, Status> typed_read(
    std::shared_ptr<const machine::Document>& doc, ObjectId object, const PropertyAddress& address,
    Type wanted, std::optional<Fired>& fired) {
  // Order of precedence: an "error" fault beats everything, a missing property beats a
  // "wrong_type" fault, and a type mismatch is checked last.
  fired = fault("coreaudio.get", object, address);
  if (fired && fired->kind == "error") return std::unexpected(fired->code);
  auto property = readable(doc, object, address);
  if (!property) return property;
  // For text reads the "wrong_type" fault is left to get_object, which hands out a number object
  // instead of an error.
  if (fired && fired->kind == "wrong_type" && wanted != Type::text) {
    return std::unexpected(status::bad_property_size);
  }
  if (property->type != wanted) return std::unexpected(status::bad_property_size);
  return property;
}

}  // namespace

std::expected<std::uint32_t, Status> get_u32(ObjectId object, const PropertyAddress& address) {
  std::shared_ptr<const machine::Document> doc;
  std::optional<Fired> fired;
  auto property = typed_read(doc, object, address, Type::u32, fired);
  if (!property) return std::unexpected(property.error());
  // A missing or non-numeric slot reads as 0, and so does a value outside 0..4294967295, which
  // does not wrap. Fractions truncate: 46.9 gives 46.
  double value = property->slot && property->slot->is_number() ? property->slot->get<double>() : 0;
  return value >= 0 && value <= 4294967295.0 ? static_cast<std::uint32_t>(value) : 0u;
}

std::expected<float, Status> get_f32(ObjectId object, const PropertyAddress& address) {
  std::shared_ptr<const machine::Document> doc;
  std::optional<Fired> fired;
  auto property = typed_read(doc, object, address, Type::f32, fired);
  if (!property) return std::unexpected(property.error());
  // A missing or non-numeric slot reads 0.0; the stored double is narrowed to float.
  return property->slot && property->slot->is_number() ? property->slot->get<float>() : 0.0f;
}

std::expected<std::vector<ObjectId>, Status> get_object_ids(ObjectId object,
                                                            const PropertyAddress& address) {
  std::shared_ptr<const machine::Document> doc;
  std::optional<Fired> fired;
  auto property = typed_read(doc, object, address, Type::ids, fired);
  if (!property) return std::unexpected(property.error());
  return std::move(property->ids);
}

std::expected<std::optional<Object>, Status> get_object(ObjectId object,
                                                        const PropertyAddress& address) {
  std::shared_ptr<const machine::Document> doc;
  std::optional<Fired> fired;
  auto property = typed_read(doc, object, address, Type::text, fired);
  if (!property) return std::unexpected(property.error());
  // A "missing_name" fault gives success with no object. An absent or non-string slot gives the
  // same result.
  if (fired && fired->kind == "missing_name") return std::optional<Object>();
  if (fired && fired->kind == "wrong_type") {
    // The object then holds a number, so its text() answers nullopt.
    return Object(std::make_shared<const Object::Data>(42.0));
  }
  if (property->slot == nullptr || !property->slot->is_string()) return std::optional<Object>();
  return Object(std::make_shared<const Object::Data>(property->slot->get<std::string>()));
}

namespace {

// The write path shared by set_u32 and set_f32. A fault of kind "error" or "refuse_write" answers
// its code without touching the document. Otherwise the lookup, the checks and the assignment all
// run inside one transaction, so they see the same state.
Status write(ObjectId object, const PropertyAddress& address, Type type, json value) {
  if (auto fired = fault("coreaudio.set", object, address);
      fired && (fired->kind == "error" || fired->kind == "refuse_write")) {
    return fired->code;
  }
  auto result = machine::transact([&](machine::Document& doc) -> Status {
    auto property = resolve(doc, object, address);
    if (!property) return property.error();
    if (property->type != type) return status::bad_property_size;
    // Fixed properties, and default-device keys absent from the document, both answer
    // illegal_operation.
    if (!property->settable || property->slot == nullptr) return status::illegal_operation;
    if (object == system_object) {
      // A default device must exist and have streams in its direction.
      const bool output = address.selector == selector::default_output;
      PropertyAddress streams{selector::streams, output ? scope::output : scope::input,
                              element_main};
      // Here value holds the requested device id. A nonexistent device, or one with zero streams
      // on that side, answers bad_device; setting the default input to output-only device 46 is
      // one such case.
      auto device_streams = resolve(doc, value.get<ObjectId>(), streams);
      if (!device_streams || device_streams->ids.empty()) return status::bad_device;
    }
    *property->slot = std::move(value);
    return status::ok;
  });
  // A failed transaction, where the state cannot be read or written, maps to illegal_operation.
  return result ? *result : status::illegal_operation;
}

}  // namespace

Status set_u32(ObjectId object, const PropertyAddress& address, std::uint32_t value) {
  // Mute is normalised: any nonzero value is stored as 1, so 5 becomes 1.
  if (address.selector == selector::mute) value = value != 0 ? 1 : 0;
  return write(object, address, Type::u32, value);
}

Status set_f32(ObjectId object, const PropertyAddress& address, float value) {
  if (std::isnan(value)) return status::illegal_operation;
  // NaN is refused because clamp cannot order it. Other values are clamped and stored as double:
  // 1.7 stores 1.0 and -0.2 stores 0.0.
  return write(object, address, Type::f32, static_cast<double>(std::clamp(value, 0.0f, 1.0f)));
}

}  // namespace lumivane::mac::coreaudio
