// Interface and class descriptors.
#include "cvxc/Generation/DataGeneration/scopeDescriptorGenerator.h"

#include "cvxc/Generation/DataGeneration/constantTermAllocator.h"
#include "cvxc/Generation/DataGeneration/typeDescriptorParts.h"
#include "cvxc/Generation/ObjectFile/objectSegment.h"
#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/termPool.h"

#include <string>

namespace cvx::compiler::Generation::scopeDescriptorGenerator {

namespace {

using cgen::ISegment;
using cgen::readOnlyDataAllocator_interface;
using cgen::TReferedEntity;

using typeDescriptorParts::putPooledText;

// Writes the records that describe interfaces and classes to the run time, each as a run of 32-bit
// words in a read-only block. This common part comes first in every one: kind, name, position,
// file name and two zero words, 24 bytes in all. The interface and class generators then append
// their own fields and finish the block, while the class scope record ends after the common part.
// Field order is the layout, so each path must write the same number of words, with 0 standing
// where there is nothing to refer to.
void generate_ScopeDescriptor(eTree::eScope::runTimeScopeKind kind, eTree::eScope& scope,
                              readOnlyDataAllocator_interface& block, ISegment* segment) {
  block.putDword(static_cast<std::uint32_t>(kind));
  putPooledText(scope._message(), block, segment);
  generate_Cursor(scope._getCursor(), block, segment);
  block.putDword(0);
  block.putDword(0);
}

} // namespace

void generate_Cursor(const basicTypes::cursor& position, readOnlyDataAllocator_interface& block,
                     ISegment* segment) {
  // A predefined position has no source file. It still takes two words, as the other branch does,
  // so that the fields after it keep their offsets.
  if (basicTypes::isPredefinedCursor(position)) {
    block.putDword(0xFFFFFFFF);
    block.putDword(0);
    return;
  }
  block.putDword(position.start);
  // A position without a file passes an empty text instead of reading through the null pointer.
  putPooledText(position.file ? position.file->_getFileNameForErrorMessage() : std::u16string(), block,
                segment);
}

TReferedEntity* _generate_InterfaceDescriptor(eTree::eInterfaceDefinitionScope& interface,
                                              ISegment* segment) {
  // The block is defined at the entity the interface's support already hands out, so references
  // made to that entity elsewhere in the unit reach this descriptor.
  readOnlyDataAllocator_interface* block = constantTermAllocator::_createROAllocatorRE(
      segment, interface.support().gen_getReferedEntity(), u"generate_InterfaceDescriptor");
  generate_ScopeDescriptor(interface._gen_getRunTimeScopeDescriptorKind(), interface, *block, segment);
  // Offset 24, straight after the common part; the arity follows at 28 and ends the descriptor at
  // 32 bytes.
  block->putDword(interfaceCheckValue);
  block->putDword(interface.arity());
  return block->finish();
}

TReferedEntity* _generate_ClassDescriptor(eTree::eClassImplementationScope& implementation,
                                          ISegment* segment) {
  eTree::eClassDeclarationScope* declaration = implementation._tryGetClassDeclaration();
  // Tested before a block is created, since the entity, the kind, the name and the position below
  // all come from the declaration and not from the implementation.
  if (!declaration)
    messageMgr::internalErrorf(implementation._getCursor(), u"%s: class '%s' has no declaration",
                               u"scopeDescriptorGenerator::generate_ClassDescriptor",
                               implementation._message());
  readOnlyDataAllocator_interface* block = constantTermAllocator::_createROAllocatorRE(
      segment, declaration->support().gen_getReferedEntity(), u"generate_ClassDescriptor");
  generate_ScopeDescriptor(declaration->_gen_getRunTimeScopeDescriptorKind(), *declaration, *block, segment);
  eTree::ePredicateInfo* initialization = implementation.classInitializationPredicateInfo();
  bool imported =
      declaration->exportImportFlag() == eTree::eClassDeclarationScope::exportImport::importedclass;
  // An imported class gets 0 here even when it has an initialisation predicate. The word is
  // written in both cases, so the descriptor is at least 28 bytes long.
  if (initialization && !imported)
    block->putReference(initialization->gen_GetReferedEntity());
  else
    block->putDword(0);
  // Three more words, at offsets 28, 32 and 36, make the descriptor 40 bytes. A class without
  // objects ends at 28, so a reader must look at the kind before it reads them.
  if (declaration->is_objectProvider()) {
    generate_LinkToConstructionInterfaceTypeDescriptor(*declaration, *block);
    block->putReference(implementation._gen_ThunkInitializationInfoReferedEntity());
    block->putReference(implementation._gen_GetFunctionGetObjectClassDescriptorInfoReferedEntity());
  }
  return block->finish();
}

TReferedEntity* _generate_ClassScopeRecord(eTree::eClassDeclarationScope& declaration) {
  ISegment* segment = objectSegment::_mk_InterfaceDescriptorSegment();
  ISegment* previous = cgen::GEN_SetCurrentSegment(segment);
  // The name has a prefix of its own, so this record and the full class descriptor are separate
  // entities even for the same class.
  readOnlyDataAllocator_interface* block = constantTermAllocator::_createROAllocatorRE(
      segment, cgen::GEN_CreateNamedReferedEntity(declaration.support().framedMessage(u"classScope$", {})),
      u"generate_ClassScopeRecord");
  generate_ScopeDescriptor(declaration._gen_getRunTimeScopeDescriptorKind(), declaration, *block, segment);
  TReferedEntity* record = block->finish();
  // Done while the record's section is still current; the caller's segment is put back only after
  // the flush.
  cgen::GEN_FlushSymbolsToSegment(segment);
  cgen::GEN_SetCurrentSegment(previous);
  return record;
}

void generate_LinkToConstructionInterfaceTypeDescriptor(eTree::eClassDeclarationScope& declaration,
                                                        readOnlyDataAllocator_interface& block) {
  eTree::eInterfaceDefinition* interface = declaration._tryGetConstructionInterfaceDefinition();
  if (!interface)
    messageMgr::internalErrorf(
        declaration._getCursor(), u"%s: class '%s' does not match '%s'",
        u"scopeDescriptorGenerator::generate_LinkToConstructionInterfaceTypeDescriptor",
        declaration._message(), u"objectType(ObjScope, _)");
  // An interface without an object domain has no type descriptor either (nothing reads one then).
  const eTree::eMemberDeclaration* domain = interface->_tryGetInterfaceDomain();
  // The zero takes the place of the reference, so that the thunk initialisation stays at offset 32
  // and the getter at 36.
  if (!domain) return block.putDword(0);
  block.putReference(eTree::eTools::_getBaseDomainInfo(domain)->_gen_GetTypeDescriptorReferedEntity());
}

} // namespace cvx::compiler::Generation::scopeDescriptorGenerator
