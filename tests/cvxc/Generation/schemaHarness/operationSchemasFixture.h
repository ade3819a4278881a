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
  // The numeric domains, made once per test.
  const eTypeExpression* numeric(std::u16string_view name, std::uint32_t bits, bool isSigned) {
    auto it = domains.find(std::u16string(name));
    if (it == domains.end()) {
      f.integral(name, bits, isSigned);
      it = domains.emplace(std::u16string(name), true).first;
    }
    return f.typeName(name);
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
    const eTypeExpression* type = nullptr;
    auto cc = eCallingConvention::cc_ravave;
    switch (parameters.size()) {
    case 0:
      type = f.arrow({}, cc, false, nullptr, pm::pm_nondeterm);
      break;
    case 1:
      type = f.arrow({parameters[0]}, cc, false, nullptr, pm::pm_nondeterm);
      break;
    case 2:
      type = f.arrow({parameters[0], parameters[1]}, cc, false, nullptr, pm::pm_nondeterm);
      break;
    default:
      type = f.arrow({parameters[0], parameters[1], parameters[2]}, cc, false, nullptr, pm::pm_nondeterm);
      break;
    }
    return f.predicateOf(name, type, name);
  }

  const eTerm* number(std::int64_t value, const eTypeExpression* type, std::uint32_t line = 9) {
    return f.constant(value, type, line);
  }

  std::map<std::u16string, bool> domains;
};

} // namespace cvx::compiler::Generation::testing
