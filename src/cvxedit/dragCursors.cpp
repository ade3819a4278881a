// The drag cursors' pictures (see dragCursors.h): an arrow with a sheet below it, the sheet
// carrying a plus sign while the text is copied. '.' is transparent, 'X' black and 'o' white.
#include "cvxedit/dragCursors.h"

#include <array>
#include <string_view>

namespace cvx::edit {
namespace {

constexpr std::array<std::string_view, 26> movePicture = {
    "X",
    "XX",
    "XoX",
    "XooX",
    "XoooX",
    "XooooX",
    "XoooooX",
    "XooooooX",
    "XoooooooX",
    "XooooooooX",
    "XoooooXXXXX",
    "XooXooX",
    "XoX.XooX",
    "XX..XooX",
    "X....XooX",
    ".....XooX",
    "......XX",
    "",
    "......XXXXXXXXXX",
    "......XooooooooX",
    "......XooooooooX",
    "......XooooooooX",
    "......XooooooooX",
    "......XooooooooX",
    "......XooooooooX",
    "......XXXXXXXXXX",
};

// The plus sign drawn over the sheet of the copy cursor: (row, first column, last column).
struct Stroke {
  int row, first, last;
};
constexpr Stroke plusStrokes[] = {{20, 10, 11}, {21, 8, 13}, {22, 8, 13}, {23, 10, 11}};

} // namespace

std::optional<DragCursorImage> dragCursorImage(int number) {
  if (number != copyCursor && number != moveCursor) return std::nullopt;
  constexpr int size = DragCursorImage::size, rowBytes = size / 8;
  DragCursorImage image;
  image.andPlane.assign(size * rowBytes, 0xFF);
  image.xorPlane.assign(size * rowBytes, 0x00);
  auto set = [&](int row, int column, char pixel) {
    const std::size_t at = static_cast<std::size_t>(row * rowBytes + column / 8);
    const auto bit = static_cast<std::uint8_t>(0x80 >> (column % 8));
    if (pixel == '.') return;
    image.andPlane[at] = static_cast<std::uint8_t>(image.andPlane[at] & ~bit);
    if (pixel == 'o')
      image.xorPlane[at] = static_cast<std::uint8_t>(image.xorPlane[at] | bit);
    else
      image.xorPlane[at] = static_cast<std::uint8_t>(image.xorPlane[at] & ~bit);
  };
  for (std::size_t row = 0; row < movePicture.size(); ++row)
    for (std::size_t column = 0; column < movePicture[row].size(); ++column)
      set(static_cast<int>(row), static_cast<int>(column), movePicture[row][column]);
  if (number == copyCursor)
    for (const Stroke& stroke : plusStrokes)
      for (int column = stroke.first; column <= stroke.last; ++column) set(stroke.row, column, 'X');
  return image;
}

} // namespace cvx::edit
