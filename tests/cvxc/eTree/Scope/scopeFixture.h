// Scopes and members for the scope tests, each in a line: interface definitions, class
// declarations and implementations in a namespace, resolved scope references, predicates and
// other members with their arities, kinds and positions, and the diagnostics recorded since.
#pragma once

#include "../eTreeTestSupport.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"
#include "platform/textEncoding.h"

#include <optional>
#include <string>
#include <vector>

namespace cvx::compiler::eTree::testing {

// Builds small sets of scopes for the tests to look names up in, and collects what is reported
// about them. The scope builders make a scope from an expression, ref turns a scope back into a
// resolved reference, and the member builders enter declarations into a scope. They share one line
// counter that each declaration advances, so positions tell declarations apart. Requests come from
// use and call, and diagnostics hands out the messages recorded since it last ran. SetUp puts the
// region guard in place before a test builds anything, and TearDown releases it after the
// compilation unit is gone.
class scopeTest : public entityTest {
protected:
  // The guard is made after the base fixture is set up and released before it is torn down, so its
  // lifetime nests inside that of the base.
  void SetUp() override {
    entityTest::SetUp();
    guard_.emplace(runRegion());
  }
  void TearDown() override {
    // The unit goes while the guard is still held. A test that never called unit() leaves a null
    // pointer here, which delete accepts.
    delete unit_;
    guard_.reset();
    entityTest::TearDown();
  }

  static eList<eNamespaceName> path(std::initializer_list<std::u16string_view> names) {
    std::vector<const eNamespaceName*> items;
    for (auto name : names) items.push_back(mk_eNamespaceName(cursor{}, mkName(name)));
    return mkList<eNamespaceName>(std::span<const eNamespaceName* const>(items));
  }
  const eScopeExpr* expr(std::u16string_view name, eList<eNamespaceName> ns = {}, std::uint32_t line = 1) {
    return mk_eScopeExpr(eScopeInfo::_new(at(line, 1)), ns, mkName(name), {});
  }
  // A reference already resolved to the scope.
  const eScopeExpr* ref(eScope* scope) {
    // The reference takes both name and namespace from the scope, so it is written as the scope's
    // own declaration would be; setScope then resolves it without any search.
    const eScopeExpr* e = expr(std::u16string(scope->originalName()), scope->eNamespace(), 90);
    e->info->setScope(scope);
    return e;
  }
  eInterfaceDefinitionScope* interface(std::u16string_view name, eList<eNamespaceName> ns = {}) {
    // The counter is advanced once and kept in a local, so that both positions of the scope share
    // a line: the name at column 1, the second position at column 40.
    const std::uint32_t line = ++line_;
    return eInterfaceDefinitionScope::_new(expr(name, ns, line), at(line, 40));
  }
  eClassDeclarationScope* classDecl(std::u16string_view name,
                                    eInterfaceDefinitionScope* construction = nullptr,
                                    eList<eNamespaceName> ns = {}) {
    // Without a construction interface the class gets the explicit noscope value, not a null
    // pointer.
    const eScopeExprOpt* c =
        construction ? mkScopeExprOpt::scope(ref(construction)) : mkScopeExprOpt::noscope();
    const std::uint32_t line = ++line_;
    return eClassDeclarationScope::_new(expr(name, ns, line), c, at(line, 40));
  }
  eClassImplementationScope* implementation(std::u16string_view name, eList<eNamespaceName> ns = {}) {
    const std::uint32_t line = ++line_;
    return eClassImplementationScope::_new(expr(name, ns, line), at(line, 40));
  }

