// Fact declarations: every fact is a member of its scope (a fact or a fact variable) and a
// functor of its fact database's domain, whose return type is the database's type name. The
// fact member goes to the scope first; the functors are handed back for the database domain.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eAnyflowInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/y2eTranslator/y2eDeclarations.h"
#include "cvxc/yTree/yTools.h"

namespace cvx::compiler::y2eTranslator {

using namespace eTree;

namespace {

// The span of a fact's arrow type: its name, arguments and mode, as the declaration of a
// predicate of that mode without flow patterns would have it.
cursor factArrowCursor(const yName* name, yList<yFormalArgument> arguments, const yModeWithCursor* mode) {
  // Such a predicate returns no value and has the default calling convention: its mode, when
  // written, ends the span.
  cursor span = yTools::_getMaxCursor_formalArgumentList(name->cursor, arguments);
  // Without a written mode the span keeps the end that the name and arguments gave it.
  if (yTree::is<yModeWithCursor::mode>(mode)) span.end = yTree::as<yModeWithCursor::mode>(mode).cursor.end;
  return span;
}

// Builds the member that the program sees under the fact's name and puts it in the scope. The
// matching functor is made separately, from the info object created here.
const eMemberDeclaration* _translateFactDeclaration(const yFactDeclaration* fact,
                                                    const ySectionQualifier* qualifier, eScope* scope) {
  if (yTree::is<yFactDeclaration::factvariable>(fact)) {
    const auto& f = yTree::as<yFactDeclaration::factvariable>(fact);
    // In this context isContextOK_anonymousPredicate holds but isInsideClause does not, so an
    // anonymous predicate is accepted as an initial value while a try term is answered with a
    // syntax error.
    const eTerm* initialValue = _translateTerm_inContext(f.initialValue, termContext::tc_factinitialization);
    const eMemberKind kind = _translateSectionQualifier(qualifier, scope);
    const eTypeExpression* type = _translateTypeExpression(f.type);
    // A fact variable has arity 0 and its type is the value's type itself, not an arrow type as
    // for an ordinary fact.
    eFactInfo* info =
        eFactInfo::_new_FactVariable(f.cursor, 0, f.name->text, scope, type, initialValue, kind);
    const eMemberDeclaration* declaration =
        mkMemberDeclaration::factvariable(info, _yName2MemberName(f.name), kind);
    scope->addMember_withCheck(declaration);
    return declaration;
  }
  const auto& f = yTree::as<yFactDeclaration::ordinaryfact>(fact);
  const formalArguments arguments = _translateFormalArguments(f.arguments);
  const basicTypes::predicateMode mode = _translatePredicateMode_forFacts(f.mode);
  // The fact is typed like a predicate: its written arguments, no return type, the mode of the
  // declaration and anyflow as its flow pattern.
  const eTypeExpression* type = _mk_ArrowTypeExpression(
      factArrowCursor(f.name, f.arguments, f.mode), arguments.types, mkEllipsisType::noellipsis(),
      mkTypeExpression::notypeexpression(), mode, mkFlowPattern::anyflowpattern(eAnyflowInfo::_new(f.cursor)),
      eCallingConvention::cc_ravave, {});
  const eMemberKind kind = _translateSectionQualifier(qualifier, scope);
  eFactInfo* info = eFactInfo::_new(f.cursor, static_cast<std::int32_t>(arguments.arity), f.name->text, scope,
                                    type, mode, kind);
  const eMemberDeclaration* declaration = mkMemberDeclaration::fact(info, _yName2MemberName(f.name), kind);
  // This only looks at the declaration and may warn; the fact is added to the scope either way.
  checkSingleFactWithoutArgs(declaration);
  scope->addMember_withCheck(declaration);
  return declaration;
}

// The functor takes the fact's arguments and returns the database type. Its mode is pm_procedure
// whatever mode the fact has, because that mode belongs to the fact member alone.
const eMemberDeclaration* _translateFactDeclarationToFunctor(const yFactDeclaration* fact, eScope* scope,
                                                             const eTypeName* databaseTypeName,
                                                             eFactInfo* factInfo) {
  const eTypeExpression* result = mkTypeExpression::typename_(databaseTypeName);
  if (yTree::is<yFactDeclaration::factvariable>(fact)) {
    const auto& f = yTree::as<yFactDeclaration::factvariable>(fact);
    // The value type is taken from the fact variable's info, so the type expression is not
    // translated a second time and any error in it is not reported twice.
    const eTypeExpression* valueType = factInfo->_getType();
    const eTypeExpression* type = _mk_ArrowTypeExpression(
        eTools::_getCursor_eTypeExpression(valueType), mkList<eTypeExpression>({valueType}),
        mkEllipsisType::noellipsis(), result, basicTypes::predicateMode::pm_procedure,
        mkFlowPattern::anyflowpattern(eAnyflowInfo::_new(f.cursor)), eCallingConvention::cc_ravave, {});
    eFunctorInfo* info =
        eFunctorInfo::_new_FactOrFactVariable(f.cursor, 1, f.name->text, scope, type, factInfo);
    // Fact and functor refer to each other: the functor's info receives the fact's when it is
    // made, and the link back can only be set now that the functor exists.
    factInfo->factFunctor(info);
    const eMemberDeclaration* declaration = mkMemberDeclaration::functor(info, _yName2MemberName(f.name));
    // The variable entered the scope with arity 0 while its functor has arity 1, so this insertion
    // is checked on its own.
    scope->addMember_withCheck(declaration);
    return declaration;
  }
  const auto& f = yTree::as<yFactDeclaration::ordinaryfact>(fact);
  // The arguments are translated anew from the syntax tree, which gives the functor a list
  // separate from the fact member's.
  const formalArguments arguments = _translateFormalArguments(f.arguments);
  // Argument attributes are attached to the functor's type only; the fact's own arrow type is
  // built with an empty list.
  const argumentAttributeList argumentAttributes = y2e_argumentAttributesAll_withCheck(1, f.arguments);
  const eTypeExpression* type = _mk_ArrowTypeExpression(
      yTools::_getMaxCursor_formalArgumentList(f.name->cursor, f.arguments), arguments.types,
      mkEllipsisType::noellipsis(), result, basicTypes::predicateMode::pm_procedure,
      mkFlowPattern::anyflowpattern(eAnyflowInfo::_new(f.cursor)), eCallingConvention::cc_ravave,
      argumentAttributes);
  eFunctorInfo* info = eFunctorInfo::_new_FactOrFactVariable(
      f.cursor, static_cast<std::int32_t>(arguments.arity), f.name->text, scope, type, factInfo);
  factInfo->factFunctor(info);
  const eMemberDeclaration* declaration = mkMemberDeclaration::functor(info, _yName2MemberName(f.name));
  // The fact member has been checked against the scope already; its functor shares the name.
  supportOf(scope).addMember(declaration);
  return declaration;
}

} // namespace

std::vector<const eMemberDeclaration*> _translateYFactList(yList<yFactDeclaration> facts, eScope* scope,
                                                           const eTypeName* databaseTypeName,
                                                           const ySectionQualifier* qualifier) {
  std::vector<const eMemberDeclaration*> functors;
  // Each fact yields exactly one functor, in source order, and that order becomes the order of the
  // alternatives in the database domain. The fact member has to come first, since its info is
  // passed to the functor.
  for (const yFactDeclaration* fact : facts) {
    const eMemberDeclaration* member = _translateFactDeclaration(fact, qualifier, scope);
    // The cast holds because _translateFactDeclaration returns either a fact or a fact variable,
    // and builds both on an eFactInfo. A new kind of fact must keep to this.
    auto* factInfo = static_cast<eFactInfo*>(eTools::_getMemberInfo(member));
    functors.push_back(_translateFactDeclarationToFunctor(fact, scope, databaseTypeName, factInfo));
  }
  return functors;
}

// Warns about a fact that has no arguments and the mode pm_procedure. Other members pass silently,
// as do facts with at least one argument or with another mode, so a fact variable may be handed in
// as well.
void checkSingleFactWithoutArgs(const eMemberDeclaration* declaration) {
  if (!eTree::is<eMemberDeclaration::fact>(declaration)) return;
  const eMemberInfo* info = eTools::_getMemberInfo(declaration);
  const eTypeExpression* type = info->_getType();
  if (!eTree::is<eTypeExpression::arrowtype>(type)) return;
  const auto& arrow = eTree::as<eTypeExpression::arrowtype>(type);
  // The arguments are counted on the translated type, not on the syntax tree, so the declaration
  // is all that the check needs.
  if (!arrow.arguments->_getListOrEmpty().empty()) return;
  if (arrow.info->_tryGetMode() != basicTypes::predicateMode::pm_procedure) return;
  messageMgr::warning(info->_getCursor(),
                      message::singlefactwithoutargs(std::u16string(info->originalName())));
}

} // namespace cvx::compiler::y2eTranslator
