// Records described once as a table of (key, member) pairs, and their JSON writing. The readers
// that derive from the same table are in json/record_read.hpp.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/json/writer.hpp"

namespace lumivane::json {

// A record's table is found through this tag: in the record's own namespace, define
//
//   constexpr auto json_record(json::Of<Point>) {
//     return json::record("struct Point", json::field("x", &Point::x),
//                         json::field("y", &Point::y));
//   }
//
// Members are written in table order; the readers match keys byte for byte.
template <class T>
struct Of {};

// The default way of writing a member: by its kind.
struct ByKind {};

// No bound on a member's length.
inline constexpr std::size_t unbounded = static_cast<std::size_t>(-1);

template <class R, class M, class Write = ByKind>
struct Field {
  std::string_view key;
  M R::*member;
  Write write{};          // a callable (Writer&, const M&), for a member whose text is special
  bool required = false;  // the readers refuse an object without it
  std::size_t most = unbounded;  // bytes of a string, elements of a sequence or map

  // The readers refuse a longer value, a sequence or map as soon as it grows past `count`.
  constexpr Field at_most(std::size_t count) const {
    Field bounded = *this;
    bounded.most = count;
    return bounded;
  }
};

template <class R, class M>
constexpr Field<R, M> field(std::string_view key, M R::*member) {
  return {key, member};
}

template <class R, class M, class Write>
constexpr Field<R, M, Write> field(std::string_view key, M R::*member, Write write) {
  return {key, member, write};
}

// A member the readers refuse to miss: "missing field `key`".
template <class R, class M>
constexpr Field<R, M> required(std::string_view key, M R::*member) {
  return {key, member, {}, true};
}

// A JSON object whose members keep the document's order; a repeated key keeps the later value
// in the first one's place. Read and written like a map; filling one costs time linear in its
// entries (an index from key to place beside them).
template <class T>
class OrderedMap {
 public:
  using mapped_type = T;
  using Entry = std::pair<std::string, T>;

  void clear() {
    entries_.clear();
    index_.clear();
  }
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  void insert_or_assign(std::string key, T value) {
    const auto [place, added] = index_.try_emplace(key, entries_.size());
    if (!added) {
      entries_[place->second].second = std::move(value);
      return;
    }
    try {
      entries_.emplace_back(std::move(key), std::move(value));
    } catch (...) {
      index_.erase(place);
      throw;
    }
  }
  const T* find(std::string_view key) const {
    const auto found = index_.find(key);
    return found == index_.end() ? nullptr : &entries_[found->second].second;
  }
  const std::vector<Entry>& entries() const { return entries_; }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const {
      return std::hash<std::string_view>{}(key);
    }
  };
  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> index_;
};

template <class... Fields>
struct Table {
  std::string_view name;  // expected-type text of the reader messages; empty: written only
  std::tuple<Fields...> fields;
  // The argument reader also takes an array of the members' values in table order (missing
  // trailing values keep their defaults, more values than members fail).
  bool array_form = false;

  constexpr Table with_array_form() const {
    Table copy = *this;
    copy.array_form = true;
    return copy;
  }
};

template <class... Fields>
constexpr Table<Fields...> record(std::string_view name, Fields... fields) {
  return {name, {fields...}};
}

// A record that is only written needs no expected-type text.
template <class R, class... M, class... W>
constexpr Table<Field<R, M, W>...> record(Field<R, M, W>... fields) {
  return {{}, {fields...}};
}

template <class T>
concept Record = requires {
  json_record(Of<T>{});
};

template <Record T>
inline constexpr auto table = json_record(Of<T>{});

template <Record T>
inline constexpr std::size_t field_count = std::tuple_size_v<decltype(table<T>.fields)>;

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsSequence : std::false_type {};
template <class T>
struct IsSequence<std::vector<T>> : std::true_type {};
template <class T>
struct IsSequence<std::span<T>> : std::true_type {};

template <class T>
struct IsMap : std::false_type {};
template <class T>
struct IsMap<std::map<std::string, T>> : std::true_type {};
template <class T>
struct IsMap<OrderedMap<T>> : std::true_type {};

}  // namespace detail

template <class T>
void write(Writer& writer, const T& value);

namespace detail {

// The member's key and value.
template <class R, class M, class Write>
void write_member(Writer& writer, const Field<R, M, Write>& field, const R& record) {
  writer.key(field.key);
  if constexpr (std::is_same_v<Write, ByKind>) {
    write(writer, record.*field.member);
  } else {
    field.write(writer, record.*field.member);
  }
}

}  // namespace detail

// Any value of the kinds records hold: booleans, integers, f32 and f64, strings, optionals
// (null when absent), vectors and spans, maps from strings (keys in ascending byte order) and
// records; also null (std::nullptr_t), Text (placed as it is) and String.
template <class T>
void write(Writer& writer, const T& value) {
  if constexpr (std::is_same_v<T, std::nullptr_t>) {
    writer.null();
  } else if constexpr (std::is_same_v<T, Text>) {
    writer.json_text(value.text);
  } else if constexpr (std::is_same_v<T, String>) {
    writer.string(value.text);
  } else if constexpr (std::is_same_v<T, bool>) {
    writer.boolean(value);
  } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
    writer.unsigned_integer(value);
  } else if constexpr (std::is_integral_v<T>) {
    writer.integer(value);
  } else if constexpr (std::is_same_v<T, double>) {
    writer.f64(value);
  } else if constexpr (std::is_same_v<T, float>) {
    writer.f32(value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    writer.string(value);
  } else if constexpr (detail::IsOptional<T>::value) {
    if (value) {
      write(writer, *value);
    } else {
      writer.null();
    }
  } else if constexpr (detail::IsSequence<T>::value) {
    writer.begin_array();
    for (const auto& element : value) write(writer, element);
    writer.end_array();
  } else if constexpr (detail::IsMap<T>::value) {
    writer.begin_object();
    for (const auto& [key, member] : value) {
      writer.key(key);
      write(writer, member);
    }
    writer.end_object();
  } else {
    static_assert(Record<T>, "no JSON form for this type: give it a json_record table");
    writer.begin_object();
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (detail::write_member(writer, std::get<I>(table<T>.fields), value), ...);
    }
    (std::make_index_sequence<field_count<T>>{});
    writer.end_object();
  }
}

// Appends the value's JSON to a caller's buffer.
template <class T>
void append(std::string& out, const T& value, Layout layout = Layout::compact) {
  Writer writer(out, layout);
  write(writer, value);
}

// The value's JSON text.
template <class T>
std::string to_text(const T& value, Layout layout = Layout::compact) {
  std::string out;
  append(out, value, layout);
  return out;
}

}  // namespace lumivane::json
