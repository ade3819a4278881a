// The dialog template builder: a window-definition list (the dialog first, then its controls)
// becomes a dialog template in the classic layout (gui/core/dialogTemplate.h), with styles from
// the resource tools' own flag tables. Rectangles in pixels (units 0) are converted to dialog
// units with the given base units; other units are taken as dialog units.
#pragma once

#include "cvxgui/core/dialogUnits.h"
#include "cvxgui/core/windowDefinition.h"
#include "cvxrtool/core/resFileWriter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cvx::rtool {

// Codes of a refused list: 6004 the list does not start with a dialog, or holds a window or
// dialog among its controls; 6001 a modal dialog with flag 69, or a control of a window type
// outside 8-20; 6002 a template longer than `dialogTemplateLimit`.
struct ResTemplateError {
  std::int32_t code = 0;
  std::string text;
};

constexpr std::size_t dialogTemplateLimit = 65536;

struct ResDialogTemplate {
  ResTemplateError error; // code 0: `bytes` holds the template, a multiple of 4 bytes long
  std::vector<std::uint8_t> bytes;
};

ResDialogTemplate res_make_dlg_template(const gui::windowDefinitionList& list, gui::baseUnits units = {});

// The style of a control of the given window type under its flags; `extendedStyle` is set (only
// custom controls have one).
std::uint32_t res_control_style(std::int32_t wintype, const std::vector<std::uint32_t>& flags,
                                std::uint32_t& extendedStyle);

// The effect of a flag that every control kind shares (visible, disabled, clip siblings, group,
// tab stop); other flags leave the style as it is.
std::uint32_t res_apply_common_flag(std::uint32_t flag, std::uint32_t style);

// Appends the dialog entry (type 5) named by `name` when it is not empty, else by `id`; a list
// that the builder refuses appends nothing and gives 6005 with the builder's reason.
std::optional<ResGenError> gen_dialog(ResFileWriter& out, const gui::windowDefinitionList& list,
                                      std::int64_t id, const std::u16string& name, gui::baseUnits units = {});

} // namespace cvx::rtool
