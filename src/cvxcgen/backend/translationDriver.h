// The translation driver and its machine model (private to the back end). GEN_Trans6X walks the
// buffered records of one predicate once; translators read their record, may look ahead and
// consume following records, and emit x86 code through the helpers here. The operand stack of the
// virtual machine is held in registers (a 64-bit value in a pair, reals on the x87 stack) and
// spilled onto the machine stack, deepest first, when registers run out and before control moves.
#pragma once

#include "cvxcgen/backend/backendError.h"
#include "cvxcgen/backend/generatorSettings.h"
#include "cvxcgen/backend/localLabel.h"
#include "cvxcgen/backend/placeKeeper_interface.h"
#include "cvxcgen/backend/referedEntity.h"
#include "cvxcgen/backend/viOpcodeTable.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace cvx::cgen {

class placeKeeper_interface;
class ISegment;
class TSegment;

namespace reg {
constexpr int eax = 0, ecx = 1, edx = 2, ebx = 3, esp = 4, ebp = 5, esi = 6, edi = 7, none = 8;
}

// One entry of the operand stack.
struct stackEntry {
  enum class where : uint8_t { registers, spilled, fpu };
  where place = where::registers;
  bool wide = false; // a 64-bit value: low in `low`, high in `high`
  int8_t low = reg::none;
  int8_t high = reg::none;
};

// What a register is known to hold besides its operand-stack entry: a 32-bit constant, or the
// zero-extended value of a frame variable (its frame offset and width). Memory variables are never
// cached.
struct registerCache {
  enum class kind : uint8_t { nothing, constant, frameVariable };
  kind what = kind::nothing;
  uint8_t bytes = 4;
  int32_t value = 0;
  bool operator==(const registerCache&) const = default;
};
using registerCaches = std::array<registerCache, 8>;

// What the code jumping to a local label (or falling into it) agrees on: the operand stack's places
// and the registers' cached knowledge that holds on every path seen so far.
struct labelState {
  std::vector<stackEntry> stack;
  registerCaches cache{};
  bool spilledLayout = true; // every entry spilled (labels some jump reaches in a longer sequence)
};

// A memory operand of a translator: [base + displacement] or [entity + displacement].
struct memoryRef {
  int base = reg::none;
  int32_t displacement = 0;
  TReferedEntity* entity = nullptr;
  memoryRef plus(int32_t bytes) const { return {base, displacement + bytes, entity}; }
};

class translationDriver {
public:
  translationDriver(std::span<virtualInstructionRecord> records, const generatorSettings& settings,
                    const generatorFlags& flags);
  void run();

  // --- the records ---
  std::span<virtualInstructionRecord> records() const { return records_; }
  size_t currentIndex() const { return index_; }
  // The index of the k-th record after `from` that is not a programcounter or nop, or records().size().
  // Inline, as the next two: the translators ask at nearly every record.
  size_t nextSignificant(size_t from, int k = 1) const {
    size_t i = from;
    for (; k > 0; --k) {
      if (i >= records_.size()) return records_.size();
      i = following_[i];
    }
    return i;
  }
  // Makes the record a nop (a translator that took over what it does); look-ahead skips it then.
  void turnIntoNop(size_t index);
  virtualInstructionRecord* peek(int k = 1);
  // Consumes the records after the current one up to and including `last` (their lines recorded,
  // programcounter records among them translated).
  void consumeThrough(size_t last);
  // Translation resumes at `index` (used after records were exchanged).
  void resumeAt(size_t index) { resume_ = index; }

  // --- predicate state ---
  const generatorSettings& settings() const { return settings_; }
  const generatorFlags& flags() const { return flags_; }
  bool dead = false;
  // After a jmp that jumped: the records up to the next label are still translated, but control
  // does not fall from them into that label.
  bool unreachable = false;
  bool usesFramePointer = false;
  bool registersSaved = false; // ebx, esi, edi pushed by a C-style prologue
  bool profiling = false;
  uint32_t argumentSize = 0;
  bool ownConvention = true;
  int32_t frameOffsetBase = 0;
  void forgetStackAdjustment() { adjustmentEnd_ = UINT32_MAX; }
  // Emits add esp, n merged with a directly preceding short add esp.
  void adjustStack(int32_t bytes);
  // Removes a directly preceding short add esp (for code that resets esp anyway).
  void dropPrecedingAdjustment();

