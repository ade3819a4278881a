// Term applications: what is applied decides the schema. A specially handled operator is coded by
// the operation schemas; a predicate value held in a variable, and every other member that can be
// called, are calls (the control family codes them); a functor builds a compound term; `toAny(T, V)`
// builds a universal-type value; a fact variable's value is called through a temporary; the
// reserved fact-database predicates go to the control family's fact schemas. Applications a
// correct compiler never produces are internal errors naming the schema.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/callCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsDebug.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/operationCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaFamilies.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/termCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eGenericParameters.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler::Generation::basicCodeSchemas {

using namespace eTree;
using cm = continuedMode;
using shp = basicTypes::speciallyHandledPredicates;

namespace {

// Enters the control family directly with the whole application, arguments included, and returns
// that family's mode unchanged. Going through _code_Term instead would select
// _code_TermApplication again for the same term and recurse without end.
cm codeAsCall(const eTerm* application, schemaParameter& parameter) {
  return installedSchemaFamily(schemaFamilyKind::control).code_Term(application, parameter);
}

} // namespace

// Narrows down step by step: a location is a call at once, a specially handled predicate gets its
// own schema if one accepts it, and whatever is left goes to _code_MemberApplication. The term
// must be a termapplication.
cm _code_TermApplication(const eTerm* application, schemaParameter& parameter) {
  const auto& applied = as<eTerm::termapplication>(application);
  // Tested before the member lookup, because a predicate value held in a variable has to be coded
  // as a call even when no member declaration can be found for it.
  if (is<eTerm::location>(applied.applied)) return codeAsCall(application, parameter);
  const eMemberDeclaration* member = eTools::_tryGetMemberDeclaration_eTerm(applied.applied);
  // All steps below read the member's kind, so a null member has to end here.
  if (!member)
    messageMgr::internalErrorf(applied.info->_getCursor(),
                               u"%s: A term application has no member declaration", u"code_TermApplication");
  if (is<eMemberDeclaration::predicate>(member)) {
    const ePredicateInfo* predicate = eTools::_getPredicateInfo(member);
    // Empty for an ordinary predicate, which then goes on to _code_MemberApplication like any
    // other member.
    if (std::optional<shp> kind = predicate->speciallyHandledPredicateOpt()) {
      // An operator goes straight to its schema (the call schemas would only pass it on).
      if (operationCodeSchemas::code_OperatorCall(*kind, application, predicate, parameter))
        return cm::cm_continued;
      // Reached only when the operator schemas declined the kind. The null target leaves the value
      // on the stack top. If this declines too, as for a V whose type is a type variable, nothing
      // has been emitted and the application can still be coded as a member application.
      if (*kind == shp::toanypredicate && tryCodeCall_toAny(application, member, nullptr, parameter))
        return cm::cm_continued;
    }
  }
  return _code_MemberApplication(member, application, parameter);
}

// All the refusals come before the first emitted instruction, so a caller that gets false can code
// the same application another way. _code_TermApplication passes no target; tryCodeExpressionValue
// passes the variable to be bound.
bool tryCodeCall_toAny(const eTerm* application, const eMemberDeclaration* member, const eLocation* target,
                       schemaParameter& parameter) {
  if (!is<eMemberDeclaration::predicate>(member)) return false;
  std::optional<shp> kind = eTools::_getPredicateInfo(member)->speciallyHandledPredicateOpt();
  // An empty optional compares unequal to the kind, so this one test also turns away predicates
  // that are not specially handled.
  if (kind != shp::toanypredicate) return false;
  const auto& applied = as<eTerm::termapplication>(application);
  // Guards the two index accesses below: with one argument or three the result is false.
  if (applied.arguments.size() != 2) return false;
  const eTerm* library = applied.arguments[0];
  const eTerm* value = applied.arguments[1];
  if (eTypeTools::_tryGetTypeVariable(eTools::_getContextType(value))) return false;
  // From here on code is emitted, so no later step may return false.
  csTools::code_StartCursor_eBaseInfo(applied.info);
  termCodeSchemas::code_UniversalTypeValue(target, library, value, parameter);
  return true;
}

