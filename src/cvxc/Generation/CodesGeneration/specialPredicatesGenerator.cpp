// Predicates written whole through the encoder: object predicates, thunks and loaders.
#include "cvxc/Generation/CodesGeneration/specialPredicatesGenerator.h"

#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/termPool.h"
#include "cvxcgen/backend/x86Encoder.h"

namespace cvx::compiler::Generation::specialPredicatesGenerator {

namespace {

using I = cgen::intelCode::instruction;
using R = cgen::intelCode::register_;
using cgen::intelCode::baseoffset;
constexpr std::int32_t A = 4; // the address size of the target

// Makes the code section current for the lifetime of the object, and the previous one after.
class inCodeSection {
public:
  // The call that switches the section also returns the old one, so these objects may be nested as
  // long as they end in reverse order, which block scope gives.
  inCodeSection() : previous_(cgen::GEN_SetCurrentSegment(runTimeData()._getCommonCodeSegment())) {}
  ~inCodeSection() { cgen::GEN_SetCurrentSegment(previous_); }

private:
  cgen::ISegment* previous_;
};

// The padding comes first, so that the entity is defined at the position after it.
void startAt(TReferedEntity* entry) {
  runTimeData().emit_Pad0();
  cgen::GEN_DefineReferedEntity(entry);
}
TReferedEntity* routine(runTimeFunctionKind kind) {
  return runTimeData()._getRunTimeFunctionRE(kind);
}

// A halt is one byte on x86, so count is also the number of bytes emitted; the run-time thunks
// below rely on this for their layout.
void hlt(std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) cgen::codeN(I::mk_halt);
}

// The THIS frame offset in one byte below 128, else in two; returns the byte count.
std::uint32_t thisFrameOffset2Segment(std::int32_t offset) {
  if (offset < 0)
    messageMgr::internalErrorf(compilerState::programTreeCursor(), u"%s: Negative THIS frame offset '%d'",
                               u"specialPredicatesGenerator::thisFrameOffset2Segment", offset);
  if (offset < 128) {
    cgen::GEN_EmitByte(static_cast<std::uint8_t>(offset));
    return 1;
  }
  if (offset < 32767) {
    // Low byte first: 300 (0x12C) is emitted as 2C 01. The largest offset accepted is 32766.
    cgen::GEN_EmitByte(static_cast<std::uint8_t>(offset & 0xFF));
    cgen::GEN_EmitByte(static_cast<std::uint8_t>(offset >> 8));
    return 2;
  }
  messageMgr::internalErrorf(compilerState::programTreeCursor(), u"%s: Too large THIS frame offset '%d'",
                             u"specialPredicatesGenerator::thisFrameOffset2Segment", offset);
}

void generate_FunctionGetObjectClassDescriptorInfo(const objectClassLayout& c) {
  startAt(c.descriptorInfoFunction);
  intelCode::codeRE(I::mk_lea, R::regeax, c.descriptorInfoRecord);
  cgen::codeN(I::mk_ret);
}

// Runs inside initObject, where the stack holds, upwards, the return address, the object, the
// child This and the type-library words. eax already holds the address of the first nested
// component and is saved around the call.
void maybeInitiateTypeLibraries(const objectClassLayout& c) {
  if (!c.typeLibraryInitializer) return;
  std::int32_t n = static_cast<std::int32_t>(c.arity);
  cgen::codeR(I::mk_push, R::regeax);
  cgen::codeRM(I::mk_mov, R::regeax, baseoffset(R::regesp, 2 * A));
  // One displacement serves each push because the push before it moved esp down a word. With two
  // libraries it is 20: the second library is at esp+20, and after its push the first one is
  // there.
  for (std::int32_t i = 0; i < n; ++i) cgen::codeM(I::mk_push, baseoffset(R::regesp, (n + 3) * A));
  cgen::codeR(I::mk_push, R::regeax);
  cgen::codeE(I::mk_call, c.typeLibraryInitializer);
  cgen::codeR(I::mk_pop, R::regeax);
}

// Expects the component's address in eax and builds the arguments of its initObject: the type
// libraries, then the child This, then the component. p counts the words already pushed, by which
// the displacements to the enclosing routine's own arguments grow.
void initiate_NestedClass(const objectClassLayout& c, const objectClassLayout::nestedClass& nested) {
  std::int32_t p = 0;
  for (const auto& argument : nested.typeLibraries) {
    switch (argument.how) {
    case objectClassLayout::typeLibraryArgument::kind::atl_static:
      cgen::codeOffsset(I::mk_push, {argument.entity});
      break;
    case objectClassLayout::typeLibraryArgument::kind::atl_self:
      if (argument.index >= c.arity)
        messageMgr::internalErrorf(
            compilerState::programTreeCursor(),
            u"%s: Index %d for type variable is not in range for the class's parameters",
            u"specialPredicatesGenerator::validate_parmNo", argument.index);
      // Library 0 starts three words above esp, past the return address, the object and the child
      // This. With p = 1 and index 1 the displacement is (1 + 1 + 3) * 4 = 20.
      cgen::codeM(I::mk_push, baseoffset(R::regesp, (p + static_cast<std::int32_t>(argument.index) + 3) * A));
      break;
    case objectClassLayout::typeLibraryArgument::kind::atl_function:
      cgen::codeR(I::mk_push, R::regeax);
      // p + 2 skips the pushed libraries, the saved eax and the return address, and so reaches the
      // object. The result moves to ecx because the saved eax must be popped before the result can
      // be pushed in its place.
      cgen::codeM(I::mk_push, baseoffset(R::regesp, (p + 2) * A));
      cgen::codeE(I::mk_call, argument.entity);
      intelCode::codeRR(I::mk_mov, R::regecx, R::regeax);
      cgen::codeR(I::mk_pop, R::regeax);
      cgen::codeR(I::mk_push, R::regecx);
      break;
    }
    ++p;
  }
  std::int32_t pushed = p * A;
  switch (nested.childThisFrom) {
  case objectClassLayout::nestedClass::childThis::convertedFromOwnChildThis:
    cgen::codeR(I::mk_push, R::regeax);
    // The saved eax puts the child This three words above the pushed libraries instead of two.
    // After the conversion the component's address is popped into ecx, since eax then holds the
    // converted object.
    cgen::codeRM(I::mk_mov, R::regeax, baseoffset(R::regesp, pushed + 3 * A));
    cgen::codeR(I::mk_push, R::regeax);
    cgen::codeOffsset(I::mk_push, {nested.interfaceDescriptor});
    cgen::codeE(I::mk_call, routine(runTimeFunctionKind::rtf_convertobject));
    cgen::codeR(I::mk_pop, R::regecx);
    cgen::codeR(I::mk_push, R::regeax);
    cgen::codeR(I::mk_push, R::regecx);
    break;
  case objectClassLayout::nestedClass::childThis::ownView:
    cgen::codeRM(I::mk_mov, R::regecx, baseoffset(R::regesp, pushed + A));
    intelCode::codeRI(I::mk_add, R::regecx, static_cast<std::int32_t>(nested.publicViewOffset));
    cgen::codeR(I::mk_push, R::regecx);
    cgen::codeR(I::mk_push, R::regeax);
    break;
  case objectClassLayout::nestedClass::childThis::ownComponent:
    cgen::codeR(I::mk_push, R::regeax);
    cgen::codeR(I::mk_push, R::regeax);
    break;
  }
  // An initObject generated here returns in eax the address just past its object and nested
  // components, which is where the next entry of c.nested begins. Code between two of these calls
  // must therefore keep eax.
  cgen::codeE(I::mk_call, nested.initObject);
}

void generate_InitiateObjectPredicate(const objectClassLayout& c) {
  startAt(c.initObject);
  cgen::codeRM(I::mk_mov, R::regedi, baseoffset(R::regesp, A));
  // Both branches, and the store of the child This, advance edi to the end of the header. Three
  // views and a child This take 3 * 4 + 4 = 16 bytes; objectHeaderSize must match this, or the
  // address computed in eax below is wrong.
  if (c.viewCount > 1) {
    cgen::codeROffsset(I::mk_mov, R::regesi, {c.vTableImage});
    intelCode::codeRI(I::mk_mov, R::regecx, static_cast<std::int32_t>(c.viewCount));
    cgen::codeN(I::mk_repe);
    cgen::codeN(I::mk_movsd);
  } else {
    cgen::codeROffsset(I::mk_mov, R::regeax, {c.mainVTable});
    cgen::codeN(I::mk_stosd);
  }
  if (c.usesChildThis) {
    cgen::codeRM(I::mk_mov, R::regeax, baseoffset(R::regesp, 2 * A));
    cgen::codeN(I::mk_stosd);
  }
  // eax becomes the object's address plus objectSize: with a header of 16 and a size of 40, edi
  // stands at 16 and 24 is added.
  intelCode::codeRR(I::mk_mov, R::regeax, R::regedi);
  std::int32_t ownData =
      static_cast<std::int32_t>(c.objectSize) - static_cast<std::int32_t>(c.objectHeaderSize);
  if (ownData > 0) intelCode::codeRI(I::mk_add, R::regeax, ownData);
  maybeInitiateTypeLibraries(c);
  for (const auto& nested : c.nested) initiate_NestedClass(c, nested);
  if (c.objectFactInitializer) {
    // edi is loaded again because the header stores moved it and the calls above may have changed
    // it. eax is kept since an enclosing class's initObject goes on from it.
    cgen::codeRM(I::mk_mov, R::regedi, baseoffset(R::regesp, A));
    cgen::codeR(I::mk_push, R::regeax);
    cgen::codeR(I::mk_push, R::regedi);
    cgen::codeE(I::mk_call, c.objectFactInitializer);
    cgen::codeR(I::mk_pop, R::regeax);
  }
  // Removes the library words, the object and the child This: 12 bytes for one library.
  cgen::codeI(I::mk_ret, (c.arity + 2) * A);
}

void generate_CreateObjectPredicate(const objectClassLayout& c) {
  startAt(c.createObject);
  std::int32_t n = static_cast<std::int32_t>(c.arity);
  cgen::codeOffsset(I::mk_push, {c.internalFinalizer});
  intelCode::codeRE(I::mk_lea, R::regeax, c.descriptorInfoRecord);
  cgen::codeR(I::mk_push, R::regeax);
  cgen::codeE(I::mk_call, routine(runTimeFunctionKind::rtf_allocateobject));
  // This copy stays below the arguments of initObject and is popped as the result, because
  // initObject leaves the end of the object in eax, not its start.
  cgen::codeR(I::mk_push, R::regeax);
  for (std::int32_t i = 0; i < n; ++i) cgen::codeM(I::mk_push, baseoffset(R::regesp, (n + 1) * A));
  // A newly created object is its own child This, so its address is pushed for both arguments.
  cgen::codeR(I::mk_push, R::regeax);
  cgen::codeR(I::mk_push, R::regeax);
  cgen::codeE(I::mk_call, c.initObject);
  cgen::codeR(I::mk_pop, R::regeax);
  if (n > 0)
    cgen::codeI(I::mk_ret, static_cast<std::uint32_t>(n * A));
  else
    cgen::codeN(I::mk_ret);
}

// Chained through eax as in the initialisation: an internal finalizer generated here leaves the
// end of its part there, which is the next component's address.
void finalize_NestedClassAll(const objectClassLayout& c) {
  for (const auto& nested : c.nested) {
    cgen::codeR(I::mk_push, R::regeax);
    cgen::codeE(I::mk_call, nested.internalFinalizer);
  }
}

void generate_InternalFinalizer(const objectClassLayout& c) {
  startAt(c.internalFinalizer);
  std::int32_t size = static_cast<std::int32_t>(c.objectSize);
  if (!c.finalize) {
    cgen::codeRM(I::mk_mov, R::regeax, baseoffset(R::regesp, 4));
    cgen::codeRM(I::mk_lea, R::regeax, baseoffset(R::regeax, size));
    finalize_NestedClassAll(c);
    cgen::codeI(I::mk_ret, 4);
    return;
  }
  // Four saved registers and the return address put the object at ebp + 20, so pushing another
  // register here would shift the displacements used below.
  for (R r : {R::regebp, R::regebx, R::regesi, R::regedi}) cgen::codeR(I::mk_push, r);
  intelCode::codeRR(I::mk_mov, R::regebp, R::regesp);
  // The user's finalize runs inside a trap: an error it raises resumes at `caught` and is dropped.
  TReferedEntity* caught = cgen::GEN_CreateUmNamedReferedEntity();
  TReferedEntity* done = cgen::GEN_CreateUmNamedReferedEntity();
  // Makes the slot at ebp - 4 for the current trap top; the value pushed does not matter.
  cgen::codeR(I::mk_push, R::regeax);
  cgen::codeE(I::mk_call, routine(runTimeFunctionKind::rtf_gettraptop));
  cgen::codeMR(I::mk_mov, baseoffset(R::regebp, -4), R::regeax);
  cgen::codeROffsset(I::mk_mov, R::regeax, {caught});
  cgen::codeE(I::mk_call, routine(runTimeFunctionKind::rtf_stktrap));
  cgen::codeM(I::mk_push, baseoffset(R::regebp, 20));
  cgen::codeE(I::mk_call, c.finalize);
  cgen::codeM(I::mk_push, baseoffset(R::regebp, -4));
  cgen::codeE(I::mk_call, routine(runTimeFunctionKind::rtf_settraptop));
  cgen::codeE(I::mk_call, routine(runTimeFunctionKind::rtf_cut));
  // Drops whatever is left on the stack, so that esp points to the slot at ebp - 4, as the code
  // from done on expects.
  cgen::codeRM(I::mk_lea, R::regesp, baseoffset(R::regebp, -4));
  cgen::codeE(I::mk_jmp, done);
  cgen::GEN_DefineReferedEntity(caught);
  cgen::codeR(I::mk_pop, R::regebp);
  cgen::GEN_DefineReferedEntity(done);
  // Removes the slot, which leaves esp at the saved registers. Both paths go through here, so the
  // nested components are finalized even when the user's finalize raised an error.
  intelCode::codeRI(I::mk_add, R::regesp, 4);
  cgen::codeRM(I::mk_mov, R::regecx, baseoffset(R::regebp, 20));
  cgen::codeRM(I::mk_lea, R::regeax, baseoffset(R::regecx, size));
  finalize_NestedClassAll(c);
  for (R r : {R::regedi, R::regesi, R::regebx, R::regebp}) cgen::codeR(I::mk_pop, r);
  cgen::codeI(I::mk_ret, 4);
}

} // namespace

