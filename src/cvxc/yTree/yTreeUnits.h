// Syntax-tree model, first share: names, the root, units, compiler directives and the structure
// of scopes (kinds, scope expressions, body items, qualifier sections, resolutions, delegations).
// Nodes are immutable and live as long as the tree; alternatives are numbered from 1.
#pragma once

#include "cvxc/yTree/yTreeCommon.h"
#include "cvxcgen/parser/treeSpace.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace cvx::compiler::yTree {

struct yName;

// A name's symbol kept in 8 bytes of no alignment. It reads as the symbol, and as its text.
class ySymbolField {
public:
  ySymbolField(ySymbol symbol) : symbol_(symbol) {}
  ySymbol get() const { return symbol_; }
  operator ySymbol() const { return symbol_; }
  operator std::u16string_view() const { return get(); }

private:
  yUnaligned<ySymbol> symbol_;
};

// A name's own text, for a name whose text differs from its symbol's: the count of units, then
// the units. It lies apart from the tree's nodes, in memory that outlives the tree (the semantic
// tree keeps names' texts after the syntax tree is released), aligned to 8 bytes so that a name
// reaches it with 31 bits. Made by `construct` in bytesFor(length) bytes.
struct alignas(8) yNameUnits {
  std::uint32_t length;

  const char16_t* units() const {
    return reinterpret_cast<const char16_t*>(reinterpret_cast<const char*>(this) + sizeof length);
  }
  std::u16string_view view() const { return {units(), length}; }
  static constexpr std::size_t bytesFor(std::size_t length) {
    return (sizeof(std::uint32_t) + length * sizeof(char16_t) + alignof(yNameUnits) - 1) &
           ~(alignof(yNameUnits) - 1);
  }
  static const yNameUnits* construct(void* memory, std::u16string_view text) {
    auto* own = ::new (memory) yNameUnits{static_cast<std::uint32_t>(text.size())};
    copyUnits(const_cast<char16_t*>(own->units()), text);
    return own;
  }
};

// A name's text as written, kept in 4 bytes inside its name. Most names are written as their
// symbol (lower case) and read the symbol's units: the field holds their count. The others refer
// to their own units (a yNameUnits in the tree space, by its distance from the space's base in
// units of 8 bytes). It reads as a text view. It only exists inside a name (it finds the symbol
// through the name around it), so it cannot be copied: take the view instead.
class yNameText {
public:
  yNameText(const yNameText&) = delete;
  yNameText& operator=(const yNameText&) = delete;

  operator std::u16string_view() const { return view(); }
  std::u16string_view view() const { return {data(), size()}; }
  inline const char16_t* data() const;
  std::size_t size() const { return own() ? ownUnits()->length : std::uint32_t(lengthOrOwn_) >> 1; }
  bool empty() const { return size() == 0; }
  char16_t operator[](std::size_t i) const { return data()[i]; }
  const char16_t* begin() const { return data(); }
  const char16_t* end() const { return data() + size(); }
  friend bool operator==(const yNameText& a, std::u16string_view b) { return a.view() == b; }

private:
  friend struct yName;
  static constexpr std::size_t ownUnit = alignof(yNameUnits);
  yNameText(std::uint32_t length, const yNameUnits* own) : lengthOrOwn_(own ? ownRef(own) : length << 1) {}
  static std::uint32_t ownRef(const yNameUnits* own) {
    const auto distance =
        reinterpret_cast<std::uintptr_t>(own) - reinterpret_cast<std::uintptr_t>(treeSpace::base);
    assert(treeSpace::holds(own) && distance / ownUnit < (std::uintptr_t{1} << 31));
    return static_cast<std::uint32_t>(distance / ownUnit) << 1 | 1u;
  }
  bool own() const { return (std::uint32_t(lengthOrOwn_) & 1u) != 0; }
  const yNameUnits* ownUnits() const {
    return reinterpret_cast<const yNameUnits*>(treeSpace::base +
                                               std::uintptr_t(std::uint32_t(lengthOrOwn_) >> 1) * ownUnit);
  }

  yUnaligned<std::uint32_t> lengthOrOwn_;
};

// An identifier: its range, the interned lower-case form (its identity) and the text as written,
// in 23 bytes of no alignment, so that a node that holds a name as its last field after its kind
// byte (a named term, a variable) takes 24 bytes. Names are the most frequent nodes. A name whose
// text differs from its symbol's refers to its own units (`ownUnitsFor`), made apart from the
// nodes. Only the builder makes names.
struct yName {
  yCursor cursor;
  yNameText text;
  ySymbolField symbol;

