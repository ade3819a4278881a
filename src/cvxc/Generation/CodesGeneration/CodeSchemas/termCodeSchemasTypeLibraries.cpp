// Type libraries and values of the universal type.
//
// A type library is a block of n + 1 words: word 0 the type descriptor of the named type, word i
// the type library of type argument i. One whose whole type is known at compile time lies in
// read-only data; otherwise it is made at run time (pointer-free when every argument is a type
// library without arguments of its own, which lies in read-only data). A universal-type value
// is a block of the type library (word 0) and the value (from offset 4): one read-only constant
// when the library and the value are known at compile time, else built on the heap. A number
// wider than a word is held through a block of its own whose address is word 1, as the run time
// reads and builds such values; any other value built on the heap gets a block of 4 + its size, so
// that it is never stored past the block's end.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsConstants.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaFamilies.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/termCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eEquality.h"
#include "cvxc/eTree/eTools/eGenericParameters.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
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

// A library whose whole type is known at compile time is a read-only constant: the domain's own
// static library, or one laid for the generic instance. Null when it is made at run time.
cgen::TReferedEntity* tryGetReadOnlyTypeLibrary(const eTerm* term) {
  const auto& library = as<eTerm::typelib>(term);
  eDomainInfo* domain = tryGetDomainOf(library.name);
  if (!domain) return nullptr;
  if (library.parameterLibraries.size() == 0) {
    eDomainInfo* owner = domain->isFunctorlessUnion() ? domain : domain->_getInfoOfBaseDomain();
    return owner->_gen_GetTypeLibraryReferedEntity();
  }
  if (namesOnlyDomains(library.parameterLibraries))
    return runTimeData()._createTypeLibraryValue(library.name, library.parameterLibraries);
  return nullptr;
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
  // Normalisation names a domain in every library it makes (an interface's, a predicate type's).
  if (!domain) noSchemaFor(term, u"type library of other than a domain");
  if (cgen::TReferedEntity* constant = tryGetReadOnlyTypeLibrary(term)) {
    loadAddressOf(constant);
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

bool tryCode_UniversalTypeValue_inReadOnlyData(targetLocation target, const eTerm* library,
                                               const eTerm* value) {
  if (!is<eTerm::typelib>(library) || !csTools::is_OkForReadOnlyData_eTerm(value)) return false;
  const eTypeExpression* context = eTools::_getContextType(value);
  // The value's word must be what the heap block would hold. A value that is no box term in a box
  // context (a generic argument) is its own word: laid as a value of its own type. An inline value,
  // a wide number held in place, or a value whose type is still generic are built on the heap.
  if (eTypeTools::tryGetInlinedTypeInfo(context)) return false;
  const eTypeExpression* valueType = context;
  if (eTypeTools::is_BoxedType(context) && !is<eTerm::box>(value)) valueType = eTools::_getType(value);
  if (eTypeTools::is_BoxedType(valueType) != is<eTerm::box>(value) ||
      eTypeTools::_tryGetTypeVariable(valueType) || eTypeTools::tryGetInlinedTypeInfo(valueType))
    return false;
  if (eTypeTools::is_NumericType(valueType) && eTypeTools::_getTypeSize_InMemory(valueType) > addressSize())
    return false;
  cgen::TReferedEntity* typeLibrary =
      tryGetReadOnlyTypeLibrary(getActualTypeLibrary_forUniversalType(library));
  if (!typeLibrary) return false;
  loadAddressOf(runTimeData()._createUniversalTypeValue(typeLibrary, value, valueType));
  csTools::stackTop2targetLocation_IfAny(target);
  return true;
}

namespace {

// A number wider than a word that is not boxed yet: the run time reads word 1 of its universal
// value as the address of its bytes. (A boxed one is that address already.)
bool isHeldThroughABlock(const eTypeExpression* valueType) {
  return !eTypeTools::is_BoxedType(valueType) && eTypeTools::is_NumericType(valueType) &&
         eTypeTools::_getTypeSize_InMemory(valueType) > addressSize();
}

// {type library, address of the boxed value} in a block the collector scans.
void code_UniversalTypeValue_throughABlock(targetLocation target, const eTerm* library, const eTerm* value,
                                           const eTypeExpression* valueType, schemaParameter& parameter) {
  const eLocation* block =
      _code_AllocateMemory(target, 2 * addressSize(), termContextKind, cgen::VI_MkCVal_DWord(0));
  code_UniversalTypeValue_typeLibrary(library, parameter);
  storeAddressAt(block, 0);
  code_BoxedTerm(nullptr, value, valueType, parameter);
  storeAddressAt(block, static_cast<std::int32_t>(addressSize()));
  csTools::code_TargetLocation_maybeWithRelease(target, genTools::_getBasisType_Address(), block);
}

} // namespace

void code_UniversalTypeValue(targetLocation target, const eTerm* library, const eTerm* value,
                             schemaParameter& parameter) {
  if (tryCode_UniversalTypeValue_inReadOnlyData(target, library, value)) return;
  const eTypeExpression* valueType = _getAnyTermValueType(value);
  if (isHeldThroughABlock(valueType))
    return code_UniversalTypeValue_throughABlock(target, library, value, valueType, parameter);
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
