// Creating the object-class data of a class, its look-ups and its class parameters.
#include "cvxc/Generation/ObjectClassStructures/objectClassData.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/Scope/indexedMethodStore.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"

#include <limits>

namespace cvx::compiler::Generation {

namespace {

using eTree::eTypeExpression;

eTree::eInterfaceDefinitionScope* interfaceScope(eTree::eInterfaceDefinition* interface) {
  // Gives null both for a null interface and for an interface that is not a full definition scope,
  // so callers need a single test.
  return dynamic_cast<eTree::eInterfaceDefinitionScope*>(interface);
}

// The interface a class makes its objects of.
eTree::eInterfaceDefinitionScope& constructionInterfaceOf(eTree::eClassDeclarationScope& declaration) {
  const eTypeExpression* type = declaration._getFormalConstructionType();
  // Any construction type other than an object type leaves the scope null. That case and an object
  // type of a class both end in the one error below, so the result is a valid reference.
  eTree::eScope* scope = eTree::is<eTypeExpression::objecttype>(type)
                             ? eTree::as<eTypeExpression::objecttype>(type).scope
                             : nullptr;
  eTree::eInterfaceDefinitionScope* interface =
      scope ? interfaceScope(scope->_isInterfaceDefinition()) : nullptr;
  if (!interface)
    messageMgr::internalErrorf(declaration._getCursor(),
                               u"%s: Construction type of class '%s' is not an interface",
                               u"objectClassData::create", declaration._message());
  return *interface;
}

} // namespace

objectClassData::objectClassData(eTree::eClassImplementationScope& implementation,
                                 eTree::eClassDeclarationScope& declaration,
                                 eTree::eInterfaceDefinitionScope& construction, eTree::eRegion& region,
                                 std::pmr::memory_resource* memory)
    : implementation_(implementation), declaration_(declaration), construction_(construction),
      region_(region), memory_(memory), images_(region.make<vTableImageTable>(memory)), views_(memory),
      nested_(memory), private_(memory), typeLibraryIndexes_(memory), parameters_(memory) {
  // Everything the class supports except the construction interface is private. The comparison is
  // by interface identity, so a construction interface that is also listed as supported is not
  // entered twice.
  implementation_.support()._getSupportedInterface_nd([&](const eTree::eScopeExpr* supported) {
    if (eTree::eTools::_scopeExpr2Interface(supported) != &construction_) private_.push_back(supported);
    return true;
  });
  eTree::regionGuard guard(region_);
  // The indexes must exist before the method store is fetched or combined below. Asking for them
  // here also serves a class whose construction interface belongs to another unit.
  construction_.makeIndexesAll();
  // With no private interfaces the construction interface's own store is shared. Otherwise a
  // combined store is made for this class, with the construction interface first in the list.
  if (private_.empty()) {
    store_ = construction_._tryGetIndexedMethodStore();
  } else {
    std::vector<eTree::eInterfaceDefinitionScope*> interfaces{&construction_};
    for (const eTree::eScopeExpr* supported : private_)
      if (auto* interface = interfaceScope(eTree::eTools::_scopeExpr2Interface(supported)))
        interfaces.push_back(interface);
    store_ = eTree::indexedMethodStore::_createFromInterfaceList(interfaces, memory_);
  }
  // Comes last and uses only the declaration's parameter list, not the store or the private
  // interfaces.
  numberTypeVariables();
}

objectClassData* objectClassData::_create(eTree::eClassImplementationScope& implementation) {
  eTree::eClassDeclarationScope& declaration = *implementation._getClassDeclaration();
  eTree::eRegion& region = implementation.holderRegion();
  // The data is made in the implementation's holder region and lives as long as that region;
  // callers keep the plain pointer and do not delete it.
  return region.make<objectClassData>(implementation, declaration, constructionInterfaceOf(declaration),
                                      region, implementation.support().memory());
}

// A type parameter written twice keeps its first number.
void objectClassData::numberTypeVariables() {
  // Numbers start at 1, and next advances only for a parameter not seen before. The parameters A,
  // B, A, C get A 1, B 2 and C 3, so a repeated name leaves no gap.
  std::uint32_t next = 1;
  for (const eTree::eTypeVariable* variable : declaration_.parameterList()) {
    // Each parameter must be a named variable. This check is what allows the entries of
    // typeLibraryIndexes_ to be read as names without a test, here and in _getTypeLibraryIndex.
    if (!eTree::is<eTree::eTypeVariable::name>(variable))
      messageMgr::internalErrorf(eTree::eTools::_getCursor_eTypeVariable(variable),
                                 u"%s: Type parameter '%s' of class '%s' has no name",
                                 u"objectClassData::create", eTree::eTools::_typeVariable2Message(variable),
                                 declaration_._message());
    const auto& named = eTree::as<eTree::eTypeVariable::name>(variable);
    bool numbered = false;
    for (const auto& [known, number] : typeLibraryIndexes_) {
      const auto& other = eTree::as<eTree::eTypeVariable::name>(known);
      // The symbol alone is not enough: a scope parameter and another type variable may share a
      // name, and they count as different variables.
      numbered = numbered || (other.variable.symbol == named.variable.symbol &&
                              other.isScopeParameter == named.isScopeParameter);
    }
    if (!numbered) typeLibraryIndexes_.emplace_back(variable, next++);
  }
}

std::uint32_t objectClassData::_getTypeLibraryIndex(const eTree::eTypeVariable* variable) const {
  // A variable that is not a name cannot be in the list, so it falls through to the same error as
  // an unknown name. The match uses the same two fields as the numbering and must be kept in step
  // with it.
  if (eTree::is<eTree::eTypeVariable::name>(variable)) {
    const auto& named = eTree::as<eTree::eTypeVariable::name>(variable);
    for (const auto& [known, number] : typeLibraryIndexes_) {
      const auto& other = eTree::as<eTree::eTypeVariable::name>(known);
      if (other.variable.symbol == named.variable.symbol && other.isScopeParameter == named.isScopeParameter)
        return number;
    }
  }
  messageMgr::internalErrorf(eTree::eTools::_getCursor_eTypeVariable(variable),
                             u"%s: Type variable '%' is not bound in class '%s'",
                             u"objectClassData::getTypeLibraryIndex",
                             eTree::eTools::_typeVariable2Message(variable), declaration_._message());
}

std::int32_t objectClassData::_getPublicVTableOffset(eTree::eInterfaceDefinition* interface) const {
  // Use this where the view is known to exist, because a missing one is an internal error;
  // _tryGetOffsetInObject is for callers that have an answer for its absence.
  if (const std::optional<std::int32_t> offset = _tryGetOffsetInObject(interface)) return *offset;
  messageMgr::internalErrorf(interface->_getCursor(),
                             u"% view descriptor for interface '%' is not found for class '%'", u"Public",
                             interface->_message(), implementation_._message());
}

bool objectClassData::is_PubliclySupportedInterface(eTree::eInterfaceDefinition* interface) const {
  return _tryGetOffsetInObject(interface).has_value();
}

std::optional<std::int32_t>
objectClassData::_tryGetOffsetInObject(eTree::eInterfaceDefinition* interface) const {
  // The list is empty until fillViewDescriptorsAll has run, so a query before that finds nothing
  // and makes every interface look unsupported. The first view of the interface decides.
  for (const viewDescriptor* view : views_)
    if (view->interfaceDefinition() == interface) return view->vtblOffset();
  return std::nullopt;
}

std::uint32_t objectClassData::_getNumberOfClassParameters() const {
  // This is the declared arity, which can be larger than the highest type library index when a
  // parameter is written twice.
  return declaration_.arity();
}

void objectClassData::calculateClassParameters_IfAny() {
  // Needs the fact databases to be placed already, as the offsets below are read from them.
  // Results are appended to parameters_ without clearing it, so it should run once per
  // object-class data.
  if (declaration_.arity() == 0) return;
  implementation_.getTypeLibraryFact_nd([&](const eTree::eTypeVariable* variable,
                                            const eTree::eMemberDeclaration* member) {
    // Type variables that are not parameters of the class's scope may have type library facts too;
    // they are passed over and the enumeration goes on.
    if (!eTree::is<eTree::eTypeVariable::name>(variable) ||
        !eTree::as<eTree::eTypeVariable::name>(variable).isScopeParameter)
      return true;
    // Only a fact variable that is an object member has a place in each object; one shared by the
    // class would have no offset from the object's start.
    const bool objectFactVariable = eTree::is<eTree::eMemberDeclaration::factvariable>(member) &&
                                    eTree::as<eTree::eMemberDeclaration::factvariable>(member).memberKind ==
                                        eTree::eMemberKind::objectmember;
    // The domain is looked up only once the member is known to be such a fact variable, because
    // the cast to eFactInfo depends on it. A null domain leads to the error below.
    const eTree::eMemberDeclaration* domain =
        objectFactVariable ? static_cast<eTree::eFactInfo*>(member->info)->factFunctor()->_getDomain()
                           : nullptr;
    if (!domain || !eTree::is<eTree::eMemberDeclaration::domain>(domain))
      messageMgr::internalErrorf(implementation_._getCursor(),
                                 u"%s: Type library of '%s' in class '%s' is not an object fact variable",
                                 u"objectClassData::calculateClassParameters",
                                 eTree::eTools::_typeVariable2Message(variable), implementation_._message());
    const auto* fact = static_cast<const eTree::eFactInfo*>(member->info);
    // A database at 16 with the fact at 8 inside it gives the parameter offset 24 in the object.
    // The sum is taken in 64 bits because two valid 32-bit offsets can exceed the range together.
    const std::int64_t offset =
        std::int64_t{static_cast<const eTree::eDomainInfo*>(domain->info)->offsetOfFactDatabase()} +
        fact->factDataOffset();
    if (offset > std::numeric_limits<std::int32_t>::max())
      messageMgr::internalErrorf(fact->_getCursor(), u"%s: Offset of class parameter '%s' overflows",
                                 u"objectClassData::calculateClassParameters",
                                 std::u16string(member->name->name.text));
    parameters_.push_back({member->name->name, static_cast<std::int32_t>(offset)});
    return true;
  });
}

std::optional<std::int32_t> objectClassData::_tryGetTypeLibraryFactOffset(eTree::eSymbol name) const {
  // The key is the name of the fact variable, not that of the type parameter whose library it
  // holds. Nothing is found before calculateClassParameters_IfAny has run, or for a class without
  // type parameters.
  for (const classParameter& parameter : parameters_)
    if (parameter.name.symbol == name) return parameter.offset;
  return std::nullopt;
}

} // namespace cvx::compiler::Generation