  // Whether a name written as `written` reads the symbol's units (else it needs its own).
  static bool sharesSymbolText(ySymbol interned, std::u16string_view written) {
    if (!interned || written.empty()) return false;
    if (written.data() == interned) return interned[written.size()] == u'\0';
    for (std::size_t i = 0; i < written.size(); ++i)
      if (interned[i] == u'\0' || interned[i] != written[i]) return false;
    return interned[written.size()] == u'\0';
  }
  // Makes the name in `memory` (sizeof(yName) bytes). `own`: the name's own units, or nullptr
  // where sharesSymbolText holds for it.
  static const yName* construct(void* memory, const yCursor& position, ySymbol interned,
                                std::u16string_view written, const yNameUnits* own) {
    return ::new (memory) yName(position, interned, static_cast<std::uint32_t>(written.size()), own);
  }
  // The same with the cursor made in place from `c` and `number` (c.file's number, or
  // yCursor::numberWrittenApart), not copied from one made before.
  template <class FileNumber>
  static const yName* construct(void* memory, const basicTypes::cursor& c, FileNumber number,
                                ySymbol interned, std::u16string_view written, const yNameUnits* own) {
    return ::new (memory) yName(c, number, interned, static_cast<std::uint32_t>(written.size()), own);
  }

  yName(const yName&) = delete;
  yName& operator=(const yName&) = delete;

private:
  friend class yInlineName;
  yName(const yCursor& position, ySymbol interned, std::uint32_t length, const yNameUnits* own)
      : cursor(position), text(length, own), symbol(interned) {}
  template <class FileNumber>
  yName(const basicTypes::cursor& c, FileNumber number, ySymbol interned, std::uint32_t length,
        const yNameUnits* own)
      : cursor(c, number), text(length, own), symbol(interned) {}
};
static_assert(sizeof(yName) == 23 && alignof(yName) == 1, "a name is meant to follow a kind byte");

// A name kept inside the node that holds it, as that node's last field right after its kind byte:
// a named term or a variable is one node of 24 bytes instead of two. It reads as the pointer to a
// name that a separate name node would be. Only the builder makes such nodes.
class yInlineName {
public:
  // `own`: the name's own units, or nullptr where yName::sharesSymbolText holds for it.
  yInlineName(const yCursor& position, ySymbol interned, std::u16string_view written, const yNameUnits* own)
      : name_(position, interned, static_cast<std::uint32_t>(written.size()), own) {}
  // With the cursor made in place (as yName::construct).
  template <class FileNumber>
  yInlineName(const basicTypes::cursor& c, FileNumber number, ySymbol interned, std::u16string_view written,
              const yNameUnits* own)
      : name_(c, number, interned, static_cast<std::uint32_t>(written.size()), own) {}
  yInlineName(const yInlineName&) = delete;
  yInlineName& operator=(const yInlineName&) = delete;

  const yName* operator->() const { return &name_; }
  const yName& operator*() const { return name_; }
  operator const yName*() const { return &name_; }

private:
  yName name_;
};
static_assert(sizeof(yInlineName) == sizeof(yName) && alignof(yInlineName) == alignof(yName));

inline const char16_t* yNameText::data() const {
  if (own()) return ownUnits()->units();
  const auto* name =
      reinterpret_cast<const yName*>(reinterpret_cast<const char*>(this) - offsetof(yName, text));
  return name->symbol.get();
}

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
  yRef<yScopeKind> openingKind;
  yRef<yScopeExpr> name;
  yRef<yScopeExprOpt> constructionType;
  yList<yScopeBodyItem> body;
  yRef<yScopeKind> closingKind;
  yRef<yScopeExprOpt> closingName;
  yList<yTerm> attributes;
};
struct yUnit::ravavegoal : yUnit {
  static constexpr Kind tag = Kind::ravavegoal;
  yCursor cursor;
  yRef<yTerm> goal;
  yRef<yEndClause> end;
};
struct yUnit::directiveoutsidescope : yUnit {
  static constexpr Kind tag = Kind::directiveoutsidescope;
  yCursor cursor;
  yRef<yCompilerDirective> directive;
};
struct yUnit::conditionalunit : yUnit {
  static constexpr Kind tag = Kind::conditionalunit;
  yCursor cursor;
  yRef<yConditionalUnitExpression> condition;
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
  yRef<yTerm> file;
};
struct yCompilerDirective::directiverequire : yCompilerDirective {
  static constexpr Kind tag = Kind::directiverequire;
  yRef<yTerm> file;
  yList<yTerm> alternatives; // files that also satisfy the requirement
};
struct yCompilerDirective::directiveerror : yCompilerDirective {
  static constexpr Kind tag = Kind::directiveerror;
  yRef<yTerm> text;
};
struct yCompilerDirective::directivemessage : yCompilerDirective {
  static constexpr Kind tag = Kind::directivemessage;
  yRef<yTerm> text;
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
  yRef<yTerm> options;
};

