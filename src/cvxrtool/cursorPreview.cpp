// edicon_TestCursor: a cursor buffer shown as the mouse cursor of a window. The buffer's pixels
// (one byte each, taken as a bit) become the colour plane and its mask the AND plane, both rows
// top to bottom, padded to 16 bits; the window's record owns the new cursor under number 9003,
// and the cursor it held before (a number of 12 or more) is destroyed.
#include "cvxgui/guiExports.h"
#include "cvxgui/libraryState.h"
#include "cvxrtool/core/resImageEditing.h"
#include "cvxrtool/exportOutcome.h"
#include "cvxrtool/resourceExports.h"
#include "cvxrtool/resourceTerms.h"

namespace cvx::rtool {
namespace {

constexpr std::uint32_t previewCursorNumber = 9003;
constexpr std::uint32_t firstOwnedCursor = 12;
constexpr int moduleInstanceAttribute = 10001;
constexpr int largestCursor = 256;

struct cursorPlanes {
  std::vector<std::uint8_t> andPlane, xorPlane;
};

// Both planes for an icon-kind buffer of w x h; nothing when the buffer does not fit.
std::optional<cursorPlanes> planesOf(std::span<const std::uint8_t> buffer, std::uint32_t w, std::uint32_t h) {
  const std::optional<std::uint64_t> size = edicon_BufferSize(0, w, h);
  if (!size || buffer.size() != *size) return std::nullopt;
  const std::uint32_t rowBytes = (w + 15) / 16 * 2;
  cursorPlanes planes{std::vector<std::uint8_t>(rowBytes * h), std::vector<std::uint8_t>(rowBytes * h)};
  const std::span<const std::uint8_t> mask = buffer.subspan(static_cast<std::size_t>(w) * h);
  for (std::uint32_t row = 0; row < h; ++row) {
    // Buffer rows run from the bottom; plane rows from the top.
    const std::uint64_t first = static_cast<std::uint64_t>(h - 1 - row) * w;
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint64_t pixel = first + x;
      const std::uint8_t bit = static_cast<std::uint8_t>(0x80u >> (x % 8));
      if (buffer[pixel] != 0) planes.xorPlane[row * rowBytes + x / 8] |= bit;
      if (mask[pixel / 8] & (0x80u >> (pixel % 8))) planes.andPlane[row * rowBytes + x / 8] |= bit;
    }
  }
  return planes;
}

exportOutcome showCursor(long window, const TBinary* image, int hotSpotX, int hotSpotY, int w, int h) {
  if (w <= 0 || h <= 0 || w > largestCursor || h > largestCursor) return exportOutcome::fail();
  // The record first: a window the GUI library does not know has no valid record.
  CVX_XGI::_win_data* record = CVX_XGI::XZBL_GetWinData(window);
  if (!record || !record->valid) return exportOutcome::fail();
  const std::optional<cursorPlanes> planes =
      planesOf(binaryData(image), static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
  if (!planes) return exportOutcome::fail();
  platform::nativeUi& ui = gui::windowService();
  if (record->cursorId >= firstOwnedCursor && record->cursorHandle) ui.destroyCursor(record->cursorHandle);
  record->cursorHandle = 0;
  record->cursorId = previewCursorNumber;
  const auto instance = static_cast<std::uint32_t>(CVX_XGI::xgi_GetAttrVal(moduleInstanceAttribute));
  const platform::cursorHandle cursor =
      ui.createCursor(instance, hotSpotX, hotSpotY, w, h, planes->andPlane, planes->xorPlane);
  ui.setCursor(cursor);
  record->cursorHandle = cursor;
  return exportOutcome::done();
}

} // namespace
} // namespace cvx::rtool

namespace CvxResource {

void CVX_XGI_STDCALL edicon_TestCursor(long window, const TBinary* image, int hotSpotX, int hotSpotY, int w,
                                       int h) {
  cvx::rtool::settle(cvx::rtool::showCursor(window, image, hotSpotX, hotSpotY, w, h));
}

} // namespace CvxResource