  // --- the operand stack ---
  size_t depth() const { return stack_.size(); }
  stackEntry& entryAt(size_t fromTop) { return stack_[stack_.size() - 1 - fromTop]; }
  // The entry at depth k (0 = top) brought into registers.
  stackEntry& load(size_t fromTop);
  // A register that holds no entry and is not reserved; spills when none is free.
  int allocate(bool byteCapable = false);
  void reserve(int r) { reserved_[r] = true; }
  void release(int r) { reserved_[r] = false; }
  bool holdsEntry(int r) const;
  bool isFree(int r) const { return !holdsEntry(r) && !reserved_[r] && allocatable(r); }
  void pushRegister(int r);
  void pushPair(int low, int high);
  void pushFpu();
  void pop();
  // Makes the entry at depth k the only user of its register(s), copying when shared.
  void ownEntry(size_t fromTop, bool byteCapable = false);
  // Moves the register's users to another register (emits the move).
  void evict(int r);
  void spillAll();
  // The register's cached knowledge (and a variable living in it) is dropped.
  void invalidate(int r);
  // Cached knowledge: the register that holds `wanted` (not reserved), or reg::none.
  int cachedRegister(const registerCache& wanted) const;
  // Records what r holds (the same knowledge is dropped from every other register).
  void remember(int r, const registerCache& what);
  void forget(int r) { cache_[r] = {}; }
  // A store to the frame bytes [offset, offset + bytes), or through an address (anywhere).
  void storedToFrame(int32_t offset, uint32_t bytes);
  void storedThroughAddress();
  void invalidateAll();
  void invalidateCallerSaved();
  // A contract of the compiler: no entry in these registers.
  void assertNoEntriesIn(std::initializer_list<int> registers, const char* what);
  void noteVariableRegister(int r, placeKeeper_interface* variable) { variableIn_[r] = variable; }
  placeKeeper_interface* variableIn(int r) const { return variableIn_[r]; }

  // --- labels ---
  // Jumps to a local label: `shortOpcode` is EB (jmp), E8 (call) or 70+cc (conditional).
  void jumpToLabel(uint8_t shortOpcode, LocalLabel& label);
  void defineLabel(LocalLabel& label);
  // Brings the operand stack into the place its label expects (recording it on the first jump) and
  // merges the cached knowledge into the label's. Emits only flag-preserving code (mov, xchg, push,
  // pop), so it may stand between a comparison and its conditional jump.
  void noteJumpTo(LocalLabel& label);
  // A return point (of a call, a backtrack point or a trap): everything spilled, nothing known.
  void noteReturnPoint(LocalLabel& label);
  // Whether the label keeps operand-stack entries in registers (no longer sequence jumps to it).
  bool keepsRegisters(const LocalLabel& label) const {
    return label.reachedBySimpleJump && !label.reachedWithAllSpilled;
  }
  // Code bytes that joining a label may add at a record, for the operand stack depth there.
  static uint32_t joinAllowance(size_t depth) {
    return depth == 0 ? 0 : 32 + 2 * static_cast<uint32_t>(depth);
  }
  // Whether every operand-stack entry outside the x87 stack is in registers and they need at most
  // three words: then ebx, esi and edi, which the kernel's routines keep, can hold them.
  bool entriesFitSavedRegisters() const;
  // Brings every operand-stack entry (none spilled, at most three words) into ebx, esi and edi.
  void keepEntriesInSavedRegisters();
  // The words the spilled entries take on the machine stack.
  uint32_t spilledWords() const;

