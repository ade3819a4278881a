// Format codes of formatted text output.
#include "textFormatFlags.h"

#include <array>

namespace cvx::gui {

textFormatFlags buildTextFormatFlags(std::span<const std::int32_t> codes) {
  // Low byte of the element -> DT_ flag; -1 marks refused codes.
  static constexpr std::array<std::int32_t, 14> flagOfCode = {0x8 /*DT_BOTTOM*/,
                                                              -1,
                                                              0x1 /*DT_CENTER*/,
                                                              0x40 /*DT_EXPANDTABS*/,
                                                              0x200 /*DT_EXTERNALLEADING*/,
                                                              0,
                                                              0x100,
                                                              0x800 /*DT_NOPREFIX*/,
                                                              0x2 /*DT_RIGHT*/,
                                                              0x20 /*DT_SINGLELINE*/,
                                                              0x80,
                                                              0,
                                                              0x4 /*DT_VCENTER*/,
                                                              0x10 /*DT_WORDBREAK*/};
  textFormatFlags result;
  for (const std::int32_t element : codes) {
    const std::uint32_t code = static_cast<std::uint32_t>(element) & 0xFF;
    if (code >= flagOfCode.size() || flagOfCode[code] < 0) {
      result.error = {6010, u"draw_TextInRect: unsupported format type"};
      result.flags = 0;
      return result;
    }
    result.flags |= static_cast<std::uint32_t>(flagOfCode[code]);
    if (code == 10) // DT_TABSTOP with the tab size in the flags' second byte
      result.flags |= static_cast<std::uint32_t>(element) & 0xFF00;
  }
  return result;
}

} // namespace cvx::gui