void generate_SpecialClassPredicates(const objectClassLayout& layout) {
  inCodeSection code;
  generate_FunctionGetObjectClassDescriptorInfo(layout);
  generate_InitiateObjectPredicate(layout);
  generate_CreateObjectPredicate(layout);
  generate_InternalFinalizer(layout);
}

// Adjusts This in the caller's argument word itself, without using a register, and jumps instead
// of calling, so the method finds the caller's stack layout and returns straight to the caller.
// With offset 4 and delta -8, the word at esp+4 changes from 0x1008 to 0x1000.
void _generate_VTableThunk(TReferedEntity* entry, TReferedEntity* method, std::int32_t thisFrameOffset,
                           std::int32_t delta) {
  inCodeSection code;
  startAt(entry);
  cgen::codeMI(I::mk_add, baseoffset(R::regesp, thisFrameOffset), delta);
  cgen::codeE(I::mk_jmp, method);
}

void _generate_RunTimeThunk(TReferedEntity* entry, std::int32_t thisFrameOffset) {
  inCodeSection code;
  startAt(entry);
  hlt(1);
  std::uint32_t count = thisFrameOffset2Segment(thisFrameOffset);
  // Fills the block to 16 bytes: one halt, then one offset byte and 14 halts, or two offset bytes
  // and 13.
  hlt(16 - count - 1);
}

