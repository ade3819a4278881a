// Integral ranges of domains, from their numeric properties.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/conversionNumericRanges.h"

#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eTypeTools.h"

namespace cvx::compiler::Generation::conversionCodeSchemas {

using namespace eTree;

std::optional<integralRange> integralRangeOf(const eTypeExpression* type) {
  std::optional<eTypeTools::numericTypeProperties> numeric = eTypeTools::tryGetNumericTypeProperties(type);
  if (!numeric || !numeric->properties ||
      numeric->properties->kind != eDomainInfo::numericProperties::Kind::integralproperties)
    return std::nullopt;
  return integralRange{wide(numeric->properties->integralMin), wide(numeric->properties->integralMax)};
}

bool isWithinIntegralWord(const eTypeExpression* source, const eTypeExpression* target) {
  if (eTypeTools::is_BoxedType(source) || eTypeTools::is_BoxedType(target)) return false;
  if (eTypeTools::_getTypeSize_InMemory(source) > 4 || eTypeTools::_getTypeSize_InMemory(target) > 4)
    return false;
  std::optional<integralRange> from = integralRangeOf(source);
  std::optional<integralRange> to = integralRangeOf(target);
  return from && to && from->within(*to);
}

} // namespace cvx::compiler::Generation::conversionCodeSchemas
