// Lets libFuzzer steer a GCC build (clang 14 cannot compile libstdc++'s <expected>). GCC's
// -fsanitize-coverage=trace-pc calls one hook per basic block; it is folded here into the
// inline 8-bit counters that libFuzzer reads. Link this before libFuzzer, whose own hook of the
// same name only reports that trace-pc is unsupported.
#include <cstddef>
#include <cstdint>

extern "C" void __sanitizer_cov_8bit_counters_init(std::uint8_t* start, std::uint8_t* stop);
extern "C" void __sanitizer_cov_pcs_init(const std::uintptr_t* start, const std::uintptr_t* end);

namespace {

constexpr std::size_t counter_count = 1 << 16;
std::uint8_t counters[counter_count];
std::uintptr_t pcs[counter_count * 2];  // (pc, flags) pairs, one per counter

struct Register {
  Register() {
    for (std::size_t i = 0; i < counter_count; ++i) pcs[2 * i] = i + 1;
    __sanitizer_cov_8bit_counters_init(counters, counters + counter_count);
    __sanitizer_cov_pcs_init(pcs, pcs + counter_count * 2);
  }
} const registered;

}  // namespace

extern "C" void __sanitizer_cov_trace_pc() {
  const auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  std::uint8_t& counter = counters[(pc ^ (pc >> 15)) % counter_count];
  counter = static_cast<std::uint8_t>(counter + 1);
}

// GCC also traces float comparisons, which libFuzzer does not take.
extern "C" void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" void __sanitizer_cov_trace_cmpd(double, double) {}
