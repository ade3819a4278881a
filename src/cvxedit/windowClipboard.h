// The engine's clipboard over the window services' clipboard.
#pragma once

#include "cvxedit/core/clipboardCommands.h"
#include "cvxedit/guiPort.h"

namespace cvx::edit {

class WindowClipboard : public Clipboard {
public:
  std::optional<std::u16string> text() override { return guiPort().clipboardText(); }
  void put(const std::u16string& text, const std::u16string& html) override {
    guiPort().clipboardPut(text, html);
  }
};

} // namespace cvx::edit
