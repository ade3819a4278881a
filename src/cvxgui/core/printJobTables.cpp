// The cancel dialog's template and the progress line of a print job.
#include "printJobTables.h"

#include <string>

namespace cvx::gui {
namespace {

constexpr std::size_t progressCapacity = 31; // characters, without the terminator

void appendText(std::vector<std::uint8_t>& out, std::u16string_view text) {
  for (char16_t c : text) appendU16(out, c);
  appendU16(out, 0);
}

void padToFour(std::vector<std::uint8_t>& out) {
  while (out.size() % 4) out.push_back(0);
}

struct cancelDialogItem {
  std::uint32_t style;
  std::int16_t x, y, cx, cy;
  std::uint16_t id, classAtom;
  std::u16string_view text;
};

} // namespace

std::vector<std::uint8_t> printCancelDialogTemplate() {
  // WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, two items, no menu, the
  // standard dialog class, an empty title (the job's title replaces it), no font.
  std::vector<std::uint8_t> out;
  appendU32(out, 0x90C80080);
  appendU32(out, 0);
  appendU16(out, 2);
  for (std::int16_t v : {40, 25, 126, 78}) appendU16(out, static_cast<std::uint16_t>(v));
  appendU16(out, 0);
  appendU16(out, 0);
  appendText(out, u"");
  constexpr cancelDialogItem items[] = {
      {0x50010000, 35, 53, 50, 14, cancelButtonId, 0x0080, u"Cancel"}, // push button, tab stop
      {0x50020001, 17, 28, 93, 14, progressLineId, 0x0082, u""},       // centred static text
  };
  for (const cancelDialogItem& item : items) {
    padToFour(out);
    appendU32(out, item.style);
    appendU32(out, 0);
    for (std::int16_t v : {item.x, item.y, item.cx, item.cy}) appendU16(out, static_cast<std::uint16_t>(v));
    appendU16(out, item.id);
    appendU16(out, 0xFFFF);
    appendU16(out, item.classAtom);
    appendText(out, item.text);
    appendU16(out, 0); // no creation data
  }
  return out;
}

std::u16string printProgressText(std::u16string_view label, std::int32_t page) {
  std::u16string number = u": ";
  for (char c : std::to_string(page)) number.push_back(static_cast<char16_t>(c));
  const std::size_t room = progressCapacity > number.size() ? progressCapacity - number.size() : 0;
  std::u16string text(label.substr(0, room));
  text += number;
  return text.substr(0, progressCapacity);
}

} // namespace cvx::gui
