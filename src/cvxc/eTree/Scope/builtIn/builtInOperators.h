// The language's predefined operators as data: every overload of the comparisons, arithmetic,
// integer division and remainder, power, unary plus and minus and sizeof, with its argument and
// result types, mode and the special value that tells later phases how to compile it; and the
// records of the homogeneous overloads (all arguments of the result's type) through which a call
// is bound to the overload of a concrete type. The records hold only the current build's
// declarations: a rebuilt built-in scope never leaves look-ups bound to a discarded one.
#pragma once

#include "cvxc/Support/basicTypes/basicTypes.h"

#include <bitset>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace cvx::compiler::eTree::builtIn {

// The type of one argument or of the result of an overload.
struct operationArgument {
  enum class kind : std::uint8_t { oa_none = 1, oa_typevariable, oa_typename };
  kind form = kind::oa_none;
  std::u16string_view name; // the type variable as written, or the built-in type's symbol
  friend bool operator==(const operationArgument&, const operationArgument&) = default;
};

struct operation {
  std::u16string_view name;
  std::vector<operationArgument> arguments; // one or two, left to right
  operationArgument result;                 // oa_none for a test
  basicTypes::predicateMode mode;
  basicTypes::speciallyHandledPredicates special;
};

// The 249 overloads in table order.
const std::vector<operation>& builtInOperations();

// Unary minus of an unsigned type gives the signed type of its family; other types stay.
operationArgument _unaryMinusResultType(const operationArgument& argument);

// The records of one build's homogeneous overloads (64 per build), in table order.
template <class Declaration> class operatorDeclarations {
public:
  struct record {
    std::u16string_view name;
    std::uint32_t arity;
    std::u16string_view type;
    Declaration declaration;
  };
  // A new build of the built-in scope starts: the records of earlier builds are dropped.
  void beginBuild() {
    records_.clear();
    firstCharacters_.reset();
  }
  // Records the overload when all its arguments equal its result and that is a named type.
  // An overload of another shape that is still homogeneous (a test, a type variable) is no
  // arithmetic operator: false is answered so that the caller reports it.
  bool maybeAdd(const operation& op, Declaration declaration) {
    for (const operationArgument& a : op.arguments)
      if (!(a == op.result)) return true;
    if (op.result.form != operationArgument::kind::oa_typename) return false;
    records_.push_back(
        {op.name, static_cast<std::uint32_t>(op.arguments.size()), op.result.name, declaration});
    if (!op.name.empty()) firstCharacters_.set(op.name[0]);
    return true;
  }
  // The first record of the name, arity and operand type.
  std::optional<Declaration> tryGet(std::u16string_view name, std::uint32_t arity,
                                    std::u16string_view type) const {
    // Accelerate the common answer: most names asked about are no operator, and most of those
    // start with a character that starts none. The first characters are compared inline first.
    if (!name.empty() && !firstCharacters_[name[0]]) return std::nullopt;
    for (const record& r : records_)
      if (r.arity == arity && r.name.size() == name.size() && (name.empty() || r.name[0] == name[0]) &&
          r.name == name && r.type == type)
        return r.declaration;
    return std::nullopt;
  }
  const std::vector<record>& records() const { return records_; }

private:
  std::vector<record> records_;
  std::bitset<0x10000> firstCharacters_; // of the recorded names
};

} // namespace cvx::compiler::eTree::builtIn
