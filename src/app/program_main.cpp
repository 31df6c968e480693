#include "app/program_main.hpp"

#include <cstdio>
#include <string_view>

#include "config/identity.hpp"

namespace lumivane {

int program_main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "--lumivane-cleanup") return 0;
  // The application itself arrives with its shell; until then the program says who it is.
  std::printf("%.*s %.*s\n", static_cast<int>(identity::product.size()), identity::product.data(),
              static_cast<int>(identity::version.size()), identity::version.data());
  return 0;
}

}  // namespace lumivane
