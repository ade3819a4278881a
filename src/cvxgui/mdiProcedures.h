// The procedures of a multiple-document program's windows: the task window as MDI frame
// ("ZBLFrame32" in MDI mode), which makes the MDI client, keeps it within the margins, runs the
// window menu's commands and closes its documents before itself; and the documents ("ZBLMDI32"),
// which hear of their activation and show their own menu (with the window menu) in the frame.
#pragma once

#include "platform/windowing/nativeUi.h"

#include <cstdint>

namespace cvx::gui {

inline constexpr std::u16string_view documentClass = u"ZBLMDI32";

std::int32_t mdiFrameProcedure(platform::windowHandle window, std::uint32_t message, std::uint32_t wParam,
                               std::uint32_t lParam);
std::int32_t mdiDocumentProcedure(platform::windowHandle window, std::uint32_t message, std::uint32_t wParam,
                                  std::uint32_t lParam);

} // namespace cvx::gui
