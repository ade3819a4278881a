// The text of an enumerator taken from a list written in the enumeration's order, in place of a
// switch with one case and one return a value. The list's length is checked against the
// enumeration's range when it is compiled.
#pragma once

#include <cstddef>
#include <string_view>
#include <type_traits>

namespace cvx::compiler {

// `texts[i]` is the text of the enumerator whose value is `first`'s plus i; a value outside
// `first`..`last` gives `otherwise`. The texts are kept as views, so they must outlive the call
// (string literals do).
template <auto first, auto last, std::size_t count>
constexpr std::u16string_view enumText(decltype(first) value, const std::u16string_view (&texts)[count],
                                       std::u16string_view otherwise) {
  using enumeration = decltype(first);
  static_assert(std::is_enum_v<enumeration> && std::is_same_v<enumeration, decltype(last)>);
  constexpr auto valueOf = [](enumeration e) { return static_cast<long long>(e); };
  static_assert(valueOf(last) - valueOf(first) + 1 == static_cast<long long>(count),
                "one text for each enumerator from first to last");
  const long long offset = valueOf(value) - valueOf(first);
  return offset >= 0 && offset < static_cast<long long>(count) ? texts[offset] : otherwise;
}

} // namespace cvx::compiler
