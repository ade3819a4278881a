// The text form of window-definition lists and flag lists for the probe: the program's domains
// (`windef`, `wdef`, `rct`, the menu and flag lists) built as type libraries in a term arena, so
// that the run time's term text reader and writer read and print them.
#pragma once

#include "arenaTermValidator.h"
#include "cvxgui/core/guiError.h"
#include "cvxgui/core/windowDefinition.h"
#include "runtimeCore/termArena.h"

#include <string>
#include <string_view>
#include <vector>

namespace cvx::gui::probe {

class windefTextForms {
public:
  windefTextForms();

  // Read a list text; errors of the reader are raised as runtime::CoreError, a term that is no
  // window definition as guiError 6004 in `error`.
  windowDefinitionList readList(std::u16string_view text, guiError& error);
  std::vector<std::uint32_t> readFlags(std::u16string_view text);
  std::u16string writeList(const windowDefinitionList& list);

private:
  runtime::TermAddress known(runtime::TermAddress descriptor);

  runtime::TermArena arena_{16u << 20};
  arenaTermValidator validator_{arena_};
  runtime::TermAddress windefList_ = 0;
  runtime::TermAddress flagList_ = 0;
};

} // namespace cvx::gui::probe
