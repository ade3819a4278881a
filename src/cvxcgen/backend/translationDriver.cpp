// The translation driver: unit settings, predicate bracketing, the label pre-pass, the pass over
// the records with dead-code suppression and line-number entries, jumps to local labels, and the
// exported helpers of the compiler's variable analysis.
#include "cvxcgen/backend/translationDriver.h"

#include "cvxcgen/backend/backendError.h"
#include "cvxcgen/backend/compilerOptions_interface.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/lineNumberRecord.h"
#include "cvxcgen/backend/modRM.h"
#include "cvxcgen/backend/tSegment.h"
#include "cvxcgen/backend/translation.h"
#include "cvxcgen/backend/viBuffer.h"
#include "cvxcgen/backend/viCode.h"
#include "cvxcgen/backend/x86Encoder.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace cvx::cgen {

namespace {
generatorSettings& settingsStore() {
  static generatorSettings settings;
  return settings;
}
generatorFlags& flagsStore() {
  return generatorFlagsState::theFlags;
}
translationObserver& observerStore() {
  static translationObserver observer = nullptr;
  return observer;
}

bool translatedWhenDead(viOpcode opcode) {
  return opcode == viOpcode::lbldef || opcode == viOpcode::programcounter ||
         opcode == viOpcode::localsubroutine_entry || opcode == viOpcode::definereferedentity;
}

bool ignoredByLookAhead(viOpcode opcode) {
  return opcode == viOpcode::programcounter || opcode == viOpcode::nop;
}

constexpr uint32_t shortJumpReach = 80; // sum of estimates up to which a forward jump is short
} // namespace

void GEN_Initiate(const generatorSettings& settings) {
  settingsStore() = settings;
  static_cast<unitSettings&>(currentUnitSettings()) = settings;
  generatorFlags flags;
  if (const compilerOptions_interface* options = settings.options) {
    flags.debugLineNumbers = options->get_IsDebugLineNo();
    flags.debugFull = options->get_IsDebugFull();
    flags.checkCCCC = options->get_IsCheckCCCC();
    flags.inlineBacktracking = options->get_IsOptimizeBackTracking();
    flags.optimizeSize = options->get_IsOptimizeSize();
  }
  flagsStore() = flags;
  VI_ReleaseConstants();
}

const generatorSettings& currentGeneratorSettings() {
  return settingsStore();
}

namespace {
// Constant-initialised: asked for at every record translated, it needs no guard of first use.
constinit predicateState thePredicate;
} // namespace

predicateState& currentPredicate() {
  return thePredicate;
}

void setTranslationObserver(translationObserver observer) {
  observerStore() = observer;
}

void GEN_beginPredicate(TReferedEntity* entry, uint32_t frameSize, std::u16string_view,
                        bool usesFramePointer) {
  predicateState& state = currentPredicate();
  // As new, but the label list keeps its memory for the next predicate.
  state.entry = entry;
  state.frameSize = frameSize;
  state.usesFramePointer = usesFramePointer;
  state.startOffset = 0;
  state.lastLine = viNoLine;
  state.referencedLabels.clear();
  P6_EMIT_Pad(0);
  state.startOffset = currentSegment().getPosition();
}

void GEN_Trans6X() {
  translationDriver driver(viBufferedRecords(), settingsStore(), flagsStore());
  try {
    driver.run();
  } catch (const backendError& error) {
    throw backendError(driver.predicateName() + ": " + error.what());
  }
}

void GEN_endPredicate(std::u16string_view sourceFileName) {
  predicateState& state = currentPredicate();
  for (LocalLabel* label : state.referencedLabels)
    if (!label->defined) {
      throw backendError(currentPredicateName() + ": a label jumped to is never defined");
    }
  if (state.entry != nullptr)
    closeLineNumberRecord(*state.entry, sourceFileName, currentSegment().getPosition() - state.startOffset);
  state.entry = nullptr;
  state.lastLine = viNoLine;
  state.referencedLabels.clear();
}

