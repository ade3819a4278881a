// Builders of operator calls for the operation-schema tests: the built-in operators as specially
// handled predicates over the fixture's numeric domains, their applications, and predicates of
// the compiled convention whose clauses bind an output to an expression or test a relation.
#pragma once

#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "schemaHarness.h"

#include <map>

namespace cvx::compiler::Generation::testing {

using shp = basicTypes::speciallyHandledPredicates;

class operationSchemaHarness : public schemaHarness {
protected:
  // Each case is an object file of its own: the domains' entities (their descriptors) are made
  // anew for it, as for a new source file.
  bool writeCase(const std::string& name, std::initializer_list<const eClause*> clauses,
                 const std::vector<expectedRun>& runs = {}) {
    for (const auto& [domain, declaration] : declarations)
      if (declaration) declaration->info->finish_compile1Source();
    for (const eMemberDeclaration* member : sharedMembers) member->info->finish_compile1Source();
    return schemaHarness::writeCase(name, clauses, runs);
  }
  // The numeric domains, made once per test, with their whole bounds and descriptors for the runs.
  const eTypeExpression* numeric(std::u16string_view name, std::uint32_t bits, bool isSigned) {
    std::int64_t low = isSigned ? -(std::int64_t(1) << (bits - 1)) : 0;
    std::int64_t high =
        bits == 64 ? (isSigned ? INT64_MAX : -1) : (std::int64_t(1) << (bits - (isSigned ? 1 : 0))) - 1;
    return subrange(name, bits, isSigned, low, high);
  }
  // A numeric domain of the size whose values are those from low to high.
  const eTypeExpression* subrange(std::u16string_view name, std::uint32_t bits, bool isSigned,
                                  std::int64_t low, std::int64_t high) {
    if (!domains.count(std::u16string(name))) {
      domains.emplace(std::u16string(name), true);
      regionGuard guard(eTree::fileRegion());
      const eTypeExpression* native = mkTypeExpression::builtintype(mk_eTypeAttributes(
          minOrMax::min, mkTypeExpression::notypeexpression(),
          isSigned ? basicTypes::unifyOperationKind::unifyas_signed
                   : basicTypes::unifyOperationKind::unifyas_unsigned,
          bits / 8, bits < 32 ? 4 : bits / 8,
          isSigned ? runtime::TypeKind::signedIntegralType : runtime::TypeKind::unsignedIntegralType));
      eDomainInfo* info =
          eDomainInfo::_new(f.at(1), 0, eTree::fileRegion().copyText(name), &f.scope(), native);
      eDomainInfo::numericProperties properties{};
      properties.kind = eDomainInfo::numericProperties::Kind::integralproperties;
      properties.integralMin = {low, true};
      properties.integralMax = {high, isSigned || bits < 64};
      properties.bitSize = bits;
      properties.sizeInBytes = bits / 8;
      info->setNumericProperties(properties);
      info->unifyOperationKind(isSigned ? basicTypes::unifyOperationKind::unifyas_signed
                                        : basicTypes::unifyOperationKind::unifyas_unsigned);
      declarations[std::u16string(name)] = f.declareDomain(info, name);
      std::string kind = bits == 64 ? (isSigned ? "20" : "21") : (isSigned ? "7" : "8");
      std::string bounds = bits == 64 ? ".quad " + std::to_string(low) + ", " + std::to_string(high)
                                      : ".long " + std::to_string(low) + ", " + std::to_string(high);
      descriptorWords[narrow(name)] = describedDomain(kind, narrow(name), bits / 8, bounds);
    }
    return f.typeName(name);
  }
  // A real domain of 8 bytes.
  const eTypeExpression* real() {
    if (!domains.count(u"real")) {
      domains.emplace(u"real", true);
      declarations[u"real"] = declareRealDomain(f);
      descriptorWords["real"] = describedDomain(
          "9", "real", 8, ".double -1.7976931348623157e308, 1.7976931348623157e308\n.long 15");
    }
    return f.typeName(u"real");
  }
  // A real constant of the type.
  const eTerm* realNumber(double value, const eTypeExpression* type) {
    regionGuard guard(eTree::fileRegion());
    return mkTerm::constant(eTermInfo::_new(f.at(9), type, type), mkLiteral::float_(value));
  }
  // The words of a numeric descriptor: kind, name, no scope, size, then the bounds.
  static std::string describedDomain(const std::string& kind, const std::string& name, std::uint32_t size,
                                     const std::string& bounds) {
    std::string text;
    for (char c : name) text += std::to_string(static_cast<int>(c)) + ",";
    return ".long " + kind + ", 1f, 0, " + std::to_string(size) + "\n" + bounds + "\n1: .short " + text + "0";
  }
  const eTypeExpression* integer() { return numeric(u"integer", 32, true); }
  const eTypeExpression* unsignedType() { return numeric(u"unsigned", 32, false); }
  const eTypeExpression* integer64() { return numeric(u"integer64", 64, true); }
  const eTypeExpression* unsigned64() { return numeric(u"unsigned64", 64, false); }

