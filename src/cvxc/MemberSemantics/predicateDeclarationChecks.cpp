// Declaration checks of predicates and constructors with foreign calling conventions. Errors go
// through the predicate's information, whose error flag then turns off the later checks.
#include "cvxc/MemberSemantics/predicateChecks.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"

namespace cvx::compiler::predicateChecks {

using namespace eTree;

namespace {

// Accepts just the three exact spellings below, and only without a scope qualifier; a qualified
// name that ends in one of them does not count.
bool isDecoratedNamedTerm(const eTerm* link) {
  if (!is<eTerm::namedterm>(link) || !is<eScopeExprOpt::noscope>(as<eTerm::namedterm>(link).scope))
    return false;
  const std::u16string_view name(as<eTerm::namedterm>(link).selector->name.symbol);
  return name == u"decorated" || name == u"decorateda" || name == u"decoratedw";
}

bool isEmptyStringLiteral(const eTerm* link) {
  if (!is<eTerm::constant>(link)) return false;
  const eLiteral* literal = as<eTerm::constant>(link).literal;
  return is<eLiteral::string>(literal) && as<eLiteral::string>(literal).value.empty();
}

void validateLinkName_IfAny(ePredicateInfo* predicate, const eTypeExpression* type,
                            const eMemberDeclaration* member) {
  const eTerm* link = predicate->_tryGetLinkName();
  if (!link) return;
  // A special name fits only stdcall and apicall. The convention is an optional, and an empty one
  // differs from both, so a type without a convention is reported as well. If the type is no arrow
  // type, control falls to the literal test, which a named term cannot meet, and nothing is
  // reported.
  if (isDecoratedNamedTerm(link) && is<eTypeExpression::arrowtype>(type)) {
    const auto convention = eTools::_tryGetCallingConvention_arrowType(type);
    if (convention != eCallingConvention::cc_stdcall && convention != eCallingConvention::cc_apicall)
      predicate->errorAndContinue(predicate->_getCursor(),
                                  message::illegalexternalpredicatename(eTools::_term2Message(link),
                                                                        eTools::_member2Message(member)));
    return;
  }
  // An empty literal is refused whatever the type or convention is. The message gets an empty
  // name, since there is no text to show.
  if (isEmptyStringLiteral(link))
    predicate->errorAndContinue(predicate->_getCursor(),
                                message::illegalexternalpredicatename(u"", eTools::_member2Message(member)));
}

void validateEllipsis_IfAny(ePredicateInfo* predicate, const eTypeExpression* type,
                            const eMemberDeclaration* member) {
  if (!is<eTypeExpression::arrowtype>(type) ||
      !is<eEllipsisType::ellipsis>(as<eTypeExpression::arrowtype>(type).ellipsis))
    return;
  // Without a known convention there is nothing to judge the ellipsis by. For apicall and nocall
  // it is wrong in itself, and the return after that error prevents a second one about fixed
  // arguments.
  const auto convention = eTools::_tryGetCallingConvention_arrowType(type);
  if (!convention) return;
  if (*convention == eCallingConvention::cc_apicall || *convention == eCallingConvention::cc_nocall) {
    predicate->errorAndContinue(predicate->_getCursor(),
                                message::illegalpredicatecallingconvention(
                                    std::u16string(eTools::_callingConvention2Message(*convention)),
                                    eTools::_member2Message(member)));
    return;
  }
  eScope* owner = predicate->getOwnScope();
  // Outside the ravave convention an ellipsis needs at least one argument before it: a C predicate
  // with arity 0 is reported, one with arity 1 passes. Built-in class declarations are exempt, and
  // a predicate without an owning scope is treated as not built in.
  if (predicate->getArity() == 0 && *convention != eCallingConvention::cc_ravave &&
      !(owner && builtIn::embeddedScopesBuilder::isBuiltInClassDeclaration(owner)))
    predicate->errorAndContinue(predicate->_getCursor(),
                                message::needfixedarguments(eTools::_member2Message(member)));
}

// The monitor kind is held separately by three scope classes, so the scope is asked what it is
// before each cast. A null scope, or a scope of another kind, counts as no monitor.
bool hasMonitorKind(eScope* scope) {
  if (!scope) return false;
  if (eClassImplementation* implementation = scope->_isClassImplementation())
    return static_cast<eClassImplementationScope*>(implementation)->_tryGetMonitorKind().has_value();
  if (eClassDeclaration* declaration = scope->_isClassDeclaration())
    return static_cast<eClassDeclarationScope*>(declaration)->_tryGetMonitorKind().has_value();
  if (eInterfaceDefinition* interface = scope->_isInterfaceDefinition())
    return static_cast<eInterfaceDefinitionScope*>(interface)->_tryGetMonitorKind().has_value();
  return false;
}

// A domain whose layout a foreign convention cannot read, used by an argument or the result:
// the domain warns once (c653).
void checkSafeUsageForNotRavave(ePredicateInfo* predicate, const eTypeExpression* type,
                                eCallingConvention convention) {
  // These two forms are turned away before a base domain is asked for. The result type is handed
  // over untested by validatePredicateType, so an absent type must be caught here.
  if (is<eTypeExpression::objecttype>(type) || is<eTypeExpression::notypeexpression>(type)) return;
  eDomainInfo* domain = eTypeTools::_tryGetTypeBaseDomainInfo(type);
  if (domain && domain->isUnsafeForNotRavave())
    domain->unsafeTypeUsageInPredicate(eTools::_getCursor_eTypeExpression(type), *predicate, convention);
}

// For a foreign convention: the domains the types use, then the declaration form of an API
// predicate (c230).
void validatePredicateType(ePredicateInfo* predicate, const eTypeExpression* type, eMemberKind kind) {
  if (!is<eTypeExpression::arrowtype>(type)) return;
  const auto& arrow = as<eTypeExpression::arrowtype>(type);
  const std::optional<eCallingConvention> convention = arrow.info->_tryGetCallingConvention();
  // An absent convention, ravave and nocall end the check, so the layout question is raised for
  // foreign conventions alone.
  if (!convention || *convention == eCallingConvention::cc_ravave ||
      *convention == eCallingConvention::cc_nocall)
    return;
  for (const eTypeExpression* argument : arrow.arguments->list())
    checkSafeUsageForNotRavave(predicate, argument, *convention);
  checkSafeUsageForNotRavave(predicate, arrow.returnType, *convention);
  // The flag may already be set by the link name or ellipsis check. An apicall predicate with an
  // ellipsis, for example, has got its convention error by now, and a second error for the same
  // declaration is avoided.
  if (predicate->errorFlag() || *convention != eCallingConvention::cc_apicall) return;
  const auto mode = arrow.info->_tryGetMode();
  // Any one of four conditions is enough: an object member, an anyflow pattern, a stated mode
  // other than procedure, or an owner that is a monitor. A mode that is not stated is accepted. No
  // implementation is known here, so the owner scope itself is asked for its monitor kind. The
  // same message is given by tryCheckApicallPredicateDeclaration, which stays silent once the flag
  // is set here.
  if (kind == eMemberKind::objectmember || is<eFlowPattern::anyflowpattern>(arrow.flowPattern) ||
      (mode && *mode != basicTypes::predicateMode::pm_procedure) || hasMonitorKind(predicate->getOwnScope()))
    predicate->errorAndContinue(predicate->_getCursor(), message::illegalapicallpredicatedeclaration(
                                                             eTools::_predicate2Message(predicate)));
}

} // namespace

// Members without predicate information, such as properties, are ignored.
void check_PredicateDeclaration(const eMemberDeclaration* member) {
  ePredicateInfo* predicate = eTools::_tryGetPredicateInfo(member);
  if (!predicate) return;
  // Without a link name, a type the linker noted plain gives nothing to check: it is not read.
  if (!predicate->_tryGetLinkName() && predicate->typeIsPlainForDeclarationChecks()) return;
  const eTypeExpression* type = predicate->_getMayBeNormalizedType();
  // The order counts: the first two checks report through the predicate and set its error flag,
  // which validatePredicateType reads before it judges the API form.
  validateLinkName_IfAny(predicate, type, member);
  validateEllipsis_IfAny(predicate, type, member);
  validatePredicateType(predicate, type, eTools::_getMemberKind(member));
}

} // namespace cvx::compiler::predicateChecks
