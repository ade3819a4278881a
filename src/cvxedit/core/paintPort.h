// The drawing calls the painter makes on the editor's window (the GUI library's brush, pen,
// text and polygon calls, reduced to what they draw). The control binds it to the window;
// tests record the calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace cvx::edit {

struct PaintPoint {
  int x = 0;
  int y = 0;
  bool operator==(const PaintPoint&) const = default;
};

class PaintPort {
public:
  virtual ~PaintPort() = default;
  // The colour of a system attribute (121 window, 113 selection, 127 margin).
  virtual std::int32_t systemColour(int attribute) = 0;
  // Fills [left, right) x [top, bottom).
  virtual void fillRect(int left, int top, int right, int bottom, std::int32_t colour) = 0;
  virtual void drawLine(int x1, int y1, int x2, int y2, std::int32_t colour) = 0;
  // Text with its baseline at y.
  virtual void drawText(int x, int y, std::u16string_view text, std::int32_t fore, std::int32_t back,
                        bool bold) = 0;
  virtual void drawPolygon(const std::vector<PaintPoint>& points, std::int32_t fill,
                           std::int32_t outline) = 0;
  // A dotted line (underlines of the bookmark store).
  virtual void drawDottedLine(int x1, int y1, int x2, int y2, std::int32_t colour) {
    drawLine(x1, y1, x2, y2, colour);
  }

  // The owner's part while it colours rows itself: told when a row's left strip was painted,
  // and asked for each run's colours (none: the run's own colours).
  struct OwnerColours {
    std::int32_t fore = 0;
    std::int32_t back = 0;
    std::int32_t fill = 0;
  };
  virtual void rowBackgroundPainted(int /*row*/, int /*top*/, int /*xOffset*/) {}
  virtual std::optional<OwnerColours> ownerRunColours(int /*row*/) { return std::nullopt; }

  // A line's bookmark mark: its rectangle in the margin and the types it carries (ascending).
  virtual void bookmarkMark(int /*left*/, int /*top*/, int /*right*/, int /*bottom*/,
                            const std::vector<int>& /*types*/) {}
};

inline constexpr int windowColourAttribute = 121;
inline constexpr int selectionColourAttribute = 113;
inline constexpr int marginColourAttribute = 127;
inline constexpr int marginWidth = 16;

} // namespace cvx::edit
