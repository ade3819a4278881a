// Module-wide search and replace state: options, origin, the search position, the pattern and
// replacement histories, and the bookkeeping of a running replace.
#pragma once

#include <string>
#include <vector>

namespace cvx::edit {

// Entries of up to maxLength units (patterns 127, go-to numbers 31) in at most 15 slots; the
// newest has the highest index.
class TextHistory {
public:
  static constexpr int slots = 15;
  explicit TextHistory(int maxLength = 127) : maxLength(maxLength) {}
  const int maxLength;
  // Moves an equal entry to the newest place or appends the (cut) text, dropping the oldest.
  void add(std::u16string_view text);
  int count() const { return static_cast<int>(entries_.size()); }
  int currentIndex() const { return current_; }
  const std::u16string& entry(int index) const { return entries_[index]; }
  const std::u16string* current() const { return current_ < 0 ? nullptr : &entries_[current_]; }

private:
  std::vector<std::u16string> entries_;
  int current_ = -1;
};

struct SearchOptions {
  int wholeWords = 0;
  int caseSensitive = 0;
  int forward = 1;
  int regularExpressions = 0;
};

struct SearchState {
  SearchOptions options;
  int entireScopeChoice = 1;
  int entireScope = 1;
  int selectedText = 0;
  int line = -1;
  int column = -1;
  TextHistory patterns;
  std::u16string lastMatch;
  // Why the last regular-expression step found nothing when that was an error (a malformed
  // pattern, a search that ran out of steps); empty otherwise.
  std::u16string patternError;
};

struct ReplaceState {
  int replacing = 0;
  int changeAll = 0;
  int found = 0;
  int count = 0;
  int lengthCorrection = 0;
  TextHistory replacements;
};

// The go-to dialogs' histories.
struct GotoHistories {
  TextHistory lines{31};
  TextHistory positions{31};
};

} // namespace cvx::edit
