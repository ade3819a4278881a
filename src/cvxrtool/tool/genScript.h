// The lines of a `cvxres gen` script, each run as one resource operation on the file being
// written. Blocks (menu ... endmenu, dialog ... enddialog, version ... endversion) gather their
// lines and run when they end.
#pragma once

#include "cvxgui/core/windowDefinition.h"
#include "cvxrtool/core/resFileWriter.h"
#include "cvxrtool/core/resMenuWriter.h"
#include "cvxrtool/core/resVersionInfo.h"
#include "cvxrtool/tool/resScript.h"

#include <optional>
#include <vector>

namespace cvx::rtool {

class ScriptRunner {
public:
  explicit ScriptRunner(ResFileWriter& out) : out_(out) {}
  // Runs one line; false when it is malformed. Refused operations print "error CODE: TEXT".
  bool run(const std::vector<ScriptWord>& words);
  // False when a block is still open at the end of the script.
  bool finished() const { return block_ == Block::none; }
  // The operations refused so far: a script with any has not made the file it describes.
  int refusals() const { return refusals_; }

private:
  enum class Block { none, menu, dialog, version };

  ResFileWriter& out_;
  Block block_ = Block::none;
  std::int64_t blockId_ = 0;
  std::u16string blockName_;
  std::vector<ResMenuItem> menuItems_;
  gui::windowDefinitionList dialog_;
  ResVersionHead versionHead_;
  std::vector<ResVersionBlock> versionBlocks_;
  int refusals_ = 0;

  void report(const std::optional<ResGenError>& error);

  bool strings(const std::vector<ScriptWord>& words);
  bool accel(const std::vector<ScriptWord>& words);
  bool fileLine(const std::vector<ScriptWord>& words);
  bool startBlock(const std::vector<ScriptWord>& words);
  bool menuLine(const std::vector<ScriptWord>& words);
  bool dialogLine(const std::vector<ScriptWord>& words);
  bool versionLine(const std::vector<ScriptWord>& words);
};

} // namespace cvx::rtool
