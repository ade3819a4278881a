// Export tables sorted while compiling: a library lists its exports as a constant tuple of
// `exported(decoratedName, &function)` in the order that reads best, and sortedExportTable makes
// from it a table of {decoratedName, address} sorted by name (byte order), with no code run at
// start-up: neither a constructor fills it nor a sort orders it. Names must be unique.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace cvx::runtime {

template <class Function> struct namedFunction {
  const char* name;
  Function* function;
};

// exported<Signature>(name, &f) picks one overload of f.
template <class Function> constexpr namedFunction<Function> exported(const char* name, Function* function) {
  return {name, function};
}

// Plain loops over the bytes of a table's name and a looked-up one. The library's comparisons are
// hundreds of instructions of vector code, and under an emulator every path of them that a
// program's start runs is translated first; export names are short.
inline bool exportNameBefore(const char* name, std::string_view key) {
  std::size_t i = 0;
  for (; i < key.size() && name[i]; ++i)
    if (name[i] != key[i]) return static_cast<unsigned char>(name[i]) < static_cast<unsigned char>(key[i]);
  return i < key.size();
}
inline bool sameExportName(const char* name, std::string_view key) {
  std::size_t i = 0;
  for (; i < key.size() && name[i]; ++i)
    if (name[i] != key[i]) return false;
  return i == key.size() && !name[i];
}

// The address exported under `name` in `table`, sorted by name (byte order), or null.
template <class Export>
const void* findSortedExport(const Export* table, std::size_t size, std::string_view name) {
  const Export* at = std::partition_point(
      table, table + size, [&](const Export& entry) { return exportNameBefore(entry.decoratedName, name); });
  return at != table + size && sameExportName(at->decoratedName, name) ? at->address : nullptr;
}

namespace detail {

// The indexes of `names` in the order of their texts; throws (a compile error where it is
// evaluated as a constant) when two names are equal.
template <std::size_t count>
constexpr std::array<std::size_t, count> orderByName(const std::array<std::string_view, count>& names) {
  std::array<std::size_t, count> order{};
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return names[a] < names[b]; });
  for (std::size_t i = 1; i < count; ++i)
    if (names[order[i - 1]] == names[order[i]]) throw "an export name is listed twice";
  return order;
}

} // namespace detail

template <class Export, const auto& entries,
          class Indexes = std::make_index_sequence<std::tuple_size_v<std::remove_cvref_t<decltype(entries)>>>>
struct sortedExportTable;

template <class Export, const auto& entries, std::size_t... index>
struct sortedExportTable<Export, entries, std::index_sequence<index...>> {
  static constexpr std::size_t size = sizeof...(index);
  static constexpr std::array<std::size_t, size> order =
      detail::orderByName(std::array<std::string_view, size>{std::get<index>(entries).name...});
  // Constant data: the addresses are the linker's to fill in.
  static const Export table[size];

  // The address exported under `name`, or null.
  static const void* find(std::string_view name) {
    const Export* end = table + size;
    const Export* at = std::lower_bound(table, end, name, [](const Export& entry, std::string_view key) {
      return entry.decoratedName < key;
    });
    return at != end && at->decoratedName == name ? at->address : nullptr;
  }
};

template <class Export, const auto& entries, std::size_t... index>
const Export sortedExportTable<Export, entries, std::index_sequence<index...>>::table[size] = {
    Export{std::get<order[index]>(entries).name,
           reinterpret_cast<const void*>(std::get<order[index]>(entries).function)}...};

} // namespace cvx::runtime
