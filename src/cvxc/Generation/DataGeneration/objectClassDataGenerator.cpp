// The object-class records of a class, from its object-class data: descriptor information, thunk
// initialisation with its nested records, virtual-table images, the table of their pointers and
// the view descriptors with their header and array.
#include "cvxc/Generation/DataGeneration/objectClassDataGenerator.h"

#include "cvxc/Generation/CodesGeneration/genTools.h"
#include "cvxc/Generation/CodesGeneration/specialPredicatesGenerator.h"
#include "cvxc/Generation/DataGeneration/constantTermAllocator.h"
#include "cvxc/Generation/DataGeneration/typeDescriptorParts.h"
#include "cvxc/Generation/DataGeneration/typeReferences.h"
#include "cvxc/Generation/ObjectClassStructures/objectClassData.h"
#include "cvxc/Generation/ObjectFile/objectSegment.h"
#include "cvxc/Normalize2/normalizePoly.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/termPool.h"

#include <limits>

namespace cvx::compiler::Generation::objectClassDataGenerator {

namespace {

using cgen::ISegment;
using cgen::readOnlyDataAllocator_interface;
using cgen::TReferedEntity;
// Serves both as the distance between slots and as the size of the view-descriptor word ahead of
// the first slot.
constexpr std::int32_t A = 4; // the address size of the target

readOnlyDataAllocator_interface* block(ISegment* section, std::u16string_view label) {
  return constantTermAllocator::_createROAllocator(section, label);
}
// The entity exists before its block, so records laid earlier can already refer to it.
readOnlyDataAllocator_interface* blockAt(ISegment* section, TReferedEntity* entity,
                                         std::u16string_view label) {
  return constantTermAllocator::_createROAllocatorRE(section, entity, label);
}

// The records need the scope's descriptor address, so a scope without support is an internal error
// instead of a null reference.
TReferedEntity* descriptorOf(eTree::eScope* scope) {
  eTree::eScopeSupport* support = scope->_scopeSupport();
  if (!support)
    messageMgr::internalErrorf(scope->_getCursor(), u"%s: scope '%s' has no descriptor",
                               u"objectClassDataGenerator", scope->_message());
  return support->gen_getReferedEntity();
}

// Unlike the other records of the class, this one goes to the read-write data segment and not to
// the caller's section. The current segment is switched for the duration and restored at the end,
// so that whatever is generated next still lands where the caller expects.
void generate_ObjectClassDescriptorInfo(eTree::eClassImplementationScope& implementation) {
  ISegment* data = objectSegment::_getReadWriteDataSegment();
  ISegment* previous = cgen::GEN_SetCurrentSegment(data);
  readOnlyDataAllocator_interface* info =
      blockAt(data, implementation._gen_GetObjectClassDescriptorInfoReferedEntity(),
              u"generate_ObjectClassDescriptorInfo");
  info->putDword(0);
  // The second word is a flag: 1 when the class has a finalizer, 0 otherwise.
  info->putDword(implementation.finalizePredicateInfo() ? 1 : 0);
  info->finish();
  cgen::GEN_SetCurrentSegment(previous);
}

// --- Thunk initialisation ------------------------------------------------------------------------

// Free and constructor thunks get their block here; the others get theirs with their image.
void generate_FreeOrConstructorThunkIfAny(const thunkEntry& entry) {
  TReferedEntity* code = entry.entry.info->_getReferedEntity();
  switch (entry.entry.info->kind()) {
  case vtblEntryKind::vek_freethunkruntimeinit:
    return specialPredicatesGenerator::_generate_RunTimeThunk(
        code, genTools::_getThisFrameOffsetForThunk(entry.entry.predicate));
  // A constructor thunk is also given the constructor's own entity, whereas a free thunk gets just
  // the frame offset of This.
  case vtblEntryKind::vek_constrthunkruntimeinit:
    return specialPredicatesGenerator::generate_RunTimeConstructorThunk(
        code, entry.entry.predicate->gen_GetReferedEntity(),
        genTools::_getThisFrameOffsetForThunk(entry.entry.predicate));
  default:
    return;
  }
}

// Makes the thunk's code if its kind calls for that here, then a record of two words: the address
// of the code and the entry's offset.
TReferedEntity* _generate_ThunkEntry(const thunkEntry& entry, ISegment* section) {
  generate_FreeOrConstructorThunkIfAny(entry);
  readOnlyDataAllocator_interface* record = block(section, u"generate_ThunkEntry");
  record->putReference(entry.entry.info->_getReferedEntity());
  // The cast keeps the bits, so an offset of -8 would be stored as 0xFFFFFFF8.
  record->putDword(static_cast<std::uint32_t>(entry.offset));
  return record->finish();
}

// The record is a slot address or 0, the number of thunk entries, and a reference to each. The
// entries are finished first, since their entities are needed for the references and their blocks
// must not fall inside this one.
TReferedEntity* _generate_NestedPredicate(const nestedPredicate& predicate,
                                          eTree::eClassDeclarationScope& nested, ISegment* section) {
  std::vector<TReferedEntity*> entries;
  for (const thunkEntry& entry : predicate.thunkEntries())
    entries.push_back(_generate_ThunkEntry(entry, section));
  readOnlyDataAllocator_interface* record = block(section, u"generate_NestedPredicate");
  const vTableIndex index = predicate.nestedVTableIndex();
  // A constructor is not reached through a virtual-table slot, so its word is 0. This test comes
  // before the range check, which therefore sees just real slot numbers.
  if (index == constructorVTableIndex) {
    record->putDword(0);
  } else {
    // The bound keeps index * A within 32 signed bits: the largest index accepted is 536870911,
    // giving the offset 2147483644.
    if (index < 0 || index > std::numeric_limits<std::int32_t>::max() / A)
      messageMgr::internalErrorf(nested._getCursor(), u"%s: slot %d of class '%s' is out of range",
                                 u"objectClassDataGenerator::generate_NestedPredicate_VTableEntry", index,
                                 nested._message());
    // The main table's entity stands at slot 0, past the view-descriptor word, so no extra word is
    // added: slot 3 is 12 bytes on.
    record->putReferenceWithOffset(nested._gen_GetMainVTableReferedEntity(), index * A);
  }
  // This count stands for the number of references that follow, so it must equal the length of the
  // list built above.
  record->putDword(predicate.totalThunkEntries());
  for (TReferedEntity* entry : entries) record->putReference(entry);
  return record->finish();
}

// One level above the predicate records and built the same way, innermost blocks first: the nested
// class's descriptor, the number of predicates, then a reference to each predicate's record.
TReferedEntity* _generate_NestedClassThunks(const nestedClassThunks& thunks, ISegment* section) {
  eTree::eClassDeclarationScope& nested = thunks.nestedClassScope();
  std::vector<TReferedEntity*> predicates;
  for (const nestedPredicate* predicate : thunks.nestedPredicates())
    predicates.push_back(_generate_NestedPredicate(*predicate, nested, section));
  readOnlyDataAllocator_interface* record = block(section, u"generate_NestedClassThunks");
  record->putReference(descriptorOf(&nested));
  record->putDword(thunks._getTotalNestedPredicates());
  for (TReferedEntity* predicate : predicates) record->putReference(predicate);
  return record->finish();
}

// The root of the thunk records, laid last at the entity the class implementation holds for it. It
// gives the object size, the number of nested classes and their records; a class without nested
// classes still gets the first two words, the count being 0.
void generate_ThunkInitInfo(const objectClassData& data, ISegment* section) {
  std::vector<TReferedEntity*> nested;
  for (const nestedClassThunks* thunks : data.nestedClassThunksList())
    nested.push_back(_generate_NestedClassThunks(*thunks, section));
  readOnlyDataAllocator_interface* info =
      blockAt(section, data.ownClassImplementation()._gen_ThunkInitializationInfoReferedEntity(),
              u"generate_ThunkInitInfo");
  info->putDword(data.ownClassImplementation().objectSize());
  info->putDword(data.totalNestedClassThunks());
  for (TReferedEntity* record : nested) info->putReference(record);
  info->finish();
}

// --- Virtual tables -------------------------------------------------------------------------------

// The code a slot points at: the method itself, or the thunk made for the entry.
TReferedEntity* _getMethodReferedEntity(const vTableEntry& entry,
                                        eTree::eClassImplementationScope& implementation) {
  // An ordinary entry points directly at the implementing predicate and generates nothing. For the
  // other kinds the call also generates the thunk's block, so it is to be made once per entry.
  if (entry.info->kind() == vtblEntryKind::vek_ordinary)
    return implementation._getImplementedSupportedPredicateReferedEntity(entry.predicate);
  TReferedEntity* thunk = entry.info->_getReferedEntity();
  const std::int32_t thisFrameOffset = genTools::_getThisFrameOffsetForThunk(entry.predicate);
  // A virtual-table thunk has a known target, the implementing predicate, and an addition taken
  // from the entry. Whatever other kind arrives here becomes a run-time thunk, which is given no
  // target, just the frame offset.
  if (entry.info->kind() == vtblEntryKind::vek_vtablethunk)
    specialPredicatesGenerator::_generate_VTableThunk(
        thunk, implementation._getImplementedSupportedPredicateReferedEntity(entry.predicate),
        thisFrameOffset, entry.info->vTableThunkAddition());
  else
    specialPredicatesGenerator::_generate_RunTimeThunk(thunk, thisFrameOffset);
  return thunk;
}

// The main table's entity is defined with an offset and without naming an image, so that call has
// to stay ahead of the loop, and the first image in the list has to be the main one.
void generate_VTableImageTable(const objectClassData& data, ISegment* section) {
  // The main virtual table is the first image's first slot, after its view-descriptor word.
  cgen::GEN_DefineReferedEntityWithOffset(data.ownClassDeclaration()._gen_GetMainVTableReferedEntity(), A);
  const vTableImageTable& images = data.objectVTableImageTable();
  for (vTableImageEntry* image : images.images()) {
    // An image with three slots takes 16 bytes: the view descriptor's address at 0 and the slots
    // at 4, 8 and 12. The slots keep the order of the entries, on which the slot numbers used
    // elsewhere depend.
    readOnlyDataAllocator_interface* record =
        blockAt(section, image->_getReferedEntity(), u"generate_VTableImageEntry");
    // The view's descriptor is laid later, by generate_ViewDescriptorTableWithHeader; its entity
    // already serves for the reference.
    record->putReference(image->view()->_getReferedEntity());
    for (const vTableEntry& entry : image->vTableEntries())
      record->putReference(_getMethodReferedEntity(entry, data.ownClassImplementation()));
    record->finish();
  }
  readOnlyDataAllocator_interface* table =
      blockAt(section, images._getReferedEntity(), u"generate_VTableImageTable");
  // Each pointer skips the view-descriptor word and so leads to slot 0 of its image, the same
  // convention as for the main table. The table has no count word, and its order is that of the
  // images.
  for (vTableImageEntry* image : images.images())
    table->putReferenceWithOffset(image->_getReferedEntity(), A);
  table->finish();
}

// --- View descriptors -----------------------------------------------------------------------------

TReferedEntity* _generate_ArgLibDescrArray_VD(const objectClassData& data, const viewDescriptor& view,
                                              ISegment* section) {
  // Type variables in the interface's arguments are looked up among the type libraries of the
  // implementing class, because the view belongs to that class's objects.
  normalizePoly::typeLibraryIndex index = [&data](const eTree::eTypeVariable* variable) {
    return data._getTypeLibraryIndex(variable);
  };
  // All descriptors are made before the array is opened. The array has one entry per effective
  // argument, in order, and no count word.
  std::vector<const eTree::eArgumentLibraryDescriptor*> descriptors;
  for (const eTree::eTypeExpression* type : view.effectiveArgList())
    descriptors.push_back(
        normalizePoly::_mk_argumentLibraryDescriptor(view.interfaceDefinition(), nullptr, type, index));
  readOnlyDataAllocator_interface* array = block(section, u"generate_ArgLibDescrArray_VD");
  for (const eTree::eArgumentLibraryDescriptor* descriptor : descriptors)
    typeReferences::generate_ArgumentLibraryDescriptor(descriptor, *array, section);
  return array->finish();
}

// The record has four words: the interface's descriptor, the offset of the view's virtual-table
// pointer, the address of the view array, and the argument array or 0. The view array is not laid
// yet, so the caller passes in its entity.
void _generate_ViewDescriptor(const objectClassData& data, viewDescriptor& view, TReferedEntity* array,
                              ISegment* section) {
  // An interface without type parameters needs no argument array; the 0 written for it below keeps
  // the record at four words.
  TReferedEntity* arguments =
      view.interfaceDefinition()->arity() != 0 ? _generate_ArgLibDescrArray_VD(data, view, section) : nullptr;
  readOnlyDataAllocator_interface* record =
      blockAt(section, view._getReferedEntity(), u"generate_ViewDescriptor");
  record->putReference(descriptorOf(view.interfaceDefinition()));
  record->putDword(static_cast<std::uint32_t>(view.vtblOffset()));
  record->putReference(array);
  if (arguments)
    record->putReference(arguments);
  else
    record->putDword(0);
  record->finish();
}

// The run time reads as many entries as the class has type parameters: a parameter without its
// type-library fact variable would leave it reading past the record.
TReferedEntity* _generate_ClassParameterInfoAll(const objectClassData& data, ISegment* section) {
  // The check compares the list actually written with the count put in front of it, before any
  // block is opened.
  if (data.classParameters().size() != data._getNumberOfClassParameters())
    messageMgr::internalErrorf(data.ownClassImplementation()._getCursor(),
                               u"%s: class '%s' has %d type parameters but %d type-library fact variables",
                               u"objectClassDataGenerator::generate_ClassParameterInfoAll",
                               data.ownClassImplementation()._message(), data._getNumberOfClassParameters(),
                               static_cast<std::uint32_t>(data.classParameters().size()));
  readOnlyDataAllocator_interface* info = block(section, u"generate_ClassParameterInfoAll");
  info->putDword(data._getNumberOfClassParameters());
  // Each parameter contributes its name's text and the offset of its fact variable, in the order
  // of the class data's list.
  for (const objectClassData::classParameter& parameter : data.classParameters()) {
    typeDescriptorParts::putPooledText(parameter.name.text, *info, section);
    info->putDword(static_cast<std::uint32_t>(parameter.offset));
  }
  return info->finish();
}

// The entity that finish returns is dropped, so the header can be found just by its position,
// directly ahead of the view array. Its three words then lie at -12 (parameter information or 0),
// -8 (table offset) and -4 (class descriptor) from the array. The parameter block is made before
// the header is opened so that it does not come between the two.
void generate_ViewDescriptorTableHDR(const objectClassData& data, ISegment* section) {
  TReferedEntity* parameters =
      data.ownClassDeclaration().arity() != 0 ? _generate_ClassParameterInfoAll(data, section) : nullptr;
  readOnlyDataAllocator_interface* header = block(section, u"generate_ViewDescriptorTableHDR");
  if (parameters)
    header->putReference(parameters);
  else
    header->putDword(0);
  header->putDword(static_cast<std::uint32_t>(data._getViewDescriptorTableOffset()));
  header->putReference(descriptorOf(&data.ownClassDeclaration()));
  header->finish();
}

void generate_ViewDescriptorTableWithHeader(const objectClassData& data, ISegment* section) {
  // Views and array refer to each other: each view record holds the array's address, and the array
  // lists the views. Creating the entity up front breaks the circle, and the block is laid at it
  // last.
  TReferedEntity* array = cgen::GEN_CreateUmNamedReferedEntity();
  for (viewDescriptor* view : data.viewDescriptors()) _generate_ViewDescriptor(data, *view, array, section);
  // Must stay immediately before the array's block; a block laid between them would separate the
  // header from the table it describes.
  generate_ViewDescriptorTableHDR(data, section);
  readOnlyDataAllocator_interface* table = blockAt(section, array, u"generate_ViewDescriptorTableWithHeader");
  // The count comes first, then the views in list order, so view i (from 0) is at byte 4 + 4 * i;
  // the third one is at 12.
  table->putDword(data.totalViewDescriptors());
  for (viewDescriptor* view : data.viewDescriptors()) table->putReference(view->_getReferedEntity());
  table->finish();
}

} // namespace

void generate_ObjectClassDataIfAny(eTree::eClassImplementationScope& implementation, ISegment* section) {
  const objectClassData* data = implementation.objectClassDataOpt();
  // A class that provides no objects, or has no object-class data, gets none of these records.
  if (!implementation.is_objectProvider() || !data) return;
  generate_ObjectClassDescriptorInfo(implementation);
  generate_ThunkInitInfo(*data, section);
  // The images refer to view descriptors that the next step lays, and the nested records of the
  // previous step may refer to virtual tables by entity, so the steps belong together: leaving one
  // out would leave entities referred to without a block.
  generate_VTableImageTable(*data, section);
  generate_ViewDescriptorTableWithHeader(*data, section);
}

} // namespace cvx::compiler::Generation::objectClassDataGenerator
