// Syntax-tree model, first share: names, the root, units, compiler directives and the structure
// of scopes (kinds, scope expressions, body items, qualifier sections, resolutions, delegations).
// Nodes are immutable and live as long as the tree; alternatives are numbered from 1.
#pragma once

#include "cvxc/yTree/yTreeCommon.h"

#include <cstdint>

namespace cvx::compiler::yTree {

// A name's text as written: where its units lie (in the tree's memory or the symbol's) and how
// many there are, in 12 bytes aligned to 4, so that it follows the name's cursor without a gap
// and a name takes 32 bytes (names are the most frequent nodes). It reads as a text view.
struct [[gnu::packed, gnu::aligned(4)]] yNameText {
  const char16_t* units = nullptr;
  std::uint32_t length = 0;

  yNameText() = default;
  yNameText(std::u16string_view text) : units(text.data()), length(static_cast<std::uint32_t>(text.size())) {}
  operator std::u16string_view() const {
    return {units, length};
  }
  std::u16string_view view() const {
    return {units, length};
  }
  const char16_t* data() const {
    return units;
  }
  std::size_t size() const {
    return length;
  }
  bool empty() const {
    return length == 0;
  }
  char16_t operator[](std::size_t i) const {
    return units[i];
  }
  const char16_t* begin() const {
    return units;
  }
  const char16_t* end() const {
    return units + length;
  }
  friend bool operator==(const yNameText& a, std::u16string_view b) {
    return a.view() == b;
  }
};

// An identifier: its range, the interned lower-case form (its identity) and the text as written.
struct yName {
  yName() = default;
  yName(const yCursor& position, ySymbol interned, std::u16string_view written)
      : cursor(position), text(written), symbol(interned) {}

