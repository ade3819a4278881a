// Making a library dialog from a classic template, shared by the dialogs from window-definition
// lists and those from the program's dialog resources.
#pragma once

#include "guiRecords.h"

#include <cstdint>
#include <span>

namespace cvx::gui {

// Makes a dialog of kind 6 (modal: it runs here until it ends) or 7 (modeless); the dialog's
// initialisation takes over the handler, kind, data word and the parent as owner. Gives the
// dialog; one that could not be made raises `code` with `text`.
long makeDialog(std::int32_t kind, std::span<const std::uint8_t> dialogTemplate, long parent,
                const CVX_XGI::RAVAVE_EHANDLER_STRUCT* handler, long data, std::int32_t code,
                const char16_t* text);

} // namespace cvx::gui
