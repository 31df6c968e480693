// Typed command bodies: a row binds a plain C++ function and the keys of its arguments, and the
// binding decodes each argument from the call before the body runs and writes what it answers.
//
//   std::expected<void, std::string> snap(Zone zone, std::optional<std::string_view> monitor);
//   Row{"snap_window", Kind::task, bind<&snap, "zone", "monitor">}
//
// A body may take `const Context&` or `shell::App&` before its arguments. Arguments are decoded
// in parameter order by read_arg (args.hpp: nlohmann::json, optionals, booleans, numbers,
// strings, vectors, maps, any record); `std::string_view` and `std::optional<std::string_view>`
// see the decoded text. The first failure is the answer and the body does not run. Parameters
// after the keyed ones are not decoded: each gets its type's `T{}`, since a default argument cannot
// be seen through a function pointer. Such a parameter (a test's hook) is of a type no key could
// fill, whose `T{}` is what the program does; declare it `= {}` so direct calls agree.
//
// A body answers one of:
//   void, std::expected<void, std::string>   "null", or the failure text
//   T, std::expected<T, std::string>         T written by the JSON writer (json/record.hpp):
//                                            records, vectors and spans, optionals (null when
//                                            none), booleans, numbers, std::nullptr_t,
//                                            json::Text (JSON already written), json::String
// A plain std::string, or an expected of one, does not say whether it is JSON or a text, so it is
// refused.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/json/record.hpp"
#include "src/commands/args.hpp"
#include "src/commands/table.hpp"

namespace lumivane::commands {

// An argument's key, given as a string literal in the template arguments of `bind` (hence the
// implicit constructor).
template <std::size_t N>
struct Key {
  char text[N]{};
  constexpr Key(const char (&literal)[N]) { std::copy_n(literal, N, text); }
  [[nodiscard]] constexpr std::string_view view() const { return {text, N - 1}; }
};

namespace detail {

template <class F>
struct Signature;
template <class R, class... Params>
struct Signature<R (*)(Params...)> {
  using Result = R;
  using Parameters = std::tuple<Params...>;
};

// What a body may take before its decoded arguments.
template <class T>
inline constexpr bool is_call_context =
    std::is_same_v<T, const Context&> || std::is_same_v<T, shell::App&>;

template <class T>
decltype(auto) context_as(const Context& call) {
  if constexpr (std::is_same_v<T, shell::App&>) {
    return (call.app);
  } else {
    return (call);
  }
}

// What is decoded for a parameter: a view's text is held while the body runs.
template <class T>
struct Held {
  using Type = T;
};
template <>
struct Held<std::string_view> {
  using Type = std::string;
};
template <>
struct Held<std::optional<std::string_view>> {
  using Type = std::optional<std::string>;
};
template <class P>
using Decoded = typename Held<std::remove_cvref_t<P>>::Type;

template <class P>
decltype(auto) pass(Decoded<P>& value) {
  using Parameter = std::remove_cvref_t<P>;
  if constexpr (std::is_same_v<Parameter, std::string_view>) {
    return std::string_view(value);
  } else if constexpr (std::is_same_v<Parameter, std::optional<std::string_view>>) {
    return value ? std::optional<std::string_view>(*value) : std::nullopt;
  } else {
    return std::move(value);
  }
}

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

// A parameter past the keyed ones: never one a key could fill, so a forgotten key does not
// compile; and no pointer, whose T{} is null.
template <class P>
std::remove_cvref_t<P> unkeyed() {
  using T = std::remove_cvref_t<P>;
  static_assert(!std::is_arithmetic_v<T> && !std::is_pointer_v<T> && !json::Record<T> &&
                    !IsOptional<T>::value && !IsVector<T>::value &&
                    !std::is_same_v<T, std::string> && !std::is_same_v<T, std::string_view> &&
                    !std::is_same_v<T, nlohmann::json>,
                "a key for each argument; a parameter past them is a hook whose T{} is the "
                "program's own (no pointer)");
  return T{};
}

template <class T>
struct Expected : std::false_type {};
template <class T>
struct Expected<std::expected<T, std::string>> : std::true_type {
  using Value = T;
};

template <class T>
std::string written(const T& value) {
  static_assert(!std::is_same_v<T, std::string>,
                "say whether the text is JSON (json::Text) or a text (json::String)");
  return json::to_text(value);
}

template <class R>
Outcome answer(R&& result) {
  using Result = std::remove_cvref_t<R>;
  if constexpr (Expected<Result>::value) {
    if (!result) return std::unexpected(std::move(result.error()));
    if constexpr (std::is_void_v<typename Expected<Result>::Value>) {
      return null_answer();
    } else {
      return written(*result);
    }
  } else {
    return written(result);
  }
}

template <auto Body, Key... Keys>
Outcome bound(const Context& call) {
  using Traits = Signature<decltype(Body)>;
  using Parameters = typename Traits::Parameters;
  constexpr std::size_t count = std::tuple_size_v<Parameters>;
  constexpr std::size_t first = [] {
    if constexpr (count > 0) {
      return is_call_context<std::tuple_element_t<0, Parameters>> ? 1 : 0;
    } else {
      return 0;
    }
  }();
  constexpr std::size_t keyed = sizeof...(Keys);
  static_assert(first + keyed <= count, "one key for each decoded argument, at most");
  constexpr std::array<std::string_view, keyed> keys{Keys.view()...};
  using Tail = std::make_index_sequence<count - first - keyed>;

  return [&]<std::size_t... I, std::size_t... U>(std::index_sequence<I...>,
                                                 std::index_sequence<U...>)
      ->Outcome {
    std::tuple<std::optional<Decoded<std::tuple_element_t<first + I, Parameters>>>...> values;
    std::string failure;
    const bool decoded = ([&] {
      using Parameter = std::tuple_element_t<first + I, Parameters>;
      auto value = read_arg<Decoded<Parameter>>(call, keys[I]);
      if (!value) {
        failure = std::move(value.error());
        return false;
      }
      std::get<I>(values).emplace(std::move(*value));
      return true;
    }() && ...);
    if (!decoded) return std::unexpected(std::move(failure));

    auto invoke = [&]() -> decltype(auto) {
      if constexpr (first == 1) {
        return Body(context_as<std::tuple_element_t<0, Parameters>>(call),
                    pass<std::tuple_element_t<first + I, Parameters>>(*std::get<I>(values))...,
                    unkeyed<std::tuple_element_t<first + keyed + U, Parameters>>()...);
      } else {
        return Body(pass<std::tuple_element_t<first + I, Parameters>>(*std::get<I>(values))...,
                    unkeyed<std::tuple_element_t<first + keyed + U, Parameters>>()...);
      }
    };
    if constexpr (std::is_void_v<typename Traits::Result>) {
      invoke();
      return null_answer();
    } else {
      return answer(invoke());
    }
  }
  (std::make_index_sequence<keyed>{}, Tail{});
}

}  // namespace detail

// The row's body for `Body`, whose decoded arguments are read under `Keys`, in order.
template <auto Body, Key... Keys>
inline constexpr commands::Body bind = &detail::bound<Body, Keys...>;

}  // namespace lumivane::commands
