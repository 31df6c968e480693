// Reading records (json/record.hpp) from JSON text and from a parsed argument value, with the
// readers' messages: a record is an object, unknown keys are skipped, a missing key keeps the
// member's default.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "foundation/json/messages.hpp"
#include "foundation/json/record.hpp"
#include "foundation/json/text_reader.hpp"
#include "foundation/json/value.hpp"

namespace lumivane::json {

namespace detail {

using Result = std::expected<void, std::string>;

// The member's index, or field_count<R> ("other") for any other key; exact bytes.
template <class R>
std::size_t match_key(std::string_view key) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    std::size_t index = field_count<R>;
    (void)((std::get<I>(table<R>.fields).key == key ? (index = I, true) : false) || ...);
    return index;
  }
  (std::make_index_sequence<field_count<R>>{});
}

// The key of the first required member whose bit is not in `seen`, or an empty view.
template <class R>
std::string_view first_missing(std::uint64_t seen) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    std::string_view missing;
    (void)((std::get<I>(table<R>.fields).required && (seen & (std::uint64_t{1} << I)) == 0
                ? (missing = std::get<I>(table<R>.fields).key, true)
                : false) ||
           ...);
    return missing;
  }
  (std::make_index_sequence<field_count<R>>{});
}

// Calls `visit` with the field of the given index.
template <class R, class Visit>
Result with_field(std::size_t index, Visit&& visit) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    Result result;
    (void)((I == index ? (result = visit(std::get<I>(table<R>.fields)), true) : false) || ...);
    return result;
  }
  (std::make_index_sequence<field_count<R>>{});
}

template <class T>
constexpr bool is_scalar = std::is_arithmetic_v<T>;

template <class T>
constexpr std::string_view expected_text() {
  if constexpr (std::is_same_v<T, bool>) {
    return "a boolean";
  } else if constexpr (std::is_same_v<T, std::uint8_t>) {
    return "u8";
  } else if constexpr (std::is_same_v<T, std::uint32_t>) {
    return "u32";
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    return "i32";
  } else if constexpr (std::is_same_v<T, double>) {
    return "f64";
  } else if constexpr (std::is_same_v<T, float>) {
    return "f32";
  } else if constexpr (std::is_same_v<T, std::string>) {
    return "a string";
  } else if constexpr (IsOptional<T>::value) {
    return expected_text<typename T::value_type>();
  } else if constexpr (IsSequence<T>::value) {
    return "a sequence";
  } else if constexpr (IsMap<T>::value) {
    return "a map";
  } else {
    static_assert(!table<T>.name.empty(), "a record that is read needs its expected-type text");
    return table<T>.name;
  }
}

// A boolean or number member from a parsed scalar.
template <class T>
std::expected<T, std::string> read_scalar(const nlohmann::json& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return read_bool(value);
  } else if constexpr (std::is_same_v<T, std::uint8_t>) {
    return read_u8(value);
  } else if constexpr (std::is_same_v<T, std::uint32_t>) {
    return read_u32(value);
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    return read_i32(value);
  } else if constexpr (std::is_same_v<T, double>) {
    return read_f64(value);
  } else {
    static_assert(std::is_same_v<T, float>, "no reader for this number kind");
    return read_f32(value);
  }
}

// The text reader (data file payload, import file): keys visited as written, a repeated key
// refused. Recursion follows the records' own shape, a few levels deep; values under unknown
// keys are skipped without recursion, so no input can nest the reader deeper than that.
class TextInput {
 public:
  explicit TextInput(std::string_view text) : reader_(text) {}

  TextReader& reader() { return reader_; }

  // `most`: the member's bound (json::Field::at_most), refused as soon as it is passed.
  template <class T>
  Result read(T& out, std::size_t most = unbounded) {
    auto kind = reader_.begin_value();
    if (!kind) return std::unexpected(std::move(kind.error()));
    return read(*kind, out, most);
  }

