// The object layout of a class as its generated predicates need it: entities of the class and of
// its inherited classes, sizes, and for every inherited class its type libraries and where its
// child This comes from.
#include "cvxc/Generation/DataGeneration/specialClassPredicates.h"

#include "cvxc/Generation/DataGeneration/constantTermAllocator.h"
#include "cvxc/Generation/ObjectClassStructures/objectClassData.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTreeNodes.h"

#include <optional>

namespace cvx::compiler::Generation::specialClassPredicates {

namespace {

using layout = objectClassLayout;
using eTree::eClassImplementationScope;

// Gathers from a class implementation and its object-class data what the predicates generated for
// a class with objects need, and passes it on as one objectClassLayout. _tryMk_ObjectClassLayout
// fills in the class's own entities and sizes, then adds one entry per inherited class, for which
// typeLibrariesOf lists the type libraries and childThisOf chooses the source of the child This.
// generate_SpecialClassPredicatesIfAny is the way in: it skips classes without objects and gives
// the finished layout to specialPredicatesGenerator. Data that must be there but is not ends in an
// internal error through this function.
[[noreturn]] void missing(eClassImplementationScope& implementation, std::u16string_view what) {
  messageMgr::internalErrorf(implementation._getCursor(), u"%s: class '%s' does not match '%s'",
                             u"specialPredicatesGenerator", implementation._message(), what);
}

// The type libraries an inherited generic class gets, in push order.
std::vector<layout::typeLibraryArgument> typeLibrariesOf(eClassImplementationScope& implementation,
                                                         eTree::eClassDeclarationScope& nested) {
  std::vector<layout::typeLibraryArgument> result;
  // A class without type parameters needs no type libraries, so its arguments are not looked up
  // and the empty list is the answer.
  if (nested.arity() == 0) return result;
  const auto& arguments = implementation._getGenericSubclassArguments(&nested);
  // One argument must be recorded for each parameter. The list is pushed as it stands, so a
  // missing or extra one would shift the others: two arguments for a class of arity 3 stop here.
  if (arguments.size() != nested.arity())
    messageMgr::internalErrorf(
        implementation._getCursor(), u"%s: %d type arguments recorded for the %d parameters of class '%s'",
        u"specialPredicatesGenerator::maybePushNestedTypeLibraryAll",
        static_cast<std::uint32_t>(arguments.size()), nested.arity(), nested._message());
  using K = eClassImplementationScope::argumentTypeLibrary::Kind;
  for (const auto& argument : arguments) {
    switch (argument.typeLibrary.kind) {
    case K::atl_self:
      // The library is one the class itself holds, so it is identified by its position and the
      // entity stays null. The other two kinds carry an entity and no position.
      result.push_back({layout::typeLibraryArgument::kind::atl_self, nullptr, argument.typeLibrary.position});
      break;
    case K::atl_function:
      result.push_back({layout::typeLibraryArgument::kind::atl_function,
                        argument.typeLibrary.function->gen_GetReferedEntity()});
      break;
    // A type known when compiling gets its library laid as a constant here, from the type
    // expression; this is the one case that creates data.
    case K::atl_static:
      result.push_back({layout::typeLibraryArgument::kind::atl_static,
                        constantTermAllocator::_createTypeLibraryByTypeExpression(argument.type)});
      break;
    }
  }
  return result;
}

// Where an inherited class's child This comes from: the class's own child This converted when the
// class's declaration supports the inherited construction interface, the object's view of it when
// only the implementation does, else the inherited class's own share of the object.
void childThisOf(const objectClassData& data, eTree::eClassDeclarationScope& nested,
                 layout::nestedClass& out) {
  eTree::eInterfaceDefinition* interface = nested._tryGetConstructionInterfaceDefinition();
  if (!interface) missing(data.ownClassImplementation(), u"eTree::objectType(CI_Scope, _)");
  // The declaration is asked first, so an interface that it supports is converted from the own
  // child This even if the object also has a view of it. The offset is looked up only when this
  // test fails.
  if (data.ownClassDeclaration().isSupportedInterface(interface)) {
    out.childThisFrom = layout::nestedClass::childThis::convertedFromOwnChildThis;
    // The conversion names its target interface by this descriptor, so it is filled in for this
    // case alone.
    out.interfaceDescriptor = interface->_scopeSupport()->gen_getReferedEntity();
  } else if (std::optional<std::int32_t> offset = data._tryGetOffsetInObject(interface)) {
    // The test above is whether an offset exists, not whether it is non-zero: a view at offset 0
    // is found and taken here too.
    out.childThisFrom = layout::nestedClass::childThis::ownView;
    out.publicViewOffset = static_cast<std::uint32_t>(*offset);
  } else {
    // Neither the declaration nor the object has the interface, so the case alone is recorded,
    // with no descriptor or offset to go with it.
    out.childThisFrom = layout::nestedClass::childThis::ownComponent;
  }
}

} // namespace

std::optional<objectClassLayout> _tryMk_ObjectClassLayout(eClassImplementationScope& implementation) {
  const objectClassData* data = implementation.objectClassDataOpt();
  // The data and the create_object predicate are both checked before the layout is begun, because
  // the code below uses them without further tests.
  if (!data) missing(implementation, u"core::some(ObjectClassData)");
  eTree::ePredicateInfo* create = implementation.createObjectPredicateInfo();
  if (!create) missing(implementation, u"core::some(CreateObjectPredicateInfo)");
  eTree::eClassDeclarationScope& declaration = data->ownClassDeclaration();
  // Value-initialised, so a field that is skipped below keeps its initial value; that is how an
  // optional predicate is marked as absent.
  layout c{};
  c.descriptorInfoFunction = implementation._gen_GetFunctionGetObjectClassDescriptorInfoReferedEntity();
  c.descriptorInfoRecord = implementation._gen_GetObjectClassDescriptorInfoReferedEntity();
  c.initObject = declaration._gen_GetInitObjectPredicateReferedEntity();
  c.createObject = create->gen_GetReferedEntity();
  c.internalFinalizer = declaration._gen_GetInternalFinalizerReferedEntity();
  const vTableImageTable& images = data->objectVTableImageTable();
  c.viewCount = images.totalEntries();
  // One of the two table entities is set, by the number of views: with 3 views the layout refers
  // to the table of virtual-table pointers, with 1 straight to the main virtual table. Whoever
  // reads the layout has to test viewCount in the same way.
  if (c.viewCount > 1)
    c.vTableImage = images._getReferedEntity();
  else
    c.mainVTable = declaration._gen_GetMainVTableReferedEntity();
  c.usesChildThis = implementation.usesChildThis();
  c.objectHeaderSize = data->objectHeaderSize();
  c.objectSize = implementation.objectSize();
  c.arity = declaration.arity();
  // This initialiser, the object fact initialiser and the finaliser are optional. Each is set only
  // if the class has it, and its absence is no error.
  if (const eTree::eMemberDeclaration* initializer = implementation.objectTypelibInitalizer_declaration())
    c.typeLibraryInitializer = eTree::eTools::_getPredicateInfo(initializer)->gen_GetReferedEntity();
  if (eTree::ePredicateInfo* facts = implementation.objectInitializationPredicateInfo())
    c.objectFactInitializer = facts->gen_GetReferedEntity();
  if (auto finalize = implementation.finalizePredicateInfo())
    c.finalize = finalize->first->gen_GetReferedEntity();
  // The inherited classes keep the order of the thunk list. Each entry is complete before it is
  // moved into the layout.
  for (const nestedClassThunks* thunks : data->nestedClassThunksList()) {
    eTree::eClassDeclarationScope& nested = thunks->nestedClassScope();
    layout::nestedClass n{};
    n.initObject = nested._gen_GetInitObjectPredicateReferedEntity();
    n.internalFinalizer = nested._gen_GetInternalFinalizerReferedEntity();
    n.typeLibraries = typeLibrariesOf(implementation, nested);
    childThisOf(*data, nested, n);
    c.nested.push_back(std::move(n));
  }
  return c;
}

bool generate_SpecialClassPredicatesIfAny(eClassImplementationScope& implementation) {
  // A class without objects counts as success, so false is left to mean that no layout could be
  // made. The test must come first, since _tryMk_ObjectClassLayout treats missing object-class
  // data as an internal error.
  if (!implementation.is_objectProvider()) return true;
  std::optional<objectClassLayout> layout = _tryMk_ObjectClassLayout(implementation);
  if (!layout) return false;
  specialPredicatesGenerator::generate_SpecialClassPredicates(*layout);
  return true;
}

} // namespace cvx::compiler::Generation::specialClassPredicates
