// Class implementations with facts for the late passes' tests: facts and fact variables,
// resolved references to them, assignments, initializer and constructor clauses entered as
// clause families, cut modes set by hand, the diagnostics recorded as "line cNNN text" with
// their "See also" lines, and the consistency check over what a pass left.
#pragma once

#include "cvxc/ModeAnalysis/modeAnalysis.h"
#include "cvxc/Support/compilerOptions/compilerOptions.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/ePredicateOrigins.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/treeServices.h"
#include "cvxc/internalCheck/internalCheck.h"
#include "eTreeTestSupport.h"
#include "entityFixture.h"
#include "printedTerms.h"

#include <optional>
#include <string>
#include <vector>

namespace cvx::compiler::eTree::testing {

class factsFixture : public entityTest {
protected:
  void SetUp() override {
    entityTest::SetUp();
    compilerState::reset();
    guard_.emplace(fileRegion());
    fx_.emplace(fileRegion());
    fx().builtinDomain(u"integer", 4, runtime::TypeKind::signedIntegralType);
    // Cut modes not set by hand are those mode analysis calculates.
    modeAnalysis::addTreeServices(services_);
    inForce_.emplace(services_);
  }
  void TearDown() override {
    inForce_.reset();
    fx_.reset();
    guard_.reset();
    compilerState::reset();
    entityTest::TearDown();
  }
  entityFixture& fx() { return *fx_; }
  static void options(std::u16string_view line) {
    compilerState::initiate(compilerOptions::_parseCommandLine(std::u16string(line) + u" a.cvx"));
  }

  static const eScopeExpr* scopeExpr(std::u16string_view name, std::uint32_t line) {
    return mk_eScopeExpr(eScopeInfo::_new(at(line, 1)), {}, mkName(name), {});
  }
  // A class implementation; one that provides objects has a declaration with a construction
  // interface.
  eClassImplementationScope* implementation(bool providesObjects) {
    implementation_ = eClassImplementationScope::_new(scopeExpr(u"counter", 1), at(1, 40));
    if (providesObjects) {
      eInterfaceDefinitionScope* construction =
          eInterfaceDefinitionScope::_new(scopeExpr(u"counter", 1), at(1, 40));
      const eScopeExpr* reference = scopeExpr(u"counter", 1);
      reference->info->setScope(construction);
      implementation_->setClassDeclaration(eClassDeclarationScope::_new(
          scopeExpr(u"counter", 1), mkScopeExprOpt::scope(reference), at(1, 40)));
    }
    return implementation_;
  }

  const eMemberDeclaration* fact(std::u16string_view name, std::uint32_t line, eMemberKind kind,
                                 basicTypes::predicateMode mode = basicTypes::predicateMode::pm_procedure) {
    eFactInfo* info = eFactInfo::_new(at(line, 1), 1, fileRegion().copyText(name), implementation_,
                                      fx().predicateType({fx().typeName(u"integer")}), mode, kind);
    return declare(mkMemberDeclaration::fact(info, mk_eMemberName(mkName(name)), kind));
  }
  const eMemberDeclaration* factVariable(std::u16string_view name, std::uint32_t line, eMemberKind kind) {
    eFactInfo* info =
        eFactInfo::_new_FactVariable(at(line, 1), 1, fileRegion().copyText(name), implementation_,
                                     fx().predicateType({fx().typeName(u"integer")}), mkTerm::noterm(), kind);
    return declare(mkMemberDeclaration::factvariable(info, mk_eMemberName(mkName(name)), kind));
  }
  const eMemberDeclaration* declare(const eMemberDeclaration* member) {
    implementation_->addMember_withCheck(member);
    return member;
  }
  static eFactInfo* factInfo(const eMemberDeclaration* member) { return eTools::_tryGetFactInfo(member); }

  // --- Terms ----------------------------------------------------------------------------------
  // A name resolved to the member, at the line.
  static const eTerm* ref(const eMemberDeclaration* member, std::uint32_t line) {
    eNamedTermInfo* selector = eNamedTermInfo::_new(at(line, 5));
    selector->setMemberDeclaration(member);
    return mkTerm::namedterm(eTermInfo::_new(at(line, 5)), mkScopeExprOpt::noscope(),
                             mk_eSelector(selector, member->name->name));
  }
  // `member := value` (or the assertion of a fact's one argument) at the line.
  static const eTerm* assign(const eMemberDeclaration* member, const eTerm* value, std::uint32_t line) {
    const eTerm* fact = mkTerm::termapplication(eApplicationInfo::_new(at(line, 1)), ref(member, line),
                                                mkList<eTerm>({value}));
    return mkTerm::factoperation(eApplicationInfo::_new(at(line, 1)), fact, mkFactLocation::nolocation(),
                                 mkTerm::succeedterm(eSucceedTermInfo::_new(at(line, 1))),
                                 eFactOperationKind::assertionz);
  }
  // A member that the terms name without the class declaring it, as a call of another class's
  // predicate would: a predicate of that arity.
  const eMemberDeclaration* outsideMember(std::u16string_view name, std::size_t arity) {
    ePredicateInfo* info =
        ePredicateInfo::_new(at(5, 1), static_cast<std::int32_t>(arity), fileRegion().copyText(name),
                             implementation_, fx().predicateType({}));
    return mkMemberDeclaration::predicate(info, mk_eMemberName(mkName(name)), eMemberKind::classmember,
                                          mkTerm::noterm());
  }
  // A call of such a member.
  const eTerm* outsideCall(std::u16string_view name, std::initializer_list<const eTerm*> arguments) {
    return mkTerm::termapplication(eApplicationInfo::_new(at(10, 1)),
                                   ref(outsideMember(name, arguments.size()), 10), mkList<eTerm>(arguments));
  }
  const eTerm* plus(const eTerm* left, const eTerm* right) { return outsideCall(u"add", {left, right}); }
  static const eTerm* conj(std::initializer_list<const eTerm*> terms) {
    return eTools::_mk_andTerm_list(mkList<eTerm>(terms));
  }
  static const eTerm* succeed(std::uint32_t line) {
    return mkTerm::succeedterm(eSucceedTermInfo::_new(at(line, 1)));
  }

