// Line ends between the program's texts (line feed alone) and the controls' (carriage return and
// line feed).
#pragma once

#include <string>
#include <string_view>

namespace cvx::gui {

// Every line feed becomes carriage return and line feed; nothing else changes (a CR LF already
// there gets a second carriage return, as the controls show it).
std::u16string lfToCrLf(std::u16string_view text);

} // namespace cvx::gui
