// The fresh Mac every missing state starts from: seed.json beside this file, compiled in.
#include <stdexcept>

#include "platform/mac/machine.hpp"
#include "platform/mac/machine_internal.hpp"

namespace lumivane::mac::machine {

namespace {

// A parse reads a non-negative integer as unsigned; the document has always been seeded with
// signed ones, as the program writes its own numbers, so the seed keeps that type.
void signed_integers(Document& value) {
  if (value.is_number_unsigned()) {
    value = value.get<std::int64_t>();
  } else if (value.is_structured()) {
    for (auto& element : value) signed_integers(element);
  }
}

Document parse_seed() {
  auto doc = Document::parse(detail::seed_text(), nullptr, false);
  // CMakeLists.txt refuses a seed.json that is not an object; this only guards the build.
  if (!doc.is_object()) throw std::logic_error("the compiled-in seed.json is not a JSON object");
  signed_integers(doc);
  return doc;
}

}  // namespace

Document seed() {
  static const Document parsed = parse_seed();
  return parsed;
}

}  // namespace lumivane::mac::machine