  yCursor cursor;
  yNameText text;
  ySymbol symbol = nullptr;
};
static_assert(sizeof(yName) == 32, "a name is meant to take four words");

struct ySyntaxTree {
  yCursor cursor;
  yList<yUnit> units;
};

struct yUnit {
  enum class Kind : std::uint8_t {
    scope = 1,
    ravavegoal,
    directiveoutsidescope,
    conditionalunit,
    namespacedeclaration
  };
  Kind kind;
  struct scope;
  struct ravavegoal;
  struct directiveoutsidescope;
  struct conditionalunit;
  struct namespacedeclaration;
};
struct yUnit::scope : yUnit {
  static constexpr Kind tag = Kind::scope;
  const yScopeKind* openingKind;
  const yScopeExpr* name;
  const yScopeExprOpt* constructionType;
  yList<yScopeBodyItem> body;
  const yScopeKind* closingKind;
  const yScopeExprOpt* closingName;
  yList<yTerm> attributes;
};
struct yUnit::ravavegoal : yUnit {
  static constexpr Kind tag = Kind::ravavegoal;
  yCursor cursor;
  const yTerm* goal;
  const yEndClause* end;
};
struct yUnit::directiveoutsidescope : yUnit {
  static constexpr Kind tag = Kind::directiveoutsidescope;
  yCursor cursor;
  const yCompilerDirective* directive;
};
struct yUnit::conditionalunit : yUnit {
  static constexpr Kind tag = Kind::conditionalunit;
  yCursor cursor;
  const yConditionalUnitExpression* condition;
  yList<yUnit> thenUnits;
  yList<yUnit> elseUnits;
};
struct yUnit::namespacedeclaration : yUnit {
  static constexpr Kind tag = Kind::namespacedeclaration;
  yCursor cursor;
  yList<yName> path; // outermost first
};

struct yCompilerDirective {
  enum class Kind : std::uint8_t {
    directiveinclude = 1,
    directiverequire,
    directiveerror,
    directivemessage,
    directiveexport,
    directiveexternally,
    directiveoptions
  };
  Kind kind;
  struct directiveinclude;
  struct directiverequire;
  struct directiveerror;
  struct directivemessage;
  struct directiveexport;
  struct directiveexternally;
  struct directiveoptions;
};
struct yCompilerDirective::directiveinclude : yCompilerDirective {
  static constexpr Kind tag = Kind::directiveinclude;
  const yTerm* file;
};
struct yCompilerDirective::directiverequire : yCompilerDirective {
  static constexpr Kind tag = Kind::directiverequire;
  const yTerm* file;
  yList<yTerm> alternatives; // files that also satisfy the requirement
};
struct yCompilerDirective::directiveerror : yCompilerDirective {
  static constexpr Kind tag = Kind::directiveerror;
  const yTerm* text;
};
struct yCompilerDirective::directivemessage : yCompilerDirective {
  static constexpr Kind tag = Kind::directivemessage;
  const yTerm* text;
};
struct yCompilerDirective::directiveexport : yCompilerDirective {
  static constexpr Kind tag = Kind::directiveexport;
  yCursor cursor;
  yList<yScopeExpr> scopes;
};
struct yCompilerDirective::directiveexternally : yCompilerDirective {
  static constexpr Kind tag = Kind::directiveexternally;
  yCursor cursor;
  yList<yDirectiveExternallySubject> subjects;
};
struct yCompilerDirective::directiveoptions : yCompilerDirective {
  static constexpr Kind tag = Kind::directiveoptions;
  const yTerm* options;
};

struct yDirectiveExternallySubject {
  enum class Kind : std::uint8_t { externalscope = 1, externalscopefromcomponent };
  Kind kind;
  struct externalscope;
  struct externalscopefromcomponent;
};
struct yDirectiveExternallySubject::externalscope : yDirectiveExternallySubject {
  static constexpr Kind tag = Kind::externalscope;
  const yScopeExpr* scope;
};
struct yDirectiveExternallySubject::externalscopefromcomponent : yDirectiveExternallySubject {
  static constexpr Kind tag = Kind::externalscopefromcomponent;
  const yScopeExpr* scope;
  const yTerm* component;
};

struct yConditionalUnitExpression {
  enum class Kind : std::uint8_t { ifformula = 1, ifdirective };
  Kind kind;
  struct ifformula;
  struct ifdirective;
};
struct yConditionalUnitExpression::ifformula : yConditionalUnitExpression {
  static constexpr Kind tag = Kind::ifformula;
  const yTerm* formula;
};
struct yConditionalUnitExpression::ifdirective : yConditionalUnitExpression {
  static constexpr Kind tag = Kind::ifdirective;
  const yCompilerDirective* directive;
};

struct yScopeKind {
  enum class Kind : std::uint8_t { interfacekind = 1, classkind, implementkind };
  Kind kind;
  struct interfacekind;
  struct classkind;
  struct implementkind;
};
struct yScopeKind::interfacekind : yScopeKind {
  static constexpr Kind tag = Kind::interfacekind;
  yCursor cursor;
  bool monitor;
};
struct yScopeKind::classkind : yScopeKind {
  static constexpr Kind tag = Kind::classkind;
  yCursor cursor;
  bool monitor;
};
struct yScopeKind::implementkind : yScopeKind {
  static constexpr Kind tag = Kind::implementkind;
  yCursor cursor;
};

struct yScopeExpr {
  const yName* name;
  yList<yName> nameSpace;           // outermost first; empty outside a namespace
  yList<yTypeExpression> arguments; // type arguments or parameters
};

struct yScopeExprOpt {
  enum class Kind : std::uint8_t { noscopeexpr = 1, definedscopeexpr };
  Kind kind;
  struct noscopeexpr;
  struct definedscopeexpr;
};
struct yScopeExprOpt::noscopeexpr : yScopeExprOpt {
  static constexpr Kind tag = Kind::noscopeexpr;
};
struct yScopeExprOpt::definedscopeexpr : yScopeExprOpt {
  static constexpr Kind tag = Kind::definedscopeexpr;
  const yScopeExpr* scope;
};

struct yScopeBodyItem {
  enum class Kind : std::uint8_t {
    scopequalifiersection = 1,
    usualsection,
    directiveinscope,
    conditionalblock
  };
  Kind kind;
  struct scopequalifiersection;
  struct usualsection;
  struct directiveinscope;
  struct conditionalblock;
};
struct yScopeBodyItem::scopequalifiersection : yScopeBodyItem {
  static constexpr Kind tag = Kind::scopequalifiersection;
  const yScopeQualifierSection* section;
};
struct yScopeBodyItem::usualsection : yScopeBodyItem {
  static constexpr Kind tag = Kind::usualsection;
  const yUsualSection* section;
};
struct yScopeBodyItem::directiveinscope : yScopeBodyItem {
  static constexpr Kind tag = Kind::directiveinscope;
  yCursor cursor;
  const yCompilerDirective* directive;
};
struct yScopeBodyItem::conditionalblock : yScopeBodyItem {
  static constexpr Kind tag = Kind::conditionalblock;
  yCursor cursor;
  const yTerm* condition;
  yList<yScopeBodyItem> thenItems;
  yList<yScopeBodyItem> elseItems;
};

struct yScopeQualifierSection {
  enum class Kind : std::uint8_t {
    supportedinterfaces = 1,
    inheritedclasses,
    openedscopes,
    predicatesfrom,
    resolutions,
    delegations,
    propertiesfrom
  };
  Kind kind;
  struct supportedinterfaces;
  struct inheritedclasses;
  struct openedscopes;
  struct predicatesfrom;
  struct resolutions;
  struct delegations;
  struct propertiesfrom;
};
struct yScopeQualifierSection::supportedinterfaces : yScopeQualifierSection {
  static constexpr Kind tag = Kind::supportedinterfaces;
  yCursor cursor;
  yList<yScopeExpr> scopes;
};
struct yScopeQualifierSection::inheritedclasses : yScopeQualifierSection {
  static constexpr Kind tag = Kind::inheritedclasses;
  yCursor cursor;
  yList<yScopeExpr> scopes;
};
struct yScopeQualifierSection::openedscopes : yScopeQualifierSection {
  static constexpr Kind tag = Kind::openedscopes;
  yCursor cursor;
  yList<yScopeExpr> scopes;
};
struct yScopeQualifierSection::predicatesfrom : yScopeQualifierSection {
  static constexpr Kind tag = Kind::predicatesfrom;
  yCursor cursor;
  const yScopeExpr* scope;
  yList<yPredicateResolution> entries;
};
struct yScopeQualifierSection::resolutions : yScopeQualifierSection {
  static constexpr Kind tag = Kind::resolutions;
  yCursor cursor;
  yList<yResolution> entries;
};
struct yScopeQualifierSection::delegations : yScopeQualifierSection {
  static constexpr Kind tag = Kind::delegations;
  yCursor cursor;
  yList<yDelegation> entries;
};
struct yScopeQualifierSection::propertiesfrom : yScopeQualifierSection {
  static constexpr Kind tag = Kind::propertiesfrom;
  yCursor cursor;
  const yScopeExpr* scope;
  yList<yPredicateResolution> entries;
};

struct yPredicateResolution {
  yCursor cursor;
  const yName* name;
  const yPredicateResolutionProperties* properties;
};

struct yPredicateResolutionProperties {
  enum class Kind : std::uint8_t { nopredicateresolutionproperties = 1, predicateresolutionproperties };
  Kind kind;
  struct nopredicateresolutionproperties;
  struct predicateresolutionproperties;
};
struct yPredicateResolutionProperties::nopredicateresolutionproperties : yPredicateResolutionProperties {
  static constexpr Kind tag = Kind::nopredicateresolutionproperties;
};
struct yPredicateResolutionProperties::predicateresolutionproperties : yPredicateResolutionProperties {
  static constexpr Kind tag = Kind::predicateresolutionproperties;
  yCursor cursor;
  basicTypes::predicateOrFunction predicateOrFunction;
  const yResolveArity* arity;
  const yEllipsis* ellipsis;
};

struct yEllipsis {
  enum class Kind : std::uint8_t { noellipsis = 1, ellipsis };
  Kind kind;
  struct noellipsis;
  struct ellipsis;
};
struct yEllipsis::noellipsis : yEllipsis {
  static constexpr Kind tag = Kind::noellipsis;
};
struct yEllipsis::ellipsis : yEllipsis {
  static constexpr Kind tag = Kind::ellipsis;
  yCursor cursor;
};

struct yResolveArity {
  enum class Kind : std::uint8_t { noarity = 1, arity };
  Kind kind;
  struct noarity;
  struct arity;
};
struct yResolveArity::noarity : yResolveArity {
  static constexpr Kind tag = Kind::noarity;
};
struct yResolveArity::arity : yResolveArity {
  static constexpr Kind tag = Kind::arity;
  yCursor cursor;
  yText text; // as written
};

struct yResolution {
  enum class Kind : std::uint8_t {
    interfaceresolution = 1,
    externalpredicateresolution,
    externalfrompredicateresolution,
    fromscopepredicateresolution,
    renamepredicateresolution
  };
  Kind kind;
  struct interfaceresolution;
  struct externalpredicateresolution;
  struct externalfrompredicateresolution;
  struct fromscopepredicateresolution;
  struct renamepredicateresolution;
};
struct yResolution::interfaceresolution : yResolution {
  static constexpr Kind tag = Kind::interfaceresolution;
  yCursor cursor;
  const yScopeExpr* interface;
  const yScopeExpr* from;
};
struct yResolution::externalpredicateresolution : yResolution {
  static constexpr Kind tag = Kind::externalpredicateresolution;
  yCursor cursor;
  const yPredicateResolution* entry;
};
struct yResolution::externalfrompredicateresolution : yResolution {
  static constexpr Kind tag = Kind::externalfrompredicateresolution;
  yCursor cursor;
  const yPredicateResolution* entry;
  const yTerm* library;
};
struct yResolution::fromscopepredicateresolution : yResolution {
  static constexpr Kind tag = Kind::fromscopepredicateresolution;
  yCursor cursor;
  const yPredicateResolution* entry;
  const yScopeExpr* from;
};
struct yResolution::renamepredicateresolution : yResolution {
  static constexpr Kind tag = Kind::renamepredicateresolution;
  yCursor cursor;
  const yPredicateResolution* entry;
  const yScopeExpr* from;
  const yName* nameInScope;
};

struct yDelegation {
  enum class Kind : std::uint8_t { interfacedelegation = 1, predicatedelegation };
  Kind kind;
  struct interfacedelegation;
  struct predicatedelegation;
};
struct yDelegation::interfacedelegation : yDelegation {
  static constexpr Kind tag = Kind::interfacedelegation;
  yCursor cursor;
  const yScopeExpr* interface;
  const yName* to;
};
struct yDelegation::predicatedelegation : yDelegation {
  static constexpr Kind tag = Kind::predicatedelegation;
  yCursor cursor;
  const yPredicateResolution* entry;
  const yName* to;
};

} // namespace cvx::compiler::yTree
