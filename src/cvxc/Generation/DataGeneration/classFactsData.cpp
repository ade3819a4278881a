// The initial storage of class facts.
#include "cvxc/Generation/DataGeneration/classFactsData.h"

#include "cvxc/Generation/DataGeneration/constantTermAllocator.h"
#include "cvxc/Generation/ObjectFile/objectSegment.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/termPool.h"
#include "runtimeCore/factLayout.h"

namespace cvx::compiler::Generation::classFactsData {

namespace {

using basicTypes::factRepresentationKind;
using cgen::readOnlyDataAllocator_interface;

// A fact variable: one word 0 per argument of its functor.
void initiateFactAsData(readOnlyDataAllocator_interface& block, const eTree::eFunctorInfo& functor) {
  const eTree::eTypeExpression* type = functor._getMayBeNormalizedType();
  // Yields null when the functor's type is not an arrow type. That breaks a precondition of fact
  // variables and is reported as an internal error, since the loop below needs the list.
  eTree::eTypeExpressionList* arguments = eTree::eTools::_tryGetArgumentList_arrowType(type);
  if (!arguments)
    messageMgr::internalErrorf(functor._getCursor(), u"%s::%s: Not arrow functor type '%s'",
                               u"typeDescriptorGenerator", u"initiateFactAsData",
                               eTree::eTools::_typeExpression2Message(type));
  // The block's size follows the arity: three arguments give three dwords, 12 bytes of zero, and a
  // functor without arguments writes no word at all.
  for (std::size_t i = 0; i < arguments->_getArity(); ++i) block.putDword(0);
}

void generate_ClassFactsData(readOnlyDataAllocator_interface& block, const eTree::eFunctorInfo& functor,
                             factRepresentationKind representation) {
  // There is no default case, so a new representation would leave its block empty until it gets a
  // case here. The words must agree with what the fact code expects to find.
  switch (representation) {
  case factRepresentationKind::representfactas_data:
    initiateFactAsData(block, functor);
    break;
  case factRepresentationKind::representfactas_erroneous:
    block.putDword(runtime::singleFactWithoutValue);
    break;
  case factRepresentationKind::representfactas_determ:
    block.putDword(0);
    break;
  case factRepresentationKind::representfactas_nondeterm:
    block.putDword(0);
    block.putDword(0);
    break;
  }
}

} // namespace

cgen::ISegment* _getClassFactDataSegment(factRepresentationKind representation,
                                         const eTree::eFunctorInfo& functor) {
  // The order of the tests matters: the allocation descriptor is asked for only when the fact is a
  // fact variable. A descriptor of 0 is taken to mean that no argument word holds a pointer.
  if (representation == factRepresentationKind::representfactas_data &&
      functor._gen_GetAllocationDescriptor(true) == 0)
    return objectSegment::_getReadWriteDataSegment();
  return objectSegment::_getReadWriteDataGcRootSegment();
}

void generate_ClassFactsDataAll(eTree::eList<eTree::eMemberDeclaration> facts) {
  for (const eTree::eMemberDeclaration* member : facts) {
    const eTree::eFunctorInfo& functor = *eTree::eTools::_getFunctorInfo(member);
    eTree::eFactInfo& fact = *functor._getFactInfo();
    // Read once and used both for the section and for the words, so the two choices cannot
    // disagree.
    const factRepresentationKind representation = fact.factRepresentationKind();
    cgen::ISegment* section = _getClassFactDataSegment(representation, functor);
    // The caller's current segment is kept and put back at the end of each pass, so the list may
    // mix sections and the caller continues where it was.
    cgen::ISegment* previous = cgen::GEN_SetCurrentSegment(section);
    readOnlyDataAllocator_interface* block = constantTermAllocator::_createROAllocatorRE(
        section, fact.factDataReferedEntity(), u"generate_ClassFactsData");
    // Alignment is requested before the first word goes in.
    block->setAlign(true);
    generate_ClassFactsData(*block, functor, representation);
    // Closes the block after its last word and while its own section is still current; only then
    // is the previous segment restored.
    block->finish();
    cgen::GEN_SetCurrentSegment(previous);
  }
}

} // namespace cvx::compiler::Generation::classFactsData
