// Normalised clauses for code-generation tests, as phases 11 to 15 leave them: the entity
// fixture's builder extended with calling conventions, modes, flows and ellipses of predicate
// types, numeric domains, head arguments as argument locations, typed variables, used states and
// the member a clause implements. generateUnit writes a real object file from such clauses.
#pragma once

#include "cvxc/Generation/generation.h"
#include "cvxc/Support/compilerOptions/compilerOptions.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eRunContext.h"
#include "cvxc/eTree/eTree.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "entityFixture.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace cvx::compiler::Generation::testing {

using namespace eTree;
using eTree::testing::entityFixture;

// One argument of a predicate type: its type and flow.
struct parameter {
  const eTypeExpression* type;
  bool output = false;
};

class generationFixture : public entityFixture {
public:
  explicit generationFixture(eRegion& region) : entityFixture(region) {}

  // Starts a run with the command line's options (debug information, profiling, ...).
  static void startRun(std::u16string_view commandLine = u"t.cvx") {
    messageMgr::reset();
    compilerState::initiate(compilerOptions::_parseCommandLine(commandLine));
  }

  // An integral domain of the bit size, signed or not, and its type name.
  const eTypeExpression* integral(std::u16string_view name, std::uint32_t bits, bool isSigned) {
    regionGuard guard(region());
    const eTypeExpression* native = mkTypeExpression::builtintype(mk_eTypeAttributes(
        minOrMax::min, mkTypeExpression::notypeexpression(),
        isSigned ? basicTypes::unifyOperationKind::unifyas_signed
                 : basicTypes::unifyOperationKind::unifyas_unsigned,
        bits / 8, bits < 32 ? 4 : bits / 8,
        isSigned ? runtime::TypeKind::signedIntegralType : runtime::TypeKind::unsignedIntegralType));
    eDomainInfo* info = eDomainInfo::_new(at(1), 0, region().copyText(name), &scope(), native);
    eDomainInfo::numericProperties properties{};
    properties.kind = eDomainInfo::numericProperties::Kind::integralproperties;
    properties.integralMin = {isSigned ? -1 : 0, true};
    properties.integralMax = {1, true};
    properties.bitSize = bits;
    info->setNumericProperties(properties);
    info->unifyOperationKind(isSigned ? basicTypes::unifyOperationKind::unifyas_signed
                                      : basicTypes::unifyOperationKind::unifyas_unsigned);
    declareDomain(info, name);
    return typeName(name);
  }
  // A domain passed by value to foreign predicates (a structure of `bytes`), and its type name.
  const eTypeExpression* byValueType(std::u16string_view name, std::uint32_t bytes) {
    builtinDomain(name, bytes, runtime::TypeKind::compoundType);
    const eTypeExpression* type = typeName(name);
    as<eTypeExpression::typename_>(type).name->info->isByValue(true);
    return type;
  }

  const eTypeExpression* arrow(std::initializer_list<parameter> parameters, eCallingConvention convention,
                               bool ellipsis = false, const eTypeExpression* result = nullptr,
                               basicTypes::predicateMode mode = basicTypes::predicateMode::pm_procedure) {
    return arrow(std::vector<parameter>(parameters), convention, ellipsis, result, mode);
  }
  const eTypeExpression* arrow(const std::vector<parameter>& parameters, eCallingConvention convention,
                               bool ellipsis = false, const eTypeExpression* result = nullptr,
                               basicTypes::predicateMode mode = basicTypes::predicateMode::pm_procedure) {
    regionGuard guard(region());
    eArrowTypeInfo* info = eArrowTypeInfo::_new(at(4), mode, convention);
    std::vector<const eTypeExpression*> types;
    std::vector<const eFlow*> flows;
    for (const parameter& p : parameters) {
      types.push_back(p.type);
      flows.push_back(p.output ? mkFlow::output(eBaseInfo::_new(at(4)))
                               : mkFlow::input(eBaseInfo::_new(at(4))));
    }
    info->originalArity(static_cast<std::uint32_t>(types.size()));
    return mkTypeExpression::arrowtype(info, eTypeExpressionList::_fixed(mkList<eTypeExpression>(types)),
                                       ellipsis ? mkEllipsisType::ellipsis(nullptr)
                                                : mkEllipsisType::noellipsis(),
                                       result ? result : mkTypeExpression::notypeexpression(),
                                       mkFlowPattern::flowpattern(mkList<eFlow>(flows)));
  }

  // A class predicate of the type; with a link name its object-file name is that text.
  const eMemberDeclaration* predicateOf(std::u16string_view name, const eTypeExpression* type,
                                        std::u16string_view linkName = {}) {
    const eMemberDeclaration* member = predicate(name, type);
    if (!linkName.empty()) static_cast<ePredicateInfo*>(member->info)->setLinkName(string(linkName));
    return member;
  }