int VariableAnalyze(uint32_t first, uint32_t last) {
  std::span<virtualInstructionRecord> records = viBufferedRecords();
  backendAssert(first < records.size() && last < records.size(), "instruction index out of range");
  if (records[first].opcode == viOpcode::saveesp) return 0;
  for (uint32_t i = first + 1; i < last; ++i) {
    viOpcode opcode = records[i].opcode;
    if (opcode != viOpcode::programcounter && opcode != viOpcode::nop && opcode != viOpcode::jumptable &&
        opcode != viOpcode::checkbound)
      return 0;
  }
  for (uint32_t i : {first, last}) {
    records[i].opcode = viOpcode::nop;
    records[i].line = viNoLine;
  }
  return 1;
}

int VariableCanBeReused(placeKeeper_interface* variable, uint32_t from, uint32_t count) {
  std::span<virtualInstructionRecord> records = viBufferedRecords();
  for (uint32_t i = from; i < count && i < records.size(); ++i) {
    switch (records[i].opcode) {
    case viOpcode::stackback2:
    case viOpcode::stackback3:
    case viOpcode::backentry:
    case viOpcode::avoidstackoptimization:
    case viOpcode::localsubroutine_entry:
    case viOpcode::localsubroutine_return:
      return 0;
    case viOpcode::varaddr:
      if (records[i].variable(1) == variable) return 0;
      break;
    default:
      break;
    }
  }
  return 1;
}

int VariableCanBeAllocatedInRegister(placeKeeper_interface*, uint32_t, uint32_t) {
  return 1;
}

int32_t Double2Real(double value) {
  float rounded = static_cast<float>(value);
  int32_t bits;
  std::memcpy(&bits, &rounded, 4);
  return bits;
}

// --- the driver ---

namespace {
// The current segment as the one kind of segment there is (segment.h): the driver's bytes then go
// to it without a virtual call each.
TSegment* codeSegment() {
  return static_cast<TSegment*>(&currentSegment());
}
} // namespace

namespace {
uint32_t driversMade = 0;
// One predicate is translated at a time: its driver takes over the label states' room.
std::vector<labelState>& keptLabelStates() {
  static std::vector<labelState> states;
  return states;
}
uint32_t nextDriverNumber() {
  if (++driversMade == 0) ++driversMade; // 0 marks a label no driver has met
  return driversMade;
}
} // namespace

translationDriver::translationDriver(std::span<virtualInstructionRecord> records,
                                     const generatorSettings& settings, const generatorFlags& flags)
    : records_(records), settings_(settings), flags_(flags), segment_(codeSegment()),
      labelStates_(keptLabelStates()), number_(nextDriverNumber()) {}

labelState& translationDriver::addStateAt(LocalLabel& label, bool spilledLayout) {
  label.stateOwner = number_;
  label.stateIndex = static_cast<uint32_t>(labelStatesInUse_);
  if (labelStatesInUse_ == labelStates_.size()) labelStates_.emplace_back();
  labelState& state = labelStates_[labelStatesInUse_++];
  state.stack.assign(stack_.begin(), stack_.end());
  state.cache = cache_;
  state.spilledLayout = spilledLayout;
  return state;
}

std::string translationDriver::predicateName() const {
  return currentPredicateName();
}

std::string currentPredicateName() {
  const TReferedEntity* entry = currentPredicate().entry;
  if (entry == nullptr || !entry->named) return "predicate";
  std::string name;
  for (char16_t unit : entry->name) name += unit < 0x80 ? static_cast<char>(unit) : '?';
  return "predicate " + name;
}

namespace {
uint32_t scansMade = 0;
uint32_t nextScanNumber() {
  if (++scansMade == 0) ++scansMade; // 0 marks a label no scan has met
  return scansMade;
}

// A comparison that takes more than one jump to its label.
bool longComparison(const basisType_interface* type) {
  using U = basicTypes::unifyOperationKind;
  U unify = type->getUnifyOperationKind();
  return unify == U::unifyas_string || unify == U::unifyas_string8 || unify == U::unifyas_binary ||
         type->getSize() == basisType::size::bit_64_size;
}
} // namespace