  // Cut modes by hand: a term that succeeds once, one that can fail, one that never ends.
  static const eTerm* withMode(const eTerm* term, cutMode::mode mode) {
    eTools::_tryGetTermInfo(term)->setCutMode(mode);
    return term;
  }
  static cutMode::mode succeeds() { return cutMode::mode{{}, {}, at(90, 1), {}, {}}; }
  static cutMode::mode mayFail() { return cutMode::mode{at(91, 1), {}, at(91, 1), {}, {}}; }
  static cutMode::mode neverEnds() { return cutMode::mode{}; }

  // --- Clauses --------------------------------------------------------------------------------
  // A predicate of the class with one clause whose body the function builds.
  template <class Body>
  const eClause* predicateClause(std::u16string_view name, eMemberKind kind, std::uint32_t line, Body body,
                                 bool isConstructor = false, bool thisArgument = false) {
    ePredicateInfo* info = ePredicateInfo::_new(at(line, 1), 0, fileRegion().copyText(name), implementation_,
                                                fx().predicateType({}));
    const eMemberDeclaration* member =
        isConstructor
            ? mkMemberDeclaration::constructor(info, mk_eMemberName(mkName(name)), mkTerm::noterm())
            : mkMemberDeclaration::predicate(info, mk_eMemberName(mkName(name)), kind, mkTerm::noterm());
    declare(member);
    fx().beginClause(line)->setMemberDeclaration(member);
    if (kind == eMemberKind::objectmember || isConstructor)
      fx().clauseInfo()->thisVariableInfoOpt(
          variableInfo::_newUserVariable(runtime::InsertSymbol(u"This"), *fx().clauseInfo()));
    // After the second normalisation an object member takes its object as the first argument.
    const eClause* clause = thisArgument ? fx().clause(name, {fx().var(u"@0")}, nullptr, body())
                                         : fx().clause(name, {}, nullptr, body());
    implementation_->addClauseFamily(mkList<eClause>({clause}));
    return clause;
  }
  // The first clause of the family of that name, as the implementation holds it now.
  const eClause* clauseNamed(std::u16string_view name) const {
    const eClause* found = nullptr;
    implementation_->_getClause_nd([&](const eClause* clause) {
      if (std::u16string_view(clause->name->name.text) == name) found = clause;
      return !found;
    });
    return found;
  }
  // The names of the clause families in the implementation's order.
  std::string familyOrder() const {
    std::string names;
    implementation_->_getClauseFamily_nd([&](eClauseFamily family) {
      names += (names.empty() ? "" : " ") + utf8(family[0]->name->name.text);
      return true;
    });
    return names;
  }

  // The consistency check over what a pass left: every clause family of the implementation, or
  // one clause. A finding fails the test with the check's text.
  void expectConsistent() const {
    implementation_->_getClauseFamily_nd([](eClauseFamily family) {
      expectConsistent(family);
      return true;
    });
  }
  static void expectConsistent(eClauseFamily family) {
    try {
      internalCheck::check_clauseFamily(family);
    } catch (const messageMgr::fatalException& e) {
      ADD_FAILURE() << "inconsistent tree: " << utf8(e.text());
    }
  }

  static std::string printed(const eClause* clause) { return printedClause(clause); }
  // Each diagnostic as "<line> c<code> <text>", followed by " / see <line>" per "See also" line;
  // the record is empty afterwards.
  static std::vector<std::string> diagnostics() {
    messageMgr::flush();
    std::vector<std::string> out;
    for (const message::msg& m : messageMgr::recordedMessages()) {
      std::string text =
          std::to_string(m.position.start >> 12) + " c" + std::to_string(m.code) + " " + utf8(m.text);
      for (const cursor& also : m.seeAlso) text += " / see " + std::to_string(also.start >> 12);
      out.push_back(text);
    }
    messageMgr::reset();
    return out;
  }

  treeServices services_;
  std::optional<treeServicesInForce> inForce_;
  std::optional<regionGuard> guard_;
  std::optional<entityFixture> fx_;
  eClassImplementationScope* implementation_ = nullptr;
};

} // namespace cvx::compiler::eTree::testing
