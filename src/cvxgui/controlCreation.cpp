// Controls inside the library's windows and dialogs. A control's text reaches it with CR LF line
// ends; an edit control or list box asked for with a border gets the sunken client edge instead,
// widened by the edge size so that its inside keeps the size asked for; list boxes answer Enter as
// a double click. Each control takes the font of its parent.
#include "controlCreation.h"

#include "cvxgui/core/lineEnds.h"
#include "cvxgui/core/nativeConstants.h"
#include "cvxgui/core/styleFlags.h"
#include "guiExports.h"
#include "libraryState.h"
#include "subclassing.h"
#include "windowProcedures.h"

#include <memory>

namespace cvx::gui {
namespace {

// The font pair carries the parent's font to a new control and lets the list box procedure compare
// fonts at destruction. The last two messages bring a new control into its checked or read-only
// state once it exists.
constexpr std::uint32_t wmDestroy = 2, wmSetFont = 0x30, wmGetFont = 0x31, wmKeyDown = 0x100,
                        wmCommand = 0x111, bmSetCheck = 0xF1, emSetReadOnly = 0xCF;
// The notification code travels in the high word of WM_COMMAND's first parameter, above the
// control's identifier.
constexpr std::uint32_t virtualKeyReturn = 13, listBoxDoubleClick = 2;
// These are indexes for systemMetric, not sizes: the edge's pixel width and height are asked for
// at each creation.
constexpr std::int32_t edgeWidthMetric = 45, edgeHeightMetric = 46;

// Several wintypes share one window class, so the styles from convertControlFlags have to tell
// them apart. The empty view is the answer for a wintype without a standard class, and
// createControl turns it into error 6001.
std::u16string_view controlClassOf(std::int32_t type) {
  switch (type) {
  case wintype::pushButton:
  case wintype::radioButton:
  case wintype::checkBox:
  case wintype::groupBox:
    return u"BUTTON";
  case wintype::horizontalScrollBar:
  case wintype::verticalScrollBar:
    return u"SCROLLBAR";
  case wintype::edit:
    return u"EDIT";
  case wintype::staticText:
    return u"STATIC";
  case wintype::listBox:
    return u"LISTBOX";
  case wintype::listButton:
  case wintype::listEdit:
    return u"COMBOBOX";
  default:
    return {};
  }
}

// The nearest window at or above `window` that is a top-level window or a dialog, else the task
// window.
platform::windowHandle ownerWindowOf(platform::windowHandle window) {
  platform::nativeUi& ui = windowService();
  // The walk starts with the window itself, so a dialog passed in is its own answer. It ends at a
  // zero or dead handle, and then the task window is used.
  for (platform::windowHandle w = window; w != 0 && ui.isWindow(w); w = ui.parent(w)) {
    const long type = CVX_XGI::win_GetType(static_cast<long>(w));
    if (type == wintype::topLevel || type == wintype::modalDialog || type == wintype::modelessDialog)
      return w;
  }
  return state().taskWindow;
}

rectangle toPixels(const windowShape& shape) {
  // Zero units mean the rectangle is in pixels already. Otherwise it is converted with the system
  // font's base units, the same ones scaleToDialogFont uses to turn pixels back into dialog units
  // before applying the dialog's own font.
  return shape.units != 0 ? dialogToPixels(shape.rect, systemBaseUnits()) : shape.rect;
}

platform::windowHandle createIcon(const windowDefinition& item, platform::windowHandle parent, bool rescale) {
  rectangle rect = toPixels(item.shape);
  const controlStyles styles = convertControlFlags(wintype::icon, item.flags);
  // Only a rectangle given in dialog units follows the dialog's font; one given in pixels keeps
  // the size asked for.
  if (rescale && item.shape.units != 0) scaleToDialogFont(parent, rect);
  platform::windowCreation c;
  c.className = iconClass;
  c.title = item.shape.title;
  c.style = styles.style;
  c.rect = {rect.left, rect.top, rect.right, rect.bottom};
  c.parent = parent;
  c.id = static_cast<std::uint32_t>(item.controlId);
  const platform::windowHandle icon = windowService().createWindow(c);
  if (icon) windowService().setWindowWord(icon, 0, item.iconId); // a failed creation is not reported
  // After a failed creation this is 0, and createControls hands that on as its result when the
  // icon is the first item.
  return icon;
}

platform::windowHandle createCustomControl(const windowDefinition& item, platform::windowHandle parent,
                                           bool rescale) {
  platform::nativeUi& ui = windowService();
  // Checked before anything is created, so that a missing class is reported as 6309 and not as the
  // general creation failure 6302 below.
  if (!ui.classExists(item.className))
    raiseGuiError(6309, u"win_CreateDynControl: Unregistered custom control class");
  rectangle rect = toPixels(item.shape);
  controlStyles styles = convertControlFlags(wintype::programClass, item.flags);
  if (rescale && item.shape.units != 0) scaleToDialogFont(parent, rect);
  // The border is exchanged for the client edge as in createControl, but here the rectangle is not
  // widened, so the edge lies within the size asked for.
  if (styles.style & native::wsBorder) {
    styles.style &= ~native::wsBorder;
    styles.extendedStyle |= native::wsExClientEdge;
  }
  platform::windowCreation c;
  c.className = item.className;
  c.title = item.shape.title;
  c.style = styles.style;
  c.extendedStyle = styles.extendedStyle;
  c.rect = {rect.left, rect.top, rect.right, rect.bottom};
  c.parent = parent;
  c.id = static_cast<std::uint32_t>(item.controlId);
  const platform::windowHandle control = ui.createWindow(c);
  if (!control) raiseGuiError(6302, u"win_CreateDynControl: Cannot create custom control");
  return control;
}

} // namespace

// Puts the list box's own steps in front of its procedure once: Enter tells the parent of a double
// click, and a font of its own (not its parent's) is deleted with it.
void installListBoxProcedure(platform::windowHandle listBox) {
  // The set remembers which list boxes already have this procedure. A second installation would
  // put the steps in front twice, and one Enter would then send the parent two double clicks.
  if (!state().fontOwningControls.insert(listBox).second) return;
  // The lambda needs the procedure it replaces, which is known only once setWindowProcedure
  // returns. Both therefore share this cell: the lambda captures the pointer, and the assignment
  // fills in the procedure.
  auto previous = std::make_shared<platform::windowProcedure>();
  *previous = setWindowProcedure(listBox, [previous](platform::windowHandle window, std::uint32_t message,
                                                     std::uint32_t wParam, std::uint32_t lParam) {
    platform::nativeUi& service = windowService();
    const platform::windowHandle parent = service.parent(window);
    // A font equal to the parent's must survive, because the parent and its other controls may
    // still draw with it. createControl hands down exactly that font, so only a list box given
    // another one later has it deleted here.
    if (message == wmDestroy) {
      const auto font = static_cast<std::uint32_t>(service.send(window, wmGetFont, 0, 0));
      if (font != 0 && font != static_cast<std::uint32_t>(service.send(parent, wmGetFont, 0, 0)))
        graphicsService().deleteObject(font);
      // Forgetting the handle lets a later list box that receives the same handle value get the
      // procedure again.
      state().fontOwningControls.erase(window);
    }
    // For identifier 100 the first parameter is 100 + (2 << 16) = 0x20064, what a real double
    // click would send. The key press is not swallowed: it still goes to the previous procedure
    // below.
    if (message == wmKeyDown && wParam == virtualKeyReturn && parent != 0)
      service.send(parent, wmCommand, (service.controlId(window) & 0xFFFF) | (listBoxDoubleClick << 16),
                   window);
    return (*previous)(window, message, wParam, lParam);
  });
}

void scaleToDialogFont(platform::windowHandle parent, rectangle& rect) {
  const platform::windowHandle owner = ownerWindowOf(parent);
  // Without an owner the type is none, so the test below returns with the rectangle unchanged, as
  // it does for a top-level window.
  const long type = owner ? CVX_XGI::win_GetType(static_cast<long>(owner)) : wintype::none;
  if (type != wintype::modalDialog && type != wintype::modelessDialog) return;
  // Going back to dialog units removes the system font's scale, and mapDialogRect applies the
  // dialog's. With system units 8 by 16 and dialog units 6 by 13, a width of 80 pixels becomes 40
  // units and then 60 pixels; a height of 32 becomes 16 units and then 26.
  const rectangle units = pixelsToDialog(rect, systemBaseUnits());
  platform::nativeRect mapped{units.left, units.top, units.right, units.bottom};
  // The mapping works on a copy, so a failure leaves the caller's rectangle as it was.
  if (windowService().mapDialogRect(owner, mapped))
    rect = {mapped.left, mapped.top, mapped.right, mapped.bottom};
}

platform::windowHandle createControl(std::int32_t type, rectangle rect, std::u16string_view text,
                                     platform::windowHandle parent, std::span<const std::uint32_t> flags,
                                     std::int32_t id, bool rescale) {
  platform::nativeUi& ui = windowService();
  controlStyles styles = convertControlFlags(type, flags);
  const std::u16string_view className = controlClassOf(type);
  if (className.empty()) raiseGuiError(6001, u"winCreateControl: Unsupported window type");
  const auto parentFont = static_cast<std::uint32_t>(parent ? ui.send(parent, wmGetFont, 0, 0) : 0);
  // Scaling comes before the widening below: the edge is a fixed number of pixels and must not be
  // scaled with the font.
  if (rescale) scaleToDialogFont(parent, rect);
  const std::u16string shown = lfToCrLf(text);
  if ((type == wintype::edit || type == wintype::listBox) && (styles.style & native::wsBorder)) {
    styles.style &= ~native::wsBorder;
    styles.extendedStyle |= native::wsExClientEdge;
    const std::int32_t dx = ui.systemMetric(edgeWidthMetric), dy = ui.systemMetric(edgeHeightMetric);
    // With edges 2 pixels wide and high, {10, 10, 110, 30} becomes {8, 8, 112, 32}; the inside is
    // still 100 by 20.
    rect = {rect.left - dx, rect.top - dy, rect.right + dx, rect.bottom + dy};
  }
  platform::windowCreation c;
  c.className = className;
  c.title = shown;
  c.style = styles.style;
  c.extendedStyle = styles.extendedStyle;
  c.rect = {rect.left, rect.top, rect.right, rect.bottom};
  c.parent = parent;
  c.id = static_cast<std::uint32_t>(id);
  const platform::windowHandle control = ui.createWindow(c);
  // Setting the text of an existing editable combo box fills its edit field.
  if (control && type == wintype::listEdit) ui.setWindowText(control, shown);
  if (!control) raiseGuiError(6302, u"winCreateControl: Cannot create control");
  if (parentFont) ui.send(control, wmSetFont, parentFont, 1);
  if (type == wintype::listBox) installListBoxProcedure(control);
  // Sent through the parent and the identifier, as the dialog manager addresses its controls.
  const platform::windowHandle addressed = parent ? ui.childWithId(parent, c.id) : control;
  // The checked mark counts for these two wintypes only; for others it is ignored.
  if (styles.checked && (type == wintype::radioButton || type == wintype::checkBox))
    ui.send(addressed, bmSetCheck, 1, 0);
  if (styles.readOnly && type == wintype::edit) ui.send(addressed, emSetReadOnly, 1, 0);
  return control;
}

platform::windowHandle createControls(std::span<const windowDefinition> items, platform::windowHandle parent,
                                      bool rescale) {
  constexpr const char16_t* unfitting = u"win_CreateDynControl: Unsupported window type";
  platform::windowHandle first = 0;
  // A flag is needed because the handle cannot tell: a first icon that failed gives 0, and the
  // second item's window must not take its place.
  bool firstItem = true;
  for (const windowDefinition& item : items) {
    platform::windowHandle made = 0;
    const std::int32_t type = item.shape.wintype;
    switch (item.kind) {
    case windefKind::icon:
      if (type != wintype::icon) raiseGuiError(6001, unfitting);
      made = createIcon(item, parent, rescale);
      break;
    case windefKind::customctl:
      if (type != wintype::programClass) raiseGuiError(6001, unfitting);
      made = createCustomControl(item, parent, rescale);
      break;
    case windefKind::ctl:
      // The range test relies on the control wintypes being numbered without a gap from pushButton
      // to groupBox.
      if (type < wintype::pushButton || type > wintype::groupBox) raiseGuiError(6001, unfitting);
      made = createControl(type, toPixels(item.shape), item.shape.title, parent, item.flags, item.controlId,
                           rescale);
      break;
    default:
      raiseGuiError(6004, u"win_CreateDynControl: Unsupported windef item");
    }
    if (firstItem) first = made;
    firstItem = false;
  }
  // An empty item list gives 0.
  return first;
}

} // namespace cvx::gui
