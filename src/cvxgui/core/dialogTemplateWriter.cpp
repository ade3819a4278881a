// Writes a window-definition list as a classic dialog template. Every write is checked against the
// buffer's capacity, so titles and class names of any length end in error 6002, never in a write
// past the buffer.
#include "dialogTemplate.h"
#include "nativeConstants.h"
#include "styleFlags.h"

namespace cvx::gui {
namespace {

// A byte buffer that refuses to grow beyond the template capacity.
class templateBuffer {
public:
  bool full() const { return full_; }
  std::size_t size() const { return bytes_.size(); }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

  void put16(std::uint32_t v) { put(v, 2); }
  void put32(std::uint32_t v) { put(v, 4); }
  void putText(std::u16string_view text) {
    for (char16_t c : text) put16(c);
    put16(0);
  }
  void alignTo4() {
    while (!full_ && size() % 4 != 0) put(0, 1);
  }
  void patch16(std::size_t offset, std::uint32_t v) {
    bytes_[offset] = static_cast<std::uint8_t>(v);
    bytes_[offset + 1] = static_cast<std::uint8_t>(v >> 8);
  }

private:
  void put(std::uint32_t v, int n) {
    if (full_ || bytes_.size() + n > dialogTemplateCapacity) {
      full_ = true;
      return;
    }
    for (int i = 0; i < n; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  std::vector<std::uint8_t> bytes_;
  bool full_ = false;
};

constexpr std::int32_t unsupportedItem = 6004, unregisteredClass = 6309, noRoom = 6002,
                       unsupportedType = 6001;

rectangle inDialogUnits(const windowShape& shape, baseUnits units) {
  return shape.units == 0 ? pixelsToDialog(shape.rect, units) : shape.rect;
}

void putPlacement(templateBuffer& out, rectangle r) {
  out.put16(static_cast<std::uint32_t>(r.left));
  out.put16(static_cast<std::uint32_t>(r.top));
  out.put16(static_cast<std::uint32_t>(r.right - r.left));
  out.put16(static_cast<std::uint32_t>(r.bottom - r.top));
}

bool isControlItem(windefKind kind) {
  return kind == windefKind::icon || kind == windefKind::ctl || kind == windefKind::customctl;
}

// One control item; returns an error code or 0.
std::int32_t writeItem(templateBuffer& out, const windowDefinition& item, const templateOptions& options) {
  if (!isControlItem(item.kind)) return unsupportedItem;
  const std::int32_t type = item.shape.wintype;
  if (!wintype::isControl(type)) return unsupportedItem;
  const bool custom = item.kind == windefKind::customctl;
  // Only a custom control names its class; a `ctl` or `icon` of wintype 20 would have none.
  if (!custom && type == wintype::programClass) return unsupportedItem;
  if (custom && options.classCheck &&
      !(options.isClassRegistered && options.isClassRegistered(item.className)))
    return unregisteredClass;

  controlStyles styles = convertControlFlags(type, item.flags);
  out.put32(styles.style);
  out.put32(custom ? styles.extendedStyle : 0);
  putPlacement(out, inDialogUnits(item.shape, options.units));
  out.put16(static_cast<std::uint32_t>(item.controlId));
  if (custom) {
    out.putText(item.className);
  } else {
    out.put16(0xFFFF);
    out.put16(classAtomOf(type));
  }
  if (item.kind == windefKind::icon) {
    out.put16(0xFFFF);
    out.put16(item.iconId);
  } else {
    out.putText(item.shape.title);
  }
  out.put16(0); // no creation data
  out.alignTo4();
  return 0;
}

} // namespace

writtenTemplate writeDialogTemplate(const windowDefinitionList& list, const templateOptions& options) {
  writtenTemplate result;
  if (list.empty() || (list[0].kind != windefKind::dlg && list[0].kind != windefKind::dlgfont)) {
    // Whatever the validation flag: any other first item has no dialog to describe.
    result.error.code = unsupportedItem;
    return result;
  }
  const windowDefinition& dialog = list[0];
  const bool modal = dialog.shape.wintype == wintype::modalDialog;
  std::uint32_t style = native::wsPopup | native::wsVisible;
  style |= modal ? native::dsModalFrame : native::wsBorder;
  for (std::uint32_t flag : dialog.flags) {
    if (flag == 0) break; // the rest is raw: no child-dialog flag there
    if (flag == 69 && modal && options.validation) {
      result.error = {unsupportedType, u"MakeDlgTemplate: Unsupported window type"};
      return result;
    }
  }
  style = applyDialogFlags(style, dialog.flags);
  const bool font = dialog.kind == windefKind::dlgfont;
  if (font) style |= native::dsSetFont;

  templateBuffer out;
  out.put32(style);
  out.put32(0);
  const std::size_t countOffset = out.size();
  out.put16(0);
  putPlacement(out, inDialogUnits(dialog.shape, options.units));
  out.put16(0); // no menu
  out.put16(0); // the system dialog class
  out.putText(dialog.shape.title);
  if (font) {
    out.put16(dialog.pointSize);
    out.putText(dialog.faceName);
  }
  out.alignTo4();

  std::uint32_t count = 0;
  for (std::size_t i = 1; i < list.size(); ++i) {
    if (std::int32_t code = writeItem(out, list[i], options)) {
      result.error.code = code;
      return result;
    }
    ++count;
  }
  if (out.full() || count > 0xFFFF) {
    result.error.code = noRoom;
    return result;
  }
  out.patch16(countOffset, count);
  result.bytes = out.take();
  return result;
}

} // namespace cvx::gui
