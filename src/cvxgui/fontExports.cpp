// The font exports that work on font binaries: making a font from a family, styles and a size,
// changing its styles and size, and reading them back. Sizes convert at the screen's pixels per
// inch. A binary whose size word is not that of a font binary is refused.
#include "cvxgui/core/fontBinary.h"
#include "cvxkern/heap.h"
#include "guiExports.h"
#include "heapValues.h"
#include "libraryState.h"

#include <vector>

namespace cvx::gui {
namespace {

std::vector<std::int32_t> styleList(const CVX_XGI::fontstyle_struct* styles) {
  std::vector<std::int32_t> values;
  for (const auto* cell = styles; cell && cell->tag == 1; cell = cell->next) values.push_back(cell->value);
  return values;
}

unsigned char* fontValue(const logicalFont& font) {
  return heapBinaryFromSizedBlock(fontBinaryBytes(font));
}

logicalFont givenFont(const unsigned char* font, const char16_t* failure) {
  const auto read = readFontBinary(binarySizedBlock(font));
  if (!read) raiseGuiError(6150, failure);
  return *read;
}

} // namespace
} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;

unsigned char* CVX_XGI_STDCALL font_Create(int family, const fontstyle_struct* styles, int size) {
  const std::vector<std::int32_t> values = styleList(styles);
  return fontValue(buildFont(family, values, size, windowService().screenPixelsPerInch()));
}

unsigned char* CVX_XGI_STDCALL font_SetAttrs(const unsigned char* font, const fontstyle_struct* styles,
                                             int size) {
  const logicalFont given = givenFont(font, u"font_SetAttrs: Wrong font binary");
  const std::vector<std::int32_t> values = styleList(styles);
  const auto list = styles ? std::optional<std::span<const std::int32_t>>(values) : std::nullopt;
  return fontValue(setFontAttributes(given, list, size, windowService().screenPixelsPerInch()));
}

char16_t* CVX_XGI_STDCALL font_GetAttrs(const unsigned char* font, fontstyle_struct** styles, int* size) {
  const logicalFont given = givenFont(font, u"font_GetAttrs: Wrong font binary");
  const fontAttributes attributes = readFontAttributes(given, windowService().screenPixelsPerInch());
  // One block of (count + 1) cells: the styles in the order bold, italic, underline, then the end.
  const auto count = static_cast<std::uint32_t>(attributes.styles.size());
  auto* cells = reinterpret_cast<fontstyle_struct*>(
      cvx::kernel::AllocHeapWithContext((count + 1) * sizeof(fontstyle_struct), guiProfileContext, 0));
  for (std::uint32_t i = 0; i <= count; ++i) {
    cells[i].tag = i < count ? 1 : 2;
    cells[i].value = i < count ? attributes.styles[i] : 0;
    cells[i].next = i < count ? &cells[i + 1] : nullptr;
  }
  if (styles) *styles = cells;
  if (size) *size = attributes.size;
  return heapString(attributes.face);
}

} // namespace CVX_XGI
