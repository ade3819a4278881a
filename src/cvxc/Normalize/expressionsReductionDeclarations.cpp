// The reducer's declaration pass, run once per phase-8 run before any clause is normalised. A
// property that no fact variable implements gets the predicate declaration through which it is
// read and assigned, so that the clauses of the run meet that predicate. A named constant's value
// is walked for the members it uses and for suspicious conversions (c527), calculated again when
// phase 4 could not (c204 when it still cannot), and a constant written without a domain must
// have one of the built-in domains that may be omitted (c238).
#include "cvxc/Normalize/expressionsReduction.h"
#include "cvxc/Normalize/normalizeSeams.h"
#include "cvxc/Semantics/unitScopes.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/calculate/calculate.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eScopeTools.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"

#include <vector>

namespace cvx::compiler::expressionsReductionSeam {

namespace {

using termKind = eTerm::Kind;

// A member named in a constant's value is used by the scope that declares the constant.
void checkConstantValue_eSelector(eScope* scope, const eSelector* selector) {
  const eMemberDeclaration* declared =
      selector && selector->info ? selector->info->_tryGetMemberDeclaration() : nullptr;
  if (!declared) return;
  eMemberInfo* member = eTools::_getMemberInfo(declared);
  member->onUse(declared, *selector->info, {});
  eTools::addScopeDependency_eScope(scope, member->_getCursor(), member->getOwnScope());
}

// The walk keeps its own stack: a value nested a thousand applications deep drives no recursion.
void checkConstantValue_eTerm(eScope* scope, const eTerm* value) {
  std::vector<const eTerm*> pending{value};
  while (!pending.empty()) {
    const eTerm* term = pending.back();
    pending.pop_back();
    if (!term) continue;
    switch (static_cast<termKind>(term->kind)) {
    case termKind::namedterm:
      checkConstantValue_eSelector(scope, as<eTerm::namedterm>(term).selector);
      break;
    case termKind::objectselectorapplication:
      checkConstantValue_eSelector(scope, as<eTerm::objectselectorapplication>(term).selector);
      break;
    case termKind::constant:
      if (const eLiteral* literal = as<eTerm::constant>(term).literal; is<eLiteral::predicate>(literal))
        checkConstantValue_eSelector(scope, as<eLiteral::predicate>(literal).selector);
      break;
    case termKind::termreference:
      pending.push_back(as<eTerm::termreference>(term).info->term());
      break;
    case termKind::conversionoperation: {
      const auto& conversion = as<eTerm::conversionoperation>(term);
      if (std::optional<message::message> warning =
              expressionsReduction::suspiciousConversion(*conversion.info, conversion.type, conversion.term))
        messageMgr::warning(conversion.info->_getCursor(), *warning);
      pending.push_back(conversion.term);
      if (const eMemberDeclaration* target =
              eTools::_tryGetMemberDeclaration_eTypeExpression(conversion.type))
        eTools::addScopeDependency_eMemberDeclaration(scope, target);
      break;
    }
    case termKind::termapplication: {
      const auto& application = as<eTerm::termapplication>(term);
      // Pushed in reverse so that the parts are walked in their written order.
      for (std::uint32_t i = application.arguments.size(); i-- > 0;)
        pending.push_back(application.arguments[i]);
      pending.push_back(application.applied);
      break;
    }
    default:
      break;
    }
  }
}

// Phase 4 leaves a value it could not calculate yet as nocalculate; phase 8 has the types and
// tries again. A value that still cannot be calculated is c204 at the term where it stopped.
void recalculateConstantValue_IfAny(eConstantInfo& constant) {
  const std::optional<calculate::termValue> current = constant._tryGetValue();
  if (!current || current->kind != calculate::termValue::Kind::nocalculate) return;
  const calculate::termValue again = calculate::_calculateTerm_Silent(constant._getValueTerm());
  if (again.kind == calculate::termValue::Kind::value) {
    constant.resetValue(again);
    return;
  }
  const bool stoppedAtTerm = (again.kind == calculate::termValue::Kind::nocalculate ||
                              again.kind == calculate::termValue::Kind::fatalerror) &&
                             again.term;
  messageMgr::errorAndContinue(
      eTools::_getCursor_eTerm(stoppedAtTerm ? again.term : constant._getValueTerm()),
      message::noconstantexpression());
}

bool builtInTypeCanBeOmittedForConstant(const eTypeExpression* type) {
  return eTypeTools::is_NumericType(type) || eTypeTools::is_StringType(type) ||
         eTypeTools::is_SymbolType(type) || eTypeTools::is_CharType(type) ||
         eTypeTools::is_PointerType(type) || eTypeTools::is_HandleType(type) ||
         eTypeTools::is_BinaryType(type);
}

// A constant written without a domain takes its value's; only the simple built-in domains may be
// left out like that.
void check_ConstantTypeCanBeOmitted(const eConstantInfo& constant) {
  const eTypeExpression* type = constant._getMayBeNormalizedType();
  const eDomainInfo* base = eTypeTools::_tryGetTypeBaseDomainInfo(type);
  if (base && eTree::builtIn::embeddedScopesBuilder::isBuiltInClassDeclaration(base->getOwnScope()) &&
      builtInTypeCanBeOmittedForConstant(type))
    return;
  messageMgr::errorAndContinue(eTools::_getCursor_eTerm(constant._getValueTerm()),
                               message::invalidconstantwithoutdomain());
}

void reduceDeclaration_withCheck(eScope* scope, const eMemberDeclaration* declaration) {
  if (is<eMemberDeclaration::constant>(declaration)) {
    eConstantInfo& constant = *eTools::_getConstantInfo(declaration);
    if (constant.errorFlag()) return;
    if (const eTerm* value = constant._tryGetValueTerm()) checkConstantValue_eTerm(scope, value);
    recalculateConstantValue_IfAny(constant);
    if (!constant.isTypeDefinedExplicitly()) check_ConstantTypeCanBeOmitted(constant);
    return;
  }
  if (!is<eMemberDeclaration::property>(declaration)) return;
  auto* property = static_cast<ePropertyInfo*>(declaration->info);
  if (property->errorFlag()) return;
  property->createPredicateDeclaration_IfNeed(declaration->name,
                                              as<eMemberDeclaration::property>(declaration).memberKind);
}

} // namespace

void reduceDeclarationAll(eCompilationUnit& unit, bool implementationsRun) {
  for (eScope* scope : passScopes(&unit, implementationsRun)) {
    eScopeSupport* support = scope->_scopeSupport();
    if (!support || eTree::builtIn::embeddedScopesBuilder::isEmbeddedScope(scope)) continue;
    // The declarations are taken first: a property's predicate joins the scope's table.
    std::vector<const eMemberDeclaration*> declarations;
    support->_getMemberDeclaration_nd([&](const eMemberDeclaration* declaration) {
      declarations.push_back(declaration);
      return true;
    });
    for (const eMemberDeclaration* declaration : declarations)
      reduceDeclaration_withCheck(scope, declaration);
  }
}

} // namespace cvx::compiler::expressionsReductionSeam
