#include "src/commands/table.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace lumivane::commands {
namespace {

// The rows sorted by name length, then bytes; first[n] is where the names of n bytes begin.
struct Index {
  std::vector<const Row*> rows;
  std::array<std::size_t, longest_name + 2> first{};
};

const Index* build_index(std::span<const RowSource> sources) {
  auto* index = new Index;
  for (const RowSource source : sources) {
    for (const Row& row : source()) index->rows.push_back(&row);
  }

  auto by_length_then_bytes = [](const Row* a, const Row* b) {
    if (a->name.size() != b->name.size()) return a->name.size() < b->name.size();
    return a->name < b->name;
  };
  std::ranges::sort(index->rows, by_length_then_bytes);
  for (std::size_t i = 0; i < index->rows.size(); ++i) {
    const auto name = index->rows[i]->name;
    // Rows come from several sources: only the whole table shows a name given twice. (A body's
    // address is not a constant in every build, so it is checked here too.)
    if (index->rows[i]->body == nullptr || (i > 0 && index->rows[i - 1]->name == name)) {
      std::fprintf(stderr, "command table: bad or repeated row %.*s\n",
                   static_cast<int>(name.size()), name.data());
      std::abort();
    }
  }
  for (std::size_t n = 0; n < index->first.size(); ++n) {
    index->first[n] = static_cast<std::size_t>(
        std::ranges::lower_bound(index->rows, n, {}, [](const Row* r) { return r->name.size(); }) -
        index->rows.begin());
  }
  return index;
}

// Built once by install_command_table and never destroyed.
std::atomic<const Index*> installed{nullptr};

}  // namespace

void install_command_table(std::span<const RowSource> sources) {
  static std::once_flag once;
  std::call_once(once, [&] { installed.store(build_index(sources), std::memory_order_release); });
}

std::span<const Row* const> all_rows() {
  const Index* table = installed.load(std::memory_order_acquire);
  if (table == nullptr) return {};
  return table->rows;
}

const Row* find_command(std::string_view name) {
  if (name.size() < shortest_name || name.size() > longest_name) return nullptr;
  const Index* installed_table = installed.load(std::memory_order_acquire);
  if (installed_table == nullptr) return nullptr;
  const Index& table = *installed_table;
  const auto begin = table.rows.begin() + static_cast<std::ptrdiff_t>(table.first[name.size()]);
  const auto end = table.rows.begin() + static_cast<std::ptrdiff_t>(table.first[name.size() + 1]);
  const auto it = std::lower_bound(
      begin, end, name, [](const Row* row, std::string_view key) { return row->name < key; });
  return it != end && (*it)->name == name ? *it : nullptr;
}

}  // namespace lumivane::commands
