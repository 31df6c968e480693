// Typed command bodies: a row binds a plain C++ function and the keys of its arguments, and the
// binding decodes each argument from the call before the body runs.
//
//   std::expected<void, std::string> snap(Zone zone, std::optional<std::string> monitor);
//   Row{"snap_window", Kind::task, bind<&snap, "zone", "monitor">}
//
// Arguments are decoded in parameter order with the texts of args.hpp; the first failure is the
// answer and the body does not run. A body may take `const Context&` or `shell::App&` before its
// arguments. It answers one of:
//   Outcome                            the JSON text itself, or a failure text
//   std::expected<void, std::string>   "null", or a failure text
//   void                               "null"
//   R or std::expected<R, std::string> a record (json/record.hpp), written compact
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

#include "foundation/json/record.hpp"
#include "src/commands/args.hpp"
#include "src/commands/table.hpp"

namespace lumivane::commands {

// An argument's key, given as a string literal in the template arguments of `bind`.
template <std::size_t N>
struct Key {
  char text[N]{};
  constexpr Key(const char (&literal)[N]) { std::copy_n(literal, N, text); }  // NOLINT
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

template <class T>
struct Expected : std::false_type {};
template <class T>
struct Expected<std::expected<T, std::string>> : std::true_type {
  using Value = T;
};

template <class R>
Outcome answer(R&& result) {
  using Result = std::remove_cvref_t<R>;
  if constexpr (std::is_same_v<Result, Outcome>) {
    return std::forward<R>(result);
  } else if constexpr (json::Record<Result>) {
    return json::to_text(result);
  } else {
    static_assert(Expected<Result>::value, "a bound body answers one of the forms above");
    using Value = typename Expected<Result>::Value;
    if (!result) return std::unexpected(std::move(result.error()));
    if constexpr (std::is_void_v<Value>) {
      return null_answer();
    } else {
      static_assert(json::Record<Value>, "a bound body answers one of the forms above");
      return json::to_text(*result);
    }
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
  static_assert(count - first == sizeof...(Keys), "one key for each decoded argument");
  constexpr std::array<std::string_view, sizeof...(Keys)> keys{Keys.view()...};

  return [&]<std::size_t... I>(std::index_sequence<I...>)->Outcome {
    std::tuple<std::optional<std::remove_cvref_t<std::tuple_element_t<first + I, Parameters>>>...>
        values;
    std::string failure;
    const bool decoded = ([&] {
      using Value = std::remove_cvref_t<std::tuple_element_t<first + I, Parameters>>;
      auto value = read_arg<Value>(call, keys[I]);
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
                    std::move(*std::get<I>(values))...);
      } else {
        return Body(std::move(*std::get<I>(values))...);
      }
    };
    if constexpr (std::is_void_v<typename Traits::Result>) {
      invoke();
      return null_answer();
    } else {
      return answer(invoke());
    }
  }
  (std::make_index_sequence<sizeof...(Keys)>{});
}

}  // namespace detail

// The row's body for `Body`, whose decoded arguments are read under `Keys`, in order.
template <auto Body, Key... Keys>
inline constexpr commands::Body bind = &detail::bound<Body, Keys...>;

}  // namespace lumivane::commands
