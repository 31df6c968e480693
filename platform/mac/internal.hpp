// Small pieces the emulated frameworks share (not part of the emulated Mac's interface).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "platform/mac/machine.hpp"

namespace lumivane::mac::internal {

using nlohmann::json;

inline double number_or(const json& object, std::string_view key, double fallback) {
  if (!object.is_object()) return fallback;
  auto it = object.find(key);
  return it != object.end() && it->is_number() ? it->get<double>() : fallback;
}

inline bool is_true(const json& object, std::string_view key) {
  if (!object.is_object()) return false;
  auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

inline const json* member(const json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

inline std::string kind_of(const json& fault) {
  const json* kind = member(fault, "kind");
  return kind && kind->is_string() ? kind->get<std::string>() : std::string();
}

// Sleeps for the fault's "delay_ms", if any.
inline void apply_delay(const json& fault) {
  double ms = number_or(fault, "delay_ms", 0);
  if (ms > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
}

// The fault's "code" as an integer (a four-character text reads as its four-character code).
inline std::int64_t fault_code(const json& fault, std::int64_t fallback) {
  const json* code = member(fault, "code");
  if (code == nullptr) return fallback;
  if (code->is_number_integer()) return code->get<std::int64_t>();
  if (code->is_string() && code->get_ref<const std::string&>().size() == 4) {
    std::uint32_t value = 0;
    for (unsigned char c : code->get_ref<const std::string&>()) value = (value << 8) | c;
    return static_cast<std::int32_t>(value);
  }
  return fallback;
}

// The current document, or a null one when the state cannot be read (reported on stderr).
std::shared_ptr<const machine::Document> current();

}  // namespace lumivane::mac::internal
