// The colouring tokenizer: splits one line (without its line break) into runs that each carry
// an attribute index, carrying block comments and verbatim strings from line to line through a
// 16-bit line state; also the word split and the hyperfield split that editing, word steps and
// painting use. One pass per line, no allocation besides the caller's run list.
#pragma once

#include "cvxedit/core/colourTables.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace cvx::edit {

class KeywordSet;
struct ScanVariables;

// Entry states of a scan.
enum class ScanStart { normal, blockComment, verbatimString };

// Line state bits.
inline constexpr std::uint32_t lineEndMask = 0x3;
inline constexpr std::uint32_t commentOpenedBit = 0x4;
inline constexpr std::uint32_t commentClosedBit = 0x8;
inline constexpr int runLimit = 19990;

struct ScanRules {
  int coloringType = 0;
  KeywordSet* keywords = nullptr; // looked up when keywordSwitch is on
  bool keywordSwitch = false;
};

// The start state that bits 0-1 of a line state give.
ScanStart tok_StartOf(std::uint32_t lineState);

// Colours one line; lineState comes in as the previous line's end state and goes out as this
// line's. Runs end with a 0-length run.
void tok_Tokenize(const ScanRules& rules, std::u16string_view line, std::vector<Run>& runs, ScanStart start,
                  std::uint32_t& lineState);
// A colouring scan as painting and loading do it: start state from the line state, the module's
// keyword switch set for the word split that may follow. A found keyword's token gets the
// keyword's class directly (there is no separate keyword run to merge).
void tok_ScanLine(ScanVariables& scan, const ScanRules& rules, std::u16string_view line,
                  std::vector<Run>& runs, std::uint32_t& lineState);

// Words [1] (letters, digits, "_"), blanks [15], other characters [0]; a hyperfield's visible
// text is one run [19] and its markers and hidden text take no columns.
void tok_SplitWords(ScanVariables& scan, std::u16string_view line, std::vector<Run>& runs);
// Blanks [15] and other characters [0]; per hyperfield 101, 19, 102, 100, 103; every unit counts.
// Returns whether any visible hyperfield text was found.
bool tok_SplitFields(std::u16string_view line, std::vector<Run>& runs);

} // namespace cvx::edit