  // A built-in operator over `operandTypes` with a result (none for a relation).
  const eMemberDeclaration* op(std::u16string_view name, shp special,
                               std::initializer_list<const eTypeExpression*> operandTypes,
                               const eTypeExpression* result) {
    std::vector<parameter> parameters;
    for (const eTypeExpression* type : operandTypes) parameters.push_back({type});
    const eTypeExpression* type = nullptr;
    if (parameters.size() == 1) type = f.arrow({parameters[0]}, eCallingConvention::cc_c, false, result);
    if (parameters.size() == 2)
      type = f.arrow({parameters[0], parameters[1]}, eCallingConvention::cc_c, false, result);
    regionGuard guard(eTree::fileRegion());
    ePredicateInfo* info =
        ePredicateInfo::_new_SpecialPredicate(f.at(5), static_cast<std::int32_t>(parameters.size()),
                                              eTree::fileRegion().copyText(name), &f.scope(), type, special);
    return mkMemberDeclaration::predicate(info, mk_eMemberName(mkName(name)), eMemberKind::classmember,
                                          mkTerm::noterm());
  }
  // A binary operator whose operands and result are of one type.
  const eMemberDeclaration* binary(std::u16string_view name, shp special, const eTypeExpression* type) {
    return op(name, special, {type, type}, type);
  }
  const eMemberDeclaration* relation(std::u16string_view name, shp special, const eTypeExpression* type) {
    return op(name, special, {type, type}, nullptr);
  }

  // The operator applied to the operands, typed as `type` (none for a relation).
  const eTerm* apply(const eMemberDeclaration* member, std::initializer_list<const eTerm*> arguments,
                     const eTypeExpression* type = nullptr, std::uint32_t line = 10) {
    regionGuard guard(eTree::fileRegion());
    eNamedTermInfo* selector = eNamedTermInfo::_new(f.at(line));
    selector->setMemberDeclaration(member);
    const eTerm* applied = mkTerm::namedterm(eTermInfo::_new(f.at(line)), mkScopeExprOpt::noscope(),
                                             mk_eSelector(selector, mkName(member->name->name.text)));
    eApplicationInfo* info = eApplicationInfo::_new(f.at(line));
    if (type) {
      info->setType(type);
      info->setContextType(type);
    }
    return mkTerm::termapplication(info, applied, mkList<eTerm>(arguments));
  }

  // A nondeterministic predicate of the compiled convention over the parameters.
  const eMemberDeclaration* tested(std::u16string_view name, std::vector<parameter> parameters) {
    using pm = basicTypes::predicateMode;
    const eTypeExpression* type =
        f.arrow(parameters, eCallingConvention::cc_ravave, false, nullptr, pm::pm_nondeterm);
    return f.predicateOf(name, type, name);
  }

  const eTerm* number(std::int64_t value, const eTypeExpression* type, std::uint32_t line = 9) {
    return f.constant(value, type, line);
  }

  std::map<std::u16string, bool> domains;
  std::map<std::u16string, const eMemberDeclaration*> declarations;
  // Other members that several cases of a test name.
  std::vector<const eMemberDeclaration*> sharedMembers;
};

} // namespace cvx::compiler::Generation::testing
