// The environment's type object of a proxy (see valueRecords.h): looked up by the owner's name,
// the number of its type parameters (commas after its first brace, plus one), the domain's name
// and the domain's number of type parameters.
#include "cvxdebug/core/valueRecords.h"

#include "cvxdebug/core/browseRecords.h"

#include <algorithm>

namespace cvx::debug {

typeObject* typeObjectOf(browseInfo* browse, typeMap& types, typeProxy& p) {
  if (!browse) return nullptr;
  const localDescriptor* d = descriptorOf(resolve(types, p));
  if (!d) return nullptr;
  std::u16string scope = d->owner ? d->owner->name : u"";
  std::uint32_t scopeParameters = 0;
  if (std::size_t brace = scope.find(u'{'); brace != std::u16string::npos)
    scopeParameters = static_cast<std::uint32_t>(
                          std::count(scope.begin() + static_cast<std::ptrdiff_t>(brace), scope.end(), u',')) +
                      1;
  std::u16string domain = d->name;
  std::uint32_t domainParameters = d->typeParameters();
  // A synonym names another domain: look that one up.
  if (typeObject* named = browse->lookUpType(scope, scopeParameters, domain, domainParameters)) {
    const typeExpression* e = named->expression();
    if (e && e->how == typeExpression::typeApplication) e = e->applied;
    if (e && e->how == typeExpression::typeName) {
      scope = e->scope, scopeParameters = e->scopeParameters;
      domain = e->domain, domainParameters = e->domainParameters;
    }
  }
  return browse->lookUpType(scope, scopeParameters, domain, domainParameters);
}

} // namespace cvx::debug
