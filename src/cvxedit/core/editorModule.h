// The state that all editors of a process share: tab and indentation settings, the shortcut
// table, search options and histories, replace state, colour and keyword tables, the scan
// variables of the colouring tokenizer and the bookmark id counter. Tests and cvxedrun create
// a fresh one; the control keeps one for the library.
#pragma once

#include "cvxedit/core/colourTables.h"
#include "cvxedit/core/keywordTables.h"
#include "cvxedit/core/regexPort.h"
#include "cvxedit/core/searchState.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cvx::edit {

// State of one colouring scan that outlives the call (the keyword switch is read by the word
// split that follows).
struct ScanVariables {
  bool keywordSwitch = false;
  bool foundFieldText = false;
};

// The largest tab and indent size the editor uses: larger settings are taken as this, so that a
// tab never widens a row by more than this many display columns.
inline constexpr int largestTabSize = 256;

class EditorModule {
public:
  EditorModule();

  int tabSize = 4;
  int indentSize = 4;
  int tabMode = 0;
  // Entries 0-9: modifier flags * 0x10000 + key code, 0 for none.
  std::array<std::uint32_t, 10> shortcuts{};

  SearchState search;
  ReplaceState replace;
  GotoHistories gotoHistories;
  ColourTables colours;
  KeywordTables keywords;
  ScanVariables scan;
  int nextBookmarkId = 1;

  // The regular-expression library; a stand-in unless the host installs one.
  RegexPort& regex() { return *regex_; }
  void setRegex(std::unique_ptr<RegexPort> port) { regex_ = std::move(port); }

private:
  std::unique_ptr<RegexPort> regex_;
};

} // namespace cvx::edit
