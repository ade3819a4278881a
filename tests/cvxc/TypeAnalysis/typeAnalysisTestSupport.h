// What the type-analysis tests share: the type world in the file region, fresh meta-variables,
// generic and compound domains, arrow types with chosen flows, and the names of types in
// failure messages.
#pragma once

#include "cvxc/TypeAnalysis/typeConstraint.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeConstructors.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "eTreeTestSupport.h"
#include "typeWorld.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace cvx::compiler::eTree::testing {

class typeAnalysisTest : public entityTest {
protected:
  void SetUp() override {
    entityTest::SetUp();
    world_ = std::make_unique<typeWorld>(fileRegion());
    guard_ = std::make_unique<regionGuard>(fileRegion());
  }
  void TearDown() override {
    guard_.reset();
    world_.reset();
    entityTest::TearDown();
  }

public:
  typeWorld& w() { return *world_; }
  const eTypeExpression* t(std::u16string_view name) { return w().type(name); }
  const eTypeExpression* box(const eTypeExpression* inner) { return mkTypeExpression::boxtype(inner); }
  const eTypeExpression* meta(std::u16string_view name = u"T") { return eTools::_mk_eTypeMetaVariable(name); }
  static eTypeMetaVariableInfo* info(const eTypeExpression* meta) {
    return as<eTypeExpression::typemetavariable>(meta).info;
  }
  static const eTypeExpression* binding(const eTypeExpression* meta) { return info(meta)->_tryGetType(); }
  // A procedure type of the usual convention from its arguments to `result`.
  static const eTypeExpression* procedure(std::vector<const eTypeExpression*> arguments,
                                          const eTypeExpression* result) {
    return eTools::_mk_arrowType(
        cursor{}, mkList<eTypeExpression>(std::span<const eTypeExpression* const>(arguments)), result,
        basicTypes::predicateMode::pm_procedure, eCallingConvention::cc_ravave);
  }
  // The meta-variables of an isle's list by their places among `variables`: " v3 v0 v1".
  template <typename MetaVariableList>
  static std::string placesOf(const std::vector<const eTypeExpression*>& variables,
                              const MetaVariableList& listed) {
    std::string out;
    for (eTypeMetaVariableInfo* v : listed)
      for (std::size_t k = 0; k < variables.size(); ++k)
        if (info(variables[k]) == v) out += " v" + std::to_string(k);
    return out;
  }

  // A domain of the fixture scope with the given defining type; its type names are made by
  // named().
  const eMemberDeclaration* domain(std::u16string_view name, const eTypeExpression* type) {
    eDomainInfo* d = eDomainInfo::_new(w().fx.at(50), 0, name, &w().fx.scope(), type);
    return mkMemberDeclaration::domain(d, mk_eMemberName(mkName(name)), {});
  }
  static const eTypeName* named(const eMemberDeclaration* declaration) {
    eTypeNameInfo* i = eTypeNameInfo::_new(cursor{});
    i->setDeclaration(declaration);
    return mk_eTypeName(i, mkScopeExprOpt::noscope(), declaration->name->name);
  }
  const eTypeExpression* application(const eMemberDeclaration* generic,
                                     std::initializer_list<const eTypeExpression*> arguments) {
    return mkTypeExpression::typeapplication(named(generic), mkList<eTypeExpression>(arguments));
  }
  const eTypeExpression* nameOf(const eMemberDeclaration* declaration) {
    return mkTypeExpression::typename_(named(declaration));
  }

  // The recorded diagnostics as "c504 @<line> <text>" with " see @<line>" per see-also position.
  static std::vector<std::string> diagnostics() {
    std::vector<std::string> lines;
    for (const message::msg& m : messageMgr::recordedMessages()) {
      char head[32];
      std::snprintf(head, sizeof head, "c%03u @%u ", static_cast<unsigned>(m.code), m.position.start >> 12);
      std::string line = head;
      for (char16_t c : m.text) line += c < 0x80 ? static_cast<char>(c) : '?';
      for (const basicTypes::cursor& also : m.seeAlso) line += " see @" + std::to_string(also.start >> 12);
      lines.push_back(line);
    }
    return lines;
  }

  static std::string text(const eTypeExpression* type) {
    if (!type) return "(none)";
    // Names of the fixture's global scope are written as "::name"; the tests compare the names.
    std::string out;
    const std::u16string written = eTypeTools::_format(type);
    for (std::size_t k = 0; k < written.size(); ++k) {
      const bool global =
          written[k] == u':' && k + 1 < written.size() && written[k + 1] == u':' &&
          (k == 0 || !std::isalnum(static_cast<unsigned char>(out.empty() ? ' ' : out.back())));
      if (global) {
        ++k;
        continue;
      }
      out += static_cast<char>(written[k]);
    }
    return out;
  }

private:
  std::unique_ptr<typeWorld> world_;
  std::unique_ptr<regionGuard> guard_;
};

// For tests of the solver: its class-wide data (the conflict record, the validity info) is
// forgotten before and after each test.
class solverTest : public typeAnalysisTest {
protected:
  void SetUp() override {
    typeAnalysisTest::SetUp();
    typeConstraint::clear();
  }
  void TearDown() override {
    typeConstraint::clear();
    typeAnalysisTest::TearDown();
  }
  // A class predicate p of the fixture scope, declared at the line with the type.
  const eMemberDeclaration* predicate(std::uint32_t line, const eTypeExpression* type) {
    ePredicateInfo* info = ePredicateInfo::_new(w().fx.at(line), 1, u"p", &w().fx.scope(), type);
    return mkMemberDeclaration::predicate(info, mk_eMemberName(mkName(u"p")), eMemberKind::classmember,
                                          mkTerm::noterm());
  }
};

} // namespace cvx::compiler::eTree::testing