  // --- emission ---
  uint32_t offset() const;
  void emit(std::initializer_list<uint8_t> bytes);
  void emit8(int32_t value);
  void emit16(int32_t value);
  void emit32(int32_t value);
  void emitFixUp(TReferedEntity* entity, int32_t addend, bool relative);
  // ModRM (with SIB and displacement) of a memory operand, register field `field`.
  void emitMemory(uint8_t field, const memoryRef& operand);
  // The ModRM byte of a register-to-register form.
  void emitRegisters(uint8_t field, int rm) { emit8(0xC0 | field << 3 | rm); }
  // Where a variable's stack place is addressed, and its place as a memory operand.
  memoryRef stackPlace(int32_t offset) const {
    if (usesFramePointer) return {reg::ebp, offset, nullptr};
    // Without a frame pointer esp stays where the prologue left it: offset 4 (the return address)
    // is [esp], unless ebx, esi and edi were saved below it.
    return {reg::esp, offset - 4 + (registersSaved ? 12 : 0), nullptr};
  }
  // With `frameOffset`, also the variable's frame offset when it lives in the frame (none
  // otherwise), from the same look at its place.
  memoryRef variablePlace(placeKeeper_interface* variable, int* registerPlace,
                          std::optional<int32_t>* frameOffset = nullptr) const {
    *registerPlace = reg::none;
    if (frameOffset) frameOffset->reset();
    const placeKeeper::place& place = variable->getPlace();
    if (const auto* stack = std::get_if<placeKeeper::stack>(&place)) {
      if (frameOffset) *frameOffset = stack->offset;
      return stackPlace(stack->offset);
    }
    if (const auto* memory = std::get_if<placeKeeper::memory>(&place))
      return {reg::none, memory->offset, memory->entity};
    *registerPlace = static_cast<int>(std::get<placeKeeper::register_>(place).number);
    backendAssert(*registerPlace < 8, "a register place needs a register 0-7");
    return {};
  }
  // The overflow check after an arithmetic instruction.
  void overflowCheck(bool signedType);
  std::string predicateName() const;

private:
  bool allocatable(int r) const;
  void spillDeepest();
  void unspillTop();

  std::span<virtualInstructionRecord> records_;
  const generatorSettings& settings_;
  const generatorFlags& flags_;
  TSegment* segment_; // the current segment, where the code goes (emitted into without virtual calls)
  size_t index_ = 0;
  size_t resume_ = SIZE_MAX;
  std::vector<stackEntry> stack_;
  std::array<bool, 8> reserved_{};
  std::array<placeKeeper_interface*, 8> variableIn_{};
  uint32_t adjustmentEnd_ = UINT32_MAX;
  int32_t adjustmentAmount_ = 0;
  registerCaches cache_{};
  // What holds at each label met so far (see LocalLabel::stateOwner), in the order met. The
  // table and its entries keep their room from predicate to predicate.
  std::vector<labelState>& labelStates_;
  size_t labelStatesInUse_ = 0;
  uint32_t number_; // this driver's number among all drivers made, never 0
  labelState* stateAt(const LocalLabel& label) {
    return label.stateOwner == number_ ? &labelStates_[label.stateIndex] : nullptr;
  }
  // The label's new state: the layout given, the operand stack and the registers' knowledge as
  // they are now.
  labelState& addStateAt(LocalLabel& label, bool spilledLayout);
  // Per record, the index of the next record that look-ahead does not skip (records().size() when
  // none): found once per predicate, as every translator looks ahead.
  std::vector<uint32_t> following_;
  // One walk from the last record to the first: `following_`, and how the predicate reaches each
  // label its records name (the label's facts, cleared of an earlier predicate's). True when a
  // label is defined directly before a jmp to another label, which the pre-pass takes out.
  bool scanRecords();
  // The facts the jump at `index` (a record whose operand 1 is a label it refers to) gives its
  // label; `next` is the next significant record after it.
  void classifyJump(size_t index, LocalLabel& label, size_t next);
  void recordLine(const virtualInstructionRecord& record);
  void prePass();
  // The stack made fit to be a label's layout: no register shared, at most four register words.
  void normalizeForLabel();
  void reconcile(const std::vector<stackEntry>& target);
  void endRegisterVariables();
  size_t spilledEntries() const;
};

// Per-predicate state kept between GEN_beginPredicate and GEN_endPredicate.
struct predicateState {
  TReferedEntity* entry = nullptr;
  uint32_t frameSize = 0;
  bool usesFramePointer = false;
  uint32_t startOffset = 0;
  uint32_t lastLine = viNoLine;
  std::vector<LocalLabel*> referencedLabels; // labels jumped to, checked at the end
};
predicateState& currentPredicate();
// "predicate NAME" of the predicate being translated, for messages.
std::string currentPredicateName();

// Called by the driver after each translator with the records it covered, the bytes it emitted and
// the operand stack's depth before it (for tests that check the size estimates); null by default.
using translationObserver = void (*)(size_t firstRecord, size_t lastRecord, uint32_t bytes,
                                     size_t depthBefore);
void setTranslationObserver(translationObserver observer);

} // namespace cvx::cgen
