// The conversion distributor: after a clause's constraints are resolved, an arithmetic call whose
// context asks for a 64-bit integer or a real while it was resolved for a narrower kind is moved
// to the operator of the context's kind, and its operands get that kind as their context type.
// Calls are handled before their operands, so the wider kind travels down nested arithmetic. An
// integral operation resolved for a row that mixes signed and unsigned operands is moved to a row
// of one signedness (integer64 for the 32-bit family, the result's own type otherwise), so that
// its code works on the operands' values and a value that does not fit is a range error. A
// unification that binds a variable of such a type to arithmetic is an assignment: the variable's
// type becomes the arithmetic's context type, so `W = A * B + C` with a 64-bit W computes in 64 bits.
// A text literal in a boxed symbol place gets the symbol type as its context.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/TypeAnalysis/typeAnalysis.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eTermVisitor/eTermVisitorSupport.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeKinds.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"

#include <optional>

namespace cvx::compiler::typeAnalysis {
namespace {

using eTree::as;
using eTree::is;
using TE = eTypeExpression;
using kind = eTree::eTypeTools::typeKind;
using special = basicTypes::speciallyHandledPredicates;

// The kind of a type as resolution left it: bound meta-variables are followed.
kind kindOf(const eTypeExpression* type) {
  return eTree::eTypeTools::_getTypeKind(eTree::eTools::_getEffectiveType(type));
}

std::optional<kind> _isHighPrecisionNumericType(const eTypeExpression* type) {
  const kind k = kindOf(type);
  if (k == kind::integer64kind || k == kind::unsigned64kind || k == kind::realkind) return k;
  return std::nullopt;
}

bool isMergable_arithmeticOperator(kind k, special operation) {
  switch (operation) {
  case special::pluspredicate:
  case special::minuspredicate:
  case special::mulpredicate:
    return true;
  case special::intdivpredicate:
  case special::quotpredicate:
  case special::modpredicate:
  case special::rempredicate:
    return k != kind::realkind;
  default:
    return false;
  }
}

// The resolved declaration of a called predicate, when the call names one.
const eTree::eMemberDeclaration* calledPredicate(const eTerm* applied) {
  const eTree::eSelector* selector = eTree::eTools::_tryGetSelector_eTerm_full(applied);
  if (!selector) return nullptr;
  const eTree::eMemberDeclaration* member = selector->info->_tryGetMemberDeclaration();
  return member && is<eTree::eMemberDeclaration::predicate>(member) ? member : nullptr;
}

std::optional<special> operationOf(const eTerm* applied) {
  const eTree::eMemberDeclaration* member = calledPredicate(applied);
  if (!member) return std::nullopt;
  return eTree::eTools::_getPredicateInfo(member)->speciallyHandledPredicateOpt();
}

bool isMergable(kind k, const eTerm* applied) {
  const std::optional<special> operation = operationOf(applied);
  return operation && isMergable_arithmeticOperator(k, *operation);
}

bool isTypeListOfKind(kind k, eTree::eList<eTypeExpression> types) {
  for (const eTypeExpression* type : types)
    if (kindOf(type) != k) return false;
  return true;
}

struct functionDecl {
  const eTypeExpression* type;
  eTree::eList<eTypeExpression> arguments;
  const eTypeExpression* result;
};

std::optional<functionDecl> isFunctionDeclOfTypeKind(kind k, const eTree::eMemberDeclaration* member) {
  if (!is<eTree::eMemberDeclaration::predicate>(member)) return std::nullopt;
  const eTypeExpression* type = eTree::eTools::_getPredicateInfo(member)->_getType();
  if (!is<TE::arrowtype>(type)) return std::nullopt;
  const auto& arrow = as<TE::arrowtype>(type);
  if (!is<eTree::eEllipsisType::noellipsis>(arrow.ellipsis) || arrow.arguments->isOpen()) return std::nullopt;
  const eTree::eList<eTypeExpression> arguments = arrow.arguments->list();
  if (!isTypeListOfKind(k, arguments) || kindOf(arrow.returnType) != k) return std::nullopt;
  return functionDecl{type, arguments, arrow.returnType};
}

void resetContextType(const eTypeExpression* type, const eTerm* term) {
  eTree::eFormulaInfo* info = eTree::eTools::_tryGetTermInfo(term);
  if (!info)
    messageMgr::internalErrorf(
        eTree::eTools::_getCursor_eTerm(term), u"%s: Cannot reset context type (no info in term): '%s'",
        std::u16string(u"convertDistributor::resetContextType"), eTree::eTools::_term2Message(term));
  info->resetContextType(type);
}

void resetContextType_list(eTree::eList<eTypeExpression> types, eTree::eList<eTerm> terms) {
  std::uint32_t k = 0;
  for (; k < types.size() && k < terms.size(); ++k) resetContextType(types[k], terms[k]);
  if (k != types.size() || k != terms.size()) {
    std::vector<const eTypeExpression*> restTypes(types.begin() + k, types.begin() + types.size());
    std::vector<const eTerm*> restTerms(terms.begin() + k, terms.begin() + terms.size());
    messageMgr::internalErrorf(
        basicTypes::_createPredefinedCursor(), u"%s: List length mismatch. Types = '%s'; Terms = '%s'",
        std::u16string(u"convertDistributor::resetContextType_list"),
        eTree::eTools::_typeExpressionList2Message(
            eTree::mkList<eTypeExpression>(std::span<const eTypeExpression* const>(restTypes))),
        eTree::eTools::_termList2Message(eTree::mkList<eTerm>(std::span<const eTerm* const>(restTerms))));
  }
}

// The first declaration of the called operator with the given number of operands that has the kind
// throughout, put in place.
std::optional<functionDecl> trySetFunctionDecl_byTypeKind(kind k, const eTerm* applied,
                                                          std::uint32_t operands) {
  if (!is<eTerm::namedterm>(applied)) return std::nullopt;
  const auto& named = as<eTerm::namedterm>(applied);
  eTree::eNamedTermInfo& selector = *named.selector->info;
  for (const eTree::eMemberDeclaration* member : selector._getMemberDeclarationList()) {
    std::optional<functionDecl> fitting = isFunctionDeclOfTypeKind(k, member);
    if (!fitting || fitting->arguments.size() != operands) continue;
    named.info->resetType(fitting->type);
    named.info->resetContextType(fitting->type);
    selector.resetType(fitting->type);
    selector.resetContextType(fitting->type);
    selector.resetMemberDeclaration(member);
    return fitting;
  }
  return std::nullopt;
}

bool isSigned32(kind k) {
  return k == kind::integerkind || k == kind::integernativekind;
}

bool isUnsigned32(kind k) {
  return k == kind::unsignedkind || k == kind::unsignednativekind;
}

bool isSignedIntegral(kind k) {
  return isSigned32(k) || k == kind::integer64kind;
}

bool isUnsignedIntegral(kind k) {
  return isUnsigned32(k) || k == kind::unsigned64kind;
}

bool signsDiffer(kind operand, kind result) {
  return (isSignedIntegral(result) && isUnsignedIntegral(operand)) ||
         (isUnsignedIntegral(result) && isSignedIntegral(operand));
}

std::optional<special> integralArithmeticOf(const eTerm* applied) {
  const std::optional<special> operation = operationOf(applied);
  if (operation &&
      (*operation == special::powpredicate || isMergable_arithmeticOperator(kind::integer64kind, *operation)))
    return operation;
  return std::nullopt;
}

// An integral operation resolved for a row whose operand signedness is not the result's (an
// unsigned and a signed operand of one family, the difference of two unsigned values as a signed
// one, the negation of an unsigned value). The code of an operation follows the result's type
// alone, so such an operand would be used as its bit pattern; the operation must work on the
// operands' values instead. Only the base of a power counts: its exponent is always unsigned.
bool isMixedSignOperation(special operation, const eTerm* applied) {
  const eTypeExpression* type = eTree::eTools::_getPredicateInfo(calledPredicate(applied))->_getType();
  if (!is<TE::arrowtype>(type)) return false;
  const auto& arrow = as<TE::arrowtype>(type);
  if (arrow.arguments->isOpen()) return false;
  const kind result = kindOf(arrow.returnType);
  const eTree::eList<eTypeExpression> parameters = arrow.arguments->list();
  const std::uint32_t counted = operation == special::powpredicate ? 1 : parameters.size();
  for (std::uint32_t k = 0; k < counted && k < parameters.size(); ++k)
    if (signsDiffer(kindOf(parameters[k]), result)) return true;
  return false;
}

// A mixed-sign operation of the 32-bit family computes in 64 bits, where every operand's value
// fits, and its result is converted back to the resolved type with the range check. Any other
// (a 64-bit one, a power) takes the row of the result's type throughout: an operand of the other
// signedness is converted to it with the range check, so a value that does not fit is a range
// error rather than a wrong result.
void maybeMatchOperandSigns(eTree::eApplicationInfo& info, const eTerm* applied,
                            eTree::eList<eTerm> arguments) {
  const std::optional<special> operation = integralArithmeticOf(applied);
  if (!operation || !isMixedSignOperation(*operation, applied)) return;
  const kind result = kindOf(info._getType());
  const bool widened = (isSigned32(result) || isUnsigned32(result)) && *operation != special::powpredicate;
  const std::optional<functionDecl> chosen =
      trySetFunctionDecl_byTypeKind(widened ? kind::integer64kind : result, applied, arguments.size());
  if (!chosen) return;
  info.resetType(chosen->result);
  resetContextType_list(chosen->arguments, arguments);
}

void maybeDistributeTypes(eTree::eApplicationInfo& info, const eTerm* applied,
                          eTree::eList<eTerm> arguments) {
  const std::optional<kind> k = _isHighPrecisionNumericType(info._getContextType());
  if (k && isMergable(*k, applied) && kindOf(info._getType()) != *k) {
    if (const std::optional<functionDecl> chosen =
            trySetFunctionDecl_byTypeKind(*k, applied, arguments.size())) {
      info.resetType(chosen->result);
      resetContextType_list(chosen->arguments, arguments);
    }
  }
  maybeMatchOperandSigns(info, applied, arguments);
}

// The value that a unification binds to a named variable of a 64-bit or real type gets that type
// as its context type where it is arithmetic that the kind merges; the walk then distributes it.
void widenAssignedArithmetic(const eTerm* variableSide, const eTerm* valueSide) {
  if (!is<eTerm::location>(variableSide) || !is<eTerm::termapplication>(valueSide)) return;
  const eTree::eLocation* where = as<eTerm::location>(variableSide).where;
  if (static_cast<eTree::eLocation::Kind>(where->kind) != eTree::eLocation::Kind::variablename) return;
  const eTree::eVariableInfo* variable = eTree::eTools::_getEVariableInfo(where);
  if (variable->_getBindingTransition() == eTree::eVariableInfo::bindingTransition::boundtobound) return;
  const eTypeExpression* variableType = variable->_getType();
  const std::optional<kind> k = _isHighPrecisionNumericType(variableType);
  if (!k || !isMergable(*k, as<eTerm::termapplication>(valueSide).applied)) return;
  resetContextType(eTree::eTools::_getEffectiveType(variableType), valueSide);
}

// A text literal is laid as a symbol when its context type is a symbol type. Where the literal
// stands in a boxed place (an element of a list or an argument of another generic functor, whose
// places are boxes of their type parameter), resolution leaves the box around the symbol type as
// its context, which hides the symbol; the literal takes the symbol type itself as its context (a
// box of a symbol is the symbol's own word).
void unboxSymbolContext(eTree::eTermInfo& info, const eTree::eLiteral* literal) {
  if (!is<eTree::eLiteral::string>(literal)) return;
  const eTypeExpression* context = info._tryGetContextType();
  if (!context) return;
  const eTypeExpression* effective = eTree::eTools::_getEffectiveType(context);
  if (!is<TE::boxtype>(effective)) return;
  const eTypeExpression* content = eTree::eTools::_getEffectiveType(as<TE::boxtype>(effective).type);
  if (eTree::eTypeTools::is_SymbolType(content)) info.resetContextType(content);
}

class convertDistributor final : public eTree::eTermVisitorSupport {
public:
  void visit_constant(eTree::eTermInfo* info, const eTree::eLiteral* literal) override {
    unboxSymbolContext(*info, literal);
  }

  void visit_unify(eTree::eUnifyTermInfo* info, const eTerm* left, const eTerm* right) override {
    widenAssignedArithmetic(left, right);
    widenAssignedArithmetic(right, left);
    eTermVisitorSupport::visit_unify(info, left, right);
  }

  void visit_termApplication(eTree::eApplicationInfo* info, const eTerm* applied,
                             eTree::eList<eTerm> arguments) override {
    maybeDistributeTypes(*info, applied, arguments);
    eTermVisitorSupport::visit_termApplication(info, applied, arguments);
  }
};

} // namespace

void distribute(const eTerm* term) {
  convertDistributor distributor;
  distributor.visit_eTerm(term);
}

void distribute_list(eTree::eList<eTerm> terms) {
  convertDistributor distributor;
  distributor.visit_eTerm_list(terms);
}

} // namespace cvx::compiler::typeAnalysis
