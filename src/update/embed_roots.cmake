# Writes the trusted roots of a PEM bundle into a C++ source, in pieces short enough for any
# compiler's string literal limit. cmake -DBUNDLE=... -DOUTPUT=... -P embed_roots.cmake
file(READ "${BUNDLE}" text)
string(REGEX MATCHALL "-----BEGIN CERTIFICATE-----[^-]+-----END CERTIFICATE-----" certs "${text}")
list(LENGTH certs count)
if(count EQUAL 0)
  message(FATAL_ERROR "${BUNDLE} holds no certificate")
endif()

set(pieces "")
set(piece "")
foreach(cert IN LISTS certs)
  string(LENGTH "${piece}" size)
  if(size GREATER 50000)
    string(APPEND pieces "    R\"pem(${piece})pem\",\n")
    set(piece "")
  endif()
  string(APPEND piece "${cert}\n")
endforeach()
string(APPEND pieces "    R\"pem(${piece})pem\",\n")

file(WRITE "${OUTPUT}.tmp"
"// Made by the build from ${BUNDLE} (${count} roots).
#include \"src/update/ca_roots.hpp\"

namespace lumivane::update {

std::span<const std::string_view> built_in_roots() {
  static constexpr std::string_view pieces[] = {
${pieces}  };
  return pieces;
}

}  // namespace lumivane::update
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
