// Translators of the frame and of control flow: entry and return, calls, labels and jumps,
// backtrack points, traps, cuts, failure, local subroutines, jump tables and the chain tops in
// the thread block (fs:[0x00] traps, fs:[0x14] backtrack points).
#include "cvxcgen/backend/backendError.h"
#include "cvxcgen/backend/eAddressRange_interface.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/translationDriver.h"
#include "cvxcgen/backend/viTranslators.h"
#include "cvxcgen/backend/x86Encoder.h"

namespace cvx::cgen::translate {

namespace {
constexpr int32_t trapTop = 0x00;
constexpr int32_t backtrackTop = 0x14;
// A frame of up to 4095 bytes is smaller than one 4096-byte page, so plain subtraction from esp
// cannot step past a whole untouched stack page. Anything larger goes through allocaStackRoutine
// in predentry.
constexpr uint32_t largestProbeFreeFrame = 4095;

// The operand of E8 counts from the next instruction, hence the true given to emitFixUp. Places
// that need an entity's absolute address, such as the push of the trap routine in stacktrap, pass
// false.
void callEntity(translationDriver& driver, TReferedEntity* entity) {
  driver.emit({0xE8});
  driver.emitFixUp(entity, 0, true);
}

void pushLabelAddress(translationDriver& driver, LocalLabel& label) {
  driver.emit({0x68});
  fixUpLabelAddress(label);
}

// push dword fs:[offset]
void pushThreadWord(translationDriver& driver, int32_t offset) {
  driver.emit({0x64, 0xFF, 0x35});
  driver.emit32(offset);
}

// mov fs:[offset], r (the short A3 form for eax)
void storeThreadWord(translationDriver& driver, int32_t offset, int r) {
  if (r == reg::eax) {
    driver.emit({0x64, 0xA3});
  } else {
    driver.emit({0x64, 0x89});
    // ModRM with mod 00 and rm 101 means a bare 32-bit displacement, and the register number goes
    // into the middle three bits: ecx (1) gives 0x0D, ebx (3) gives 0x1D.
    driver.emit8(0x05 | r << 3);
  }
  driver.emit32(offset);
}

// mov eax, fs:[offset]
void loadThreadWordIntoEax(translationDriver& driver, int32_t offset) {
  driver.emit({0x64, 0xA1});
  driver.emit32(offset);
}

// mov esp, ebp, or lea esp,[ebp+k]
void resetStackFromFrame(translationDriver& driver, int32_t k) {
  // Both forms set esp from ebp alone, so whatever was pushed in between is dropped without having
  // to be counted. Callers pass a negative k to stay below the fixed part of the frame.
  if (k == 0) return driver.emit({0x8B, 0xE5});
  driver.emit8(0x8D);
  driver.emitMemory(reg::esp, {reg::ebp, k, nullptr});
}

// Gives a variable's displacement from ebp. The translators here encode [ebp+offset] directly, so
// a variable that sits in a register, in static data or at an esp-based place stops the
// translation.
int32_t stackOffsetOf(translationDriver& driver, placeKeeper_interface* variable) {
  int registerPlace;
  memoryRef place = driver.variablePlace(variable, &registerPlace);
  backendAssert(registerPlace == reg::none && place.entity == nullptr && place.base == reg::ebp,
                "the variable must live in the frame of a predicate with a frame pointer");
  return place.displacement;
}

// The buffer's significant records (programcounter and nop left out) are exactly these opcodes.
bool bufferIsExactly(translationDriver& driver, std::initializer_list<viOpcode> shape) {
  size_t i = 0;
  for (viOpcode opcode : shape) {
    while (i < driver.records().size() && (driver.records()[i].opcode == viOpcode::programcounter ||
                                           driver.records()[i].opcode == viOpcode::nop))
      ++i;
    if (i >= driver.records().size() || driver.records()[i].opcode != opcode) return false;
    ++i;
  }
  // Nothing significant may follow the last matched record, or a longer buffer that merely starts
  // with the shape would match. The shape must name at least one opcode, since i - 1 would wrap
  // around at 0.
  return driver.nextSignificant(i - 1) == driver.records().size();
}

// A jmpreturn that restores ebx, esi and edi reads them from where the C-style prologue saved them.
bool restoresSavedRegisters(translationDriver& driver) {
  // One such jmpreturn anywhere in the buffer is enough to make predentry push the three
  // registers. Without those pushes it would load ebx, esi and edi from words that never held
  // them.
  for (const virtualInstructionRecord& record : driver.records())
    if (record.opcode == viOpcode::jmpreturn && !record.flag(1)) return true;
  return false;
}

// Fills the fixed frame with the filler word. k is the distance from esp to the lowest frame word:
// 12 when ebx, esi and edi have been pushed below the frame, otherwise 0. Sizes 4 and 8 change no
// register; 12 and 16 use eax and edi; larger ones use ecx as well.
void fillFrame(translationDriver& driver, uint32_t frameSize, int32_t k) {
  constexpr int32_t filler = static_cast<int32_t>(0xCCCCCCCC);
  if (frameSize == 4 || frameSize == 8) {
    for (uint32_t i = 0; i < frameSize; i += 4) {
      driver.emit8(0xC7);
      driver.emitMemory(0, {reg::esp, k + static_cast<int32_t>(i), nullptr});
      driver.emit32(filler);
    }
    return;
  }
  if (k == 0) {
    driver.emit({0x8B, 0xFC}); // mov edi, esp
  } else {
    driver.emit8(0x8D);
    driver.emitMemory(reg::edi, {reg::esp, k, nullptr});
  }
  if (frameSize == 12 || frameSize == 16) {
    driver.emit8(0xB8);
    driver.emit32(filler);
    // Each stosd stores eax at edi and moves edi up by 4, so a 12-byte frame takes three of these
    // one-byte instructions and needs no count in ecx.
    for (uint32_t i = 0; i < frameSize; i += 4) driver.emit({0xAB}); // stosd
    return;
  }
  driver.emit8(0xB9); // mov ecx, frameSize / 4
  driver.emit32(static_cast<int32_t>(frameSize / 4));
  driver.emit8(0xB8);
  driver.emit32(filler);
  driver.emit({0xF3, 0xAB}); // rep stosd
}
} // namespace

void predentry(translationDriver& driver, virtualInstructionRecord& record) {
  // Emits the prologue and sets the per-predicate state that the later translators read:
  // ownConvention, argumentSize, registersSaved, usesFramePointer and frameOffsetBase. In the own
  // convention the caller has already pushed the return address and its ebp (startcall), with the
  // arguments below them. In the C style the callee saves ebp itself.
  driver.unreachable = false;
  predicateState& predicate = currentPredicate();
  bool own = record.flag(1);
  uint32_t argumentSize = record.unsignedValue(2);
  bool property = record.flag(3);
  driver.spillAll();
  driver.invalidateAll();
  driver.dead = false;
  driver.ownConvention = own;
  driver.argumentSize = argumentSize;
  // Stays false on each early return below, so return_ does not pop registers that were never
  // pushed.
  driver.registersSaved = false;
  driver.forgetStackAdjustment();
  if (predicate.entry != nullptr) GEN_DefineReferedEntity(predicate.entry);
  const generatorSettings& settings = driver.settings();
  // The profiler routine is called before ebp is touched and before any frame space is taken, so
  // at that moment the stack still has the layout the caller left.
  if (settings.profilerEntryRoutine != nullptr && driver.profiling)
    callEntity(driver, settings.profilerEntryRoutine);
  driver.usesFramePointer = predicate.usesFramePointer && !property;

  // A C-style predicate that only returns a constant needs no frame. With usesFramePointer cleared
  // here, return_ leaves out its pop of ebp, which matches the push that is skipped.
  if (!own && bufferIsExactly(driver, {viOpcode::predentry, viOpcode::constant, viOpcode::mkreturnval,
                                       viOpcode::return_})) {
    driver.usesFramePointer = false;
    driver.frameOffsetBase = 0;
    return;
  }
  size_t next = driver.nextSignificant(driver.currentIndex());
  size_t third = driver.nextSignificant(driver.currentIndex(), 2);
  if (bufferIsExactly(driver, {viOpcode::predentry, viOpcode::avoidstackoptimization, viOpcode::adjustesp,
                               viOpcode::call}) &&
      driver.records()[third].adjust(1)->kind == virType::adjustKind::frameoffset &&
      driver.records()[third].adjust(1)->value == -static_cast<int32_t>(argumentSize)) {
    driver.consumeThrough(next);
    return;
  }
  if (property) return;

  uint32_t frameSize = predicate.frameSize;
  // Its return pops no frame and its places are addressed from esp.
  backendAssert(driver.usesFramePointer || frameSize == 0,
                "a predicate without a frame pointer cannot have a frame");
  // C-style: ebp is saved only where it is set (and restored by the return).
  if (!own && driver.usesFramePointer) driver.emit({0x55}); // push ebp
  if (driver.usesFramePointer) {
    if (!own || argumentSize == 0) {
      driver.emit({0x89, 0xE5}); // mov ebp, esp
    } else {
      // Steps over the arguments, so that ebp points at the caller's saved ebp and [ebp+4] is the
      // return address. With 8 bytes of arguments ebp becomes esp+8, and the arguments occupy
      // ebp-8 to ebp-1.
      driver.emit8(0x8D);
      driver.emitMemory(reg::ebp, {reg::esp, static_cast<int32_t>(argumentSize), nullptr});
    }
  }
  if (frameSize > largestProbeFreeFrame) {
    backendAssert(settings.allocaStackRoutine != nullptr,
                  "a frame over 4095 bytes needs the stack allocation routine");
    // The routine receives the frame size in eax.
    driver.emit8(0xB8);
    driver.emit32(static_cast<int32_t>(frameSize));
    callEntity(driver, settings.allocaStackRoutine);
  } else if (frameSize == 4) {
    // Takes the 4 bytes with a one-byte instruction; the value of ecx does not matter.
    driver.emit({0x51}); // push ecx
  } else if (frameSize != 0) {
    // The 83 form sign-extends its one-byte operand, so 127 is the largest size it can subtract;
    // 128 would be read as -128.
    if (frameSize <= 127) {
      driver.emit({0x83, 0xEC});
      driver.emit8(static_cast<int32_t>(frameSize));
    } else {
      driver.emit({0x81, 0xEC});
      driver.emit32(static_cast<int32_t>(frameSize));
    }
  }
  if (own) {
    // frameOffsetBase is the distance from ebp down to the lowest word of the fixed area, and cut
    // resets esp to it. Arguments lie below ebp in the own convention and therefore count: 8 bytes
    // of arguments and a frame of 12 give 20.
    driver.frameOffsetBase = static_cast<int32_t>(frameSize + argumentSize);
  } else if (driver.records().size() > 4 || (driver.flags().checkCCCC && frameSize > 8) ||
             restoresSavedRegisters(driver)) {
    // (The frame fill of more than 8 bytes uses edi, which a C-style callee must keep.)
    driver.frameOffsetBase = static_cast<int32_t>(frameSize + 12);
    driver.emit({0x53, 0x56, 0x57}); // push ebx, esi, edi
    driver.registersSaved = true;
  } else {
    driver.frameOffsetBase = static_cast<int32_t>(frameSize);
  }
  // Comes after the register pushes, because the fill may overwrite edi; the 12 passed as k skips
  // the three saved words.
  if (driver.flags().checkCCCC && frameSize != 0)
    fillFrame(driver, frameSize, driver.registersSaved ? 12 : 0);
}

void return_(translationDriver& driver, virtualInstructionRecord& record) {
  predicateState& predicate = currentPredicate();
  bool own = record.flag(1);
  bool popArguments = record.flag(2);
  const generatorSettings& settings = driver.settings();
  auto profilerExit = [&] {
    if (settings.profilerExitRoutine == nullptr || !driver.profiling || predicate.entry == nullptr) return;
    driver.emit({0x68});
    driver.emitFixUp(predicate.entry, 0, false);
    callEntity(driver, settings.profilerExitRoutine);
  };
  if (own) {
    // With neither arguments nor a frame, ebp was set equal to esp at entry, so there is nothing
    // to drop.
    if (driver.argumentSize + predicate.frameSize != 0) {
      // The move from ebp overrides any esp adjustment emitted just before it, so that adjustment
      // can go.
      driver.dropPrecedingAdjustment();
      driver.emit({0x8B, 0xE5}); // mov esp, ebp
    }
    // Pops the ebp that startcall pushed for the caller, which leaves the return address on top
    // for the ret.
    driver.emit({0x5D}); // pop ebp
    profilerExit();
    driver.emit({0xC3});
    return;
  }
  // Reverse order of the pushes in predentry. This must happen before esp is reset from ebp, since
  // the saved words lie below the frame and would be cut off by the reset.
  if (driver.registersSaved) driver.emit({0x5F, 0x5E, 0x5B}); // pop edi, esi, ebx
  if (driver.usesFramePointer) {
    if (predicate.frameSize != 0) {
      driver.dropPrecedingAdjustment();
      driver.emit({0x8B, 0xE5});
    }
    driver.emit({0x5D});
  }
  profilerExit();
  // The callee removes its arguments with ret n. Without arguments the one-byte ret does the same
  // job.
  if (popArguments && driver.argumentSize != 0) {
    driver.emit({0xC2});
    driver.emit16(static_cast<int32_t>(driver.argumentSize));
  } else {
    driver.emit({0xC3});
  }
}

void jmpreturn(translationDriver& driver, virtualInstructionRecord& record) {
  for (int r : {reg::ebx, reg::esi, reg::edi}) driver.invalidate(r);
  if (!record.flag(1)) {
    // ebx, esi and edi from where the C-style prologue pushed them, below the frame.
    auto frame = static_cast<int32_t>(currentPredicate().frameSize);
    const int saved[] = {reg::ebx, reg::esi, reg::edi};
    // The pushes went ebx, esi, edi downwards from the end of the frame. With a frame of 16 they
    // are read at ebp-20, ebp-24 and ebp-28. The loads must come before ebp is replaced below.
    for (int i = 0; i < 3; ++i) {
      driver.emit8(0x8B);
      driver.emitMemory(static_cast<uint8_t>(saved[i]), {reg::ebp, -frame - 4 * (i + 1), nullptr});
    }
  }
  // Returns without resetting esp, so the frame and everything below it stay on the stack. The
  // return address is copied to the top while ebp still points at this frame; then the caller's
  // ebp is loaded and ret consumes the copy.
  driver.emit({0xFF, 0x75, 0x04}); // push dword [ebp+4]
  driver.emit({0x8B, 0x6D, 0x00}); // mov ebp, [ebp]
  driver.emit({0xC3});
}

void startcall(translationDriver& driver, virtualInstructionRecord& record) {
  // Entries still in registers go to the stack first, so that they lie above the return address
  // and are still there when control comes back at the label. The arguments are pushed after the
  // two words emitted here, which is the layout predentry relies on.
  driver.spillAll();
  LocalLabel& returnPoint = *record.label(1);
  driver.noteReturnPoint(returnPoint);
  pushLabelAddress(driver, returnPoint);
  driver.emit({0x55}); // push ebp
}

void call(translationDriver& driver, virtualInstructionRecord& record) {
  driver.spillAll();
  driver.invalidateAll();
  // A jump, not a call instruction: startcall has already pushed the return address, and a second
  // one would shift the layout the callee expects. Control comes back at the return label, not
  // behind the jump, hence dead.
  driver.emit({0xE9});
  driver.emitFixUp(record.entity(1), 0, true);
  driver.dead = true;
}

void lbldef(translationDriver& driver, virtualInstructionRecord& record) {
  driver.defineLabel(*record.label(1));
}

void jmp(translationDriver& driver, virtualInstructionRecord& record) {
  LocalLabel& label = *record.label(1);
  // Looks ahead over labels, programcounter and nop records, none of which needs a jump around it.
  // If the target label is among them, no jump is emitted, but the operand stack must still join
  // the label's layout.
  for (size_t i = driver.currentIndex() + 1; i < driver.records().size(); ++i) {
    const virtualInstructionRecord& next = driver.records()[i];
    if (next.opcode == viOpcode::lbldef && next.label(1) == &label) {
      driver.noteJumpTo(label);
      return; // falls through to its target
    }
    if (next.opcode != viOpcode::lbldef && next.opcode != viOpcode::programcounter &&
        next.opcode != viOpcode::nop)
      break;
  }
  driver.noteJumpTo(label);
  driver.jumpToLabel(0xEB, label);
  driver.unreachable = true;
}

// Creates a backtrack point, either inline or through the routine. The inline record is five
// words, from low to high: previous backtrack top, trap top, resume address, cursor address or 0,
// ebp. fs:[0x14] then points at its lowest word, so the points form a linked list on the stack.
void stackback(translationDriver& driver, virtualInstructionRecord& record) {
  bool withCursor = record.opcode == viOpcode::stackback3;
  LocalLabel& resume = *record.label(1);
  TReferedEntity* routine = record.entity(withCursor ? 3 : 2);
  driver.spillAll();
  driver.noteReturnPoint(resume);
  if (driver.flags().inlineBacktracking) {
    driver.emit({0x55}); // push ebp
    if (withCursor) {
      driver.assertNoEntriesIn({reg::eax}, "eax must be free for an inline backtrack point");
      driver.invalidate(reg::eax);
      driver.emit8(0x8D);
      driver.emitMemory(reg::eax, {reg::ebp, stackOffsetOf(driver, record.variable(2)), nullptr});
      driver.emit({0x50}); // push eax
    } else {
      driver.emit({0x6A, 0x00}); // push 0
    }
    pushLabelAddress(driver, resume);
    pushThreadWord(driver, trapTop);
    pushThreadWord(driver, backtrackTop);
    driver.emit({0x64, 0x89, 0x25}); // mov fs:[0x14], esp
    driver.emit32(backtrackTop);
  } else {
    driver.invalidateAll();
    // The routine form takes the resume address in eax and, for stackback3, the address of the
    // variable in ebx.
    driver.emit8(0xB8); // mov eax, resume address
    fixUpLabelAddress(resume);
    if (withCursor) {
      driver.emit8(0x8D);
      driver.emitMemory(reg::ebx, {reg::ebp, stackOffsetOf(driver, record.variable(2)), nullptr});
    }
    callEntity(driver, routine);
  }
}

void backentry(translationDriver& driver, virtualInstructionRecord&) {
  // The ebp pushed first by an inline stackback is the highest word of its record, so it is what
  // remains on top once the four words below it are gone. It must be restored before any code
  // addresses the frame.
  driver.emit({0x5D}); // pop ebp
  driver.spillAll();
  driver.invalidateAll();
}

void stacktrap(translationDriver& driver, virtualInstructionRecord& record) {
  LocalLabel& handler = *record.label(1);
  TReferedEntity* routine = record.entity(2);
  driver.assertNoEntriesIn({reg::eax}, "eax must be free for a trap");
  driver.spillAll();
  driver.noteReturnPoint(handler);
  // The inline record, from low to high: previous trap top, trap routine, handler label, backtrack
  // top, ebp. The two lowest words are the link and handler address that Windows expects at
  // fs:[0], so the order of these pushes is fixed.
  if (driver.flags().inlineBacktracking) {
    driver.emit({0x55});
    pushThreadWord(driver, backtrackTop);
    pushLabelAddress(driver, handler);
    driver.emit({0x68}); // push the trap routine's address
    driver.emitFixUp(routine, 0, false);
    pushThreadWord(driver, trapTop);
    driver.emit({0x64, 0x89, 0x25}); // mov fs:[0], esp
    driver.emit32(trapTop);
  } else {
    driver.invalidate(reg::eax);
    driver.emit8(0xB8);
    fixUpLabelAddress(handler);
    driver.invalidateAll();
    callEntity(driver, routine);
  }
}

// After the cut routine: the spilled words, the top of the machine stack, move to the bottom of the
// fixed frame, and esp is reset to just below them (what lay between, frames a nondeterministic
// callee left included, is dropped). The block moves up or stays, so it is copied from its highest
// word down: ecx walks the source down to esp, edx the destination.
void keepSpilledWordsAboveTheFrameBase(translationDriver& driver, uint32_t words) {
  // The first word below the fixed area. With frameOffsetBase 20 and three spilled words, the copy
  // reads esp+8, esp+4, esp and writes ebp-24, ebp-28, ebp-32, and esp ends at ebp-32.
  int32_t top = -driver.frameOffsetBase - 4;
  driver.emit({0x8D, 0x8C, 0x24}); // lea ecx, [esp + highest word]
  driver.emit32(static_cast<int32_t>(4 * words - 4));
  driver.emit({0x8D, 0x95}); // lea edx, [ebp + highest frame word]
  driver.emit32(top);
  // The test comes at the end, so at least one word is copied and words must not be 0. The jump
  // back spans the 14 bytes of the loop (0xF2 is -14), and jae compares the addresses as unsigned.
  // eax, ecx and edx are overwritten.
  driver.emit({0x8B, 0x01,       // again: mov eax, [ecx]
               0x89, 0x02,       // mov [edx], eax
               0x83, 0xE9, 0x04, // sub ecx, 4
               0x83, 0xEA, 0x04, // sub edx, 4
               0x3B, 0xCC,       // cmp ecx, esp
               0x73, 0xF2});     // jae again
  // Last on purpose: until the copy is done, the source words must not lie below esp.
  resetStackFromFrame(driver, -driver.frameOffsetBase - static_cast<int32_t>(4 * words));
}

void cut(translationDriver& driver, virtualInstructionRecord& record) {
  // The cut resets esp. Entries that fit wait in ebx, esi and edi, which the kernel's routines
  // keep; otherwise every entry is spilled and the spilled words are kept above the reset esp.
  if (driver.entriesFitSavedRegisters()) {
    driver.keepEntriesInSavedRegisters();
    // Drops what is known of the register contents, while the operand entries themselves stay in
    // ebx, esi and edi across the call.
    driver.invalidateAll();
    callEntity(driver, record.entity(1));
    resetStackFromFrame(driver, -driver.frameOffsetBase);
    return;
  }
  driver.spillAll();
  driver.invalidateAll();
  callEntity(driver, record.entity(1));
  keepSpilledWordsAboveTheFrameBase(driver, driver.spilledWords());
}

void localcut(translationDriver& driver, virtualInstructionRecord& record) {
  driver.assertNoEntriesIn({reg::eax, reg::ecx, reg::edx, reg::esi},
                           "a local cut clobbers eax, ecx, edx and esi");
  driver.emit8(0xFF); // push dword [ebp+offset]
  // The variable's value is the routine's argument. No code here removes the pushed word, so that
  // is left to the routine.
  driver.emitMemory(6, {reg::ebp, stackOffsetOf(driver, record.variable(1)), nullptr});
  callEntity(driver, record.entity(2));
  for (int r : {reg::edx, reg::esi, reg::eax, reg::ecx}) driver.invalidate(r);
}

void fail(translationDriver& driver, virtualInstructionRecord& record) {
  TReferedEntity* routine = record.entity(1);
  size_t last = driver.currentIndex();
  // Directly adjacent fail records become a single call, since control does not continue behind a
  // failure.
  while (last + 1 < driver.records().size() && driver.records()[last + 1].opcode == viOpcode::fail) {
    ++last;
    routine = driver.records()[last].entity(1);
  }
  driver.consumeThrough(last);
  callEntity(driver, routine);
  driver.dead = true;
}

void callruntime(translationDriver& driver, virtualInstructionRecord& record) {
  TReferedEntity* routine = record.entity(1);
  auto mode = record.kind<virType::saveRegistersMode>(2);
  switch (mode) {
  // No assertion in this mode: operand entries may stay in registers during the call, and only
  // what is known of the contents is given up.
  case virType::saveRegistersMode::srm_all:
    driver.invalidateAll();
    break;
  case virType::saveRegistersMode::srm_exceptsavedbyc:
    driver.assertNoEntriesIn({reg::eax, reg::ecx, reg::edx}, "a run-time call clobbers eax, ecx and edx");
    driver.invalidateCallerSaved();
    break;
  case virType::saveRegistersMode::srm_none:
    driver.assertNoEntriesIn({reg::eax, reg::ecx, reg::edx, reg::ebx, reg::esi, reg::edi},
                             "a run-time call that saves no register clobbers every one");
    driver.invalidateAll();
    // Such a routine is taken not to come back, so what follows is dead until something makes it
    // reachable again. The profiler's exit routine is the exception.
    if (routine != driver.settings().profilerExitRoutine) driver.dead = true;
    break;
  }
  callEntity(driver, routine);
}

void virtcall(translationDriver& driver, virtualInstructionRecord& record) {
  int32_t slot = record.integer(1);
  bool foreign = record.flag(2);
  int r = driver.load(0).low;
  driver.pop();
  driver.emit8(0xFF);
  // The digit in ModRM selects the instruction: 2 is call, 4 is jmp. A foreign method gets its
  // return address from the call; for the others it must already be on the stack, so a jump is
  // enough.
  driver.emitMemory(foreign ? 2 : 4, {r, slot, nullptr}); // call / jmp [r+slot]
  if (foreign) {
    driver.invalidateCallerSaved();
  } else {
    driver.invalidateAll();
    driver.dead = true;
  }
}

void varcall(translationDriver& driver, virtualInstructionRecord& record) {
  bool callNotJump = record.flag(1);
  int r = driver.load(0).low;
  driver.pop();
  driver.emit8(0xFF);
  driver.emitRegisters(callNotJump ? 2 : 4, r);
  if (callNotJump) {
    // After a real call execution goes on here, and only the caller-saved registers are lost. The
    // jump form does not return to this point.
    driver.invalidateCallerSaved();
  } else {
    driver.invalidateAll();
    driver.dead = true;
  }
}

void checkbacktrackingpresence(translationDriver& driver, virtualInstructionRecord& record) {
  driver.assertNoEntriesIn({reg::eax}, "eax must be free for a backtrack-point test");
  driver.reserve(reg::eax);
  driver.invalidate(reg::eax);
  loadThreadWordIntoEax(driver, backtrackTop);
  driver.emit({0x39, 0xC5}); // cmp ebp, eax
  driver.noteJumpTo(*record.label(1));
  // The stack grows down, so a backtrack top above ebp is older than this frame. With ebp at
  // 0x1000, a top of 0x1200 jumps, while 0x0F00, a point created since entry, falls through. The
  // label is joined between the comparison and the jump, which depends on the joining code keeping
  // the flags.
  driver.jumpToLabel(0x72, *record.label(1)); // jb
  driver.release(reg::eax);
}

void checkesp(translationDriver& driver, virtualInstructionRecord& record) {
  driver.emit8(0x3B); // cmp esp, [ebp+offset]
  driver.emitMemory(reg::esp, {reg::ebp, stackOffsetOf(driver, record.variable(1)), nullptr});
  // je skips exactly the call that follows: one opcode byte and a four-byte operand. callEntity
  // must keep that length.
  driver.emit({0x74, 0x05});
  callEntity(driver, record.entity(2));
}

void saveesp(translationDriver& driver, virtualInstructionRecord& record) {
  int32_t offset = stackOffsetOf(driver, record.variable(1));
  // Tells the driver that these 4 bytes of the frame change, so it does not go on relying on an
  // earlier value of the slot.
  driver.storedToFrame(offset, 4);
  driver.emit8(0x89); // mov [ebp+offset], esp
  driver.emitMemory(reg::esp, {reg::ebp, offset, nullptr});
}

void adjustesp(translationDriver& driver, virtualInstructionRecord& record) {
  const virType::virAdjustESPInfo& info = *record.adjust(1);
  if (info.kind == virType::adjustKind::absolutevalue) return driver.adjustStack(info.value);
  // esp is computed from ebp here, so an earlier relative adjustment no longer has any bearing on
  // it.
  driver.forgetStackAdjustment();
  resetStackFromFrame(driver, info.value);
}

void localsubroutine_call(translationDriver& driver, virtualInstructionRecord& record) {
  // Spilling comes first so that the entries lie above the return address that the call pushes.
  driver.spillAll();
  driver.jumpToLabel(0xE8, *record.label(1));
  driver.invalidateAll(); // the subroutine may leave anything in the registers
}

void localsubroutine_entry(translationDriver& driver, virtualInstructionRecord& record) {
  driver.dead = false;
  driver.defineLabel(*record.label(1));
  driver.invalidateAll(); // reached by calls from anywhere
  // Moving the return address into a variable leaves esp as it was before the call. The matching
  // localsubroutine_return must name the same variable; without one, the address stays on the
  // stack and ret takes it.
  if (placeKeeper_interface* returnAddress = record.variable(2)) {
    int32_t offset = stackOffsetOf(driver, returnAddress);
    driver.storedToFrame(offset, 4);
    driver.emit8(0x8F); // pop dword [ebp+offset]
    driver.emitMemory(0, {reg::ebp, offset, nullptr});
  }
}

void localsubroutine_return(translationDriver& driver, virtualInstructionRecord& record) {
  if (placeKeeper_interface* returnAddress = record.variable(1)) {
    driver.emit8(0xFF); // jmp dword [ebp+offset]
    driver.emitMemory(4, {reg::ebp, stackOffsetOf(driver, returnAddress), nullptr});
  } else {
    driver.emit({0xC3});
  }
  driver.dead = true;
}

void jumptable(translationDriver& driver, virtualInstructionRecord& record) {
  int r = driver.load(0).low;
  driver.pop();
  driver.emit({0xFF, 0x24}); // jmp dword [r*4 + table - 4]
  // The SIB byte means index r times 4 with no base: edx (2) gives 0x95. The -4 in the fix-up
  // makes the index start at 1, so 1 picks the first table word and 3 the word at offset 8. No
  // range test is emitted here.
  driver.emit8(0x85 | r << 3);
  driver.emitFixUp(record.entity(1), -4, false);
  driver.invalidateAll();
  driver.dead = true;
}

void checkbound(translationDriver& driver, virtualInstructionRecord& record) {
  // The entry is loaded but not popped, so the checked index is still there for the next
  // instruction. bound reads a lower and an upper limit from the entity and raises an exception if
  // r lies outside them.
  int r = driver.load(0).low;
  driver.emit8(0x62); // bound r, [entity]
  driver.emitMemory(static_cast<uint8_t>(r), {reg::none, 0, record.entity(1)});
}

void definereferedentity(translationDriver& driver, virtualInstructionRecord& record) {
  // The entity can be reached from elsewhere by its address, so code is live again and nothing
  // known about registers or a pending esp adjustment may carry over.
  driver.unreachable = false;
  driver.dead = false;
  driver.spillAll();
  driver.invalidateAll();
  GEN_DefineReferedEntity(record.entity(1));
  driver.forgetStackAdjustment();
}

void setorgettls(translationDriver& driver, virtualInstructionRecord& record) {
  auto action = record.kind<virType::tlsDataAction>(1);
  bool read = action == virType::tlsDataAction::tls_gettraptop ||
              action == virType::tlsDataAction::tls_getbacktracktop;
  int32_t word =
      action == virType::tlsDataAction::tls_gettraptop || action == virType::tlsDataAction::tls_settraptop
          ? trapTop
          : backtrackTop;
  if (read) {
    driver.assertNoEntriesIn({reg::eax}, "eax must be free to read a chain top");
    driver.invalidate(reg::eax);
    loadThreadWordIntoEax(driver, word);
    driver.pushRegister(reg::eax);
    return;
  }
  int r = driver.load(0).low;
  storeThreadWord(driver, word, r);
  driver.pop();
}

void profilename(translationDriver& driver, virtualInstructionRecord& record) {
  std::u16string_view name = record.text(1);
  // Switches the profiler calls of predentry and return_ on or off, so this record has to come
  // before the entry it concerns.
  driver.profiling = !name.empty();
  if (name.empty()) return;
  // Zero bytes in front bring padding and text together to a multiple of 4: three characters take
  // 2 + 6 bytes, two characters 4 + 4. The terminating 16-bit zero follows.
  for (int i = 0; i < (name.size() % 2 == 1 ? 2 : 4); ++i) driver.emit8(0);
  for (char16_t unit : name) driver.emit16(unit);
  driver.emit16(0);
}

void programcounter(translationDriver& driver, virtualInstructionRecord& record) {
  record.range(1)->set(driver.offset(), record.kind<eAddressRange::startOrEndKind>(2));
}

void updateframesize(translationDriver& driver, virtualInstructionRecord& record) {
  // Keeps the base in step with a fixed area that grows or shrinks after the prologue; later cuts
  // reset esp by the new value.
  driver.frameOffsetBase += record.integer(1);
}

void machineinstruction(translationDriver& driver, virtualInstructionRecord& record) {
  for (uint8_t byte : record.binary(1)) driver.emit8(byte);
}

// For records that emit no code and leave the driver's state as it is.
void nothing(translationDriver&, virtualInstructionRecord&) {}

} // namespace cvx::cgen::translate
