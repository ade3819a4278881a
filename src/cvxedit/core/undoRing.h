// The undo history of one editor: a ring of 512 records, each describing one change with what
// is needed to invert it, and the modified flag that follows it.
#pragma once

#include "cvxedit/core/selection.h"

#include <array>
#include <cstdint>
#include <string>

namespace cvx::edit {

class Editor;

enum UndoKind : int {
  undoCaret = 1,
  undoInsertText = 2,
  undoDeleteText = 3,
  undoMoveBlock = 4,
  undoCopyBlock = 5,
  undoDeleteBlock = 6,
  undoOverwriteChar = 7,
  undoInsertChar = 8,
  undoDeleteChar = 9,
  undoReplaceLine = 10,
  undoInsertLine = 11,
  undoDeleteLine = 12,
  undoReplaceAllLine = 13,
  undoReverseCase = 14,
  undoLowerCase = 15,
  undoUpperCase = 16,
};

struct UndoRecord {
  int kind = 0;
  Place caretBefore;
  Place caretAfter;
  Place place; // word-wrap store: the change's place in its logical line
  char16_t char1 = 0;
  char16_t char2 = 0;
  int lineNumber = 0;
  std::u16string text1;
  std::u16string text2;
  std::u16string text3;
  int enterFlag = 0;
  int indentCount = 0;
  int forwardFlag = 0;
  Selection selectionBefore;
  Selection selectionAfter;
  int sourcePosition = 0;
  int targetPosition = 0;
  // The state of the text is named by serial numbers: a record's own serial names the state
  // after it, previousSerial the state before it. The modified flag compares them with the
  // serial of the saved state.
  std::uint64_t serial = 0;
  std::uint64_t previousSerial = 0;
};

// The inverse of a record: kinds per the inversion table, carets and selections exchanged.
UndoRecord undo_Invert(const UndoRecord& record);

class UndoRing {
public:
  static constexpr int slotCount = 512;
  static constexpr int maxUndo = 511;

  void reset();
  int undoCount() const { return undoCount_; }
  int redoCount() const { return redoCount_; }
  int currentIndex() const { return current_; }
  const UndoRecord& slot(int index) const { return slots_[index]; }

  // Stores a record as the newest one; drops every redo record. Returns the stored record.
  const UndoRecord& push(UndoRecord record);
  // Steps back over the current record and returns it (undo count must be above 0).
  const UndoRecord& stepBack();
  // Steps forward to the next record and returns it (redo count must be above 0).
  const UndoRecord& stepForward();
  // The current (last done) record, when there is one to undo.
  const UndoRecord* current() const { return undoCount_ > 0 ? &slots_[current_] : nullptr; }
  // The record that a redo would do next.
  const UndoRecord* next() const { return redoCount_ > 0 ? &slots_[nextIndex(current_)] : nullptr; }

  // The present text is the saved one: marks it so.
  void markSaved() { savedSerial_ = stateSerial_; }
  // Whether only caret records lie between the saved state and the present one.
  bool atSavedState() const;

private:
  static int nextIndex(int i) { return i < 0 || i == slotCount - 1 ? 0 : i + 1; }
  static int previousIndex(int i) { return i <= 0 ? slotCount - 1 : i - 1; }

  std::array<UndoRecord, slotCount> slots_;
  int undoCount_ = 0;
  int redoCount_ = 0;
  int current_ = -1;
  std::uint64_t nextSerial_ = 1;
  std::uint64_t stateSerial_ = 0;
  std::uint64_t savedSerial_ = 0;
};

} // namespace cvx::edit
