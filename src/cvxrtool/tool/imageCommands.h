// `cvxres image`: the image editor's operations on .ico, .cur and .bmp files, with the image as
// a text that round-trips:
//   icon W H COLOURS | cursor W H COLOURS HOTX HOTY | bitmap W H COLOURS
//   palette RRGGBB ...           one entry per colour
//   row TOKEN ...                one line per row, top row first; a token is the palette index
//                                in hexadecimal, followed by "t" for a transparent pixel
// Operations: info FILE; read-ico|read-cur|read-bmp FILE (prints the text); write-ico|write-cur|
// write-bmp TEXT OUT; fill FILE X Y INDEX OUT (flood fill with an opaque index, x and y from 1).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cvx::rtool {

// The exit code, or nothing when the arguments name no operation.
std::optional<int> imageCommand(const std::vector<std::string>& args);

} // namespace cvx::rtool
