// The text form of menu terms for the probe: the program's menu domains (`menu`, the recursive
// item list of `txt`, `ownerdraw`, `separator` and `menubreak` items, the accelerator key) built
// as type libraries in a term arena at machine addresses, so that a term read from its text is the
// record the library takes, and a menu term the library made prints as text.
#pragma once

#include "arenaTermValidator.h"
#include "cvxgui/guiRecords.h"
#include "runtimeCore/termArena.h"

#include <string>
#include <string_view>

namespace cvx::gui::probe {

class menuTextForms {
public:
  menuTextForms();
  // Errors of the reader are raised as runtime::CoreError.
  const CVX_XGI::menu_struct* read(std::u16string_view text);
  std::u16string write(const CVX_XGI::menu_struct* menu);

private:
  runtime::TermAddress known(runtime::TermAddress descriptor);

  runtime::TermArena arena_ = runtime::TermArena::atMachineAddresses(4u << 20);
  arenaTermValidator validator_{arena_};
  runtime::TermAddress menuLibrary_ = 0;
};

} // namespace cvx::gui::probe
