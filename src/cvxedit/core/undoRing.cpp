// The ring of undo records and its saved-state test.
//
// Saved state: instead of a saved slot index (which cannot tell a slot from the record that
// later overwrote it), every state of the text carries a serial number: a record's serial names
// the state after it and previousSerial the state before it. markSaved remembers the present
// serial; the text is at its saved state when the saved serial is reached from the present one
// over caret records only, walking back over the undo records or forward over the redo records.
#include "cvxedit/core/undoRing.h"

#include <utility>

namespace cvx::edit {

namespace {

int invertedKind(int kind) {
  switch (kind) {
  case undoInsertText:
    return undoDeleteText;
  case undoDeleteText:
    return undoInsertText;
  case undoCopyBlock:
    return undoDeleteBlock;
  case undoDeleteBlock:
    return undoCopyBlock;
  case undoInsertChar:
    return undoDeleteChar;
  case undoDeleteChar:
    return undoInsertChar;
  case undoDeleteLine:
    return undoInsertLine;
  default:
    return kind;
  }
}

} // namespace

UndoRecord undo_Invert(const UndoRecord& record) {
  UndoRecord r = record;
  r.kind = invertedKind(record.kind);
  std::swap(r.caretBefore, r.caretAfter);
  std::swap(r.selectionBefore, r.selectionAfter);
  switch (record.kind) {
  case undoMoveBlock:
    std::swap(r.sourcePosition, r.targetPosition);
    break;
  case undoOverwriteChar:
  case undoInsertChar:
  case undoDeleteChar:
    std::swap(r.char1, r.char2);
    break;
  case undoReplaceLine:
  case undoDeleteLine:
  case undoReplaceAllLine:
    std::swap(r.text1, r.text2);
    break;
  default:
    break;
  }
  return r;
}

void UndoRing::reset() {
  for (UndoRecord& r : slots_) r = UndoRecord{};
  undoCount_ = 0;
  redoCount_ = 0;
  current_ = -1;
  stateSerial_ = 0;
  savedSerial_ = 0;
}

const UndoRecord& UndoRing::push(UndoRecord record) {
  current_ = current_ < 0 || current_ == slotCount - 1 ? 0 : current_ + 1;
  switch (record.kind) {
  case undoInsertText:
  case undoDeleteText:
  case undoLowerCase:
  case undoUpperCase:
    record.text1.clear();
    record.text2.clear();
    break;
  case undoReplaceLine:
  case undoDeleteLine:
  case undoReplaceAllLine:
    record.text3.clear();
    break;
  default:
    record.text1.clear();
    record.text2.clear();
    record.text3.clear();
    break;
  }
  record.previousSerial = stateSerial_;
  record.serial = nextSerial_++;
  stateSerial_ = record.serial;
  slots_[current_] = std::move(record);
  if (undoCount_ < maxUndo) ++undoCount_;
  for (int i = 0, k = current_; i < redoCount_; ++i) {
    k = k == slotCount - 1 ? 0 : k + 1;
    slots_[k] = UndoRecord{};
  }
  redoCount_ = 0;
  return slots_[current_];
}

const UndoRecord& UndoRing::stepBack() {
  const UndoRecord& r = slots_[current_];
  ++redoCount_;
  --undoCount_;
  current_ = previousIndex(current_);
  stateSerial_ = r.previousSerial;
  return r;
}

const UndoRecord& UndoRing::stepForward() {
  current_ = current_ < 0 || current_ == slotCount - 1 ? 0 : current_ + 1;
  const UndoRecord& r = slots_[current_];
  ++undoCount_;
  --redoCount_;
  stateSerial_ = r.serial;
  return r;
}

bool UndoRing::atSavedState() const {
  if (stateSerial_ == savedSerial_) return true;
  int k = current_;
  for (int i = 0; i < undoCount_; ++i) {
    const UndoRecord& r = slots_[k];
    if (r.kind != undoCaret) break;
    if (r.previousSerial == savedSerial_) return true;
    k = previousIndex(k);
  }
  k = current_;
  for (int i = 0; i < redoCount_; ++i) {
    k = k < 0 || k == slotCount - 1 ? 0 : k + 1;
    const UndoRecord& r = slots_[k];
    if (r.kind != undoCaret) break;
    if (r.serial == savedSerial_) return true;
  }
  return false;
}

} // namespace cvx::edit
