// The VI_Code_ writers and VI_MkCVal_ constant makers (see viCode.h). Constants, texts and literal
// bytes that records point to are copied into one pool that lives until VI_ReleaseConstants.
#include "cvxcgen/backend/viCode.h"

#include "cvxcgen/backend/basisType.h"
#include "cvxcgen/backend/generatorSettings.h"
#include "cvxcgen/backend/placeKeeper_interface.h"
#include "cvxcgen/backend/viBuffer.h"

#include <cstddef>
#include <cstring>
#include <memory_resource>

namespace cvx::cgen {

namespace {
using namespace virType;

// The constants of one predicate fit the first block, which every release keeps, so coding one
// predicate after another reuses the same memory; a predicate that needs more borrows blocks that
// its release gives back. The first block is taken by a bump of an offset: a constant is made for
// nearly every instruction. The block is handed out in granules, so the offset is always aligned
// and a piece of constant size costs a compare and an add.
class constantPoolType {
public:
  // Does not return null: a request the first block cannot meet goes to the overflow pool, which
  // throws if memory runs out. The piece stays valid until release, and no destructor is run on
  // what is placed in it.
  void* allocate(std::size_t size, std::size_t alignment) { // alignment: a power of two
    if (void* at = tryTakeFirst(size, alignment)) [[likely]]
      return at;
    return borrow(size, alignment);
  }
  // A piece of the first block, or null when it has no room (or the alignment is unusual).
  void* tryTakeFirst(std::size_t size, std::size_t alignment) {
    // Rounds the size up to whole granules. With a granule of 16, a size of 20 gives (20 + 15) &
    // ~15 = 32, while a size of 0 gives 0 and leaves the offset where it was.
    const std::size_t granules = (size + granule - 1) & ~(granule - 1);
    // The request is compared with the room left instead of being added to the offset. As used_
    // never passes firstSize, the subtraction cannot wrap. A refusal changes nothing, so the
    // caller can still borrow.
    if (alignment > granule || granules > firstSize - used_) return nullptr;
    void* at = first_ + used_;
    used_ += granules;
    return at;
  }
  // Invalidates every pointer the pool has handed out, although the bytes of the first block stay
  // as they were until they are overwritten. Buffered records hold such pointers as plain words,
  // so they must not be read afterwards.
  void release() {
    used_ = 0;
    // The flag is tested first so that a run that has never borrowed neither builds the overflow
    // pool nor pays for its first-use guard.
    if (borrowed_) overflow().release();
    borrowed_ = false;
  }

private:
  // 262144 bytes, a multiple of the granule, so the offset can reach the end exactly.
  static constexpr std::size_t firstSize = 0x40000;
  static constexpr std::size_t granule = alignof(std::max_align_t);
  // Kept as a function-local static because a monotonic_buffer_resource has no constexpr
  // constructor: as a member it would stop thePool from being constant-initialised.
  static std::pmr::monotonic_buffer_resource& overflow() {
    static std::pmr::monotonic_buffer_resource pool;
    return pool;
  }
  [[gnu::noinline]] void* borrow(std::size_t size, std::size_t alignment) {
    // Must be set whenever the overflow pool is used: release looks only at this flag to decide
    // whether there are blocks to give back.
    borrowed_ = true;
    return overflow().allocate(size, alignment);
  }
  // The block itself has the strictest fundamental alignment, which is what makes each multiple of
  // the granule a correctly aligned address.
  alignas(std::max_align_t) std::byte first_[firstSize]{};
  std::size_t used_ = 0;
  bool borrowed_ = false;
};
// constinit makes the build fail if the pool ever needs a run-time constructor, so it is ready
// before any static initialiser runs and is reached without a guard.
constinit constantPoolType thePool;
constantPoolType& constantPool() {
  return thePool;
}

// Copies a value into the pool and returns the copy. Its destructor is not run at release, so T
// must not own memory or other resources.
template <class T> T* make(T value) {
  void* memory = constantPool().allocate(sizeof(T), alignof(T));
  return new (memory) T(value);
}

// Records store pointers as bare words: neither the type nor any ownership goes along, so whatever
// the pointer refers to must outlive the record's last reader. A null pointer is stored as a word
// too.
uintptr_t word(const void* pointer) {
  return reinterpret_cast<uintptr_t>(pointer);
}
uintptr_t boolean(bool value) {
  return value ? viTrue : viFalse;
}
template <class E> uintptr_t enumeration(E value) {
  return static_cast<uintptr_t>(value);
}

uint32_t lineOf(viCursor cursor) {
  return viLineOf(cursor);
}

// Operands that a writer leaves out are stored as zero words. The order of a to d must match the
// operand kinds in the opcode's table row, since readers fetch operands by position.
void append(viOpcode opcode, uint32_t line, uintptr_t a = 0, uintptr_t b = 0, uintptr_t c = 0,
            uintptr_t d = 0) {
  viAppend(opcode, line, {a, b, c, d});
}

// The index the next appended record will get, so a writer that reports an index to a keeper must
// read this before it appends.
uint32_t nextIndex() {
  return VI_GetCurrentIndex();
}

// Created on the first call and shared by later ones. The type is not in the constant pool, so it
// survives VI_ReleaseConstants.
const basisType_interface* uint32Type() {
  static const basisType_interface* type =
      GEN_CreateBasisType(basisType::registersKind::integerregister, basisType::size::bit_32_size,
                          basicTypes::unifyOperationKind::unifyas_unsigned);
  return type;
}
const basisType_interface* int32Type() {
  static const basisType_interface* type =
      GEN_CreateBasisType(basisType::registersKind::integerregister, basisType::size::bit_32_size,
                          basicTypes::unifyOperationKind::unifyas_signed);
  return type;
}

// The constant and its content in one piece of the pool. A piece of the first block is made
// inline; the rare borrowed one out of line, so the common path keeps nothing across a call.
struct constantWithContent {
  // The constant points at the content beside it, so the pair must stay where it was built: a copy
  // would still point into the original.
  virCVal constant;
  cValContent content;
};
// The content's address is known only once the pair is in memory, so the pair is first built with
// a null pointer, which is then set. The memory must be sized and aligned for constantWithContent.
const virCVal* placeConstant(void* memory, const basisType_interface* type, const cValContent& content) {
  auto* made = new (memory) constantWithContent{{type, nullptr}, content};
  made->constant.content = &made->content;
  return &made->constant;
}
// Goes through allocate, which tries the first block once more, finds no room for the same size
// and borrows.
[[gnu::noinline]] const virCVal* makeBorrowedConstant(const basisType_interface* type, cValContent content) {
  return placeConstant(constantPool().allocate(sizeof(constantWithContent), alignof(constantWithContent)),
                       type, content);
}
const virCVal* makeConstant(const basisType_interface* type, const cValContent& content) {
  if (void* at = constantPool().tryTakeFirst(sizeof(constantWithContent), alignof(constantWithContent)))
      [[likely]]
    return placeConstant(at, type, content);
  return makeBorrowedConstant(type, content);
}
} // namespace

// The third operand tells the two kinds of predicate entry apart: false here, true in
// VI_Code_PropertyAsFactPredEntry, which also fixes the convention flag to false.
void VI_Code_PredEntry(bool ownConvention, uint32_t argumentSize, viCursor cursor) {
  append(viOpcode::predentry, lineOf(cursor), boolean(ownConvention), argumentSize, viFalse);
}
void VI_Code_PropertyAsFactPredEntry(uint32_t argumentSize, viCursor cursor) {
  append(viOpcode::predentry, lineOf(cursor), viFalse, argumentSize, viTrue);
}
void VI_Code_StartCall(LocalLabel* returnPoint, viCursor cursor) {
  append(viOpcode::startcall, lineOf(cursor), word(returnPoint));
}
void VI_Code_Call(TReferedEntity* callee, viCursor cursor) {
  append(viOpcode::call, lineOf(cursor), word(callee));
}
// Takes no cursor, so the record carries viNoLine, as do the records of the other writers that
// have neither a cursor nor a line parameter.
void VI_Code_Return(bool ownConvention, bool popArguments) {
  append(viOpcode::return_, viNoLine, boolean(ownConvention), boolean(popArguments));
}
void VI_Code_JmpReturn(bool registersKept) {
  append(viOpcode::jmpreturn, viNoLine, boolean(registersKept));
}
void VI_Code_PusParm(const basisType_interface* type) {
  append(viOpcode::pushparm, viNoLine, word(type));
}
void VI_Code_LabelDef(LocalLabel* label) {
  append(viOpcode::lbldef, viNoLine, word(label));
}
void VI_Code_LabelDef_cursor(LocalLabel* label, viCursor cursor) {
  append(viOpcode::lbldef, lineOf(cursor), word(label));
}
void VI_Code_StackBack2(LocalLabel* resume, TReferedEntity* routine) {
  append(viOpcode::stackback2, viNoLine, word(resume), word(routine));
}
void VI_Code_StackBack2_cursor(LocalLabel* resume, TReferedEntity* routine, viCursor cursor) {
  append(viOpcode::stackback2, lineOf(cursor), word(resume), word(routine));
}
void VI_Code_StackBack3(LocalLabel* resume, placeKeeper_interface* cursorVariable, TReferedEntity* routine) {
  append(viOpcode::stackback3, viNoLine, word(resume), word(cursorVariable), word(routine));
}
void VI_Code_BackEntry() {
  append(viOpcode::backentry, viNoLine);
}
void VI_Code_Cut(TReferedEntity* routine) {
  append(viOpcode::cut, viNoLine, word(routine));
}
void VI_Code_Cut_cursor(TReferedEntity* routine, viCursor cursor) {
  append(viOpcode::cut, lineOf(cursor), word(routine));
}
void VI_Code_Fail(TReferedEntity* routine) {
  append(viOpcode::fail, viNoLine, word(routine));
}
void VI_Code_Fail_cursor(TReferedEntity* routine, viCursor cursor) {
  append(viOpcode::fail, lineOf(cursor), word(routine));
}
// The offset passes through uint32_t so that a negative one is not sign-extended in a wider word:
// -8 is stored as 0xFFFFFFF8, with the upper half zero where uintptr_t has 64 bits. The other
// writers of signed offsets do the same.
void VI_Code_IndexAssign(const basisType_interface* type, int32_t offset) {
  append(viOpcode::indexassign, viNoLine, word(type), static_cast<uint32_t>(offset));
}
// The keeper is told the index of the record that uses it, read before the append moves the count
// on.
void VI_Code_VarAddr(placeKeeper_interface* variable) {
  uint32_t index = nextIndex();
  append(viOpcode::varaddr, viNoLine, word(variable));
  variable->storeUsage(index);
}
void VI_Code_EffAddr(int32_t offset) {
  append(viOpcode::effaddr, viNoLine, static_cast<uint32_t>(offset));
}
void VI_Code_IndexContent(const basisType_interface* type, int32_t offset) {
  append(viOpcode::indexcontent, viNoLine, word(type), static_cast<uint32_t>(offset));
}
// The record's order differs from the parameters': label first, then value, kind and the keep
// flag. Here the flag is false, so the tested value leaves the operand stack; viStackEffect counts
// -1 for it.
void VI_Code_TestThen(const virCVal* value, LocalLabel* label, virCompKind kind) {
  append(viOpcode::test_then, viNoLine, word(label), word(value), enumeration(kind), viFalse);
}
// With keep true the tested value stays on the operand stack and viStackEffect counts 0.
void VI_Code_TestThenFull(const virCVal* value, LocalLabel* label, virCompKind kind, bool keep) {
  append(viOpcode::test_then, viNoLine, word(label), word(value), enumeration(kind), boolean(keep));
}
void VI_Code_Jmp(LocalLabel* label) {
  append(viOpcode::jmp, viNoLine, word(label));
}
void VI_Code_ClearTop() {
  append(viOpcode::cleartop, viNoLine);
}
// Copies the name, so the caller's text may go away after the call. Room is taken for one unit
// more than the name: "abc" needs (3 + 1) * 2 = 8 bytes.
void VI_Code_ProfileName(std::u16string_view name) {
  auto* text = static_cast<char16_t*>(constantPool().allocate((name.size() + 1) * sizeof(char16_t), 2));
  std::memcpy(text, name.data(), name.size() * sizeof(char16_t));
  // The record stores no length, so this terminating 0 is what marks the end of the text.
  text[name.size()] = 0;
  append(viOpcode::profilename, viNoLine, word(text));
}
void VI_Code_Operation(virOperationKind kind, const basisType_interface* type, bool checkOverflow,
                       viCursor cursor) {
  append(viOpcode::operation, lineOf(cursor), enumeration(kind), word(type), boolean(checkOverflow));
}
// The label goes first in the record, then the kind and the type; viSizeEstimate relies on the
// kind being operand 2 and the type operand 3.
void VI_Code_Comp(virCompKind kind, const basisType_interface* type, LocalLabel* label, viCursor cursor) {
  append(viOpcode::comp, lineOf(cursor), word(label), enumeration(kind), word(type));
}
// Equals VI_Code_CallRunTimeExtended with the mode srm_exceptsavedbyc; the mode is always stored,
// so a reader needs no default of its own.
void VI_Code_CallRunTime(TReferedEntity* routine) {
  append(viOpcode::callruntime, viNoLine, word(routine), enumeration(saveRegistersMode::srm_exceptsavedbyc));
}
void VI_Code_CallRunTime_cursor(TReferedEntity* routine, viCursor cursor) {
  append(viOpcode::callruntime, lineOf(cursor), word(routine),
         enumeration(saveRegistersMode::srm_exceptsavedbyc));
}
void VI_Code_CallRunTimeExtended(TReferedEntity* routine, saveRegistersMode mode) {
  append(viOpcode::callruntime, viNoLine, word(routine), enumeration(mode));
}
void VI_Code_CallRunTimeExtended_cursor(TReferedEntity* routine, saveRegistersMode mode, viCursor cursor) {
  append(viOpcode::callruntime, lineOf(cursor), word(routine), enumeration(mode));
}
void VI_Code_VarCall(bool callNotJump, viCursor cursor) {
  append(viOpcode::varcall, lineOf(cursor), boolean(callNotJump));
}
void VI_Code_MkReturnVal(const basisType_interface* type, viCursor cursor) {
  append(viOpcode::mkreturnval, lineOf(cursor), word(type));
}
void VI_Code_GetReturnVal(const basisType_interface* type) {
  append(viOpcode::getreturnval, viNoLine, word(type));
}
void VI_Code_StackTrap_cursor(LocalLabel* handler, TReferedEntity* routine, viCursor cursor) {
  append(viOpcode::stacktrap, lineOf(cursor), word(handler), word(routine));
}
// The convention is reduced to one flag: false for cc_ravave and true for any other, so the
// translator cannot tell the others apart.
void VI_Code_VirtCall(int32_t slotOffset, eTree::eCallingConvention convention, viCursor cursor) {
  append(viOpcode::virtcall, lineOf(cursor), static_cast<uint32_t>(slotOffset),
         boolean(convention != eTree::eCallingConvention::cc_ravave));
}
// Without line-number information nothing is appended, so the indexes of later records depend on
// that setting.
void VI_Code_ProgramCounter(eAddressRange_interface* range, eAddressRange::startOrEndKind kind) {
  if (!currentGeneratorFlags().debugLineNumbers) return;
  append(viOpcode::programcounter, viNoLine, word(range), enumeration(kind));
}
// Reported as a binding, not a usage, because this record gives the variable its value;
// VI_Code_LocalCut and VI_Code_CheckESP report usages.
void VI_Code_SaveESP(placeKeeper_interface* variable) {
  uint32_t index = nextIndex();
  append(viOpcode::saveesp, viNoLine, word(variable));
  variable->storeBinding(index);
}
// An adjustment by 0 bytes would change nothing, so it gets no record. Otherwise the kind and the
// amount go into the pool and the record holds only their address.
void VI_Code_AdjustESP_AbsoluteValue(uint32_t byteCount) {
  if (byteCount == 0) return;
  append(viOpcode::adjustesp, viNoLine,
         word(make(virAdjustESPInfo{adjustKind::absolutevalue, static_cast<int32_t>(byteCount)})));
}
// Unlike the absolute form, an offset of 0 is still recorded: it names a position in the frame,
// not an amount to move by.
void VI_Code_AdjustESP_FrameOffset(int32_t frameOffset) {
  append(viOpcode::adjustesp, viNoLine, word(make(virAdjustESPInfo{adjustKind::frameoffset, frameOffset})));
}
void VI_Code_LocalCut(placeKeeper_interface* mark, TReferedEntity* routine) {
  uint32_t index = nextIndex();
  append(viOpcode::localcut, viNoLine, word(mark), word(routine));
  mark->storeUsage(index);
}
void VI_Code_LocalCut_cursor(placeKeeper_interface* mark, TReferedEntity* routine, viCursor cursor) {
  uint32_t index = nextIndex();
  append(viOpcode::localcut, lineOf(cursor), word(mark), word(routine));
  mark->storeUsage(index);
}
void VI_Code_FinishParameters() {
  append(viOpcode::finishparameters, viNoLine);
}
void VI_Code_FillMemory(const virCVal* value, uint32_t count) {
  append(viOpcode::fillmemory, viNoLine, word(value), count);
}
void VI_Code_CheckBacktrackingPresence(TReferedEntity* routine, LocalLabel* label) {
  append(viOpcode::checkbacktrackingpresence, viNoLine, word(label), word(routine));
}
void VI_Code_CheckESP(placeKeeper_interface* savedStack, TReferedEntity* errorRoutine) {
  uint32_t index = nextIndex();
  append(viOpcode::checkesp, viNoLine, word(savedStack), word(errorRoutine));
  savedStack->storeUsage(index);
}
// The argument is a plain line, not a cursor: it is neither shifted nor dropped when line-number
// information is off.
void VI_Code_LineNo(uint32_t line) {
  append(viOpcode::nop, line);
}
void VI_Code_FrameValue(const basisType_interface* type, int32_t offset, bool relativeToEbp) {
  append(viOpcode::framevalue, viNoLine, word(type), static_cast<uint32_t>(offset), boolean(relativeToEbp));
}
void VI_Code_TransferParameter(const basisType_interface* type, int32_t offset) {
  append(viOpcode::transferparameter, viNoLine, word(type), static_cast<uint32_t>(offset));
}
void VI_Code_TransferParameter_cursor(const basisType_interface* type, int32_t offset, viCursor cursor) {
  append(viOpcode::transferparameter, lineOf(cursor), word(type), static_cast<uint32_t>(offset));
}
void VI_Code_AvoidStackOptimization() {
  append(viOpcode::avoidstackoptimization, viNoLine);
}
void VI_Code_LocalSubroutine_Call(LocalLabel* label) {
  append(viOpcode::localsubroutine_call, viNoLine, word(label));
}
// The return address may be absent: the opcode table lists this operand as optional, and a null
// keeper simply becomes a zero word.
void VI_Code_LocalSubroutine_Entry(LocalLabel* label, placeKeeper_interface* returnAddress) {
  append(viOpcode::localsubroutine_entry, viNoLine, word(label), word(returnAddress));
}
void VI_Code_LocalSubroutine_Return(placeKeeper_interface* returnAddress) {
  append(viOpcode::localsubroutine_return, viNoLine, word(returnAddress));
}
void VI_Code_JumpTable(TReferedEntity* table) {
  append(viOpcode::jumptable, viNoLine, word(table));
}
void VI_Code_CheckBound(TReferedEntity* bounds) {
  append(viOpcode::checkbound, viNoLine, word(bounds));
}
void VI_Code_DefineReferedEntity(TReferedEntity* entity) {
  append(viOpcode::definereferedentity, viNoLine, word(entity));
}
void VI_Code_DefineReferedEntity_cursor(TReferedEntity* entity, viCursor cursor) {
  append(viOpcode::definereferedentity, lineOf(cursor), word(entity));
}
void VI_Code_SetOrGetTLS(tlsDataAction action) {
  append(viOpcode::setorgettls, viNoLine, enumeration(action));
}
void VI_Code_MachineInstruction(std::span<const uint8_t> bytes) {
  // The operand points at the bytes, which follow their 32-bit size word (size + 4).
  auto* block = static_cast<uint8_t*>(constantPool().allocate(bytes.size() + 4, 4));
  // The size counts its own four bytes: three instruction bytes give 7.
  uint32_t sizeWord = static_cast<uint32_t>(bytes.size() + 4);
  // Written byte by byte, lowest first, so 7 becomes 07 00 00 00 whatever the byte order of the
  // host.
  for (int i = 0; i < 4; ++i) block[i] = static_cast<uint8_t>(sizeWord >> (8 * i));
  // An empty span may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!bytes.empty()) std::memcpy(block + 4, bytes.data(), bytes.size());
  append(viOpcode::machineinstruction, viNoLine, word(block + 4));
}
void VI_Code_UpdateFrameSize(int32_t bytes) {
  append(viOpcode::updateframesize, viNoLine, static_cast<uint32_t>(bytes));
}
void VI_Code_NumericConvert(const basisType_interface* from, const basisType_interface* to) {
  append(viOpcode::numericconvert, viNoLine, word(from), word(to));
}

const virCVal* VI_MkCVal_DWord(uint32_t value) {
  return makeConstant(uint32Type(), {cValKind::intg, value});
}
const virCVal* VI_MkCVal_DWordWithBasisType(uint32_t value, const basisType_interface* type) {
  return makeConstant(type, {cValKind::intg, value});
}
// The bit pattern is kept and the signed type gives it its meaning: -1 is stored as 0xFFFFFFFF,
// the same content that VI_MkCVal_DWord makes for 4294967295.
const virCVal* VI_MkCVal_Integer(int32_t value) {
  return makeConstant(int32Type(), {cValKind::intg, static_cast<uint32_t>(value)});
}
const virCVal* VI_MkCVal_Char(char16_t unit, const basisType_interface* type) {
  return makeConstant(type, {cValKind::chc, unit});
}
// The kind and the member must be set together, as readers choose the member by the kind.
const virCVal* VI_MkCVal_Float8(double value, const basisType_interface* type) {
  cValContent content{cValKind::realc};
  content.real = value;
  return makeConstant(type, content);
}
const virCVal* VI_MkCVal_ReferedEntity(TReferedEntity* entity) {
  return VI_MkCVal_ReferedEntityWithBasisType(entity, uint32Type());
}
// The content holds the entity itself, not an address, so the entity must outlive the constant.
const virCVal* VI_MkCVal_ReferedEntityWithBasisType(TReferedEntity* entity, const basisType_interface* type) {
  cValContent content{cValKind::lbladdr};
  content.entity = entity;
  return makeConstant(type, content);
}
// An ordinary unsigned constant: readers cannot tell it from one made by VI_MkCVal_DWord with the
// same value.
const virCVal* VI_MkCVal_ErroneousValue() {
  return VI_MkCVal_DWord(0xCCCCCCCC);
}
// The kind intg64, not the type, is what makes viSizeEstimate allow 24 bytes for loading this
// constant.
const virCVal* VI_MkCVal_Int64(int64_t value, const basisType_interface* type) {
  cValContent content{cValKind::intg64};
  content.value64 = value;
  return makeConstant(type, content);
}

// Call it only once the translator is done with the buffered records: their constants, adjustment
// infos, profile names and instruction bytes all lie in this pool.
void VI_ReleaseConstants() {
  constantPool().release();
}

} // namespace cvx::cgen