  // Starts a clause of the member: its head arguments are argument locations of the member's
  // types, its variables belong to it.
  eClauseInfo* beginClauseOf(const eMemberDeclaration* member, std::uint32_t line) {
    eClauseInfo* info = beginClause(line);
    regionGuard guard(region());
    info->setMemberDeclaration(member);
    member_ = member;
    return info;
  }
  // The head argument `index` (from 0) of the current clause, typed as the member's parameter.
  const eTerm* argument(std::int32_t index) {
    regionGuard guard(region());
    const auto& arrowType = as<eTypeExpression::arrowtype>(member_->info->_getType());
    const eTypeExpression* type = static_cast<std::uint32_t>(index) < arrowType.arguments->list().size()
                                      ? arrowType.arguments->list()[index]
                                      : integral(u"ellipsisBlock", 32, false);
    eVariableInfo* occurrence = eVariableInfo::_new(at(6));
    const eLocation* location = clauseInfo()->_mk_argument(type, occurrence, index);
    return mkTerm::location(eTermInfo::_new(at(6), type, type), location);
  }
  // A variable of the clause with a type, allocated in the frame.
  variableInfo* variable(std::u16string_view name, const eTypeExpression* type) {
    regionGuard guard(region());
    variableInfo* v =
        variableInfo::_newUserVariable(runtime::InsertSymbol(std::u16string(name).c_str()), *clauseInfo());
    v->setType(type);
    v->needsNoAllocation = false;
    return v;
  }
  // The location term of a variable made with `variable`.
  const eTerm* use(variableInfo* v) {
    regionGuard guard(region());
    eVariableInfo* occurrence = eVariableInfo::_new(at(7));
    occurrence->setVariableInfo(v);
    return mkTerm::location(eTermInfo::_new(at(7)), mkLocation::variablename(occurrence, mkName(v->name())));
  }
  // An integral constant of the type (its context type).
  const eTerm* constant(std::int64_t value, const eTypeExpression* type, std::uint32_t line = 9) {
    regionGuard guard(region());
    return mkTerm::constant(eTermInfo::_new(at(line), type, type),
                            mkLiteral::integral(basicTypes::compileTimeInt_ex{value, true}));
  }
  // A call of a member with arguments, at a line.
  const eTerm* callOf(const eMemberDeclaration* member, std::initializer_list<const eTerm*> arguments,
                      std::uint32_t line = 10) {
    return callOf(member, std::vector<const eTerm*>(arguments), line);
  }
  const eTerm* callOf(const eMemberDeclaration* member, const std::vector<const eTerm*>& arguments,
                      std::uint32_t line = 10) {
    regionGuard guard(region());
    eNamedTermInfo* selector = eNamedTermInfo::_new(at(line));
    selector->setMemberDeclaration(member);
    const eTerm* applied = mkTerm::namedterm(eTermInfo::_new(at(line)), mkScopeExprOpt::noscope(),
                                             mk_eSelector(selector, mkName(member->name->name.text)));
    return mkTerm::termapplication(eApplicationInfo::_new(at(line)), applied,
                                   mkList<eTerm>(std::span<const eTerm* const>(arguments)));
  }
  const eTerm* succeed() {
    regionGuard guard(region());
    return mkTerm::succeedterm(eSucceedTermInfo::_new(at(11)));
  }
  const eTerm* fail(std::uint32_t line = 12) {
    regionGuard guard(region());
    return mkTerm::failterm(eBaseTermInfo::_new(at(line)));
  }
  // The clause of the current member with the head arguments, result and body.
  const eClause* clauseOf(std::initializer_list<const eTerm*> arguments, const eTerm* body,
                          const eTerm* result = nullptr) {
    return clause(member_->name->name.text, arguments, result, body);
  }
  const eClause* clauseOf(const std::vector<const eTerm*>& arguments, const eTerm* body,
                          const eTerm* result = nullptr) {
    return clause(member_->name->name.text, arguments, result, body);
  }

private:
  const eMemberDeclaration* member_ = nullptr;
};

// Writes the clauses to `objectFile` through the whole phase; true when the file was written.
inline bool generateUnit(const std::string& objectFile, std::initializer_list<const eClause*> clauses,
                         eClassImplementation& implementation, bool isGoalUnit = false) {
  std::vector<const eClause*> list(clauses);
  std::u16string name(objectFile.begin(), objectFile.end());
  return generation::generateClauses(list, &implementation, isGoalUnit, name);
}

// UTF-16 text of ASCII as 8-bit text.
inline std::string narrow(std::u16string_view text) {
  std::string result;
  for (char16_t unit : text) result += static_cast<char>(unit);
  return result;
}

// A new folder of the test's own under the temporary folder.
inline std::filesystem::path scratchDirectory(const char* prefix) {
  std::filesystem::path directory =
      std::filesystem::temp_directory_path() /
      (prefix + std::to_string(::getpid()) + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::create_directories(directory);
  return directory;
}

// The texts of the recorded diagnostics, a line each.
inline std::string recordedMessageTexts() {
  std::string all;
  for (const auto& m : messageMgr::recordedMessages()) all += narrow(m.text) + "\n";
  return all;
}

// The standard output of a command.
inline std::string commandOutput(const std::string& command) {
  std::string output;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    ::pclose(pipe);
  }
  return output;
}

} // namespace cvx::compiler::Generation::testing
