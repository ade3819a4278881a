// The field listings (dumpFields) of every information object, expanded from their table
// (eInfoModel.def): each class lists its base's fields first, then its own in the table's order.
#include "cvxc/eTree/ClauseInfo/cutMode.h"
#include "cvxc/eTree/ClauseInfo/eAddressRange.h"
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eAnyflowInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/attribute/attribute.h"
#include "cvxc/eTree/eInfoDump.h"
#include "cvxc/eTree/eValidityInfo.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "cvxc/eTree/variableInfo/variableInfo_deb.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>

namespace cvx::compiler {
using namespace eTree;

namespace infoListing {

// Numbers, counts and the codes of enumerations, as the listing prints them.
template <class Value> std::int64_t listedNumber(Value value) {
  // The branch is taken at compile time because underlying_type_t may be named only for
  // enumerations. An unsigned 64-bit value above the signed maximum shows as negative: 2^64 - 1 is
  // listed as -1.
  if constexpr (std::is_enum_v<Value>)
    return static_cast<std::int64_t>(static_cast<std::underlying_type_t<Value>>(value));
  else
    return static_cast<std::int64_t>(value);
}

// The value a required or at-most-one field holds, or nullptr.
template <class Value> Value valueOrNull(const Value* held) {
  // Value is itself a pointer type, and `held` points to the field's stored pointer, as
  // peekValue() returns it. An unset field thus becomes a plain null, which the dump's ref and
  // node take as none.
  return held ? *held : nullptr;
}

// An absent scope becomes an empty optional, which OPTIONAL lists as unset, rather than an empty
// text that would look like a real message.
std::optional<std::u16string> scopeMessage(const eScope* scope) {
  if (!scope) return std::nullopt;
  return scope->_message();
}

std::optional<std::u16string> modeText(const basicTypes::predicateMode* mode) {
  if (!mode) return std::nullopt;
  return basicTypes::_predicateMode2String(*mode);
}

// Uses the range's own size() where it has one and otherwise counts by walking it. LIST walks the
// range again afterwards, so it must allow more than one pass.
template <class Range> std::size_t listSize(const Range& range) {
  if constexpr (requires { range.size(); }) {
    return static_cast<std::size_t>(range.size());
  } else {
    std::size_t count = 0;
    for (auto it = range.begin(); it != range.end(); ++it) ++count;
    return count;
  }
}

} // namespace infoListing

using infoListing::modeText;
using infoListing::scopeMessage;
using infoListing::valueOrNull;

// Each of these macros ends in its own semicolon, so entries of the table follow one another
// without separators. They rely on `out`, the parameter of the dumpFields being expanded.
#define FLAG(name, value) out.flag(name, value);
#define NUMBER(name, value) out.number(name, infoListing::listedNumber(value));
#define TEXT(name, value) out.text(name, value);
#define CURSOR(name, value) out.cursorField(name, value);
#define REF(name, value) out.ref(name, value);
#define NODE(name, value) out.node(name, value);
#define UNSET(name) out.unset(name);
// FORM is the name of one of the macros above, applied to the dereferenced value. The test asks
// whether a value is present, not what it is: a held number 0 is listed as 0, not as unset. `held`
// works for pointers and std::optional alike, and the reference keeps a temporary optional alive
// through both branches.
#define OPTIONAL(FORM, name, value)                                                                          \
  if (const auto& held = (value)) {                                                                          \
    FORM(name, *held)                                                                                        \
  } else {                                                                                                   \
    out.unset(name);                                                                                         \
  }
// The range is evaluated once and bound, so size and elements come from the same object and a
// temporary lives until endList. The body is variadic because it may contain commas, and it refers
// to the current element as `item`. The braces let one dumpFields hold several lists.
#define LIST(name, range, ...)                                                                               \
  {                                                                                                          \
    const auto& items = (range);                                                                             \
    out.beginList(name, infoListing::listSize(items));                                                       \
    for (const auto& item : items) {                                                                         \
      __VA_ARGS__                                                                                            \
    }                                                                                                        \
    out.endList();                                                                                           \
  }
// When the condition fails, the fields inside are left out of the listing altogether, not shown as
// unset.
#define WHEN(condition, ...)                                                                                 \
  if (condition) {                                                                                           \
    __VA_ARGS__                                                                                              \
  }
// The assertion ties the table's Base to the real class hierarchy. The qualified call to
// Base::dumpFields bypasses virtual dispatch; an unqualified one would call this same function
// again without end. The definition matches the declaration made by CVX_INFO_CLASS, so a class
// using that macro needs an entry in the table.
#define INFO(Class, Base, name, ...)                                                                         \
  static_assert(std::is_base_of_v<Base, Class>);                                                             \
  void Class::dumpFields(eInfoDump& out) const {                                                             \
    Base::dumpFields(out);                                                                                   \
    __VA_ARGS__                                                                                              \
  }
// A root has no base listing to run first. It may also list no fields at all, and `out` is then
// unused, hence the attribute.
#define ROOT_INFO(Class, name, ...)                                                                          \
  void Class::dumpFields([[maybe_unused]] eInfoDump& out) const {                                            \
    __VA_ARGS__                                                                                              \
  }
#include "cvxc/eTree/eInfoModel.def"
#undef FLAG
#undef NUMBER
#undef TEXT
#undef CURSOR
#undef REF
#undef NODE
#undef UNSET
#undef OPTIONAL
#undef LIST
#undef WHEN

} // namespace cvx::compiler