  // The value's first token is read and its kind known.
  template <class T>
  Result read(Kind kind, T& out, std::size_t most = unbounded) {
    if constexpr (IsOptional<T>::value) {
      if (kind == Kind::null) {
        out.reset();
        return {};
      }
      return read(kind, out.emplace(), most);
    } else if constexpr (is_scalar<T>) {
      auto value = read_scalar<T>(scalar(kind));
      if (!value) return reader_.fail(value.error());
      out = *value;
      return {};
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (kind != Kind::string) return mismatch<T>(kind);
      if (reader_.string().size() > most)
        return reader_.fail(too_long(reader_.string().size(), most));
      out = std::move(reader_.string());
      return {};
    } else if constexpr (IsSequence<T>::value) {
      if (kind != Kind::array) return mismatch<T>(kind);
      out.clear();
      for (std::size_t count = 0;; ++count) {
        auto more = reader_.next_element();
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) return {};
        if (count == most) return reader_.fail(too_many(most));
        if (auto element = read(out.emplace_back()); !element) return element;
      }
    } else if constexpr (IsMap<T>::value) {
      if (kind != Kind::object) return mismatch<T>(kind);
      out.clear();
      while (true) {
        auto more = reader_.next_key();
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) return {};
        // A repeated key of a map keeps its last value; it is never an error.
        std::string key = reader_.key();
        typename T::mapped_type value{};
        if (auto member = read(value); !member) return member;
        out.insert_or_assign(std::move(key), std::move(value));
        if (out.size() > most) return reader_.fail(too_many(most));
      }
    } else {
      if (kind != Kind::object) return mismatch<T>(kind);
      static_assert(field_count<T> <= 64, "one bit per member");
      std::uint64_t seen = 0;
      while (true) {
        auto more = reader_.next_key();
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) {
          const std::string_view missing = first_missing<T>(seen);
          if (!missing.empty()) return reader_.fail(missing_field(missing));
          return {};
        }
        const std::size_t index = match_key<T>(reader_.key());
        if (index == field_count<T>) {
          if (auto skipped = reader_.skip_value(); !skipped) return skipped;
          continue;
        }
        const std::uint64_t bit = std::uint64_t{1} << index;
        if ((seen & bit) != 0) return reader_.fail(duplicate_field(reader_.key()));
        seen |= bit;
        auto member = with_field<T>(
            index, [&](const auto& field) { return read(out.*field.member, field.most); });
        if (!member) return member;
      }
    }
  }

 private:
  // The scalar just read, as a parsed value (no allocation for numbers and booleans).
  nlohmann::json scalar(Kind kind) {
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
  std::unexpected<std::string> mismatch(Kind kind) {
    return reader_.fail(invalid_type(scalar(kind), expected_text<T>()));
  }

  TextReader reader_;
};

// The argument reader: a parsed value, an object's keys visited in ascending byte order.
template <class T>
Result read_parsed(const nlohmann::json& value, T& out, std::size_t most = unbounded) {
  if constexpr (IsOptional<T>::value) {
    if (value.is_null()) {
      out.reset();
      return {};
    }
    return read_parsed(value, out.emplace(), most);
  } else if constexpr (is_scalar<T>) {
    auto scalar = read_scalar<T>(value);
    if (!scalar) return std::unexpected(std::move(scalar.error()));
    out = *scalar;
    return {};
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!value.is_string()) return std::unexpected(invalid_type(value, "a string"));
    const auto& text = value.get_ref<const std::string&>();
    if (text.size() > most) return std::unexpected(too_long(text.size(), most));
    out = text;
    return {};
  } else if constexpr (IsSequence<T>::value) {
    if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
    if (value.size() > most) return std::unexpected(too_many(most));
    out.clear();
    out.reserve(value.size());
    for (const auto& element : value) {
      if (auto read = read_parsed(element, out.emplace_back()); !read) return read;
    }
    return {};
  } else if constexpr (IsMap<T>::value) {
    if (!value.is_object()) return std::unexpected(invalid_type(value, "a map"));
    if (value.size() > most) return std::unexpected(too_many(most));
    out.clear();
    for (const auto& [key, member] : value.items()) {
      typename T::mapped_type read_member;
      if (auto read = read_parsed(member, read_member); !read) return read;
      out.insert_or_assign(key, std::move(read_member));
    }
    return {};
  } else {
    if constexpr (table<T>.array_form) {
      if (value.is_array()) {
        if (value.size() > field_count<T>) {
          return std::unexpected(invalid_length(value.size(), "fewer elements in array"));
        }
        for (std::size_t i = 0; i < value.size(); ++i) {
          auto read = with_field<T>(i, [&](const auto& field) {
            return read_parsed(value[i], out.*field.member, field.most);
          });
          if (!read) return read;
        }
        return {};
      }
    }
    if (!value.is_object()) return std::unexpected(invalid_type(value, expected_text<T>()));
    static_assert(field_count<T> <= 64, "one bit per member");
    std::uint64_t seen = 0;
    for (const auto& [key, member] : value.items()) {
      const std::size_t index = match_key<T>(key);
      if (index == field_count<T>) continue;
      seen |= std::uint64_t{1} << index;
      auto read = with_field<T>(index, [&](const auto& field) {
        return read_parsed(member, out.*field.member, field.most);
      });
      if (!read) return read;
    }
    const std::string_view missing = first_missing<T>(seen);
    if (!missing.empty()) return std::unexpected(missing_field(missing));
    return {};
  }
}

}  // namespace detail

// One document of JSON text, whitespace around it; messages end with " at line L column C".
// Keys are visited as written and a repeated member key fails; a byte-order mark fails.
template <class T>
std::expected<T, std::string> read_text(std::string_view text) {
  detail::TextInput input(text);
  T value;
  if (auto read = input.read(value); !read) return std::unexpected(std::move(read.error()));
  if (auto end = input.reader().finish(); !end) return std::unexpected(std::move(end.error()));
  return value;
}

// A parsed argument value; messages carry no position, keys are visited in byte order.
template <class T>
std::expected<T, std::string> read_value(const nlohmann::json& value) {
  T out{};  // a scalar too: a refusal leaves it unread
  if (auto read = detail::read_parsed(value, out); !read) {
    return std::unexpected(std::move(read.error()));
  }
  return out;
}

}  // namespace lumivane::json