bool translationDriver::scanRecords() {
  backendAssert(records_.size() < UINT32_MAX, "too many virtual instructions in one predicate");
  following_.resize(records_.size());
  const uint32_t scan = nextScanNumber();
  bool labelBeforeJump = false;
  auto next = static_cast<uint32_t>(records_.size());
  for (size_t i = records_.size(); i-- > 0;) {
    const virtualInstructionRecord& record = records_[i];
    following_[i] = next;
    const viOpcodeRow& row = viOpcodeInfo(record.opcode);
    if (row.operands[0] == viOperandKind::label) {
      LocalLabel* label = record.label(1);
      // What an earlier predicate found goes when the walk first meets the label, which is at its
      // last mention: every fact of this predicate is set at or before that record.
      if (label->factsScan != scan) {
        label->factsScan = scan;
        label->reachedBySimpleJump = false;
        label->reachedWithAllSpilled = false;
        label->lastReference = 0;
      }
      if (record.opcode == viOpcode::localsubroutine_entry) label->reachedWithAllSpilled = true;
      if (record.opcode == viOpcode::lbldef && i + 1 < records_.size() &&
          records_[i + 1].opcode == viOpcode::jmp && records_[i + 1].label(1) != label)
        labelBeforeJump = true;
      if (row.labelOperand) classifyJump(i, *label, next);
    }
    if (!ignoredByLookAhead(record.opcode)) next = static_cast<uint32_t>(i);
  }
  return labelBeforeJump;
}

// A label keeps operand-stack entries in registers when only jmp and the one-jump comparisons
// reach it; every other jump (return points, local subroutines, the longer comparison sequences)
// reaches it with everything spilled.
void translationDriver::classifyJump(size_t index, LocalLabel& label, size_t next) {
  const virtualInstructionRecord& record = records_[index];
  if (label.lastReference == 0) label.lastReference = index; // the walk goes backwards
  bool simple = record.opcode == viOpcode::jmp ||
                (record.opcode == viOpcode::comp && !longComparison(record.basis(3))) ||
                (record.opcode == viOpcode::test_then && !longComparison(record.constant(2)->basisType));
  if (simple) {
    label.reachedBySimpleJump = true;
    return;
  }
  label.reachedWithAllSpilled = true;
  // A test_then may take over the target of a jmp after it (which the walk has met already).
  if (record.opcode == viOpcode::test_then && next < records_.size() &&
      records_[next].opcode == viOpcode::jmp)
    records_[next].label(1)->reachedWithAllSpilled = true;
}

void translationDriver::turnIntoNop(size_t index) {
  records_[index].opcode = viOpcode::nop;
  // The records whose next significant record it was now skip it too.
  for (size_t i = index; i-- > 0 && following_[i] == index;) following_[i] = following_[index];
}

virtualInstructionRecord* translationDriver::peek(int k) {
  size_t i = nextSignificant(index_, k);
  return i < records_.size() ? &records_[i] : nullptr;
}

void translationDriver::recordLine(const virtualInstructionRecord& record) {
  predicateState& state = currentPredicate();
  if (record.line == viNoLine || record.line == state.lastLine || state.entry == nullptr) return;
  state.lastLine = record.line;
  addLineNumberEntry(*state.entry, offset(), record.line);
}

namespace {
size_t consumedUpTo = 0; // the last record the running translator consumed
}

void translationDriver::consumeThrough(size_t last) {
  for (size_t i = consumedUpTo + 1; i <= last && i < records_.size(); ++i) {
    recordLine(records_[i]);
    if (records_[i].opcode == viOpcode::programcounter)
      viOpcodeInfo(viOpcode::programcounter).translator(*this, records_[i]);
  }
  if (last > consumedUpTo) consumedUpTo = last;
}

void translationDriver::prePass() {
  // Each label defined directly before a jmp to another label stands for that label; chains are
  // followed to their end (a cycle of such labels is left alone).
  std::unordered_map<LocalLabel*, LocalLabel*> target;
  for (size_t i = 0; i + 1 < records_.size(); ++i)
    if (records_[i].opcode == viOpcode::lbldef && records_[i + 1].opcode == viOpcode::jmp &&
        records_[i].label(1) != records_[i + 1].label(1))
      target.emplace(records_[i].label(1), records_[i + 1].label(1));
  if (target.empty()) return;
  auto resolve = [&](LocalLabel* label) -> LocalLabel* {
    LocalLabel* end = label;
    for (size_t steps = 0; steps <= target.size(); ++steps) {
      auto found = target.find(end);
      if (found == target.end()) return end;
      end = found->second;
    }
    return label; // a cycle
  };
  for (virtualInstructionRecord& record : records_) {
    if (record.opcode == viOpcode::lbldef) {
      if (target.count(record.label(1)) != 0 && resolve(record.label(1)) != record.label(1))
        record.opcode = viOpcode::nop; // keeps its line
      continue;
    }
    if (viOpcodeInfo(record.opcode).labelOperand)
      record.operand[0] = reinterpret_cast<uintptr_t>(resolve(record.label(1)));
  }
}

