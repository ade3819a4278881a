// The table of meta-variable names: texts kept for the run, found by text or by number.
#include "cvxc/eTree/TypeInfo/metaVariableNames.h"

#include "cvxc/eTree/eTreeNodes.h"

#include <deque>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace cvx::compiler::eTree::metaVariableNames {

namespace {
// The names the compiler gives its variables, the most made first: they take the first numbers,
// and are found by a look along them before any hashing.
constexpr std::u16string_view givenNames[] = {u"A",
                                              u"T",
                                              u"R",
                                              u"Unify",
                                              u"CT",
                                              u"FB",
                                              u"RT",
                                              u"AP",
                                              u"Box",
                                              u"BX",
                                              u"G",
                                              u"InBox",
                                              u"ObjType",
                                              u"Findall",
                                              u"InConvert",
                                              u"FactType",
                                              u"InBinaryLiteral"};
constexpr auto givenCount = static_cast<std::uint16_t>(std::size(givenNames));

// The number of a name that did not get a number of its own: its term is looked up instead.
constexpr std::uint16_t unnumbered = 0xFFFF;

struct nameTable {
  std::deque<std::u16string> texts; // never moved: the views below point into them
  std::vector<std::u16string_view> byNumber;
  std::unordered_map<std::u16string_view, std::uint16_t> numbers;
  // The names of terms without a number, by the term's address (a term made later at the same
  // address replaces its entry before anyone reads it).
  std::unordered_map<const void*, std::u16string_view> unnumberedNames;
  std::unordered_set<std::u16string_view> unnumberedTexts;

  std::u16string_view keep(std::u16string_view name) { return texts.emplace_back(name); }
  nameTable() : byNumber(std::begin(givenNames), std::end(givenNames)) {}
};

nameTable& table() {
  static nameTable names;
  return names;
}
} // namespace

std::uint16_t numberFor(eText name, const void* term) {
  for (std::uint16_t k = 0; k < givenCount; ++k)
    if (givenNames[k] == name) return k;
  nameTable& t = table();
  if (auto found = t.numbers.find(name); found != t.numbers.end()) return found->second;
  if (t.byNumber.size() < unnumbered) {
    const std::u16string_view kept = t.keep(name);
    const auto number = static_cast<std::uint16_t>(t.byNumber.size());
    t.byNumber.push_back(kept);
    t.numbers.emplace(kept, number);
    return number;
  }
  auto text = t.unnumberedTexts.find(name);
  if (text == t.unnumberedTexts.end()) text = t.unnumberedTexts.insert(t.keep(name)).first;
  t.unnumberedNames[term] = *text;
  return unnumbered;
}

eText nameOf(std::uint16_t number, const void* term) {
  nameTable& t = table();
  if (number != unnumbered) return t.byNumber[number];
  return t.unnumberedNames.at(term);
}

} // namespace cvx::compiler::eTree::metaVariableNames

namespace cvx::compiler::eTree {

eText eTypeExpression::typemetavariable::name() const {
  return metaVariableNames::nameOf(nameNumber, this);
}

} // namespace cvx::compiler::eTree
