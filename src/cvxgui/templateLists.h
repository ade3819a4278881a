// A classic dialog template of known size read back as a window-definition list on the kernel
// heap (a template that cannot be read raises its reader's error), and the empty list.
#pragma once

#include "guiRecords.h"

#include <cstdint>
#include <span>

namespace cvx::gui {

const CVX_XGI::windef_list_struct* templateAsWindefList(std::span<const std::uint8_t> dialogTemplate);
const CVX_XGI::windef_list_struct* emptyWindefList();

} // namespace cvx::gui
