// Syntax-tree model, last share: terms, literals, variables and try handlers. List literals,
// list comprehensions and `finally` have no alternatives of their own: the builder makes them
// applications of the names "|", "[]", "findall$2" and "finally" (or a finallyterm).
#pragma once

#include "cvxc/yTree/yTreeCommon.h"
#include "cvxc/yTree/yTreeUnits.h"

#include <cstddef>
#include <cstdint>

namespace cvx::compiler::yTree {

// Models expressions as small tagged structs without virtual functions. A reader holds a node by
// its base type, switches on the kind byte and casts to the alternative whose tag has that value.
// Terms refer to further terms, literals and try handlers, so a walk is recursive, and a type
// expression inside a term leads over to the type nodes. Names and variables lie within their
// term's own block, which makes sizes and field order matter.
struct yLiteral;
struct yVariable;

struct yTerm {
  enum class Kind : std::uint8_t {
    // Numbering starts at 1, so a zeroed byte is no kind. The others count up by position (literal
    // is 2, typeexpressionterm 18), and one inserted in between renumbers those after it.
    noterm = 1,
    literal,
    variable,
    namedterm,
    scopequalifiedterm,
    termqualifiedterm,
    termapplication,
    binaryinclusion,
    erroneousvalue,
    andterm,
    orterm,
    cutterm,
    ifthenelseterm,
    foreachterm,
    anonymouspredicateterm,
    trycatchterm,
    finallyterm,
    typeexpressionterm
  };
  Kind kind;
  struct noterm;
  struct literal;
  struct variable;
  struct namedterm;
  struct scopequalifiedterm;
  struct termqualifiedterm;
  struct termapplication;
  struct binaryinclusion;
  struct erroneousvalue;
  struct andterm;
  struct orterm;
  struct cutterm;
  struct ifthenelseterm;
  struct foreachterm;
  struct anonymouspredicateterm;
  struct trycatchterm;
  struct finallyterm;
  struct typeexpressionterm;
};
// Stands for a part left out, so that a reference to an optional term can be switched on without a
// null test. It has no cursor: a message about it needs the parent's position.
struct yTerm::noterm : yTerm {
  static constexpr Kind tag = Kind::noterm;
};
struct yTerm::literal : yTerm {
  static constexpr Kind tag = Kind::literal;
  yRef<yLiteral> value;
};
// The variable node follows this one's kind byte in the same block (at variableOffset), so that a
// variable occurrence takes one allocation and no reference.
struct yTerm::variable : yTerm {
  static constexpr Kind tag = Kind::variable;
  static constexpr std::size_t variableOffset = 1;
  // Plain address arithmetic without a check: called on a copy of this one-byte struct, it would
  // point past the copy instead of at a variable node.
  const yVariable* value() const {
    return reinterpret_cast<const yVariable*>(reinterpret_cast<const char*>(this) + variableOffset);
  }
};
// A field added to the struct above would overlap the variable node at byte 1. With a named
// variable the block takes 1 + 24 = 25 bytes.
static_assert(sizeof(yTerm::variable) <= yTerm::variable::variableOffset);
// Cannot be copied, as yInlineName cannot: the text finds its symbol from its own address, so the
// node is constructed in place.
struct yTerm::namedterm : yTerm {
  static constexpr Kind tag = Kind::namedterm;
  yInlineName name; // the last field: its own units follow the node
};
static_assert(sizeof(yTerm::namedterm) == 24, "a named term is its kind and its name");
struct yTerm::scopequalifiedterm : yTerm {
  static constexpr Kind tag = Kind::scopequalifiedterm;
  yCursor cursor;
  yRef<yScopeExpr> scope;
  yRef<yTerm> member;
};
struct yTerm::termqualifiedterm : yTerm {
  static constexpr Kind tag = Kind::termqualifiedterm;
  yCursor cursor;
  yRef<yTerm> object;
  yRef<yTerm> member;
};
struct yTerm::termapplication : yTerm {
  static constexpr Kind tag = Kind::termapplication;
  yCursor cursor;
  yRef<yTerm> functor;
  yList<yTerm> arguments;
};
struct yTerm::binaryinclusion : yTerm {
  static constexpr Kind tag = Kind::binaryinclusion;
  yCursor cursor;
  yRef<yTerm> file;
};
struct yTerm::erroneousvalue : yTerm {
  static constexpr Kind tag = Kind::erroneousvalue;
  yCursor cursor;
};
// Strictly binary: a conjunction of three terms takes two of these nodes, one inside the other.
struct yTerm::andterm : yTerm {
  static constexpr Kind tag = Kind::andterm;
  yCursor cursor;
  yRef<yTerm> left;
  yRef<yTerm> right;
};
struct yTerm::orterm : yTerm {
  static constexpr Kind tag = Kind::orterm;
  yCursor cursor;
  yRef<yTerm> left;
  yRef<yTerm> right;
};
struct yTerm::cutterm : yTerm {
  static constexpr Kind tag = Kind::cutterm;
  yCursor cursor;
};
struct yTerm::ifthenelseterm : yTerm {
  static constexpr Kind tag = Kind::ifthenelseterm;
  yCursor cursor;
  yRef<yTerm> condition;
  yRef<yTerm> thenPart;
  yRef<yTerm> elsePart; // or noterm
};
struct yTerm::foreachterm : yTerm {
  static constexpr Kind tag = Kind::foreachterm;
  yCursor cursor;
  yRef<yTerm> iteration;
  yRef<yTerm> body;
};
struct yTerm::anonymouspredicateterm : yTerm {
  static constexpr Kind tag = Kind::anonymouspredicateterm;
  yCursor cursor;
  // Keeps a missing parameter list apart from an empty one, which the list alone could not show.
  bool hasParameters;      // false: no parameter list written ("none")
  yList<yTerm> parameters; // meaningful when hasParameters
  yRef<yTerm> result;      // or noterm
  yRef<yTerm> body;        // or noterm
};
struct yTerm::trycatchterm : yTerm {
  static constexpr Kind tag = Kind::trycatchterm;
  yCursor cursor;
  yRef<yTerm> body;
  // Entries may be of either handler kind, so a reader switches on each one.
  yList<yTryHandler> handlers;
};
struct yTerm::finallyterm : yTerm {
  static constexpr Kind tag = Kind::finallyterm;
  yCursor cursor;
  yRef<yTerm> body;
  yRef<yTerm> finally;
};
struct yTerm::typeexpressionterm : yTerm {
  static constexpr Kind tag = Kind::typeexpressionterm;
  yRef<yTypeExpression> type;
};

struct yTryHandler {
  enum class Kind : std::uint8_t { catchhandler = 1, finallyhandler };
  Kind kind;
  struct catchhandler;
  struct finallyhandler;
};
struct yTryHandler::catchhandler : yTryHandler {
  static constexpr Kind tag = Kind::catchhandler;
  yCursor cursor;
  yRef<yTerm> exception;
  yRef<yTerm> handler;
};
struct yTryHandler::finallyhandler : yTryHandler {
  static constexpr Kind tag = Kind::finallyhandler;
  yCursor cursor;
  yRef<yTerm> body;
};

struct yLiteral {
  enum class Kind : std::uint8_t { integral = 1, float_, character, string, binary };
  Kind kind;
  struct integral;
  struct float_;
  struct character;
  struct string;
  struct binary;
};
// The number stays text, so this node sets no limit on its magnitude; overflow concerns whoever
// converts it.
struct yLiteral::integral : yLiteral {
  static constexpr Kind tag = Kind::integral;
  yCursor cursor;
  yText text;
};
struct yLiteral::float_ : yLiteral {
  static constexpr Kind tag = Kind::float_;
  yCursor cursor;
  yText text;
};
struct yLiteral::character : yLiteral {
  static constexpr Kind tag = Kind::character;
  yCursor cursor;
  // One UTF-16 unit: a character above U+FFFF takes two and does not fit.
  char16_t value;
};
struct yLiteral::string : yLiteral {
  static constexpr Kind tag = Kind::string;
  yCursor cursor;
  yText text; // as the lexer delivers it (decoded)
};
struct yLiteral::binary : yLiteral {
  static constexpr Kind tag = Kind::binary;
  yCursor cursor;
  yList<yTerm> elements;
};

// Inside a term's block this node starts at byte 1, so its alternatives must keep an alignment of
// 1; a plain pointer field added to one would be misaligned there.
struct yVariable {
  enum class Kind : std::uint8_t { variablename = 1, anonymousvariable, ellipsisvariable };
  Kind kind;
  struct variablename;
  struct anonymousvariable;
  struct ellipsisvariable;
};
struct yVariable::variablename : yVariable {
  static constexpr Kind tag = Kind::variablename;
  yInlineName name; // the last field: its own units follow the node
};
static_assert(sizeof(yVariable::variablename) == 24, "a variable's name is inside its node");
struct yVariable::anonymousvariable : yVariable {
  static constexpr Kind tag = Kind::anonymousvariable;
  yCursor cursor;
};
struct yVariable::ellipsisvariable : yVariable {
  static constexpr Kind tag = Kind::ellipsisvariable;
  yCursor cursor;
};

} // namespace cvx::compiler::yTree