void translationDriver::run() {
  if (scanRecords()) {
    prePass();
    scanRecords(); // the jumps and labels as the pre-pass left them
  }
  dead = false;
  usesFramePointer = currentPredicate().usesFramePointer;
  index_ = 0;
  while (index_ < records_.size()) {
    virtualInstructionRecord& record = records_[index_];
    recordLine(record);
    consumedUpTo = index_;
    resume_ = SIZE_MAX;
    uint32_t before = offset();
    size_t first = index_;
    size_t depthBefore = stack_.size();
    if (!dead || translatedWhenDead(record.opcode)) viOpcodeInfo(record.opcode).translator(*this, record);
    if (resume_ != SIZE_MAX) {
      index_ = resume_;
      continue;
    }
    if (observerStore() != nullptr) {
      uint32_t after = offset();
      observerStore()(first, consumedUpTo, after > before ? after - before : 0, depthBefore);
    }
    index_ = consumedUpTo + 1;
  }
}

// --- jumps and labels ---

void translationDriver::jumpToLabel(uint8_t shortOpcode, LocalLabel& label) {
  bool isCall = shortOpcode == 0xE8;
  auto emitNear = [&] {
    if (shortOpcode == 0xEB)
      emit({0xE9});
    else if (isCall)
      emit({0xE8});
    else
      emit({0x0F, static_cast<uint8_t>(shortOpcode + 0x10)});
  };
  if (label.defined) {
    backendAssert(label.segment == &currentSegment(), "jump to a label of another segment");
    int64_t distance = int64_t(label.offset) - int64_t(offset());
    if (!isCall && distance >= -126 && distance <= 0) {
      emit8(shortOpcode);
      return emit8(static_cast<int32_t>(distance - 2));
    }
    int64_t length = shortOpcode == 0xEB || isCall ? 5 : 6;
    emitNear();
    return emit32(static_cast<int32_t>(distance - length));
  }
  bool shortForm = false;
  if (!isCall) {
    uint32_t sum = 0;
    shortForm = true;
    size_t depth = stack_.size(); // the operand stack's depth at each record on the way
    for (size_t i = index_; i < records_.size(); ++i) {
      const virtualInstructionRecord& record = records_[i];
      bool definesTarget =
          (record.opcode == viOpcode::lbldef || record.opcode == viOpcode::localsubroutine_entry) &&
          record.label(1) == &label;
      if (definesTarget) break;
      if (i > index_) {
        if (record.opcode == viOpcode::lbldef) {
          if (const labelState* known = stateAt(*record.label(1))) depth = known->stack.size();
        }
        // Joining a label may move, spill or reload the entries.
        if (viJoinsLabel(record.opcode)) sum += joinAllowance(depth);
        depth = static_cast<size_t>(std::max<long>(0, static_cast<long>(depth) + viStackEffect(record)));
      }
      sum += viSizeEstimate(record);
      if (sum > shortJumpReach) {
        shortForm = false;
        break;
      }
    }
  }
  label.segment = &currentSegment();
  currentPredicate().referencedLabels.push_back(&label);
  if (shortForm) {
    emit8(shortOpcode);
    label.pending.push_back({LocalLabel::referenceKind::relative8, offset()});
    return emit8(0);
  }
  emitNear();
  label.pending.push_back({LocalLabel::referenceKind::relative32, offset()});
  emit32(0);
}

void translationDriver::noteJumpTo(LocalLabel& label) {
  labelState* found = stateAt(label);
  if (found == nullptr) {
    const bool spilledLayout = !keepsRegisters(label);
    if (spilledLayout)
      spillAll();
    else
      normalizeForLabel();
    addStateAt(label, spilledLayout);
    return;
  }
  labelState& state = *found;
  if (state.spilledLayout) {
    backendAssert(state.stack.size() == stack_.size(), "inconsistent operand stack at a label");
    spillAll();
  }
  reconcile(state.stack);
  for (int r = 0; r < 8; ++r)
    if (!(state.cache[r] == cache_[r])) state.cache[r] = {};
}

