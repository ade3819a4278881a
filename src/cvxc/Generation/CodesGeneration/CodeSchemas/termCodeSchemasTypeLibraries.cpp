// Type libraries and values of the universal type.
//
// A type library is a block of n + 1 words: word 0 the type descriptor of the named type, word i
// the type library of type argument i. One whose whole type is known at compile time lies in
// read-only data; otherwise it is made at run time (pointer-free when every argument is a type
// library without arguments of its own, which lies in read-only data). A universal-type value
// is a block of the type library (word 0) and the value (from offset 4). A value wider than a word
// gets a block of 4 + its size, so that it is never stored past the block's end.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaFamilies.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/termCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/compiler/Support/messageMgr/messageMgr.h"
#include "cvxc/compiler/compilerState/compilerState.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eEquality.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eTypeTools.h"

#include <algorithm>
#include <vector>

namespace cvx::compiler::Generation::termCodeSchemas {

namespace {

using namespace eTree;

std::uint32_t addressSize() {
  return compilerState::target().addressSizeInBytes();
}

void loadAddressOf(cgen::TReferedEntity* entity) {
  cgen::VI_Code_Constant(
      cgen::VI_MkCVal_ReferedEntityWithBasisType(entity, genTools::_getBasisType_Address()));
}

void storeAddressAt(const eLocation* block, std::int32_t offset) {
  virType::code_Variable(genTools::_getBasisType_Address(), block);
  cgen::VI_Code_IndexAssign(genTools::_getBasisType_Address(), offset);
}

// The domain a type name without arguments names; null for other declarations.
eDomainInfo* tryGetDomainOf(const eTypeName* name) {
  const eMemberDeclaration* member = eTools::_tryGetMemberDeclaration_eTypeName(name);
  if (!member || !is<eMemberDeclaration::domain>(member)) return nullptr;
  return eTools::_getDomainInfo(member);
}

// Every argument, at every depth, is a type-library term of a domain: the library is known at
// compile time. A library held in a variable, or one of another declaration, is built at run time.
bool namesOnlyDomains(eList<eTerm> arguments) {
  if (!eTypeTools::isStaticallyKnown_TypeLibraryExpression_list(arguments)) return false;
  std::vector<eList<eTerm>> pending{arguments};
  while (!pending.empty()) {
    eList<eTerm> list = pending.back();
    pending.pop_back();
    for (const eTerm* argument : list) {
      const auto& nested = as<eTerm::typelib>(argument);
      if (!tryGetDomainOf(nested.name)) return false;
      pending.push_back(nested.parameterLibraries);
    }
  }
  return true;
}

} // namespace

bool typeLibraryArgumentsCanBeAllocatedInAtomicMemory(eList<eTerm> arguments) {
  return std::all_of(arguments.begin(), arguments.end(), [](const eTerm* argument) {
    return is<eTerm::typelib>(argument) && as<eTerm::typelib>(argument).parameterLibraries.size() == 0;
  });
}

void code_TypeLibrary_Arguments(const eLocation* block, std::int32_t offset, std::int32_t step,
                                eList<eTerm> arguments, schemaParameter& parameter) {
  for (const eTerm* argument : arguments) {
    basicCodeSchemas::_code_Term(argument, parameter);
    storeAddressAt(block, offset);
    offset += step;
  }
}

void code_TypeLibrary(targetLocation target, const eTerm* term, schemaParameter& parameter) {
  const auto& library = as<eTerm::typelib>(term);
  eDomainInfo* domain = tryGetDomainOf(library.name);
  if (!domain) return notImplementedSchema(term, u"type library of other than a domain");
  // A library whose whole type is known at compile time is a read-only constant: the domain's own
  // static library, or one laid for the generic instance (nothing is allocated at run time).
  if (library.parameterLibraries.size() == 0) {
    eDomainInfo* owner = domain->isFunctorlessUnion() ? domain : domain->_getInfoOfBaseDomain();
    loadAddressOf(owner->_gen_GetTypeLibraryReferedEntity());
    return csTools::stackTop2targetLocation_IfAny(target);
  }
  if (namesOnlyDomains(library.parameterLibraries)) {
    loadAddressOf(runTimeData()._createTypeLibraryValue(library.name, library.parameterLibraries));
    return csTools::stackTop2targetLocation_IfAny(target);
  }
  std::uint32_t size = (static_cast<std::uint32_t>(library.parameterLibraries.size()) + 1) * addressSize();
  const eLocation* block =
      typeLibraryArgumentsCanBeAllocatedInAtomicMemory(library.parameterLibraries)
          ? _code_AllocateAtomicMemory(target, size, termContextKind, cgen::VI_MkCVal_DWord(0))
          : _code_AllocateMemory(target, size, termContextKind, cgen::VI_MkCVal_DWord(0));
  loadAddressOf(domain->_getInfoOfBaseDomain()->_gen_GetTypeDescriptorReferedEntity());
  storeAddressAt(block, 0);
  {
    schemaParameter::cursorGuard noCursors(parameter, false);
    auto step = static_cast<std::int32_t>(addressSize());
    code_TypeLibrary_Arguments(block, step, step, library.parameterLibraries, parameter);
  }
  csTools::code_TargetLocation_maybeWithRelease(target, genTools::_getBasisType_Address(), block);
}

const eTypeExpression* _getAnyTermValueType(const eTerm* value) {
  const eTypeExpression* type = eTools::_getContextType(value);
  if (auto inlined = eTypeTools::tryGetInlinedTypeInfo(type)) return inlined->elementType;
  return type;
}

const eTerm* getActualTypeLibrary_forUniversalType(const eTerm* library) {
  const auto& typeLibrary = as<eTerm::typelib>(library);
  if (!eTypeTools::_isInlineTypeName(typeLibrary.name)) return library;
  if (typeLibrary.parameterLibraries.size() != 1 || !is<eTerm::typelib>(typeLibrary.parameterLibraries[0]))
    messageMgr::internalErrorf(eTools::_getCursor_eTerm(library),
                               u"%s: Incorrect inlined type library term '%s'",
                               u"termCodeSchemas::getActualTypeLibraryInfo_forUniversalType",
                               eTools::_termList2Message(typeLibrary.parameterLibraries));
  return typeLibrary.parameterLibraries[0];
}

void code_UniversalTypeValue_typeLibrary(const eTerm* library, schemaParameter& parameter) {
  if (is<eTerm::typelib>(library))
    return code_TypeLibrary(nullptr, getActualTypeLibrary_forUniversalType(library), parameter);
  if (is<eTerm::location>(library))
    return basicCodeSchemas::code_Location_WithBasisType(as<eTerm::location>(library).where,
                                                         genTools::_getBasisType_Address(), parameter);
  messageMgr::internalErrorf(eTools::_getCursor_eTerm(library), u"%s: Incorrect type library term '%s'",
                             u"termCodeSchemas::code_UniversalTypeValue_typeLibrary",
                             eTools::_term2Message(library));
}

const eLocation* _allocate_AnyTerm(targetLocation target, const eTypeExpression* valueType) {
  std::uint32_t valueSize = std::max(addressSize(), eTypeTools::_getTypeSize_InMemory(valueType));
  std::uint32_t size = addressSize() + valueSize;
  if (eTypeTools::isFunctorArgumentTreatedAsPointer(valueType, true))
    return _code_AllocateMemory(target, size, termContextKind, cgen::VI_MkCVal_DWord(0));
  return _code_AllocateMemoryWCTS(1, target, size, termContextKind, cgen::VI_MkCVal_DWord(0));
}

// Universal-type values are built on the heap: the read-only constants of the type library and
// value pair are not laid out yet, and the heap value is the same at run time.
void code_UniversalTypeValue(targetLocation target, const eTerm* library, const eTerm* value,
                             schemaParameter& parameter) {
  const eTypeExpression* valueType = _getAnyTermValueType(value);
  const eLocation* block = _allocate_AnyTerm(target, valueType);
  code_UniversalTypeValue_typeLibrary(library, parameter);
  storeAddressAt(block, 0);
  basicCodeSchemas::_code_Term(value, parameter);
  virType::code_Variable(genTools::_getBasisType_Address(), block);
  cgen::VI_Code_IndexAssign(genTools::_getBasisType_eTypeExpression(valueType),
                            static_cast<std::int32_t>(addressSize()));
  csTools::code_TargetLocation_maybeWithRelease(target, genTools::_getBasisType_Address(), block);
}

void code_TypeLibrary_withCheck(const eTree::eUnifyTermInfo* info, schemaParameter& parameter) {
  const eTree::eTerm* library = info->typeLibraryOpt();
  if (!library || !eTree::is<eTree::eTerm::typelib>(library))
    messageMgr::internalErrorf(info->_getCursor(), u"%s: Unexpected type library term '%s'",
                               u"code_TypeLibraryAndPush_withCheck",
                               library ? eTree::eTools::_term2Message(library) : std::u16string(u"none"));
  code_TypeLibrary(nullptr, library, parameter);
}

} // namespace cvx::compiler::Generation::termCodeSchemas
