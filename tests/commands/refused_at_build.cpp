// Rows the build refuses. tests/commands/CMakeLists.txt compiles this file once per case and
// looks for the compiler's message; the case `accepted` must compile.
#include <expected>
#include <string>

#include "foundation/json/writer.hpp"
#include "src/commands/bind.hpp"

namespace lumivane::commands {

json::Text written();
std::string plain_text();  // JSON or a text? The type does not say.
std::expected<void, std::string> set_volume(std::string id, float volume);

#if defined(CASE_accepted)
constexpr Row row{"written_row", Kind::task, bind<&written>};
#elif defined(CASE_string_answer)
constexpr Row row{"plain_text", Kind::task, bind<&plain_text>};
#elif defined(CASE_malformed_name)
constexpr Row row{"Written_row", Kind::task, bind<&written>};
#elif defined(CASE_forgotten_key)
constexpr Row row{"set_volume", Kind::task, bind<&set_volume, "id">};
#endif

}  // namespace lumivane::commands
