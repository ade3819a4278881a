// The fixed data of a print job: the fields of the printer-dialog record (the platform's 66-byte
// print-dialog structure) that the library reads and writes, the orientation field of a device
// mode, the cancel dialog's template, and the progress line it shows for each page.
#pragma once

#include "byteFields.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::gui {

// Offsets in the printer-dialog record.
namespace printRecord {
inline constexpr std::size_t structSize = 0, owner = 4, deviceMode = 8, deviceNames = 12, dc = 16, flags = 20,
                             fromPage = 24, toPage = 26, minPage = 28, maxPage = 30, copies = 32;
}
// Print-dialog flags: the selection or the page range was chosen; fill in the default printer
// without showing the dialog; the flag the library keeps set between dialogs.
inline constexpr std::uint32_t pdSelection = 0x1, pdPageNums = 0x2, pdReturnDefault = 0x400,
                               pdKeptFlags = 0x100000;

// The device mode's orientation field (1 portrait, 2 landscape); nothing when the block is too
// short to hold it.
inline constexpr std::size_t deviceModeOrientationOffset = 76;
inline constexpr std::int16_t portrait = 1, landscape = 2;

// The cancel dialog: a caption, a Cancel button (id 2) and a centred progress line (id 96), in the
// classic in-memory template layout.
inline constexpr std::uint16_t cancelButtonId = 2, progressLineId = 96;
std::vector<std::uint8_t> printCancelDialogTemplate();

// The progress line of a page: `label` (the program's own word for a page, or "Page") followed by
// ": " and the number, at most 31 characters; a long label is cut so the number stays whole.
std::u16string printProgressText(std::u16string_view label, std::int32_t page);

} // namespace cvx::gui