  // A predicate (or function) of the scope, entered with the scope's checks.
  const eMemberDeclaration* predicate(eScope* scope, std::u16string_view name, std::uint32_t arity,
                                      bool function = false, eMemberKind kind = eMemberKind::classmember) {
    eArrowTypeInfo* info = eArrowTypeInfo::_new(at(3, 3), basicTypes::predicateMode::pm_procedure,
                                                eCallingConvention::cc_ravave);
    info->originalArity(arity);
    std::vector<const eTypeExpression*> types(arity, mkTypeExpression::notypeexpression());
    const eTypeExpression* type = mkTypeExpression::arrowtype(
        info,
        eTypeExpressionList::_fixed(mkList<eTypeExpression>(std::span<const eTypeExpression* const>(types))),
        mkEllipsisType::noellipsis(), function ? integerType() : mkTypeExpression::notypeexpression(),
        mkFlowPattern::flowpattern({}));
    // Each predicate gets a line of its own, while the type info above stays at one fixed
    // position; tests identify a predicate in a "See also" by this cursor.
    ePredicateInfo* p = ePredicateInfo::_new(at(++line_, 5), static_cast<std::int32_t>(arity),
                                             currentRegion().copyText(name), scope, type);
    const eMemberDeclaration* d =
        mkMemberDeclaration::predicate(p, mk_eMemberName(mkName(name)), kind, mkTerm::noterm());
    // The check may refuse the declaration and record a diagnostic, as for finalize/0. The
    // declaration is returned even then, so a returned pointer does not prove that the scope holds
    // the member.
    scope->addMember_withCheck(d);
    return d;
  }
  const eMemberDeclaration* constant(eScope* scope, std::u16string_view name) {
    auto* info = currentRegion().make<eMemberInfo>(at(++line_, 5), 0, currentRegion().copyText(name), scope,
                                                   integerType());
    const eMemberDeclaration* d = mkMemberDeclaration::constant(info, mk_eMemberName(mkName(name)));
    scope->addMember_withCheck(d);
    return d;
  }
  // Domains are entered through addDomain, without the member check. The name is taken as it is,
  // so it may hold a whole path such as a\b\i.
  const eMemberDeclaration* domain(eScope* scope, std::u16string_view name) {
    auto* info = eDomainInfo::_new(at(++line_, 5), 0, currentRegion().copyText(name), scope, integerType());
    const eMemberDeclaration* d = mkMemberDeclaration::domain(info, mk_eMemberName(mkName(name)), {});
    scope->addDomain(d);
    return d;
  }
  const eTypeExpression* integerType() {
    return mkTypeExpression::builtintype(mk_eTypeAttributes(
        minOrMax::min, mkTypeExpression::notypeexpression(), basicTypes::unifyOperationKind::unifyas_signed,
        4, 4, runtime::TypeKind::signedIntegralType));
  }

  // A request as a use at line 500 writes it.
  static eScope::lookUpIdent use(std::u16string_view name, std::uint32_t arity,
                                 eScope::lookUpKind kind = eScope::lookUpKind::nodomainAny(),
                                 bool report = true) {
    // A reporting request carries the position and the name for the message; a silent one carries
    // neither, and a failed look-up then records nothing.
    return eScope::lookUpIdent{runtime::InsertSymbol(name), arity, kind,
                               report ? eScope::reportError::reporterror(at(500, 1), name)
                                      : eScope::reportError::silent()};
  }
  static eScope::lookUpKind call(eScope::returnKind r,
                                 eScope::isObjectKind o = eScope::isObjectKind::nomatterisobject) {
    return eScope::lookUpKind::nodomain(r, eScope::parenthesesKind::nomatterparentheskind, o);
  }

  // Equality covers code, text and "See also" positions, but not the position of the message
  // itself. PrintTo is the hook by which GoogleTest shows a mismatch in readable form.
  struct diagnostic {
    message::messageCode code;
    std::u16string text;
    std::vector<cursor> seeAlso;
    friend bool operator==(const diagnostic&, const diagnostic&) = default;
    friend void PrintTo(const diagnostic& d, std::ostream* out) {
      *out << "c" << d.code << " " << platform::utf16ToUtf8(d.text) << " seeAlso:";
      for (const cursor& c : d.seeAlso) *out << " " << (c.start >> 12);
    }
  };
  // Reading also empties the record, so a second call in a row returns an empty list. A test must
  // keep the result if it checks more than one thing about it.
  static std::vector<diagnostic> diagnostics() {
    std::vector<diagnostic> out;
    for (const auto& m : messageMgr::recordedMessages()) out.push_back({m.code, m.text, m.seeAlso});
    messageMgr::reset();
    return out;
  }
  static cursor cursorOf(const eMemberDeclaration* d) { return d->info->_getCursor(); }

  eCompilationUnit& unit() {
    // The unit is created at first use, so tests that need no global or built-in classes run
    // without one.
    if (!unit_) unit_ = eCompilationUnit::_new(at(1, 1));
    return *unit_;
  }

  std::optional<regionGuard> guard_;
  eCompilationUnit* unit_ = nullptr;
  std::uint32_t line_ = 10;
};

// Drops the type substitutions and keeps order and repeats, so that results compare as plain
// pointer lists.
inline std::vector<const eMemberDeclaration*> declarations(const declSubstList& list) {
  std::vector<const eMemberDeclaration*> out;
  for (const auto& e : list) out.push_back(e.declaration);
  return out;
}

} // namespace cvx::compiler::eTree::testing
