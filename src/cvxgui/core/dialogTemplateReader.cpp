// Reads a classic dialog template back into a window-definition list. Every read is checked
// against the bytes given: a template that is cut short or claims more items than it holds is
// refused with 6004, as is the extended template format, whose header this layout cannot read.
#include "dialogTemplate.h"
#include "nativeConstants.h"
#include "styleFlags.h"

#include <optional>

namespace cvx::gui {
namespace {

// Walks the template once from front to back with a cursor object that remembers failure. The
// header yields the dialog item, then each control is read in turn and appended to the list. After
// a failed read the later ones return 0 or empty text, so the parsing code runs on without checks
// and the outcome is tested at the end. The order of reads is the layout itself: leaving one out
// or swapping two shifts every field that follows.
constexpr std::int32_t badTemplate = 6004;
constexpr std::size_t longestFaceName = 255;

class templateReader {
public:
  explicit templateReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool failed() const { return failed_; }
  std::size_t position() const { return at_; }

  std::uint32_t get16() { return get(2); }
  // The cast restores the sign, so 0xFFFE reads as -2.
  std::int32_t getSigned16() { return static_cast<std::int16_t>(get(2)); }
  std::uint32_t get32() { return get(4); }

  // A terminated string, of which at most `keep` characters are kept.
  std::u16string getText(std::size_t keep = std::u16string::npos) {
    std::u16string text;
    while (!failed_) {
      char16_t c = static_cast<char16_t>(get16());
      if (failed_ || c == 0) break;
      // Characters beyond the limit are still consumed, so the position ends up after the
      // terminator however long the string is.
      if (text.size() < keep) text.push_back(c);
    }
    return text;
  }
  // A menu, class or title field: 0, 0xFFFF and an ordinal, or a string. Gives the ordinal.
  std::optional<std::uint32_t> getNameOrOrdinal(std::u16string* text) {
    // Peeks so that the first character of a string is not lost. A 0 field takes the string path,
    // where it is read as an empty string and uses up its one word. With an ordinal, the caller's
    // text is left untouched.
    std::uint32_t first = peek16();
    if (first == 0xFFFF) {
      get16();
      return get16();
    }
    std::u16string name = getText();
    if (text) *text = std::move(name);
    return std::nullopt;
  }
  void skip(std::size_t n) {
    // Comparing with the bytes left avoids overflow and keeps at_ within the buffer, which the
    // subtractions in this class rely on.
    if (n > bytes_.size() - at_)
      failed_ = true;
    else
      at_ += n;
  }
  // At offset 46 this skips 2 bytes, at 48 none. If the buffer ends before the padding does,
  // nothing is skipped and the template is still accepted.
  void alignTo4() { skip((4 - at_ % 4) % 4 <= bytes_.size() - at_ ? (4 - at_ % 4) % 4 : 0); }

private:
  std::uint32_t peek16() {
    if (failed_ || bytes_.size() - at_ < 2) return 0;
    return bytes_[at_] | (bytes_[at_ + 1] << 8);
  }
  std::uint32_t get(int n) {
    if (failed_ || bytes_.size() - at_ < static_cast<std::size_t>(n)) {
      failed_ = true;
      return 0;
    }
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<std::uint32_t>(bytes_[at_ + i]) << (8 * i);
    at_ += n;
    return v;
  }
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  bool failed_ = false;
};

rectangle readPlacement(templateReader& in) {
  // Separate declarators are evaluated from left to right, which ties each read to its field. The
  // template stores a size and the list wants corners: 10, 20, 50, 14 becomes {10, 20, 60, 34}.
  std::int32_t x = in.getSigned16(), y = in.getSigned16(), cx = in.getSigned16(), cy = in.getSigned16();
  return {x, y, x + cx, y + cy};
}

windowDefinition readItem(templateReader& in) {
  windowDefinition item;
  const std::uint32_t style = in.get32();
  const std::uint32_t extendedStyle = in.get32();
  const rectangle rect = readPlacement(in);
  item.controlId = static_cast<std::int32_t>(in.get16());
  std::u16string className;
  std::optional<std::uint32_t> atom = in.getNameOrOrdinal(&className);
  std::u16string title;
  std::optional<std::uint32_t> titleOrdinal = in.getNameOrOrdinal(&title);
  // The creation data: its size word, then that many bytes.
  in.skip(in.get16());
  in.alignTo4();

  item.shape.rect = rect;
  item.shape.units = 2;
  // An atom means a predefined class, whose window type and flags follow from the class and style;
  // a class given by name becomes a custom control and keeps its name.
  if (atom) {
    const auto code = static_cast<std::uint16_t>(*atom);
    item.shape.wintype = classToWintype(classNameOfAtom(code), style, false);
    item.flags = flagsFromStyle(static_cast<std::uint8_t>(code), style, 0);
    if (item.shape.wintype == wintype::icon) {
      item.kind = windefKind::icon;
      // An icon's title field names its image by ordinal; if it holds text instead, the id is 0.
      item.iconId = titleOrdinal.value_or(0);
    } else {
      item.kind = windefKind::ctl;
      item.shape.title = std::move(title);
    }
  } else {
    item.kind = windefKind::customctl;
    item.className = std::move(className);
    item.shape.wintype = wintype::programClass;
    item.shape.title = std::move(title);
    item.flags = flagsFromStyle(0, style, extendedStyle);
  }
  return item;
}

} // namespace

readTemplate readDialogTemplate(std::span<const std::uint8_t> bytes) {
  readTemplate result;
  templateReader in(bytes);
  const std::uint32_t style = in.get32();
  // The extended format starts with the words 1 and 0xFFFF, which read as this value in
  // little-endian order.
  if (style == 0xFFFF0001u) {
    result.error = {badTemplate, u"XZBL_GetWindefFromTemplate: Extended dialog templates are not supported"};
    return result;
  }
  in.get32(); // extended style
  const std::uint32_t count = in.get16();
  windowDefinition dialog;
  dialog.shape.rect = readPlacement(in);
  // Menu and class have no place in the list, but must be read to reach the title.
  in.getNameOrOrdinal(nullptr); // menu
  in.getNameOrOrdinal(nullptr); // class
  dialog.shape.title = in.getText();
  const bool font = (style & native::dsSetFont) != 0;
  // Point size and face name are present just when this style bit is set; reading them otherwise
  // would eat into the items.
  if (font) {
    dialog.kind = windefKind::dlgfont;
    dialog.pointSize = in.get16();
    dialog.faceName = in.getText(longestFaceName);
  } else {
    dialog.kind = windefKind::dlg;
  }
  in.alignTo4();
  dialog.shape.wintype = (style & native::dsModalFrame) ? wintype::modalDialog : wintype::modelessDialog;
  dialog.shape.units = 2;
  dialog.flags = dialogFlagsFromStyle(style, font);
  result.list.push_back(std::move(dialog));

  // The failure test ends the loop early when the count claims more items than the bytes hold.
  for (std::uint32_t i = 0; i < count && !in.failed(); ++i) result.list.push_back(readItem(in));
  if (in.failed()) {
    // Items read before the failure may be filled with zeros, so the whole list is dropped and no
    // partial result gets out.
    result.list.clear();
    result.error = {badTemplate, u"XZBL_GetWindefFromTemplate: Dialog template is truncated"};
  }
  return result;
}

} // namespace cvx::gui