void translationDriver::noteReturnPoint(LocalLabel& label) {
  spillAll();
  labelState* found = stateAt(label);
  if (found == nullptr) {
    addStateAt(label, true).cache = {};
    return;
  }
  reconcile(found->stack);
  found->cache = {};
}

void translationDriver::defineLabel(LocalLabel& label) {
  if (!dead && !unreachable) {
    endRegisterVariables();
    noteJumpTo(label); // the fall-through path joins like a jump
  }
  labelState* found = stateAt(label);
  if (found != nullptr) {
    stack_ = found->stack;
    cache_ = found->cache;
  } else { // dead, and reached only by jumps still to come, which must agree with this
    stack_.clear();
    cache_ = {};
    found = &addStateAt(label, !keepsRegisters(label));
  }
  // A jump back to the label from code still to come may bring other register contents.
  if (label.lastReference > index_) {
    cache_ = {};
    found->cache = {};
  }
  reserved_ = {};
  dead = false;
  unreachable = false;
  defineLocalLabel(label);
  forgetStackAdjustment();
}

// --- emission ---

uint32_t translationDriver::offset() const {
  return segment_->getPosition();
}
void translationDriver::emit(std::initializer_list<uint8_t> bytes) {
  segment_->emitData(std::as_bytes(std::span<const uint8_t>(bytes.begin(), bytes.size())));
}
void translationDriver::emit8(int32_t value) {
  segment_->emitByte(static_cast<uint8_t>(value));
}
void translationDriver::emit16(int32_t value) {
  segment_->emitWord(static_cast<uint16_t>(value));
}
void translationDriver::emit32(int32_t value) {
  segment_->emitDword(static_cast<uint32_t>(value));
}
void translationDriver::emitFixUp(TReferedEntity* entity, int32_t addend, bool relative) {
  cgen::emitFixUp(entity, addend, relative ? relocationType::rel32 : relocationType::dir32);
}

namespace {
// The driver's memory operands go straight into its code segment (a variable is loaded or stored
// at most records, so this is the driver's most frequent encoding).
struct codeSegmentBytes {
  TSegment& segment;
  void byte(uint8_t value) { segment.emitByte(value); }
  void dword(uint32_t value) { segment.emitDword(value); }
  void fixUp(TReferedEntity* entity, int32_t addend) {
    cgen::emitFixUp(entity, addend, relocationType::dir32);
  }
};
} // namespace

void translationDriver::emitMemory(uint8_t field, const memoryRef& operand) {
  // A memoryRef has a base register or none, no index and no prefix: only these can be wrong.
  backendAssert(field < 8, "register field must be 0-7");
  backendAssert(operand.base >= 0 && operand.base <= reg::none,
                "memory operand base must be one of eax..edi");
  memoryOperand encoded;
  encoded.displacement = operand.displacement;
  encoded.base = static_cast<int8_t>(operand.base == reg::none ? -1 : operand.base);
  encoded.entity = operand.entity;
  codeSegmentBytes out{*segment_};
  writeModRM(out, field, encoded);
}

void translationDriver::overflowCheck(bool signedType) {
  if (signedType)
    emit({0xCE}); // into
  else
    emit({0x73, 0x02, 0xCD, 0x04}); // jnc +2; int 4
}

void translationDriver::adjustStack(int32_t bytes) {
  if (adjustmentEnd_ == offset()) {
    currentSegment().truncate(3);
    bytes += adjustmentAmount_;
  }
  forgetStackAdjustment();
  if (bytes == 0) return;
  if (bytes >= -128 && bytes <= 127) {
    emit({0x83, 0xC4});
    emit8(bytes);
    adjustmentEnd_ = offset();
    adjustmentAmount_ = bytes;
  } else {
    emit({0x81, 0xC4});
    emit32(bytes);
  }
}

void translationDriver::dropPrecedingAdjustment() {
  if (adjustmentEnd_ == offset()) currentSegment().truncate(3);
  forgetStackAdjustment();
}

} // namespace cvx::cgen