struct yDirectiveExternallySubject {
  enum class Kind : std::uint8_t { externalscope = 1, externalscopefromcomponent };
  Kind kind;
  struct externalscope;
  struct externalscopefromcomponent;
};
struct yDirectiveExternallySubject::externalscope : yDirectiveExternallySubject {
  static constexpr Kind tag = Kind::externalscope;
  yRef<yScopeExpr> scope;
};
struct yDirectiveExternallySubject::externalscopefromcomponent : yDirectiveExternallySubject {
  static constexpr Kind tag = Kind::externalscopefromcomponent;
  yRef<yScopeExpr> scope;
  yRef<yTerm> component;
};

struct yConditionalUnitExpression {
  enum class Kind : std::uint8_t { ifformula = 1, ifdirective };
  Kind kind;
  struct ifformula;
  struct ifdirective;
};
struct yConditionalUnitExpression::ifformula : yConditionalUnitExpression {
  static constexpr Kind tag = Kind::ifformula;
  yRef<yTerm> formula;
};
struct yConditionalUnitExpression::ifdirective : yConditionalUnitExpression {
  static constexpr Kind tag = Kind::ifdirective;
  yRef<yCompilerDirective> directive;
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
  yRef<yName> name;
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
  yRef<yScopeExpr> scope;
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
  yRef<yScopeQualifierSection> section;
};
struct yScopeBodyItem::usualsection : yScopeBodyItem {
  static constexpr Kind tag = Kind::usualsection;
  yRef<yUsualSection> section;
};
struct yScopeBodyItem::directiveinscope : yScopeBodyItem {
  static constexpr Kind tag = Kind::directiveinscope;
  yCursor cursor;
  yRef<yCompilerDirective> directive;
};
struct yScopeBodyItem::conditionalblock : yScopeBodyItem {
  static constexpr Kind tag = Kind::conditionalblock;
  yCursor cursor;
  yRef<yTerm> condition;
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
  yRef<yScopeExpr> scope;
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
  yRef<yScopeExpr> scope;
  yList<yPredicateResolution> entries;
};

struct yPredicateResolution {
  yCursor cursor;
  yRef<yName> name;
  yRef<yPredicateResolutionProperties> properties;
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
  yRef<yResolveArity> arity;
  yRef<yEllipsis> ellipsis;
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
  yRef<yScopeExpr> interface;
  yRef<yScopeExpr> from;
};
struct yResolution::externalpredicateresolution : yResolution {
  static constexpr Kind tag = Kind::externalpredicateresolution;
  yCursor cursor;
  yRef<yPredicateResolution> entry;
};
struct yResolution::externalfrompredicateresolution : yResolution {
  static constexpr Kind tag = Kind::externalfrompredicateresolution;
  yCursor cursor;
  yRef<yPredicateResolution> entry;
  yRef<yTerm> library;
};
struct yResolution::fromscopepredicateresolution : yResolution {
  static constexpr Kind tag = Kind::fromscopepredicateresolution;
  yCursor cursor;
  yRef<yPredicateResolution> entry;
  yRef<yScopeExpr> from;
};
struct yResolution::renamepredicateresolution : yResolution {
  static constexpr Kind tag = Kind::renamepredicateresolution;
  yCursor cursor;
  yRef<yPredicateResolution> entry;
  yRef<yScopeExpr> from;
  yRef<yName> nameInScope;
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
  yRef<yScopeExpr> interface;
  yRef<yName> to;
};
struct yDelegation::predicatedelegation : yDelegation {
  static constexpr Kind tag = Kind::predicatedelegation;
  yCursor cursor;
  yRef<yPredicateResolution> entry;
  yRef<yName> to;
};

} // namespace cvx::compiler::yTree
