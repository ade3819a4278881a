// Builds a dialog template from a window-definition list: the header with the dialog's style,
// rectangle, title and font, then one item per control, each at a multiple of 4 bytes.
#include "cvxrtool/core/resDialogTemplate.h"

#include "cvxgui/core/windowTypes.h"
#include "resFormat/littleEndianOutput.h"

#include <optional>

namespace cvx::rtool {

namespace {

using resformat::padTo4;
using resformat::putU16;
using resformat::putU32;
namespace wt = gui::wintype;
using gui::windefKind;

constexpr std::uint32_t popupVisible = 0x90000000;
constexpr std::uint32_t modalFrame = 0x80;
constexpr std::uint32_t border = 0x800000;
// This style bit tells the reader of a template that a point size and face name follow the title.
// `res_make_dlg_template` writes those fields under the same `dlgfont` test, so the two must
// change together.
constexpr std::uint32_t setFont = 0x40;
constexpr std::uint32_t childDialogFlag = 69;

ResTemplateError refused(std::int32_t code, std::string text) {
  return ResTemplateError{code, std::move(text)};
}

// The dialog's style under its flags; nothing for a modal dialog made a child.
std::optional<std::uint32_t> dialogStyle(const gui::windowDefinition& dialog) {
  // The starting style is 0x90000080 for a modal dialog and 0x90800000 for any other.
  bool modal = dialog.shape.wintype == wt::modalDialog;
  std::uint32_t style = popupVisible | (modal ? modalFrame : border);
  bool raw = false;
  for (std::uint32_t flag : dialog.flags) {
    // As with controls, values after flag 0 are ORed in as bits. A 69 in that part is therefore
    // not the child flag and is not refused.
    if (raw) {
      style |= flag;
      continue;
    }
    switch (flag) {
    case 0:
      raw = true;
      break;
    case 2:
      style |= 0x40000;
      break;
    case 4:
      style |= 0x80000;
      break;
    case 5:
      style |= 0x10000;
      break;
    case 6:
      style |= 0x20000;
      break;
    case 7:
      style |= 0x100000;
      break;
    case 8:
      style |= 0x200000;
      break;
    case 9:
      style |= 0xC00000;
      break;
    case 10:
      style |= 0x10000000;
      break;
    case 11:
      style &= ~0x10000000u;
      break;
    case 12:
      style |= 0x8000000;
      break;
    case 17:
      style |= 0x2000000;
      break;
    case 18:
      style |= 0x4000000;
      break;
    case childDialogFlag:
      if (modal) return std::nullopt;
      // Popup and child exclude each other, so one bit is exchanged for the other: 0x90800000
      // becomes 0x50800000.
      style = (style & ~0x80000000u) | 0x40000000;
      break;
    default:
      break;
    }
  }
  // Set after the loop, so it depends on the definition's kind and no flag can remove it.
  if (dialog.kind == windefKind::dlgfont) style |= setFont;
  return style;
}

// The class atom of a control's window type: 0 for a program-registered class (named by its
// text), nothing for a window type that is not a control.
std::optional<std::uint16_t> classAtom(std::int32_t wintype) {
  // Several window types share one class atom, for example four kinds of button under 0x80. The
  // style bits from `res_control_style` are what distinguish them, so an icon is a static control
  // with type 3.
  switch (wintype) {
  case wt::pushButton:
  case wt::radioButton:
  case wt::checkBox:
  case wt::groupBox:
    return 0x80;
  case wt::horizontalScrollBar:
  case wt::verticalScrollBar:
    return 0x84;
  case wt::edit:
    return 0x81;
  case wt::staticText:
  case wt::icon:
    return 0x82;
  case wt::listBox:
    return 0x83;
  case wt::listButton:
  case wt::listEdit:
    return 0x85;
  case wt::programClass:
    // 0 is a valid answer here and differs from the empty result below: the caller then writes the
    // class name as text, while the empty result refuses the control.
    return 0;
  default:
    return std::nullopt;
  }
}

// Only units 0 means pixels; any other value passes the rectangle through unchanged.
gui::rectangle dialogRectangle(const gui::windowShape& shape, gui::baseUnits units) {
  return shape.units == 0 ? gui::pixelsToDialog(shape.rect, units) : shape.rect;
}

// The template stores position and size, not two corners: left 10 and right 60 are written as 10
// and a width of 50.
void putPlacement(std::vector<std::uint8_t>& out, const gui::rectangle& r) {
  putU16(out, static_cast<std::uint32_t>(r.left));
  putU16(out, static_cast<std::uint32_t>(r.top));
  putU16(out, static_cast<std::uint32_t>(r.right - r.left));
  putU16(out, static_cast<std::uint32_t>(r.bottom - r.top));
}

// Expects `out` to end at a multiple of 4 and leaves it so for the next item. Both refusals come
// before the first write, so a refused control adds no bytes.
std::optional<ResTemplateError> putControl(std::vector<std::uint8_t>& out,
                                           const gui::windowDefinition& control, gui::baseUnits units) {
  if (control.kind != windefKind::icon && control.kind != windefKind::ctl &&
      control.kind != windefKind::customctl)
    return refused(6004, "A window or dialog definition among the controls");
  std::optional<std::uint16_t> atom = classAtom(control.shape.wintype);
  if (!atom) return refused(6001, "Control of window type " + std::to_string(control.shape.wintype));
  std::uint32_t extendedStyle = 0;
  std::uint32_t style = res_control_style(control.shape.wintype, control.flags, extendedStyle);
  putU32(out, style);
  // Decided by the definition's kind, not its window type: a program class defined as `ctl` gets 0
  // here even if its flags set extended bits.
  putU32(out, control.kind == windefKind::customctl ? extendedStyle : 0);
  putPlacement(out, dialogRectangle(control.shape, units));
  putU16(out, static_cast<std::uint32_t>(control.controlId));
  // The word 0xFFFF announces that a number follows instead of text. The class field uses it for
  // atoms, and the title field below uses it for an icon's resource id.
  if (*atom != 0) {
    putU16(out, 0xFFFF);
    putU16(out, *atom);
  } else {
    resformat::putTerminatedText(out, control.className);
  }
  if (control.kind == windefKind::icon) {
    putU16(out, 0xFFFF);
    putU16(out, control.iconId);
  } else {
    resformat::putTerminatedText(out, control.shape.title);
  }
  putU16(out, 0); // creation data size
  padTo4(out);
  return std::nullopt;
}

} // namespace

// Gives either the finished bytes with error code 0, or an error with `bytes` empty. Each failure
// after writing has begun must clear the buffer to keep that rule.
ResDialogTemplate res_make_dlg_template(const gui::windowDefinitionList& list, gui::baseUnits units) {
  ResDialogTemplate result;
  // The emptiness test must stay first, since the others read `list[0]`.
  if (list.empty() || (list[0].kind != windefKind::dlg && list[0].kind != windefKind::dlgfont)) {
    result.error = refused(6004, "The list does not start with a dialog");
    return result;
  }
  const gui::windowDefinition& dialog = list[0];
  std::optional<std::uint32_t> style = dialogStyle(dialog);
  if (!style) {
    result.error = refused(6001, "A modal dialog cannot be a child dialog");
    return result;
  }
  std::vector<std::uint8_t>& out = result.bytes;
  putU32(out, *style);
  putU32(out, 0); // extended style
  // Written before the controls are checked. The count has 16 bits, but a list too long for it
  // cannot succeed: each control takes at least 18 bytes, so the size limit is passed first.
  putU16(out, static_cast<std::uint32_t>(list.size() - 1));
  putPlacement(out, dialogRectangle(dialog.shape, units));
  putU16(out, 0); // menu
  putU16(out, 0); // class
  resformat::putTerminatedText(out, dialog.shape.title);
  if (dialog.kind == windefKind::dlgfont) {
    putU16(out, dialog.pointSize);
    resformat::putTerminatedText(out, dialog.faceName);
  }
  padTo4(out);
  // Stops as soon as the limit is passed instead of building the rest. A template of exactly 65536
  // bytes is accepted, and the test after the loop catches an overrun by the last control.
  for (std::size_t i = 1; i < list.size() && out.size() <= dialogTemplateLimit; ++i) {
    if (std::optional<ResTemplateError> error = putControl(out, list[i], units)) {
      result.error = *error;
      result.bytes.clear();
      return result;
    }
  }
  if (out.size() > dialogTemplateLimit) {
    result.error = refused(6002, "The dialog template is longer than 64 KB");
    result.bytes.clear();
  }
  return result;
}

std::optional<ResGenError> gen_dialog(ResFileWriter& out, const gui::windowDefinitionList& list,
                                      std::int64_t id, const std::u16string& name, gui::baseUnits units) {
  constexpr std::uint16_t dialogType = 5;
  // The id is checked only when it will be used; with a name present its value does not matter.
  if (name.empty())
    if (auto error = checkResourceId("gen_dialog", id)) return error;
  ResDialogTemplate dialog = res_make_dlg_template(list, units);
  // The builder's code goes into the text, as in "gen_dialog: The list does not start with a
  // dialog (6004)", while the error itself carries 6005.
  if (dialog.error.code != 0)
    return ResGenError{6005,
                       "gen_dialog: " + dialog.error.text + " (" + std::to_string(dialog.error.code) + ")"};
  // Narrowing the id to 16 bits loses nothing, as it was checked above. The template already ends
  // at a multiple of 4, so no padding is asked for.
  out.addEntry(ResName::ordinal(dialogType),
               name.empty() ? ResName::ordinal(static_cast<std::uint16_t>(id)) : ResName::named(name),
               moveableDiscardableFlags, dialog.bytes);
  return std::nullopt;
}

} // namespace cvx::rtool
