// libFuzzer entry over the GUI library's readers of outside bytes: the first byte picks dialog
// templates, menu templates, metafiles (with or without the placeable header), pictures (packed
// bitmaps with their run-length codes, BMP and icon images), font binaries or cursor resources.
// Every reader must give its result or refuse, never read outside the bytes or allocate more than
// its limits allow.
#include "cvxgui/core/cursorResources.h"
#include "cvxgui/core/dialogTemplate.h"
#include "cvxgui/core/dibFormat.h"
#include "cvxgui/core/fontBinary.h"
#include "cvxgui/core/menuTemplateWalk.h"
#include "cvxgui/core/placeableMetafile.h"
#include "cvxgui/core/rleExpansion.h"
#include "cvxgui/core/windowsMetafile.h"

#include <cstddef>
#include <cstdint>

using namespace cvx::gui;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const byteView bytes(data + 1, size - 1);
  switch (data[0] % 7) {
  case 0:
    (void)readDialogTemplate(bytes);
    break;
  case 1:
    (void)walkMenuTemplate(bytes);
    break;
  case 2:
    if (readPlaceableHeader(bytes) && bytes.size() >= placeableHeaderSize)
      (void)readWindowsMetafile(bytes.subspan(placeableHeaderSize));
    else
      (void)readWindowsMetafile(bytes);
    break;
  case 3:
    if (auto layout = readDibLayout(bytes)) {
      if (layout->compression != 0 && layout->bitsOffset <= bytes.size())
        (void)expandRle(bytes.subspan(layout->bitsOffset), layout->compression, layout->rowBytes,
                        layout->rowBytes ? layout->pixelBytes / layout->rowBytes : 0);
      (void)writeBmpImage(bytes);
    }
    break;
  case 4:
    (void)readPictureImage(bytes);
    break;
  case 5:
    (void)readFontBinary(bytes);
    (void)decodeLogicalFont(bytes);
    break;
  default:
    (void)groupImageId(bytes, bytes.size() % 2 ? groupKind::icon : groupKind::cursor, 32);
    (void)monochromeCursor(bytes);
    break;
  }
  return 0;
}
