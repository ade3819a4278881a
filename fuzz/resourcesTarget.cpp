// libFuzzer entry over the resource tools' readers: the first byte picks a compiled resource file
// (.res), an executable image or a bare resource; files are listed, their resources of each type
// looked up and read with the reader of that type (icons, cursors, bitmaps, menus, string tables,
// version information). Every reader must give its result or refuse, never read outside the bytes.
#include "cvxrtool/core/resImageReaders.h"
#include "cvxrtool/core/resListing.h"
#include "cvxrtool/core/resMenuReader.h"
#include "cvxrtool/core/resStringTableReader.h"
#include "cvxrtool/core/resVersionInfo.h"
#include "resFormat/imageResources.h"
#include "resFormat/resourceDirectory.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

using namespace cvx::rtool;
using namespace cvx::resformat;

namespace {

using Bytes = std::span<const std::uint8_t>;

// The resource types that have a reader, by number.
void readAs(std::uint16_t type, Bytes data) {
  switch (type) {
  case 1:
    (void)res_get_cursor(data);
    break;
  case 2:
    (void)res_get_bitmap(data);
    break;
  case 3:
    (void)res_get_icon(data);
    break;
  case 4:
    (void)readMenuTemplate(data);
    (void)helpItemPosition(data, data.size() % 8);
    break;
  case 6:
    (void)res_get_str(data, 17);
    for (unsigned i = 0; i < 16; ++i) (void)stringOfBlock(data, i);
    break;
  case 16:
    (void)res_get_versioninfo(data);
    break;
  }
}

constexpr std::uint16_t types[] = {1, 2, 3, 4, 6, 16};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Bytes file(data + 1, size - 1);
  switch (data[0] % 3) {
  case 0: {
    (void)listResFile(file);
    for (std::uint16_t type : types)
      for (std::uint32_t number : {0u, 1u, 2u})
        if (auto found = locateResEntry(file, type, number);
            found && found->dataOffset <= file.size() && found->dataSize <= file.size() - found->dataOffset)
          readAs(type, file.subspan(found->dataOffset, found->dataSize));
    break;
  }
  case 1: {
    (void)listImageFile(file);
    (void)mappedImageSize(file);
    for (std::uint16_t type : types)
      for (std::uint32_t number : {0u, 1u, 2u})
        if (auto found = locateImageResource(file, type, number);
            found && found->dataOffset <= file.size() && found->dataSize <= file.size() - found->dataOffset)
          readAs(type, file.subspan(found->dataOffset, found->dataSize));
    (void)findImageResource(file, ResourceIdentifier::ordinal(3), ResourceIdentifier::ordinal(1));
    break;
  }
  default:
    for (std::uint16_t type : types) readAs(type, file);
    (void)readResourceDirectory(file, 0);
    break;
  }
  return 0;
}