// Callability is tested first, so a member that can be called never reaches the kind tests below.
// A call passes on the mode of the control family, while a functor application always continues.
cm _code_MemberApplication(const eMemberDeclaration* member, const eTerm* application,
                           schemaParameter& parameter) {
  const auto& applied = as<eTerm::termapplication>(application);
  if (eTools::memberCanBeCalled(member)) return codeAsCall(application, parameter);
  if (is<eMemberDeclaration::functor>(member)) {
    // The cast is valid only because of the kind test just above. The null target puts the
    // compound term on the stack top; tryCodeExpressionValue uses the same schema to build it in a
    // variable.
    termCodeSchemas::code_CompoundTerm(nullptr, static_cast<const eFunctorInfo*>(member->info),
                                       applied.arguments, parameter, application);
    return cm::cm_continued;
  }
  if (is<eMemberDeclaration::reservedterm>(member))
    return _code_ReservedTermApplication(static_cast<const eReservedTermInfo*>(member->info), application,
                                         parameter);
  if (is<eMemberDeclaration::factvariable>(member))
    return _code_FactVariableApplication(eTools::_getFactInfo(member), application, parameter);
  // Does not return, which is why no mode follows it.
  messageMgr::internalError(applied.info->_getCursor(), u"code_MemberApplication",
                            u": Unsupported term application for member declaration '",
                            eTools::_member2Message(member), u"'");
}

cm _code_ReservedTermApplication(const eReservedTermInfo* reserved, const eTerm* application,
                                 schemaParameter& parameter) {
  // An owned copy that lives until the function ends, so the view passed to
  // _code_CallToReservedPredicate stays valid during that call.
  std::u16string name(reserved->originalName());
  if (std::optional<shp> kind = reserved->_tryGetSpeciallyHandledPredicates())
    return _code_CallToReservedPredicate(*kind, name, application, parameter);
  messageMgr::internalError(as<eTerm::termapplication>(application).info->_getCursor(),
                            u"code_ReservedTermApplication",
                            u": Don't know how to handle the reserved term application for '", name, u"'");
}

cm _code_CallToReservedPredicate(shp kind, std::u16string_view name, const eTerm* application,
                                 schemaParameter& parameter) {
  const auto& applied = as<eTerm::termapplication>(application);
  // The argument count matters for one kind only: isErroneous with two arguments gives false and
  // ends in the internal error, while retractFactDb passes with two, one or none.
  bool known = kind == shp::retractfactdbpredicate ||
               (kind == shp::iserroneouspredicate && applied.arguments.size() == 1);
  if (!known)
    messageMgr::internalError(applied.info->_getCursor(), u"code_CallToReservedPredicate",
                              u": Don't know how to call the reserved predicate '", std::u16string(name),
                              u"'");
  // Both operate on a fact database: the control family's fact schemas code them.
  codeAsCall(application, parameter);
  // The mode returned by the control family is dropped here; the caller is told that control
  // continues.
  return cm::cm_continued;
}

// The order matters: the applied term leaves the predicate value on the stack top, the assignment
// moves it into the temporary, and only then is the call with its arguments coded, reading the
// value from there.
cm _code_FactVariableApplication(eFactInfo* fact, const eTerm* application, schemaParameter& parameter) {
  const auto& applied = as<eTerm::termapplication>(application);
  const eLocation* value = variables()._createAddressTempVariable();
  _code_Term(applied.applied, parameter);
  virType::code_AssignVar_withoutCursor(genTools::_getBasisType_Address(), value);
  // The temporary is only an address, so the type that describes the call is taken from the fact
  // variable's declaration. The mode of this call is the one returned.
  return callCodeSchemas::_code_VariableCall_WithType(
      applied.info->_getCursor(), value, fact->_getMayBeNormalizedType(), applied.arguments, parameter);
}

} // namespace cvx::compiler::Generation::basicCodeSchemas
