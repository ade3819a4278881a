// The object-file name of a predicate: what the linker binds, so every unit computes the same name
// for the same declaration. In order of preference: a string link name (C-style decorated for an
// apicall predicate), a "decorated" link name, a string constant named as link name, the
// C-style name of an apicall predicate, "_" and the name for a C predicate, the C++-style name,
// and the fallback name. Also the name's ANSI form (for export directives) and the name under
// which a predicate is looked up in a library loaded at run time.
#pragma once

#include "cvxc/eTree/eYield.h"
#include "cvxc/eTree/externalName/cppMangling.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cvx::compiler::eTree::externalName {

// The character width of the text arguments of an apicall predicate.
enum class decorationKind : std::uint8_t { decorationa = 1, decorationw, decorationaw, nodecoration };

decorationKind joinDecoration(decorationKind a, decorationKind b);

// What the name of one predicate needs; the predicate information answers it.
class predicateNameSource : public manglingQueries {
public:
  virtual eText name() const = 0;            // as written
  virtual cursor position() const = 0;       // the predicate's cursor
  virtual const eTerm* linkName() const = 0; // null when the declaration has none
  virtual cursor cursorOf(const eTerm* term) const = 0;
  virtual std::u16string termText(const eTerm* term) const = 0;
  // The string value of the constant a named link name refers to; none for anything else.
  virtual std::optional<std::u16string> constantStringOf(const eTerm* namedTerm) const = 0;
  virtual const eTypeExpression* normalizedType() const = 0; // null when it has none
  virtual const eTypeExpression* currentType() const = 0;    // normalised when it is, else declared
  virtual bool isFunctionToPredicate() const = 0;
  virtual eScope* ownScope() const = 0;

  // Classification of argument types for the A/W suffix.
  virtual std::optional<runtime::TypeKind> typeAttributesKind(const eTypeExpression* type) const = 0;
  virtual const eTypeExpression* inlineElementType(const eTypeExpression* type) const = 0; // null: not inline
  struct structureFunctor {
    const void* functor; // its identity
    eList<eTypeExpression> argumentTypes;
  };
  // The single functor of a structure type that is no fact's functor and has an arrow type.
  virtual std::optional<structureFunctor> singleStructureFunctor(const eTypeExpression* type) const = 0;

  // Bytes of the parameters (the flows and the foreign way of passing decide), and of an address.
  virtual std::uint32_t parametersSize(eList<eTypeExpression> arguments,
                                       const std::vector<const eFlow*>& flows, bool foreign) const = 0;
  virtual std::uint32_t addressSize() const = 0;

  // Fallback: "$", the name, "$", the owning scope's display text; the scope kind image ("$c$",
  // "$i$", "$b$" or "$"); and the member declarations of the original predicate's scope in
  // name-table order, each telling whether it is the original predicate's own declaration.
  virtual std::u16string baseExternalName() const = 0;
  virtual std::u16string scopeKindImage() const = 0;
  virtual void originalScopeMembers_nd(eYield<bool> isTheOriginalPredicate) const = 0;

protected:
  ~predicateNameSource() = default;
};

// The external name (rules above); reports c311 for a link name that names neither a decoration
// nor a string constant, and for an empty link name, and then names the predicate as if it had
// none.
std::u16string _gen_GetExternalName_internal(const predicateNameSource& predicate);

// The external name in the ANSI code page; a name without one is reported (c311) and written
// as "ILLEGAL_NAME".
std::string externalName_ANSI(const predicateNameSource& predicate, std::u16string_view externalName);

// The name in a library loaded at run time: for an apicall predicate without link name the
// external name without its leading "_" and its "@size"; otherwise the ANSI name.
std::string externalName_ForLoadingFromDLL(const predicateNameSource& predicate,
                                           std::u16string_view externalName);

// The text of a flow pattern in fallback names: "" for allin, "anyflow", "(i,o)", "(...)",
// "(i, ...)".
std::u16string flowPatternText(const eFlowPattern* pattern);

} // namespace cvx::compiler::eTree::externalName
