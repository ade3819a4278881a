// The value of a fact database used as a term: {the database's type library, its object or 0}.
// A class database's value is a read-only constant; an object's is a new two-word heap block
// holding the clause's This.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsRoutines.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/termCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/termPool.h"

namespace cvx::compiler::Generation::termCodeSchemas {

namespace {

// The offset and the size of 8 describe one layout of two 32-bit words: the type library at 0, the
// object at 4. The read-only variant in code_FactDbValue writes the same two words one after the
// other, so a change here has to be made there too.
constexpr std::int32_t factDbValueObjectFieldOffset = 4;
constexpr std::uint32_t factDbValueSize = 8;

const genTools::basisType* address() {
  return genTools::_getBasisType_Address();
}

} // namespace

void createFactDbValue_InPersistentStorage(const basicTypes::cursor& position, targetLocation target,
                                           eTree::eDomainInfo* domain, schemaParameter& parameter) {
  variableInfo* self = parameter.clauseInfo()->thisVariableInfoOpt();
  if (!self)
    messageMgr::internalError(position, u"createFactDbValue_InPersistentStorage",
                              u": This expected for the fact database of an object");
  const eTree::eLocation* value =
      _code_AllocateMemory(target, factDbValueSize, termContextKind, cgen::VI_MkCVal_DWord(0));
  cgen::VI_Code_Constant(cgen::VI_MkCVal_ReferedEntity(domain->_gen_GetTypeLibraryReferedEntity()));
  virType::code_Variable(address(), value);
  // The value to store is pushed first and the block's address second, and the store then takes
  // both. The same order is used below for This at offset 4.
  cgen::VI_Code_IndexAssign(address(), 0);
  virType::code_Variable_ByInfo(address(), *self, nullptr);
  virType::code_Variable(address(), value);
  cgen::VI_Code_IndexAssign(address(), factDbValueObjectFieldOffset);
  csTools::code_TargetLocation_maybeWithRelease(target, address(), value);
}

void code_FactDbValue(const basicTypes::cursor& position, targetLocation target, eTree::eDomainInfo* domain,
                      schemaParameter& parameter) {
  // This is known only when the clause runs, so an object's value can't be laid out as a constant
  // and is built anew each time.
  if (!domain->isClassFactDB())
    return createFactDbValue_InPersistentStorage(position, target, domain, parameter);
  cgen::readOnlyDataAllocator_interface* value = runTimeData()._createROAllocatorRE(
      runTimeData()._getReadOnlyDataSegment(), cgen::GEN_CreateUmNamedReferedEntity());
  value->setAlign(true);
  value->putReference(domain->_gen_GetTypeLibraryReferedEntity());
  // A class has no object, so its second word is 0. The order of the two puts fixes the layout,
  // and finish() comes after them to give the entity whose address is loaded.
  value->putDword(0);
  cgen::VI_Code_Constant(cgen::VI_MkCVal_ReferedEntity(value->finish()));
  csTools::stackTop2targetLocation_IfAny(target);
}

} // namespace cvx::compiler::Generation::termCodeSchemas
