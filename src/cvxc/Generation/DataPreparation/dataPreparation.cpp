// The unit's data preparation: interface indexes, fact layout, object fact databases in the object.
#include "cvxc/Generation/DataPreparation/dataPreparation.h"

#include "cvxc/Generation/DataPreparation/thunkMarking.h"
#include "cvxc/Generation/ObjectClassStructures/objectClassData.h"
#include "cvxc/Generation/ObjectClassStructures/objectClassDataPP.h"
#include "cvxc/Support/log/log.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"

#include <limits>

namespace cvx::compiler::Generation::dataPreparation {

namespace {

using eTree::eMemberDeclaration;
using eTree::eTypeExpression;

// The member list of a fact database whose type is written as functors; none otherwise.
const eTypeExpression::compoundtype* factDatabaseType(const eTree::eDomainInfo& domain) {
  // Null covers two cases: a domain that is no fact database, and a fact database whose type is
  // not a compound type. Callers skip both, so no layout is computed for them.
  if (!domain.isFactDB()) return nullptr;
  const eTypeExpression* type = domain._getType();
  return eTree::is<eTypeExpression::compoundtype>(type) ? &eTree::as<eTypeExpression::compoundtype>(type)
                                                        : nullptr;
}

std::int32_t toOffset(std::uint32_t value, const eTree::eDomainInfo& domain) {
  // The object size is unsigned while offsets are stored signed, so 2147483647 is the last value
  // accepted. The check must precede the cast, which would turn a larger value negative.
  if (value > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
    messageMgr::internalErrorf(domain._getCursor(), u"%s: Offset % of fact database '%s' is out of range",
                               u"dataPreparation::calculateFactDatabase", value,
                               eTree::eTools::_domain2Message(&domain));
  return static_cast<std::int32_t>(value);
}

} // namespace

void calculate(eTree::eCompilationUnit* unit, bool implementationsRun) {
  // The run over implementations leaves the interfaces alone here; a class that needs the indexes
  // of its construction interface asks for them when its object-class data is created.
  if (!implementationsRun)
    unit->_getInterfaceDefinitionNew_nd([](eTree::eInterfaceDefinition* interface) {
      if (auto* scope = dynamic_cast<eTree::eInterfaceDefinitionScope*>(interface)) scope->makeIndexesAll();
      return true;
    });
  unit->_getClassImplementation_nd([](eTree::eClassImplementation* implementation) {
    if (auto* scope = dynamic_cast<eTree::eClassImplementationScope*>(implementation))
      calculateClassImplementation(*scope);
    return true;
  });
  // Printed last, so that the log shows the views, thunks and class parameters after every class
  // has been calculated.
  if (log::isOn()) PrettyPrint::objectClassDataPP(log::_getLogStream()).pp_ObjectClassDataAll(*unit);
}

// An object: header first, then the object fact databases in order, then the class parameters
// that lie in them.
void calculateClassImplementation(eTree::eClassImplementationScope& implementation) {
  // A class that makes no objects has no header, views or class parameters; its fact databases
  // still need their internal layout.
  if (!implementation.is_objectProvider()) return calculateFactDatabaseAll(implementation);
  implementation.gen_PrepareInfoForImplementedInterfacePredicates();
  objectClassData* data = objectClassData::_create(implementation);
  // The data is attached to the implementation before it is filled, so the steps below can reach
  // it through the implementation as well as through the local pointer.
  implementation.objectClassDataOpt(data);
  data->fillViewDescriptorsAll();
  addPossibleThunks_eClassImplementation(implementation, *data);
  // This must come before the class parameters are calculated: their offsets are sums of the
  // database offset and the fact offset, and both are set here.
  calculateFactDatabaseAll(implementation);
  data->calculateClassParameters_IfAny();
}

void calculateFactDatabaseAll(eTree::eClassImplementationScope& implementation) {
  implementation.support()._getDomain_nd([&](const eMemberDeclaration* declaration) {
    if (!eTree::is<eMemberDeclaration::domain>(declaration)) return true;
    eTree::eDomainInfo& domain = *eTree::eTools::_getDomainInfo(declaration);
    if (const eTypeExpression::compoundtype* type = factDatabaseType(domain))
      calculateFactDatabase(domain, type->functors, implementation);
    return true;
  });
}

void calculateFactDatabase(eTree::eDomainInfo& domain, eTree::eList<eMemberDeclaration> facts,
                           eTree::eClassImplementationScope& implementation) {
  // The facts are laid out for every database, also one that does not lie in the object, since
  // each fact needs its offset within its own database.
  const std::uint32_t total = _calculate_FactsAll(0, facts);
  if (!domain.isObjectFactDB()) return;
  // The current object size is the first free byte. With a size of 12 and a database of 20 bytes,
  // the database is placed at 12 and the size becomes 32, where the next database starts.
  const std::uint32_t start = implementation.objectSize();
  domain.offsetOfFactDatabase(toOffset(start, domain));
  // Subtracting from the maximum keeps the test itself from wrapping, as start + total could.
  if (total > std::numeric_limits<std::uint32_t>::max() - start)
    messageMgr::internalErrorf(domain._getCursor(), u"%s: Object size overflows after fact database '%s'",
                               u"dataPreparation::calculateFactDatabase",
                               eTree::eTools::_domain2Message(&domain));
  implementation.objectSize(start + total);
}

std::uint32_t _calculate_FactsAll(std::uint32_t offset, eTree::eList<eMemberDeclaration> facts) {
  // The total is kept apart from the offset because the result must leave out the starting offset.
  // Facts of 8, 4 and 12 bytes laid from 0 get the offsets 0, 8 and 12, and the result is 24; an
  // empty list gives 0.
  std::uint32_t total = 0;
  for (const eMemberDeclaration* member : facts) {
    eTree::eFactInfo& fact = *eTree::eTools::_getFunctorInfo(member)->_getFactInfo();
    // Checked before each fact because the offset is handed on as a signed 32-bit value.
    if (offset > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
      messageMgr::internalErrorf(fact._getCursor(), u"%s: Offset % of fact '%s' is out of range",
                                 u"dataPreparation::calculateFactsAll", offset,
                                 std::u16string(fact.originalName()));
    const std::uint32_t size = fact._calculate_Fact(static_cast<std::int32_t>(offset));
    offset += size;
    total += size;
  }
  return total;
}

} // namespace cvx::compiler::Generation::dataPreparation
