// The keys of the excessive-variable pass's index: each mixes exactly the parts that the
// location and term equalities compare (kinds, names, indexes, declarations, literal values), so
// equal things get equal keys. Hashes of information objects serve look-ups only; the order in
// which candidates are tried is the order of the chain, never that of the hashes.
#include "cvxc/Optimizations/knownChain.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTree.h"

#include <functional>
#include <string_view>

namespace cvx::compiler::optimization1 {

using namespace eTree;

namespace {

std::size_t mix(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
}
std::size_t pointerKey(const void* p) {
  return std::hash<const void*>{}(p);
}

const void* functorInfoOf(const eTerm* applied) {
  if (!is<eTerm::namedterm>(applied)) return nullptr;
  const eMemberDeclaration* member = as<eTerm::namedterm>(applied).selector->info->_tryGetMemberDeclaration();
  return member && is<eMemberDeclaration::functor>(member) ? member->info : nullptr;
}
const void* domainOfTypeName(const eTypeExpression* type) {
  if (!is<eTypeExpression::typename_>(type)) return nullptr;
  const eTypeNameInfo* info = as<eTypeExpression::typename_>(type).name->info;
  return info->isDeclared() ? info->domainInfo() : nullptr;
}

std::size_t literalKey(const eLiteral* literal) {
  std::size_t key = literal->kind;
  if (is<eLiteral::integral>(literal))
    return mix(key, std::hash<std::int64_t>{}(as<eLiteral::integral>(literal).value.value));
  if (is<eLiteral::float_>(literal))
    return mix(key, std::hash<double>{}(as<eLiteral::float_>(literal).value));
  if (is<eLiteral::character>(literal)) return mix(key, as<eLiteral::character>(literal).value);
  if (is<eLiteral::string>(literal))
    return mix(key,
               std::hash<std::u16string_view>{}(std::u16string_view(as<eLiteral::string>(literal).value)));
  return key;
}

// Simple terms: constants by value, locations by location; anything else by its kind and, for
// the optimisable shapes, their parts.
std::size_t simpleTermKey(const eTerm* term) {
  if (is<eTerm::constant>(term)) return mix(1, literalKey(as<eTerm::constant>(term).literal));
  if (is<eTerm::location>(term)) return mix(2, locationKey(as<eTerm::location>(term).where));
  return mix(3, optimizableTermKey(term));
}

} // namespace

std::size_t locationKey(const eLocation* location) {
  std::size_t key = 0;
  while (is<eLocation::functorcomponent>(location)) {
    const auto& component = as<eLocation::functorcomponent>(location);
    key = mix(key, component.index);
    location = component.parent;
  }
  key = mix(key, location->kind);
  if (is<eLocation::variablename>(location))
    return mix(key, pointerKey(as<eLocation::variablename>(location).name.symbol));
  if (is<eLocation::argument>(location))
    return mix(key, std::hash<std::int64_t>{}(as<eLocation::argument>(location).index));
  if (is<eLocation::anonymous>(location)) return mix(key, pointerKey(location->info));
  return key;
}

std::size_t optimizableTermKey(const eTerm* term) {
  std::size_t key = term->kind;
  if (is<eTerm::conversionoperation>(term)) {
    const auto& conversion = as<eTerm::conversionoperation>(term);
    return mix(mix(key, pointerKey(domainOfTypeName(conversion.type))), simpleTermKey(conversion.term));
  }
  if (is<eTerm::termapplication>(term)) {
    const auto& application = as<eTerm::termapplication>(term);
    key = mix(key, pointerKey(functorInfoOf(application.applied)));
    for (const eTerm* argument : application.arguments) key = mix(key, simpleTermKey(argument));
    return key;
  }
  if (is<eTerm::typelib>(term)) {
    const auto& library = as<eTerm::typelib>(term);
    key = mix(key, pointerKey(library.name->info->isDeclared() ? library.name->info->domainInfo() : nullptr));
    for (const eTerm* parameter : library.parameterLibraries) key = mix(key, simpleTermKey(parameter));
  }
  return key;
}

} // namespace cvx::compiler::optimization1
