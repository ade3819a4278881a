// Syntax-tree model, third share: domain declarations, type expressions and type names.
// A list type is the application of the simple type name "*" to one argument (made so by the
// builder); numeric types keep their optional base type as a null reference when there is none.
#pragma once

#include "cvxc/yTree/yTreeCommon.h"

#include <cstdint>

namespace cvx::compiler::yTree {

// Ties a domain's name to its definition, which is either another type expression or a list of
// functors with their arguments. Type expressions nest through applications and arrow types, and
// end in type names, type variables or numeric types. Bounds, sizes, alignments and attributes are
// terms, so a walk over types also crosses into the term nodes.
struct yDomainDeclaration {
  yCursor cursor;
  yRef<yDomainName> name;
  yRef<yDomainDefinition> definition;
  yList<yTerm> attributes;
};

struct yDomainName {
  enum class Kind : std::uint8_t { domainname = 1, domainapplication };
  Kind kind;
  struct domainname;
  struct domainapplication;
};
struct yDomainName::domainname : yDomainName {
  static constexpr Kind tag = Kind::domainname;
  yRef<yName> name;
};
struct yDomainName::domainapplication : yDomainName {
  static constexpr Kind tag = Kind::domainapplication;
  yCursor cursor;
  // Itself a domain name, so a reader switches again on its kind to reach the yName.
  yRef<yDomainName> name;
  yList<yTypeExpression> parameters;
};

struct yDomainDefinition {
  enum class Kind : std::uint8_t { typeexpression = 1, compound };
  Kind kind;
  struct typeexpression;
  struct compound;
};
struct yDomainDefinition::typeexpression : yDomainDefinition {
  static constexpr Kind tag = Kind::typeexpression;
  yRef<yTypeExpression> type;
};
struct yDomainDefinition::compound : yDomainDefinition {
  static constexpr Kind tag = Kind::compound;
  yCursor cursor;
  yList<yFunctorDeclaration> functors;
  yRef<yTerm> alignment; // given with "align", or noterm
};

struct yFunctorDeclaration {
  yCursor cursor;
  yRef<yName> name;
  yList<yFormalArgument> arguments;
};

struct yTypeExpression {
  enum class Kind : std::uint8_t {
    nonetypeexpression = 1,
    typename_,
    typevariableexpression,
    typeapplication,
    arrowtype,
    integraltype,
    floattype
  };
  Kind kind;
  struct nonetypeexpression;
  struct typename_;
  struct typevariableexpression;
  struct typeapplication;
  struct arrowtype;
  struct integraltype;
  struct floattype;
};
struct yTypeExpression::nonetypeexpression : yTypeExpression {
  static constexpr Kind tag = Kind::nonetypeexpression;
};
struct yTypeExpression::typename_ : yTypeExpression {
  static constexpr Kind tag = Kind::typename_;
  yRef<yTypeName> name;
};
struct yTypeExpression::typevariableexpression : yTypeExpression {
  static constexpr Kind tag = Kind::typevariableexpression;
  yRef<yName> name;
  bool global; // written with a leading "@"
};
// Lists have no kind of their own: code that treats them specially must look at the applied name
// and the argument count. A list of lists is two nested applications.
struct yTypeExpression::typeapplication : yTypeExpression {
  static constexpr Kind tag = Kind::typeapplication;
  yCursor cursor;
  yRef<yTypeExpression> applied;
  yList<yFormalArgument> arguments;
};
struct yTypeExpression::arrowtype : yTypeExpression {
  static constexpr Kind tag = Kind::arrowtype;
  yCursor cursor;
  yList<yFormalArgument> arguments;
  yRef<yReturnValue> returnValue;
  yRef<yPredicateProperty> property;
};
struct yTypeExpression::integraltype : yTypeExpression {
  static constexpr Kind tag = Kind::integraltype;
  yCursor cursor;
  // Test for null before following it. The property's range and size mark absence differently, by
  // a node of kind nonerange or noterm.
  yRef<yTypeName> base; // nullptr: none
  yRef<yNumericProperty> property;
};
struct yTypeExpression::floattype : yTypeExpression {
  static constexpr Kind tag = Kind::floattype;
  yCursor cursor;
  yRef<yTypeName> base; // nullptr: none
  yRef<yNumericProperty> property;
};

// The two parts are independent: a type with a size but no range has a nonerange node beside the
// size term. Which word introduced the size is not recorded here.
struct yNumericProperty {
  yRef<yRange> range;
  yRef<yTerm> size; // "bitsize" or "digits" value, or noterm
};

struct yTypeName {
  enum class Kind : std::uint8_t { simpletypename = 1, qualifiedtypename };
  Kind kind;
  struct simpletypename;
  struct qualifiedtypename;
};
struct yTypeName::simpletypename : yTypeName {
  static constexpr Kind tag = Kind::simpletypename;
  yRef<yName> name;
  // For a type c in namespace b within a, this holds a, then b; c itself is only in name.
  yList<yName> nameSpace; // outermost first
};
struct yTypeName::qualifiedtypename : yTypeName {
  static constexpr Kind tag = Kind::qualifiedtypename;
  yRef<yScopeExpr> scope;
  // Again a type name of either kind, so resolving it takes another switch.
  yRef<yTypeName> name;
};

struct yRange {
  enum class Kind : std::uint8_t { nonerange = 1, range };
  Kind kind;
  struct nonerange;
  struct range;
};
struct yRange::nonerange : yRange {
  static constexpr Kind tag = Kind::nonerange;
};
struct yRange::range : yRange {
  static constexpr Kind tag = Kind::range;
  yCursor cursor;
  // The bounds are unevaluated terms, so their order and values are unknown at this level.
  yRef<yTerm> lower;
  yRef<yTerm> upper;
};

} // namespace cvx::compiler::yTree