void generate_RunTimeConstructorThunk(TReferedEntity* entry, TReferedEntity* constructor,
                                      std::int32_t thisFrameOffset) {
  inCodeSection code;
  startAt(entry);
  hlt(1);
  std::uint32_t count = thisFrameOffset2Segment(thisFrameOffset);
  // Keeps the constructor's reference at byte 4 for both offset lengths: 1 + 1 + 2 or 1 + 2 + 1.
  hlt(count == 1 ? 2 : 1);
  runTimeData().fixUpDirect(constructor);
  hlt(8);
}

// The predicate is an indirect jump through a cell that at first refers to the loader, so the
// first call runs the loader, which then jumps to the address the run-time routine returns.
void generate_SupportForPredicateFromComponent(TReferedEntity* predicate, std::u16string_view procedureName,
                                               std::u16string_view libraryName) {
  TReferedEntity* name = runTimeData()._createString8(procedureName);
  TReferedEntity* library = runTimeData()._createString(libraryName);
  TReferedEntity* cell = cgen::GEN_CreateUmNamedReferedEntity();
  TReferedEntity* loader = cgen::GEN_CreateUmNamedReferedEntity();
  {
    inCodeSection code;
    startAt(predicate);
    cgen::codeEind(I::mk_jmp, {cell});
    startAt(loader);
    cgen::codeR(I::mk_push, R::regebp);
    intelCode::codeRR(I::mk_mov, R::regebp, R::regesp);
    cgen::codeOffsset(I::mk_push, {cell});
    cgen::codeOffsset(I::mk_push, {name});
    cgen::codeOffsset(I::mk_push, {library});
    cgen::codeE(I::mk_call, routine(runTimeFunctionKind::rtf_runtimeloader));
    // Needs the three arguments to be gone from the stack. Afterwards esp is back at the caller's
    // return address, so the loaded code starts with the stack as the caller left it.
    cgen::codeR(I::mk_pop, R::regebp);
    cgen::codeR(I::mk_jmp, R::regeax);
  }
  // The code section's scope has ended, so the section saved here is the one that was current on
  // entry. The cell goes into read-write data because its content may change at run time.
  cgen::ISegment* previous = cgen::GEN_SetCurrentSegment(runTimeData()._getReadWriteDataSegment());
  cgen::readOnlyDataAllocator_interface* block =
      runTimeData()._createROAllocatorRE(runTimeData()._getReadWriteDataSegment(), cell);
  block->putReference(loader);
  block->finish();
  cgen::GEN_SetCurrentSegment(previous);
}

} // namespace cvx::compiler::Generation::specialPredicatesGenerator
