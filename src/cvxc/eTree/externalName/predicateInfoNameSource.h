// The external names of real predicate declarations: what the name rules ask of a predicate,
// answered by its declaration, its predicate information, its scope and the type tools (link
// name, types, calling conventions, the domains behind type names, sizes of parameters, the
// members of the original predicate's scope), and the three names made from it.
#pragma once

#include "cvxc/eTree/externalName/externalLinkName.h"

namespace cvx::compiler::eTree::externalName {

class predicateInfoNameSource final : public predicateNameSource {
public:
  // The predicate information (its link name is the one set on it).
  explicit predicateInfoNameSource(ePredicateInfo& info);
  // A predicate or constructor declaration: the declaration's link name where the information
  // has none.
  explicit predicateInfoNameSource(const eMemberDeclaration* declaration);

  eText name() const override;
  cursor position() const override;
  const eTerm* linkName() const override;
  cursor cursorOf(const eTerm* term) const override;
  std::u16string termText(const eTerm* term) const override;
  std::optional<std::u16string> constantStringOf(const eTerm* namedTerm) const override;
  const eTypeExpression* normalizedType() const override;
  const eTypeExpression* currentType() const override;
  bool isFunctionToPredicate() const override;
  eScope* ownScope() const override;
  std::optional<runtime::TypeKind> typeAttributesKind(const eTypeExpression* type) const override;
  const eTypeExpression* inlineElementType(const eTypeExpression* type) const override;
  std::optional<structureFunctor> singleStructureFunctor(const eTypeExpression* type) const override;
  std::uint32_t parametersSize(eList<eTypeExpression> arguments, const std::vector<const eFlow*>& flows,
                               bool foreign) const override;
  std::uint32_t addressSize() const override;
  std::u16string baseExternalName() const override;
  std::u16string scopeKindImage() const override;
  void originalScopeMembers_nd(eYield<bool> isTheOriginalPredicate) const override;

  const eTypeExpression* effectiveType(const eTypeExpression* type) const override;
  eCallingConvention callingConvention(const eTypeExpression::arrowtype& arrow) const override;
  eList<eTypeExpression> argumentTypes(const eTypeExpression::arrowtype& arrow) const override;
  bool hasCompoundBaseDomain(const eTypeName& name) const override;
  eScope* declaringScope(const eTypeName& name) const override;
  std::u16string typeText(const eTypeExpression* type) const override;

private:
  const eMemberDeclaration* declaration_ = nullptr;
  ePredicateInfo* info_;
};

// The object-file name of the predicate (see externalLinkName.h for the rules).
std::u16string _gen_GetExternalName(const eMemberDeclaration* predicate);
std::u16string _gen_GetExternalName(ePredicateInfo& predicate);
// That name in the ANSI code page (export directives), and the name in a library loaded at run time.
std::string externalName_ANSI(const eMemberDeclaration* predicate);
std::string externalName_ForLoadingFromDLL(const eMemberDeclaration* predicate);

} // namespace cvx::compiler::eTree::externalName
