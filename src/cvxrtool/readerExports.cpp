// The readers of single resources of the current resource file: dialogs as window definitions,
// string tables as lists, icons, cursors and bitmaps as file images. Each opens the file anew; a
// file that cannot be opened raises 6005 with the reader's text, and a resource that is not there
// or cannot be read fails the call.
#include "cvxgui/core/dialogTemplate.h"
#include "cvxgui/guiExports.h"
#include "cvxrtool/core/resBytes.h"
#include "cvxrtool/core/resImageReaders.h"
#include "cvxrtool/core/resStringTableReader.h"
#include "cvxrtool/exportOutcome.h"
#include "cvxrtool/libraryState.h"
#include "cvxrtool/resourceExports.h"
#include "cvxrtool/resourceFiles.h"
#include "cvxrtool/resourceTerms.h"
#include "runtimeCore/languageBoolean.h"

#include <algorithm>
#include <cstring>

namespace cvx::rtool {
namespace {

constexpr std::uint16_t cursorType = 1, bitmapType = 2, iconType = 3, dialogType = 5, stringType = 6;
constexpr std::uint32_t coreHeaderSize = 12;

// The resource's number as the listing gave it; negative numbers name nothing.
std::uint32_t resourceNumber(int number) {
  return number < 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(number);
}

exportOutcome readDialog(int number, unsigned char*& templateBlock) {
  locatedResource found = readCurrentResource(dialogType, resourceNumber(number));
  if (!found.opened) return exportOutcome::raise(u"res_get_dialog: cannot load file");
  if (!found.bytes || found.bytes->size() > gui::dialogTemplateCapacity) return exportOutcome::fail();
  // The template parser is given no size: it reads within the largest template, zero-filled here.
  templateBlock = heapBytes(gui::dialogTemplateCapacity);
  std::fill(templateBlock, templateBlock + gui::dialogTemplateCapacity, 0);
  std::copy(found.bytes->begin(), found.bytes->end(), templateBlock);
  return exportOutcome::done();
}

exportOutcome readStrings(int number, CVX_XGI::slist_struct** strings, CVX_XGI::ilist_struct** ids) {
  locatedResource found = readCurrentResource(stringType, resourceNumber(number));
  if (!found.opened) return exportOutcome::raise(u"res_get_str: cannot load file");
  if (!found.bytes) return exportOutcome::fail();
  const std::optional<std::vector<ResString>> read = res_get_str(*found.bytes, resourceNumber(number));
  if (!read) return exportOutcome::fail();
  std::vector<std::u16string> texts;
  std::vector<std::int32_t> numbers;
  for (const ResString& s : *read) {
    texts.push_back(s.text);
    numbers.push_back(static_cast<std::int32_t>(s.id));
  }
  if (strings) *strings = heapTextList(texts);
  if (ids) *ids = heapIntegerList(numbers);
  return exportOutcome::done();
}

using fileImageReader = std::optional<std::vector<std::uint8_t>> (*)(std::span<const std::uint8_t>);

exportOutcome readFileImage(std::uint16_t type, int number, const char16_t* cannotLoad,
                            fileImageReader reader, int* length, unsigned char*& block) {
  locatedResource found = readCurrentResource(type, resourceNumber(number));
  if (!found.opened) return exportOutcome::raise(cannotLoad);
  if (!found.bytes) return exportOutcome::fail();
  const ResBytes resource(*found.bytes);
  if (type == bitmapType && resource.has(0, 4) && resource.u32(0) == coreHeaderSize) {
    // A bitmap with a core header is answered with the text "Error"; the length is not written.
    static constexpr char16_t error[] = u"Error";
    block = heapBytes(20);
    std::fill(block, block + 20, 0);
    std::memcpy(block, error, sizeof error);
    return exportOutcome::done();
  }
  const std::optional<std::vector<std::uint8_t>> image = reader(*found.bytes);
  if (!image || image->size() > 0x7FFFFFFFu) return exportOutcome::fail();
  block = heapBytes(static_cast<std::uint32_t>(image->size()));
  std::copy(image->begin(), image->end(), block);
  if (length) *length = static_cast<int>(image->size());
  return exportOutcome::done();
}

exportOutcome writeBitmap(const char16_t* target, int number, int& written) {
  written = 0;
  const std::u16string targetName = textOf(target);
  if (!writeResourceFile(targetName, {})) return exportOutcome::done();
  locatedResource found = readCurrentResource(bitmapType, resourceNumber(number));
  if (!found.opened) return exportOutcome::raise(u"res_get_write_bitmap: cannot load file");
  if (!found.bytes) return exportOutcome::done();
  const std::optional<std::vector<std::uint8_t>> image = res_get_bitmap(*found.bytes);
  if (!image) return exportOutcome::done(); // a core header or a damaged bitmap: the target stays empty
  written = writeResourceFile(targetName, *image) ? 1 : 0;
  return exportOutcome::done();
}

} // namespace
} // namespace cvx::rtool

namespace CvxResource {

using namespace cvx::rtool;

const windef_list_struct* CVX_XGI_STDCALL res_get_dialog(int number) {
  unsigned char* templateBlock = nullptr;
  settle(readDialog(number, templateBlock));
  return CVX_XGI::XZBL_GetWindefFromTemplate(templateBlock);
}

void CVX_XGI_STDCALL res_get_str(int number, slist_struct** strings, ilist_struct** ids) {
  settle(readStrings(number, strings, ids));
}

unsigned char* CVX_XGI_STDCALL res_get_icon(int* length, int number) {
  unsigned char* block = nullptr;
  settle(readFileImage(iconType, number, u"res_get_icon: cannot load file", &cvx::rtool::res_get_icon, length,
                       block));
  return block;
}

unsigned char* CVX_XGI_STDCALL res_get_cursor(int* length, int number) {
  unsigned char* block = nullptr;
  settle(readFileImage(cursorType, number, u"res_get_cursor: cannot load file", &cvx::rtool::res_get_cursor,
                       length, block));
  return block;
}

unsigned char* CVX_XGI_STDCALL res_get_bitmap(int* length, int number) {
  unsigned char* block = nullptr;
  settle(readFileImage(bitmapType, number, u"res_get_bitmap: cannot load file", &cvx::rtool::res_get_bitmap,
                       length, block));
  return block;
}

int CVX_XGI_STDCALL res_get_write_bitmap(const char16_t* target, int number) {
  int written = 0;
  settle(writeBitmap(target, number, written));
  return static_cast<int>(cvx::runtime::toLanguageBoolean(written != 0));
}

} // namespace CvxResource
