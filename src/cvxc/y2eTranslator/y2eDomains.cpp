// Domain declarations: a domain defined by a type expression, or a compound domain whose functors
// become members of the scope before the domain itself. A domain name may take type variables as
// parameters. The functors of a domain without parameters and with one functor use the C calling
// convention; all others the default one.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eAnyflowInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/y2eTranslator/y2eDeclarations.h"
#include "cvxc/yTree/yTools.h"

#include <optional>

namespace cvx::compiler::y2eTranslator {

using namespace eTree;

namespace {

// Builds the members for domain declarations. The domain name is translated first, because its own
// type is the result type of every functor and its parameter count helps to choose their calling
// convention. For a compound domain the functors are then made and entered into the scope, and
// their declarations become the compound type of the domain; otherwise the defining type
// expression is translated. Both routes meet in createDomainDeclarationForScope, where an optional
// functor count tells them apart.
struct typeVariableAndType {
  const eTypeVariable* variable;
  const eTypeExpression* type;
};

// Gives the variable together with a type expression that refers to the same object. It always
// yields a variable, also after an error, so the number of variables stays equal to the number of
// parameters written.
typeVariableAndType translateTypeVariable(const yTypeExpression* type) {
  // Interned once, so the test for an anonymous variable is a comparison of symbols, not of texts.
  static const eSymbol anonymousName = runtime::InsertSymbol(u"_");
  const eTypeVariable* variable;
  if (yTree::is<yTypeExpression::typevariableexpression>(type)) {
    const auto& v = yTree::as<yTypeExpression::typevariableexpression>(type);
    if (v.name->symbol == anonymousName) {
      // An anonymous variable cannot be global; after the error it is treated as a plain anonymous
      // one.
      if (v.global) messageMgr::errorAndContinue(v.name->cursor, message::syntaxerror());
      variable = mkTypeVariable::anonymous(eAnonymousTypeVariableInfo::_new(v.name->cursor));
    } else {
      variable = mkTypeVariable::name(eTypeVariableInfo::_new(v.name->cursor),
                                      eName{v.name->symbol, v.name->text}, v.global);
    }
  } else {
    // Only type variables may be parameters of a domain name. Another type is reported at its own
    // position, and an anonymous variable takes its place in the list.
    const cursor at = yTools::_getCursor_yTypeExpression(type);
    messageMgr::errorAndContinue(at, message::syntaxerror());
    variable = mkTypeVariable::anonymous(eAnonymousTypeVariableInfo::_new(at));
  }
  return {variable, mkTypeExpression::typevariable(variable)};
}

// Gives the functor an arrow type from its arguments to the domain's own type: in a domain d, a
// functor f(integer) is typed as taking an integer and returning d. The flow is an anyflow
// pattern, since no pattern is written on a functor.
const eMemberDeclaration* _translateFunctorDeclaration(const yFunctorDeclaration* functor,
                                                       const eTypeExpression* ownType, eScope* scope,
                                                       eCallingConvention convention) {
  const formalArguments arguments = _translateFormalArguments(functor->arguments);
  const argumentAttributeList argumentAttributes = y2e_argumentAttributesAll_withCheck(1, functor->arguments);
  const eMemberName* name = _yName2MemberName(functor->name);
  const cursor arrowCursor =
      yTools::_getMaxCursor_formalArgumentList(functor->name->cursor, functor->arguments);
  // Kept in a variable because it is needed twice: inside the arrow type, and again once the
  // declaration exists.
  eArrowTypeInfo* arrowInfo = _mk_ArrowTypeInfo(
      arrowCursor, arguments.types, basicTypes::predicateMode::pm_procedure, convention, argumentAttributes);
  const eTypeExpression* type = mkTypeExpression::arrowtype(
      arrowInfo, eTypeExpressionList::_fixed(arguments.types), arguments.ellipsis, ownType,
      mkFlowPattern::anyflowpattern(eAnyflowInfo::_new(functor->cursor)));
  eFunctorInfo* info = eFunctorInfo::_new(functor->cursor, static_cast<std::int32_t>(arguments.arity),
                                          functor->name->text, scope, type);
  const eMemberDeclaration* declaration = mkMemberDeclaration::functor(info, name);
  scope->addMember_withCheck(declaration);
  // The attributes of the arguments belong to the arrow type, so the semantics run on its
  // information object and not on the functor's. They need the declaration and therefore come
  // last.
  arrowInfo->initialAttributesSemantic(declaration);
  return declaration;
}

void createDomainDeclarationForScope(const cursor& at, const domainNameParts& parts,
                                     const attributeList& attributes, eScope* scope,
                                     const eTypeExpression* type, std::optional<std::int32_t> count) {
  const eText written = _getOriginalName_eMemberName(parts.name);
  // The presence of the count, not its value, selects the compound form: a count of 0 is still a
  // compound domain, while a missing count means a domain defined by a type expression.
  eDomainInfo* info =
      count ? eDomainInfo::_new_compound(at, parts.parameterCount, written, scope, type, *count,
                                         toAttributeList(attributes))
            : eDomainInfo::_new(at, parts.parameterCount, written, scope, type, toAttributeList(attributes));
  const eMemberDeclaration* declaration = mkMemberDeclaration::domain(info, parts.name, parts.variables);
  // For a predicate domain the arrow type is told which domain declares it. This can be done only
  // now, as the type is made before the declaration.
  if (eTree::is<eTypeExpression::arrowtype>(type))
    eTree::as<eTypeExpression::arrowtype>(type).info->originalPredicateDomainOpt(declaration);
  scope->addDomain(declaration);
  info->initialAttributesSemantic(declaration);
  // An absent count is tested before it is read. Domains with at most one functor leave here and
  // keep their alignment.
  if (!count || *count <= 1 || !eTree::is<eTypeExpression::compoundtype>(type)) return;
  const auto& compound = eTree::as<eTypeExpression::compoundtype>(type);
  // What remains has two or more functors. With an alignment written, and unless it is a
  // functorless union, the alignment is dropped: the type is rebuilt with the same functor list
  // and no alignment, and a warning points at the written term.
  if (eTree::is<eTerm::noterm>(compound.alignment) || info->isFunctorlessUnion()) return;
  info->setType(mkTypeExpression::compoundtype(compound.functors, mkTerm::noterm()));
  messageMgr::warning(eTools::_getCursor_eTerm(compound.alignment), message::unsupportedalignment());
}

} // namespace

// Splits a domain name into its member name, type variables, own type and parameter count. A plain
// name d gives no variables, the type name d without a scope and count 0; an application of d to A
// and B gives two variables, the type application of d to both, and count 2.
domainNameParts _translateDomainName(const yDomainName* name) {
  if (yTree::is<yDomainName::domainname>(name)) {
    const yName* n = yTree::as<yDomainName::domainname>(name).name;
    const eTypeName* typeName =
        mk_eTypeName(eTypeNameInfo::_new(n->cursor), mkScopeExprOpt::noscope(), eName{n->symbol, n->text});
    return {_yName2MemberName(n), {}, mkTypeExpression::typename_(typeName), 0};
  }
  const auto& application = yTree::as<yDomainName::domainapplication>(name);
  const domainNameParts inner = _translateDomainName(application.name);
  // The inner name must be a plain one. Parameters applied twice are reported as a system error,
  // not as an ordinary one, and the type name read further down relies on this.
  if (!inner.variables.empty() || !eTree::is<eTypeExpression::typename_>(inner.ownType))
    messageMgr::systemErrorWithCursor(yTools::_getCursor_yDomainName(name), message::syntaxerror());
  std::vector<const eTypeVariable*> variables;
  std::vector<const eTypeExpression*> types;
  for (const yTypeExpression* parameter : application.parameters) {
    const typeVariableAndType v = translateTypeVariable(parameter);
    variables.push_back(v.variable);
    types.push_back(v.type);
  }
  const eTypeName* typeName = eTree::as<eTypeExpression::typename_>(inner.ownType).name;
  return {inner.name, mkList<eTypeVariable>(std::span<const eTypeVariable* const>(variables)),
          mkTypeExpression::typeapplication(
              typeName, mkList<eTypeExpression>(std::span<const eTypeExpression* const>(types))),
          static_cast<std::int32_t>(variables.size())};
}

// With no parameters, one functor gives cc_c and two give cc_ravave; one parameter gives cc_ravave
// even for a single functor.
eCallingConvention _getFunctorCallingConvention(std::int32_t parameterCount,
                                                yList<yFunctorDeclaration> functors) {
  // The empty test comes first because the first cell is read to see whether another follows.
  const bool oneFunctor = !functors.empty() && !functors.cells()->next;
  return parameterCount == 0 && oneFunctor ? eCallingConvention::cc_c : eCallingConvention::cc_ravave;
}

void translateDomainDeclarationList(yList<yDomainDeclaration> declarations, eScope* scope) {
  for (const yDomainDeclaration* declaration : declarations) translateDomainDeclaration(declaration, scope);
}

void translateDomainDeclaration(const yDomainDeclaration* declaration, eScope* scope) {
  const domainNameParts parts = _translateDomainName(declaration->name);
  if (yTree::is<yTree::yDomainDefinition::compound>(declaration->definition)) {
    const auto& compound = yTree::as<yTree::yDomainDefinition::compound>(declaration->definition);
    const eCallingConvention convention =
        _getFunctorCallingConvention(parts.parameterCount, compound.functors);
    std::vector<const eMemberDeclaration*> functors;
    // The functors are collected in source order while each enters the scope, so they are members
    // before the domain is. All share one own type and one convention.
    for (const yFunctorDeclaration* functor : compound.functors)
      functors.push_back(_translateFunctorDeclaration(functor, parts.ownType, scope, convention));
    const eTerm* alignment = _translateTerm(compound.alignment);
    const eTypeExpression* type = mkTypeExpression::compoundtype(
        mkList<eMemberDeclaration>(std::span<const eMemberDeclaration* const>(functors)), alignment);
    const attributeList attributes = y2e_memberAttributesAll_withCheck(declaration->attributes);
    // The count is taken from the functors actually made. It is passed even when it is 0, which
    // keeps the domain on the compound route.
    createDomainDeclarationForScope(declaration->cursor, parts, attributes, scope, type,
                                    static_cast<std::int32_t>(functors.size()));
    return;
  }
  // The compound form has returned above, so the definition is read as a type expression without a
  // further test.
  const yTypeExpression* defined =
      yTree::as<yTree::yDomainDefinition::typeexpression>(declaration->definition).type;
  // The anonymous type variables of a predicate domain are numbered afresh.
  if (yTree::is<yTypeExpression::arrowtype>(defined)) eAnonymousTypeVariableInfo::resetCount();
  const eTypeExpression* type = _translateTypeExpression(defined);
  const attributeList attributes = y2e_memberAttributesAll_withCheck(declaration->attributes);
  createDomainDeclarationForScope(declaration->cursor, parts, attributes, scope, type, std::nullopt);
}

} // namespace cvx::compiler::y2eTranslator
