// Syntax-tree model, second share: the usual sections of a scope and their declarations
// (constants, predicates, facts, properties), formal arguments, modes, flow patterns, calling
// conventions, and clauses with their heads.
#pragma once

#include "cvxc/yTree/yTreeCommon.h"

#include <cstdint>

namespace cvx::compiler::yTree {

struct yUsualSection {
  // Numbering starts at 1, so a zeroed kind byte matches no alternative. The constants after the
  // first count on from it: factssection is 3 and propertiessection 7. A new one needs a struct
  // with that tag and a case in the switches over kind, such as usualSection in the tree dump.
  enum class Kind : std::uint8_t {
    domainssection = 1,
    constantssection,
    factssection,
    predicatessection,
    constructorssection,
    clausessection,
    propertiessection
  };
  Kind kind;
  // The alternatives derive from this struct, which is complete only at its closing brace, so they
  // are announced here and defined below it.
  struct domainssection;
  struct constantssection;
  struct factssection;
  struct predicatessection;
  struct constructorssection;
  struct clausessection;
  struct propertiessection;
};
struct yUsualSection::domainssection : yUsualSection {
  static constexpr Kind tag = Kind::domainssection;
  // Must stay the first member. With 11 bytes and alignment 1 it fills offsets 1 to 11, right
  // behind the kind byte at offset 0, and the builder writes the kind and the cursor's file number
  // in one store over offsets 0 to 3. A member put in between would be overwritten by that store.
  yCursor cursor;
  yList<yDomainDeclaration> declarations;
};
struct yUsualSection::constantssection : yUsualSection {
  static constexpr Kind tag = Kind::constantssection;
  yCursor cursor;
  yList<yConstantDeclaration> declarations;
};
struct yUsualSection::factssection : yUsualSection {
  static constexpr Kind tag = Kind::factssection;
  yCursor cursor;
  yList<yFactDeclaration> declarations;
  yRef<ySectionQualifier> qualifier;
  yRef<ySectionName> name; // the fact database's name, or nonesectionname
};
struct yUsualSection::predicatessection : yUsualSection {
  static constexpr Kind tag = Kind::predicatessection;
  yCursor cursor;
  yList<yPredicateDeclaration> declarations;
  yRef<ySectionQualifier> qualifier;
};
// Shares its declaration type with predicatessection but has no qualifier, so code that handles
// both must not ask for one here.
struct yUsualSection::constructorssection : yUsualSection {
  static constexpr Kind tag = Kind::constructorssection;
  yCursor cursor;
  yList<yPredicateDeclaration> declarations;
};
struct yUsualSection::clausessection : yUsualSection {
  static constexpr Kind tag = Kind::clausessection;
  yCursor cursor;
  yList<yClause> clauses;
};
struct yUsualSection::propertiessection : yUsualSection {
  static constexpr Kind tag = Kind::propertiessection;
  yCursor cursor;
  yList<yPropertyDeclaration> declarations;
  yRef<ySectionQualifier> qualifier;
};

// The missing qualifier is a node of its own kind, so the tree dump tests the kind without a null
// check first.
struct ySectionQualifier {
  enum class Kind : std::uint8_t { nosectionqualifier = 1, classsectionqualifier };
  Kind kind;
  struct nosectionqualifier;
  struct classsectionqualifier;
};
struct ySectionQualifier::nosectionqualifier : ySectionQualifier {
  static constexpr Kind tag = Kind::nosectionqualifier;
};
struct ySectionQualifier::classsectionqualifier : ySectionQualifier {
  static constexpr Kind tag = Kind::classsectionqualifier;
  yCursor cursor;
};

struct ySectionName {
  enum class Kind : std::uint8_t { nonesectionname = 1, sectionname };
  Kind kind;
  struct nonesectionname;
  struct sectionname;
};
struct ySectionName::nonesectionname : ySectionName {
  static constexpr Kind tag = Kind::nonesectionname;
};
struct ySectionName::sectionname : ySectionName {
  static constexpr Kind tag = Kind::sectionname;
  yRef<yName> name;
};

struct yConstantDeclaration {
  yCursor cursor;
  yRef<yName> name;
  yRef<yTypeExpression> type; // or nonetypeexpression
  yRef<yTerm> value;
  yList<yTerm> attributes;
};

// Neither alternative has a cursor; the position of a declaration is found through its name, which
// carries one.
struct yPredicateDeclaration {
  enum class Kind : std::uint8_t { predicatedomaininstance = 1, predicate };
  Kind kind;
  struct predicatedomaininstance;
  struct predicate;
};
struct yPredicateDeclaration::predicatedomaininstance : yPredicateDeclaration {
  static constexpr Kind tag = Kind::predicatedomaininstance;
  yRef<yName> name;
  yRef<yTypeExpression> domain;
  yRef<yTerm> linkName; // given with "as", or noterm
  yList<yTerm> attributes;
};
struct yPredicateDeclaration::predicate : yPredicateDeclaration {
  static constexpr Kind tag = Kind::predicate;
  yRef<yName> name;
  yList<yFormalArgument> arguments;
  yRef<yReturnValue> returnValue;
  yList<yPredicateProperty> properties; // one per mode group
  yList<yTerm> attributes;
};

// Used for the arguments of predicates, facts, functors and arrow types, and also for the type
// arguments of a type application. There the checker reports an ellipsis and a named parameter as
// syntax errors, so code that reads type arguments has to reckon with both shapes.
struct yFormalArgument {
  enum class Kind : std::uint8_t { argument = 1, ellipsisarg };
  Kind kind;
  struct argument;
  struct ellipsisarg;
};
struct yFormalArgument::argument : yFormalArgument {
  static constexpr Kind tag = Kind::argument;
  yRef<yTypeExpression> type;
  yList<yTerm> attributes;
  yRef<yParameterName> parameterName;
};
struct yFormalArgument::ellipsisarg : yFormalArgument {
  static constexpr Kind tag = Kind::ellipsisarg;
  yCursor cursor;
};

struct yParameterName {
  enum class Kind : std::uint8_t { noneparametername = 1, parametername };
  Kind kind;
  struct noneparametername;
  struct parametername;
};
struct yParameterName::noneparametername : yParameterName {
  static constexpr Kind tag = Kind::noneparametername;
};
struct yParameterName::parametername : yParameterName {
  static constexpr Kind tag = Kind::parametername;
  yCursor cursor;
  yText text;
};

// A formula yields no value and needs nothing beyond its kind. A returned value is held as a
// formal argument, so besides its type it can carry a parameter name and attributes.
struct yReturnValue {
  enum class Kind : std::uint8_t { formula = 1, returnvalue };
  Kind kind;
  struct formula;
  struct returnvalue;
};
struct yReturnValue::formula : yReturnValue {
  static constexpr Kind tag = Kind::formula;
};
struct yReturnValue::returnvalue : yReturnValue {
  static constexpr Kind tag = Kind::returnvalue;
  yRef<yFormalArgument> argument;
};

// The four parts vary independently: defaultmode, an empty pattern list, defaultcallingconvention
// and noterm each stand for a part not given. An arrow type holds one such node, where a predicate
// holds a list of them.
struct yPredicateProperty {
  yRef<yModeWithCursor> mode;
  yList<yFlowPatternItem> flowPatterns;
  yRef<yCallingConvention> callingConvention;
  yRef<yTerm> linkName; // given with "as", or noterm
};

struct yModeWithCursor {
  enum class Kind : std::uint8_t { defaultmode = 1, mode };
  Kind kind;
  struct defaultmode;
  struct mode;
};
struct yModeWithCursor::defaultmode : yModeWithCursor {
  static constexpr Kind tag = Kind::defaultmode;
};
struct yModeWithCursor::mode : yModeWithCursor {
  static constexpr Kind tag = Kind::mode;
  yCursor cursor;
  basicTypes::predicateMode value;
};

struct yFlowPatternItem {
  enum class Kind : std::uint8_t { flowpattern = 1, anyflowpattern };
  Kind kind;
  struct flowpattern;
  struct anyflowpattern;
};
struct yFlowPatternItem::flowpattern : yFlowPatternItem {
  static constexpr Kind tag = Kind::flowpattern;
  yCursor cursor;
  yList<yFlow> flows; // one per argument
};
struct yFlowPatternItem::anyflowpattern : yFlowPatternItem {
  static constexpr Kind tag = Kind::anyflowpattern;
  yCursor cursor;
};

// Compound and list flows contain flows again, so the depth has no fixed bound. The tree dump
// therefore visits flows through its task stack and does not recurse.
struct yFlow {
  enum class Kind : std::uint8_t { simple = 1, ellipsisflow, compoundflow, listflow };
  Kind kind;
  struct simple;
  struct ellipsisflow;
  struct compoundflow;
  struct listflow;
};
struct yFlow::simple : yFlow {
  static constexpr Kind tag = Kind::simple;
  yCursor cursor;
  yText text; // "i" or "o"
};
struct yFlow::ellipsisflow : yFlow {
  static constexpr Kind tag = Kind::ellipsisflow;
  yCursor cursor;
};
struct yFlow::compoundflow : yFlow {
  static constexpr Kind tag = Kind::compoundflow;
  yCursor cursor;
  yRef<yTerm> functor;
  yList<yFlow> flows;
};
struct yFlow::listflow : yFlow {
  static constexpr Kind tag = Kind::listflow;
  yCursor cursor;
  yList<yFlow> flows;
  yRef<yListFlowTail> tail;
};

// Kept apart from the elements in listflow's flows, so that a list flow with a tail differs from
// one with a further element.
struct yListFlowTail {
  enum class Kind : std::uint8_t { nonelistflow = 1, flow };
  Kind kind;
  struct nonelistflow;
  struct flow;
};
struct yListFlowTail::nonelistflow : yListFlowTail {
  static constexpr Kind tag = Kind::nonelistflow;
};
struct yListFlowTail::flow : yListFlowTail {
  static constexpr Kind tag = Kind::flow;
  yRef<yFlow> value;
};

// The written spelling is kept next to the interned name: for StdCall the name is stdcall, fit for
// comparing, while the text stays StdCall, which is what the tree dump shows.
struct yCallingConvention {
  enum class Kind : std::uint8_t { defaultcallingconvention = 1, callconvention };
  Kind kind;
  struct defaultcallingconvention;
  struct callconvention;
};
struct yCallingConvention::defaultcallingconvention : yCallingConvention {
  static constexpr Kind tag = Kind::defaultcallingconvention;
};
struct yCallingConvention::callconvention : yCallingConvention {
  static constexpr Kind tag = Kind::callconvention;
  yCursor cursor;
  ySymbol name; // lower case, interned
  yText text;   // as written
};

struct yFactDeclaration {
  enum class Kind : std::uint8_t { ordinaryfact = 1, factvariable };
  Kind kind;
  struct ordinaryfact;
  struct factvariable;
};
struct yFactDeclaration::ordinaryfact : yFactDeclaration {
  static constexpr Kind tag = Kind::ordinaryfact;
  yCursor cursor;
  yRef<yName> name;
  yList<yFormalArgument> arguments;
  yRef<yModeWithCursor> mode;
};
struct yFactDeclaration::factvariable : yFactDeclaration {
  static constexpr Kind tag = Kind::factvariable;
  yCursor cursor;
  yRef<yName> name;
  yRef<yTypeExpression> type;
  yRef<yTerm> initialValue; // given with ":=", or noterm
};

struct yPropertyDeclaration {
  yCursor cursor;
  yRef<yName> name;
  yRef<yTypeExpression> type;
  yList<yFlowPatternItem> flowPatterns;
  yList<yTerm> attributes;
};

// Has a single shape, hence no kind byte, and no cursor either; its position comes from the head's
// name and, where there is one, the closing dot.
struct yClause {
  yRef<yClauseHead> head;
  yRef<yTerm> result; // of a function clause, or noterm
  yRef<yTerm> body;   // or noterm
  yRef<yEndClause> end;
};

// With unknown there is no position to report, so the kind must be tested before a cursor is read.
struct yEndClause {
  enum class Kind : std::uint8_t { unknown = 1, dot };
  Kind kind;
  struct unknown;
  struct dot;
};
struct yEndClause::unknown : yEndClause {
  static constexpr Kind tag = Kind::unknown;
};
struct yEndClause::dot : yEndClause {
  static constexpr Kind tag = Kind::dot;
  yCursor cursor;
};

// An empty argument list and no argument list are different heads: the first is a clausehead whose
// arguments are empty, the second a clauseheadwithoutarguments. Code that treats them alike loses
// that difference.
struct yClauseHead {
  enum class Kind : std::uint8_t {
    clausehead = 1,
    clauseheadwithoutarguments,
    clausehead_asguarddeclaration
  };
  Kind kind;
  struct clausehead;
  struct clauseheadwithoutarguments;
  struct clausehead_asguarddeclaration;
};
struct yClauseHead::clausehead : yClauseHead {
  static constexpr Kind tag = Kind::clausehead;
  yRef<yName> name;
  yList<yTerm> arguments;
};
struct yClauseHead::clauseheadwithoutarguments : yClauseHead {
  static constexpr Kind tag = Kind::clauseheadwithoutarguments;
  yRef<yName> name;
};
struct yClauseHead::clausehead_asguarddeclaration : yClauseHead {
  static constexpr Kind tag = Kind::clausehead_asguarddeclaration;
  yRef<yName> name;
  yRef<yTerm> guard;
};

} // namespace cvx::compiler::yTree
