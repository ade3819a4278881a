// The machine model of the translation driver: the operand stack in registers, allocation,
// spilling onto the machine stack (deepest entries first, so that the spilled entries are always
// the bottom of the stack and come back in reverse order), the registers' cached knowledge, the
// variables living in registers, and the moves that bring the stack into a label's layout.
#include "cvxcgen/backend/backendError.h"
#include "cvxcgen/backend/placeKeeper_interface.h"
#include "cvxcgen/backend/translationDriver.h"

#include <algorithm>

namespace cvx::cgen {

namespace {
// In order of preference for new values. esp is absent because it addresses the machine stack; ebp
// comes last.
constexpr int generalOrder[] = {reg::eax, reg::ecx, reg::edx, reg::ebx, reg::esi, reg::edi, reg::ebp};
// The four registers whose low byte has an encoding of its own in 32-bit code; esi, edi and ebp
// have none.
constexpr int byteOrder[] = {reg::eax, reg::edx, reg::ebx, reg::ecx};

// Emits the one-byte push only; the caller must mark the entry as spilled itself, or stack_ and
// the machine stack disagree.
void pushRegisterCode(translationDriver& driver, int r) {
  driver.emit8(0x50 + r);
}
void popRegisterCode(translationDriver& driver, int r) {
  driver.emit8(0x58 + r);
}
} // namespace

bool translationDriver::allocatable(int r) const {
  return r != reg::esp && (r != reg::ebp || !usesFramePointer);
}

// Several entries may name one register, so a true answer does not mean a single user. A spilled
// entry keeps its old register numbers, which is why the place is tested first.
bool translationDriver::holdsEntry(int r) const {
  for (const stackEntry& entry : stack_)
    if (entry.place == stackEntry::where::registers && (entry.low == r || (entry.wide && entry.high == r)))
      return true;
  return false;
}

// Prefers a free register about which nothing is known, so cached values and register variables
// survive as long as possible. Failing that, it gives up the knowledge in a free one, and only
// then spills and looks again. One spill may not be enough: the freed register may be shared with
// another entry or lack a byte form. The loop still ends, as each spill uses up an entry and
// spillDeepest throws when none is left.
int translationDriver::allocate(bool byteCapable) {
  for (;;) {
    std::span<const int> order =
        byteCapable ? std::span<const int>(byteOrder) : std::span<const int>(generalOrder);
    int lastFree = reg::none;
    for (int r : order) {
      if (!isFree(r)) continue;
      if (variableIn_[r] == nullptr && cache_[r].what == registerCache::kind::nothing) return r;
      lastFree = r;
    }
    if (lastFree != reg::none) {
      invalidate(lastFree);
      return lastFree;
    }
    spillDeepest();
  }
}

// The high word is pushed first, so a wide entry lies in memory with its low word at the lower
// address and pops low word first. FPU entries are passed over, as they take no general register.
void translationDriver::spillDeepest() {
  for (stackEntry& entry : stack_) {
    if (entry.place != stackEntry::where::registers) continue;
    if (entry.wide) pushRegisterCode(*this, entry.high);
    pushRegisterCode(*this, entry.low);
    entry.place = stackEntry::where::spilled;
    return;
  }
  throw backendError("no register left for the operand stack");
}

// The topmost spilled entry is the one pushed last, so its words are at esp. Does nothing when no
// entry is spilled.
void translationDriver::unspillTop() {
  for (size_t i = stack_.size(); i-- > 0;) {
    if (stack_[i].place != stackEntry::where::spilled) continue;
    // Spilling here would push above the word to be popped: only free registers serve.
    auto freeRegister = [&](int except) {
      for (int r : generalOrder)
        if (r != except && isFree(r)) {
          invalidate(r);
          return r;
        }
      throw backendError("operand stack too deep to reload a spilled entry");
    };
    stackEntry& entry = stack_[i];
    int low = freeRegister(reg::none);
    popRegisterCode(*this, low);
    entry.low = static_cast<int8_t>(low);
    if (entry.wide) {
      // The entry still counts as spilled here, so holdsEntry would not report the low register as
      // taken while the high one is chosen.
      reserved_[low] = true;
      int high = freeRegister(low);
      reserved_[low] = false;
      popRegisterCode(*this, high);
      entry.high = static_cast<int8_t>(high);
    }
    entry.place = stackEntry::where::registers;
    return;
  }
}

// Entries come back in pop order, so reaching a deep one also reloads every spilled entry above
// it: with the two bottom entries of three spilled, load(2) reloads the middle one first. The
// reference points into stack_ and does not outlive a push onto it.
stackEntry& translationDriver::load(size_t fromTop) {
  backendAssert(fromTop < stack_.size(), "operand stack holds fewer entries than the instruction needs");
  while (entryAt(fromTop).place == stackEntry::where::spilled) unspillTop();
  return entryAt(fromTop);
}

void translationDriver::pushRegister(int r) {
  stackEntry entry;
  entry.low = static_cast<int8_t>(r);
  stack_.push_back(entry);
}

void translationDriver::pushPair(int low, int high) {
  stackEntry entry;
  entry.wide = true;
  entry.low = static_cast<int8_t>(low);
  entry.high = static_cast<int8_t>(high);
  stack_.push_back(entry);
}

void translationDriver::pushFpu() {
  stackEntry entry;
  entry.place = stackEntry::where::fpu;
  stack_.push_back(entry);
}

// Only a spilled entry needs code, to drop its 4 or 8 bytes from the machine stack. For a register
// or FPU entry just the record goes.
void translationDriver::pop() {
  backendAssert(!stack_.empty(), "operand stack is empty");
  stackEntry& top = stack_.back();
  if (top.place == stackEntry::where::spilled) { // lea esp,[esp+n] leaves the flags alone
    emit({0x8D, 0x64, 0x24});
    emit8(top.wide ? 8 : 4);
  }
  stack_.pop_back();
}

// Makes the entry's registers its own, so that the caller may overwrite them without changing
// another entry or a variable that lives in the same register.
void translationDriver::ownEntry(size_t fromTop, bool byteCapable) {
  stackEntry& entry = load(fromTop);
  backendAssert(entry.place == stackEntry::where::registers, "an integer operand was expected");
  auto shared = [&](int r) {
    int users = 0;
    for (const stackEntry& other : stack_)
      if (other.place == stackEntry::where::registers && (other.low == r || (other.wide && other.high == r)))
        ++users;
    // The entry itself counts as one user, so two entries that both name eax give 2 and force a
    // copy.
    return users > 1 || variableIn_[r] != nullptr;
  };
  auto copy = [&](int8_t& field, bool needByte) {
    int old = field;
    // The old register must not be handed out by allocate, since the mov below still reads it.
    reserved_[old] = true;
    int fresh = allocate(needByte);
    reserved_[old] = false;
    emit8(0x8B);
    emitRegisters(static_cast<uint8_t>(fresh), old); // mov fresh, old
    field = static_cast<int8_t>(fresh);
  };
  // Registers are numbered as x86 encodes them: eax, ecx, edx and ebx are 0 to 3, so a number
  // above ebx has no low-byte form.
  if (shared(entry.low) || (byteCapable && entry.low > reg::ebx)) copy(entry.low, byteCapable);
  if (entry.wide && shared(entry.high)) copy(entry.high, false);
  // The caller changes the entry in place: what its registers were known to hold no longer holds.
  forget(entry.low);
  if (entry.wide) forget(entry.high);
}

// Frees one particular register. All entries that share it move together to one new register, so a
// single mov serves them.
void translationDriver::evict(int r) {
  if (!holdsEntry(r)) return invalidate(r);
  reserved_[r] = true;
  int fresh = allocate();
  reserved_[r] = false;
  emit8(0x8B);
  emitRegisters(static_cast<uint8_t>(fresh), r); // mov fresh, r
  for (stackEntry& entry : stack_) {
    // allocate may have spilled entries that were in r; their value is already on the machine
    // stack and they need no new register.
    if (entry.place != stackEntry::where::registers) continue;
    if (entry.low == r) entry.low = static_cast<int8_t>(fresh);
    if (entry.wide && entry.high == r) entry.high = static_cast<int8_t>(fresh);
  }
  invalidate(r);
}

// Goes from the bottom up, which keeps the spilled entries in the order that unspillTop pops them.
// FPU entries stay where they are.
void translationDriver::spillAll() {
  for (stackEntry& entry : stack_) {
    if (entry.place != stackEntry::where::registers) continue;
    if (entry.wide) pushRegisterCode(*this, entry.high);
    pushRegisterCode(*this, entry.low);
    entry.place = stackEntry::where::spilled;
  }
}

// Drops both the cached knowledge and the variable living in the register, whose debug range ends
// here. No store is emitted, so the variable's value is not saved by this call.
void translationDriver::invalidate(int r) {
  forget(r);
  if (variableIn_[r] == nullptr) return;
  variableIn_[r]->gen_SetEndVisibilityPC(offset() + 1);
  variableIn_[r] = nullptr;
}

void translationDriver::invalidateAll() {
  for (int r = 0; r < 8; ++r) invalidate(r);
}

// eax, ecx and edx do not survive a call under the x86 conventions. What ebx, esi and edi hold
// stays known, except for copies of frame variables.
void translationDriver::invalidateCallerSaved() {
  for (int r : {reg::eax, reg::ecx, reg::edx}) invalidate(r);
  storedThroughAddress(); // the callee may have written frame variables whose address it was given
}

// The register found may also belong to stack entries, so a caller that pushes it shares it;
// ownEntry separates them before a change.
int translationDriver::cachedRegister(const registerCache& wanted) const {
  for (int r = 0; r < 8; ++r)
    if (cache_[r] == wanted && !reserved_[r] && allocatable(r)) return r;
  return reg::none;
}

// Keeps each fact in one register at most: the newest holder replaces an earlier one.
void translationDriver::remember(int r, const registerCache& what) {
  for (registerCache& other : cache_)
    if (other == what) other = {};
  cache_[r] = what;
}

// Forgets the cached frame variables whose bytes overlap the store, both taken as half-open
// ranges. For a variable of 4 bytes at -8, a 2-byte store at -6 overlaps and drops it, while a
// store at -4 only touches its end and leaves it.
void translationDriver::storedToFrame(int32_t offset, uint32_t bytes) {
  for (registerCache& known : cache_)
    if (known.what == registerCache::kind::frameVariable &&
        known.value < offset + static_cast<int32_t>(bytes) &&
        offset < known.value + static_cast<int32_t>(known.bytes))
      known = {};
}

// The address written is unknown here, so every cached frame variable is dropped; other kinds of
// knowledge remain.
void translationDriver::storedThroughAddress() {
  for (registerCache& known : cache_)
    if (known.what == registerCache::kind::frameVariable) known = {};
}

// Unlike invalidateAll, this leaves cache_ as it is.
void translationDriver::endRegisterVariables() {
  for (int r = 0; r < 8; ++r)
    if (variableIn_[r] != nullptr) {
      variableIn_[r]->gen_SetEndVisibilityPC(offset() + 1);
      variableIn_[r] = nullptr;
    }
}

// Counts a wide entry once; spilledWords gives the size on the machine stack.
size_t translationDriver::spilledEntries() const {
  size_t count = 0;
  for (const stackEntry& entry : stack_) count += entry.place == stackEntry::where::spilled ? 1 : 0;
  return count;
}

// Brings the stack into a form that can serve as a label's layout: at most four words in
// registers, no register used twice. reconcile relies on the second point. Three wide entries make
// 6 words, so the deepest is spilled and 4 remain. The limit leaves at least two of the six or
// seven allocatable registers without an entry, for the copies made below.
void translationDriver::normalizeForLabel() {
  constexpr int largestRegisterWords = 4;
  for (;;) {
    int words = 0;
    for (const stackEntry& entry : stack_)
      if (entry.place == stackEntry::where::registers) words += entry.wide ? 2 : 1;
    if (words <= largestRegisterWords) break;
    spillDeepest();
  }
  // Each entry gets registers of its own (a later path may bring different values).
  for (size_t k = 0; k < stack_.size(); ++k) {
    stackEntry& entry = entryAt(k);
    if (entry.place != stackEntry::where::registers) continue;
    auto shared = [&](int r) {
      int users = 0;
      for (const stackEntry& other : stack_)
        if (other.place == stackEntry::where::registers &&
            (other.low == r || (other.wide && other.high == r)))
          ++users;
      return users > 1;
    };
    if (shared(entry.low) || (entry.wide && shared(entry.high))) ownEntry(k);
  }
}

namespace {
// mov destination, source and xchg a, b: neither changes the flags.
void emitMove(translationDriver& driver, int destination, int source) {
  driver.emit8(0x8B);
  driver.emitRegisters(static_cast<uint8_t>(destination), source);
}
void emitExchange(translationDriver& driver, int a, int b) {
  driver.emit8(0x87);
  driver.emitRegisters(static_cast<uint8_t>(a), b);
}
} // namespace

// Emits the code that turns the current layout into the target's, then adopts the target. Depth,
// widths and FPU places must already agree. Since spilled entries are the bottom ones, equal
// counts mean the same entries are spilled. The code is made of push, pop, mov and xchg, none of
// which changes the flags.
void translationDriver::reconcile(const std::vector<stackEntry>& target) {
  backendAssert(target.size() == stack_.size(), "inconsistent operand stack at a label");
  size_t targetSpilled = 0;
  for (size_t i = 0; i < target.size(); ++i) {
    backendAssert(target[i].wide == stack_[i].wide && (target[i].place == stackEntry::where::fpu) ==
                                                          (stack_[i].place == stackEntry::where::fpu),
                  "inconsistent operand stack at a label");
    if (target[i].place == stackEntry::where::spilled) ++targetSpilled;
  }
  while (spilledEntries() < targetSpilled) spillDeepest();
  while (spilledEntries() > targetSpilled) unspillTop();
  // The register entries move to the target's registers: a parallel move (targets distinct).
  struct move {
    int destination, source;
  };
  std::vector<move> moves;
  for (size_t i = 0; i < target.size(); ++i) {
    if (target[i].place != stackEntry::where::registers) continue;
    moves.push_back({target[i].low, stack_[i].low});
    if (target[i].wide) moves.push_back({target[i].high, stack_[i].high});
  }
  for (const move& m : moves) {
    if (m.destination == m.source) continue;
    forget(m.destination);
    // An exchange writes its source as well. Variables are checked for destinations only, because
    // a source is written just in a cycle, where it is also the destination of another move.
    forget(m.source);
    if (variableIn_[m.destination] != nullptr) invalidate(m.destination);
  }
  std::erase_if(moves, [](const move& m) { return m.destination == m.source; });
  while (!moves.empty()) {
    auto isSource = [&](int r) {
      for (const move& m : moves)
        if (m.source == r) return true;
      return false;
    };
    // A move is ready when no remaining move still reads its destination. For ecx from eax and edx
    // from ecx, the second goes first; the other order would lose the old ecx.
    auto ready =
        std::find_if(moves.begin(), moves.end(), [&](const move& m) { return !isSource(m.destination); });
    if (ready != moves.end()) {
      emitMove(*this, ready->destination, ready->source);
      moves.erase(ready);
      continue;
    }
    // Only cycles are left: exchange along one.
    move first = moves.front();
    moves.erase(moves.begin());
    emitExchange(*this, first.destination, first.source);
    // The exchange swapped two values, so the remaining moves must read them from their new
    // places. For the cycle eax from ecx, ecx from edx, edx from eax, xchg eax,ecx settles eax and
    // turns the last move into edx from ecx; one more exchange finishes both, with no scratch
    // register.
    for (move& m : moves) {
      if (m.source == first.source)
        m.source = first.destination;
      else if (m.source == first.destination)
        m.source = first.source;
    }
    std::erase_if(moves, [](const move& m) { return m.destination == m.source; });
  }
  stack_ = target;
}

// Three words is the room in ebx, esi and edi: one wide and one narrow entry fit, two wide ones do
// not. FPU entries count for nothing.
bool translationDriver::entriesFitSavedRegisters() const {
  size_t words = 0;
  for (const stackEntry& entry : stack_) {
    if (entry.place == stackEntry::where::spilled) return false;
    if (entry.place == stackEntry::where::registers) words += entry.wide ? 2 : 1;
  }
  return words <= 3;
}

uint32_t translationDriver::spilledWords() const {
  uint32_t words = 0;
  for (const stackEntry& entry : stack_)
    if (entry.place == stackEntry::where::spilled) words += entry.wide ? 2 : 1;
  return words;
}

// Assigns registers from the bottom of the stack: a narrow entry under a wide one gets ebx, and
// the wide one esi (low) and edi (high). The assertion keeps `next` within the three registers.
void translationDriver::keepEntriesInSavedRegisters() {
  backendAssert(entriesFitSavedRegisters(), "operand-stack entries do not fit ebx, esi and edi");
  std::vector<stackEntry> target = stack_;
  const int saved[] = {reg::ebx, reg::esi, reg::edi};
  size_t next = 0;
  for (stackEntry& entry : target) {
    if (entry.place == stackEntry::where::fpu) continue;
    entry.place = stackEntry::where::registers;
    entry.low = static_cast<int8_t>(saved[next++]);
    if (entry.wide) entry.high = static_cast<int8_t>(saved[next++]);
  }
  reconcile(target);
}

// Only checks; evict is what moves entries out of a register.
void translationDriver::assertNoEntriesIn(std::initializer_list<int> registers, const char* what) {
  for (int r : registers) backendAssert(!holdsEntry(r), what);
}

} // namespace cvx::cgen
