// Runs the commands of an edit script against one engine editor with a fresh module, writing
// one output line per query. An editor error prints "error CODE: TEXT" and the script goes on.
#pragma once

#include "cvxedit/core/editor.h"
#include "cvxedit/core/editorModule.h"
#include "cvxedit/tool/editScript.h"

#include <memory>
#include <ostream>
#include <vector>

namespace cvx::edit::script {

class ScriptRunner {
public:
  // pageLimit bounds the editors' text stores (the product's 4,096 pages by default).
  explicit ScriptRunner(std::ostream& out, int pageLimit = maxPages);
  void run(const std::vector<Command>& commands);

private:
  void runOne(const Command& command);
  void newEditor(EditorKind kind, std::u16string_view title);
  // After a search: "patternerror TEXT" when the regular expression was refused or gave up.
  void printPatternError();

  std::ostream& out_;
  int pageLimit_;
  EditorModule module_;
  FixedMetrics metrics_;
  std::unique_ptr<Editor> editor_;
};

} // namespace cvx::edit::script
