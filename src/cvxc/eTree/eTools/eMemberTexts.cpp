// Texts of members, predicates, properties, clauses and profile names.
#include "cvxc/eTree/eTools/eMemberTexts.h"

#include "cvxc/Support/decimalText.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eFlowTexts.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"
#include "runtimeCore/symbolTable.h"

#include <array>

namespace cvx::compiler::eTree::eTools {
namespace {

using basicTypes::predicateOrFunction;

// Operators are named by their text alone: no arity, ellipsis, arrow or flow.
bool isOperatorName(std::u16string_view name) {
  // The array size must equal the number of texts. A larger size would add empty entries at the
  // end, and an empty name would then pass as an operator.
  static constexpr std::array<std::u16string_view, 15> operators = {
      u"<", u"<=", u">", u">=", u"<>", u"><", u"+", u"-", u"*", u"^", u"/", u"div", u"quot", u"mod", u"rem"};
  for (std::u16string_view op : operators)
    if (op == name) return true;
  return false;
}

std::u16string scopeText(eScope* scope, typeSubstitution* substitution) {
  // Only a scope with a support object can print itself under a substitution, and a null
  // substitution is replaced by the empty one first. For other scopes the substitution has no
  // effect.
  if (eScopeSupport* support = scope->_scopeSupport())
    return support->_message(substitution ? substitution : typeSubstitution::null());
  return scope->_message();
}

} // namespace

std::u16string _qualifyName(eScope* scope, std::u16string_view name, typeSubstitution* substitution) {
  // The two symbols are inserted once, on the first call; later calls only compare symbols.
  static const eSymbol global = runtime::InsertSymbol(u"_global");
  static const eSymbol builtin = runtime::InsertSymbol(u"_builtin");
  // The null test must stand first because the other two read the scope's name. A missing scope
  // gives the bare name, as the global and built-in scopes do.
  if (scope == nullptr || scope->name() == global || scope->name() == builtin) return std::u16string(name);
  return scopeText(scope, substitution) + u"::" + std::u16string(name);
}

std::u16string _arity2String(std::int32_t arity) {
  return arity == -1 ? std::u16string(u"/") : u"/" + decimalText(arity);
}

std::u16string _calledMember2String(const eMemberInfo* info, std::u16string_view name,
                                    predicateOrFunction kind, const eEllipsisType* ellipsis) {
  // The order of the parts is fixed: name, arity, ellipsis, arrow. A function foo of arity 2
  // without ellipsis becomes foo/2->.
  std::u16string out(name);
  out += _arity2String(info->getArity());
  out += _ellipsisType2Message(ellipsis);
  out += _predicateOrFunction2String(kind);
  return out;
}

const eTypeExpression* _getReturnTypeFromTE(const eTypeExpression* type) {
  if (is<eTypeExpression::arrowtype>(type)) return as<eTypeExpression::arrowtype>(type).returnType;
  // The same value stands for a type that is no arrow and for an arrow without a result, so
  // _returnType2PredicateOrFunction answers predicatekind for both.
  return mkTypeExpression::notypeexpression();
}

predicateOrFunction _returnType2PredicateOrFunction(const eTypeExpression* returnType) {
  return is<eTypeExpression::notypeexpression>(returnType) ? predicateOrFunction::predicatekind
                                                           : predicateOrFunction::functionkind;
}

std::u16string _maybeAddFlow(bool withFlow, std::u16string text, const eTypeExpression* type) {
  if (!withFlow || !is<eTypeExpression::arrowtype>(type)) return text;
  const eFlowPattern* pattern = as<eTypeExpression::arrowtype>(type).flowPattern;
  // An empty flow list is left out, so a predicate without arguments reads foo/0 with nothing
  // after it. The other pattern kinds are written out.
  if (is<eFlowPattern::flowpattern>(pattern) && as<eFlowPattern::flowpattern>(pattern).flows.empty())
    return text;
  text += u" ";
  text += _flowPattern2Message(pattern);
  return text;
}

std::u16string _predicate2string(const ePredicateInfo* predicate, std::u16string_view name, bool withFlow) {
  // Operators leave before the type is examined, so withFlow has no influence on them.
  if (isOperatorName(name)) return std::u16string(name);
  const eTypeExpression* type = _getEffectiveType(predicate->_getType());
  // Without an arrow type there is no arity or flow to show, and the bare name is returned.
  if (!is<eTypeExpression::arrowtype>(type)) return std::u16string(name);
  const auto& arrow = as<eTypeExpression::arrowtype>(type);
  const predicateOrFunction kind = _returnType2PredicateOrFunction(_getReturnTypeFromTE(type));
  std::u16string text;
  // An anonymous predicate gets no arity, and its flow is shown even when the caller passed false.
  // _predicate2Message therefore can still give a text with a flow pattern.
  if (predicate->isAnonymous()) {
    text = std::u16string(name);
    text += _ellipsisType2Message(arrow.ellipsis);
    text += _predicateOrFunction2String(kind);
    withFlow = true;
  } else {
    text = _calledMember2String(predicate, name, kind, arrow.ellipsis);
  }
  return _maybeAddFlow(withFlow, std::move(text), type);
}

std::u16string_view _getPropertyFlowImage(const ePropertyInfo* property) {
  // The leading blank belongs to the text, so _property2String can append it directly.
  return property->isReadOnly() ? u" (o)" : u" (i)";
}

std::u16string _property2String(const ePropertyInfo* property, std::u16string_view name, bool withFlow) {
  std::u16string text(name);
  // The arity is a fixed 0 and is not asked of the info. A read-only property size with flow
  // becomes size/0 (o).
  text += u"/0";
  if (withFlow) text += _getPropertyFlowImage(property);
  return text;
}

std::u16string _reservedTerm2String(const eMemberInfo* info, std::u16string_view name) {
  const eTypeExpression* type = _getEffectiveType(info->_getType());
  // A reserved term whose effective type is no arrow is named without arity; with an arrow type it
  // gets arity and arrow, but neither ellipsis nor flow.
  if (!is<eTypeExpression::arrowtype>(type)) return std::u16string(name);
  std::u16string text(name);
  text += _arity2String(info->getArity());
  text += _predicateOrFunction2String(_returnType2PredicateOrFunction(_getReturnTypeFromTE(type)));
  return text;
}

std::u16string _addScope(const eMemberInfo* info, std::u16string_view text, typeSubstitution* substitution) {
  // No info means no known scope, so the text stays unqualified.
  return info ? _qualifyName(info->getOwnScope(), text, substitution) : std::u16string(text);
}

std::u16string _member2Message2(const eMemberDeclaration* member, bool withFlow) {
  const eMemberInfo* info = _getMemberInfo(member);
  const std::u16string_view name = member->name->name.text;
  // A declaration without info can only give its written name. This must come before the switch,
  // whose cases read arity and type from the info.
  if (info == nullptr) return std::u16string(name);
  using K = eMemberDeclaration::Kind;
  switch (static_cast<K>(member->kind)) {
  case K::predicate:
  case K::constructor:
    // The cast is checked: an info of another class leaves the switch and ends with the bare name.
    if (const auto* predicate = dynamic_cast<const ePredicateInfo*>(info))
      return _predicate2string(predicate, name, withFlow);
    break;
  case K::fact:
    // A fact is named as a predicate without ellipsis whatever its type says, and withFlow is
    // ignored.
    return _calledMember2String(info, name, predicateOrFunction::predicatekind, mkEllipsisType::noellipsis());
  case K::factvariable:
    return std::u16string(name) + u"/0";
  case K::functor:
    // A functor is shown as a function, so one of arity 2 reads name/2->.
    return _calledMember2String(info, name, predicateOrFunction::functionkind, mkEllipsisType::noellipsis());
  case K::reservedterm:
    return _reservedTerm2String(info, name);
  case K::property:
    if (const auto* property = dynamic_cast<const ePropertyInfo*>(info))
      return _property2String(property, name, withFlow);
    break;
  // Constants and domains have no signature; their text is the name, to which _addScope may still
  // add the scope.
  case K::constant:
  case K::domain:
    break;
  }
  return std::u16string(name);
}

std::u16string _member2Message(const eMemberDeclaration* member, typeSubstitution* substitution) {
  return _addScope(_getMemberInfo(member), _member2Message2(member, false), substitution);
}

std::u16string _memberWithFlow2Message(const eMemberDeclaration* member) {
  return _addScope(_getMemberInfo(member), _member2Message2(member, true));
}

std::u16string _localMember2Message(const eMemberDeclaration* member) {
  return _member2Message2(member, false);
}

std::u16string _memberOnlyName2Message(const eMemberDeclaration* member) {
  const eMemberInfo* info = _getMemberInfo(member);
  // The info's original name takes precedence over the name in the declaration, whereas
  // _member2Message2 uses the declaration's name.
  return std::u16string(info ? info->originalName() : member->name->name.text.view());
}

std::u16string _member2Message_NameAndArity(const eMemberDeclaration* member) {
  const eMemberInfo* info = _getMemberInfo(member);
  // Without info the arity is passed as -1, which leaves a slash with no number: foo/.
  return _memberOnlyName2Message(member) + _arity2String(info ? info->getArity() : -1);
}

std::u16string _predicate2Message(const ePredicateInfo* predicate) {
  return _addScope(predicate, _predicate2string(predicate, predicate->originalName(), false));
}

std::u16string _predicateWithFlow2Message(const ePredicateInfo* predicate) {
  return _addScope(predicate, _predicate2string(predicate, predicate->originalName(), true));
}

std::u16string _fact2Message(const eFactInfo* fact) {
  const std::u16string_view name = fact->originalName();
  // A fact variable takes no arguments, so its arity is written as 0, matching the form
  // _member2Message2 gives it.
  std::u16string text = fact->isFactVariable()
                            ? std::u16string(name) + u"/0"
                            : _calledMember2String(fact, name, predicateOrFunction::predicatekind,
                                                   mkEllipsisType::noellipsis());
  return _addScope(fact, text);
}

std::u16string _property2Message(const ePropertyInfo* property) {
  // Flow is requested here, so the text ends in (o) or (i), unlike
  // _property2Message_withOptionalScope, which gives only scope and name.
  return _addScope(property, _property2String(property, property->originalName(), true));
}

std::u16string _property2Message_withOptionalScope(const eScopeExprOpt* scope,
                                                   const ePropertyInfo* property) {
  // A scope written at the use wins over the scope the property belongs to; the latter is the
  // fallback when none was written.
  eScope* owner = is<eScopeExprOpt::scope>(scope) ? as<eScopeExprOpt::scope>(scope).expr->info->_getScope()
                                                  : property->getOwnScope();
  return _qualifyName(owner, property->originalName(), nullptr);
}

std::u16string _domain2Message(const eDomainInfo* domain) {
  return _qualifyName(domain->getOwnScope(), domain->originalName(), nullptr);
}

std::u16string _predicate2ProfileName(const ePredicateInfo* predicate, eScope* classImplementation) {
  const std::u16string_view name = predicate->originalName();
  const eTypeExpression* type = _getEffectiveType(predicate->_getType());
  // Built separately from _predicate2string because the rules differ: operators get a full
  // signature too, so a two-argument function + reads +/2->, and an anonymous predicate does get
  // an arity.
  std::u16string signature(name);
  if (is<eTypeExpression::arrowtype>(type)) {
    const auto& arrow = as<eTypeExpression::arrowtype>(type);
    signature += predicate->isAnonymous()
                     ? _arity2String(static_cast<std::int32_t>(arrow.arguments->_getArity()))
                     : _arity2String(predicate->getArity());
    signature += _ellipsisType2Message(arrow.ellipsis);
    signature += _predicateOrFunction2String(_returnType2PredicateOrFunction(arrow.returnType));
  } else {
    // With no arrow type only the arity from the info can be added; ellipsis and arrow are
    // unknown.
    signature += _arity2String(predicate->getArity());
  }
  // Calls scopeText and not _qualifyName, so the class prefix is present even for the global and
  // built-in scopes. The class must not be null, since scopeText uses it at once.
  return scopeText(classImplementation, nullptr) + u"::" + signature;
}

std::u16string _clause2Message(const eClause* clause) {
  // A clause tied to a member is named by that member, with scope and flow. The null test on info
  // lets an untied clause reach the fallback below.
  if (const eMemberDeclaration* member = clause->info ? clause->info->_tryGetMemberDeclaration() : nullptr)
    return _memberWithFlow2Message(member);
  // The fallback reads the clause head alone: two arguments and a result term give name/2->, with
  // no scope and no flow.
  std::u16string text(clause->name->name.text);
  text += u"/";
  appendDecimal(text, clause->arguments.size());
  if (!is<eTerm::noterm>(clause->result)) text += u"->";
  return text;
}

std::u16string _clauseFamily2Message(eClauseFamily family) {
  const eClause* first = _tryGetFirstClauseFromFamily(family);
  return first ? _clause2Message(first) : std::u16string(u"!!! empty clause family");
}

} // namespace cvx::compiler::eTree::eTools
