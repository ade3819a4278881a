// Creation of top-level and child windows ("ZBLChild32") from arguments (win_Create) or from a
// window-definition list (win_CreateDyn, whose further items become controls), and of single
// controls (win_CreateControl, win_CreateDynControl). A top-level window gets its menu bar from
// an item list (menu resources need the program's resources, which are not reachable here).
#include "controlCreation.h"
#include "cvxgui/core/nativeConstants.h"
#include "cvxgui/core/styleFlags.h"
#include "cvxgui/core/windefTerms.h"
#include "guiExports.h"
#include "libraryState.h"
#include "mdiProcedures.h"
#include "mdiWindowMenu.h"
#include "menuBuilding.h"
#include "menuResources.h"
#include "programResources.h"
#include "windowProcedures.h"
#include "windowRecords.h"

namespace cvx::gui {
namespace {

// Matches the kind that the window-definition model uses for no menu; win_Create puts it in place
// of a null menu.
constexpr std::uint32_t noMenuKind = 3;

// The program's terms are addressed directly here, so the pointer itself serves as the list word
// over a memory based at 0. Null flags give an empty list.
std::vector<std::uint32_t> flagsOf(const CVX_XGI::wsflags_struct* flags) {
  std::vector<std::uint32_t> list;
  flagsFromTerm(runtime::TermMemory(0),
                static_cast<runtime::TermWord>(reinterpret_cast<std::uintptr_t>(flags)), list);
  return list;
}

// Window 0 stands for the screen, so that parent checks can treat a missing parent as a type of
// its own.
std::int32_t wintypeOf(long window) {
  return window == 0 ? wintype::screen : CVX_XGI::win_GetType(window);
}

// The common creator of top-level and child windows; 0 when nothing is created. `id` is the
// control identifier of a child; a rectangle in dialog units (units not 0) is converted first.
platform::windowHandle winCreateWindow(std::int32_t type, rectangle rect, std::u16string_view title,
                                       std::uint32_t id, const CVX_XGI::menu_struct* menu, long parent,
                                       std::span<const std::uint32_t> flags,
                                       const CVX_XGI::RAVAVE_EHANDLER_STRUCT* handler, long data,
                                       std::int32_t units) {
  const std::int32_t parentType = wintypeOf(parent);
  windowStyles styles = convertWindowFlags(flags);
  // Pop-up and child styles exclude each other, and only a child window has an identifier. In the
  // native creation call the identifier and the menu handle share one argument, so a pop-up must
  // not carry a stray number there.
  if (styles.style & native::wsPopup)
    id = 0;
  else
    styles.style |= native::wsChild;
  if (units != 0) rect = dialogToPixels(rect, systemBaseUnits());
  // A top-level window on the screen becomes a pop-up whatever its flags say, so the child style
  // set just above is taken off again and the id dropped with it.
  if (parentType == wintype::screen && type == wintype::topLevel) {
    styles.style = (styles.style & ~native::wsChild) | native::wsPopup;
    id = 0;
  } else if (!(type == wintype::child || (parentType == wintype::task && type == wintype::topLevel))) {
    // Left are child windows under whatever parent and top-level windows inside the task window;
    // other pairs end here. This comes before a menu is built, so there is nothing to release.
    return 0;
  }
  // A top-level window's menu bar; a child window has none.
  platform::menuHandle menuBar = 0;
  // Filled in while the menu is loaded or built, and needed only when a multiple-document window
  // has the window menu inserted into its bar.
  std::uint32_t windowMenuPosition = 0;
  if (type == wintype::topLevel && menu && menu->kind == 1) {
    menuBar =
        loadMenuResource(programModule(), static_cast<std::uint16_t>(menu->argument), &windowMenuPosition);
    if (!menuBar) raiseGuiError(6053, u"Cannot find menu");
  }
  if (type == wintype::topLevel && menu && menu->kind == 2) {
    menuBar = buildNativeMenu(dynamicMenuItems(menu), false, &windowMenuPosition);
    if (!menuBar) raiseGuiError(6004, u"Cannot load menu");
    installMenuAccelerators(dynamicMenuItems(menu));
  }
  // Passed to the new window by address through the creation parameter. It lives in this stack
  // frame, so it is valid only until this function returns, and both creation calls below have to
  // be made within that time.
  CVX_XGI::wincreate_struct creation{32,
                                     handler ? handler->code : nullptr,
                                     handler ? handler->object : nullptr,
                                     static_cast<std::uint32_t>(data),
                                     type,
                                     menuBar,
                                     menuBar ? 0u : 1u,
                                     styles.style};
  platform::windowCreation c;
  c.className = libraryChildClass;
  c.title = title;
  c.style = styles.style;
  c.extendedStyle = styles.extendedStyle;
  c.rect = {rect.left, rect.top, rect.right, rect.bottom};
  c.parent = static_cast<platform::windowHandle>(parent);
  c.id = id;
  c.createParameter = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&creation));
  platform::nativeUi& ui = windowService();
  const platform::windowHandle client = mdiClientWindow();
  if (client && type == wintype::topLevel && parentType == wintype::task) {
    // A document of the multiple-document task window: its menu carries the window menu too.
    if (menuBar) {
      const CVX_XGI::_win_data* task = recordOf(state().taskWindow);
      if (const windowMenuEntry entry = findWindowMenu(task ? task->menu : 0); entry.subMenu)
        insertWindowMenu(menuBar, windowMenuPosition, entry.subMenu);
    }
    c.className = documentClass;
    // Only the style given to the native call loses the child bit; the one in `creation` was
    // copied earlier and keeps it.
    c.style &= ~native::wsChild;
    const platform::windowHandle document = ui.createMdiDocument(client, c);
    if (menuBar && !document) {
      // Destroying a menu destroys its sub-menus too. The window menu was only inserted into this
      // bar and comes from the task window's menu, so it has to be taken out first.
      detachWindowMenu(menuBar);
      ui.destroyMenu(menuBar);
    }
    return document;
  }
  const platform::windowHandle window = ui.createWindow(c);
  // A menu that never reached a window is not freed along with one, so it is released here when
  // creation fails.
  if (menuBar && !window) ui.destroyMenu(menuBar);
  // A pop-up window shows its own menu bar; one inside the task window keeps it in its record.
  if (menuBar && window && parentType == wintype::screen) ui.setWindowMenu(window, menuBar);
  return window;
}

// A window-definition list read from the program's terms; `failure` is raised when it cannot be
// read, 6003 with `empty` when it has no item.
windowDefinitionList readList(const CVX_XGI::windef_list_struct* list, const char16_t* failure,
                              const char16_t* empty) {
  const windefsFromTerm read = windefListFromTerm(
      runtime::TermMemory(0), static_cast<runtime::TermWord>(reinterpret_cast<std::uintptr_t>(list)));
  // The code of the read error is kept, but its general text gives way to the caller's, which
  // names the API function.
  if (read.error) raiseGuiError(read.error.code, failure);
  if (read.list.empty()) raiseGuiError(6003, empty);
  return read.list;
}

long dynamicControls(const CVX_XGI::windef_list_struct* list, long parent, bool rescale) {
  constexpr const char16_t* empty = u"win_CreateDynControl: Windef List cannot be empty";
  // Looks at the first cell before anything is read, so a null list or one that starts with its
  // end block is refused early. With validation off, readList still refuses the empty list, with
  // the same code and text.
  if (state().validation && (list == nullptr || list->tag != 1)) raiseGuiError(6003, empty);
  const windowDefinitionList items = readList(list, u"win_CreateDynControl: Unsupported windef item", empty);
  // Only the first item is examined, and only when it is a customctl. The bound refuses parents
  // numbered 25 and up, which are print jobs, pictures and metafiles.
  if (state().validation && items.front().kind == windefKind::customctl &&
      wintypeOf(parent) >= wintype::printJob)
    raiseGuiError(6001, u"win_CreateDynControl: Unsupported window type");
  return static_cast<long>(createControls(items, static_cast<platform::windowHandle>(parent), rescale));
}

} // namespace
} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;

long CVX_XGI_STDCALL win_Create(int type, const rect_struct* rect, const char16_t* title,
                                const menu_struct* menu, long parent, const wsflags_struct* flags,
                                const RAVAVE_EHANDLER_STRUCT* handler, long data) {
  if (state().validation) {
    // The same pairs are turned down by winCreateWindow, which returns 0. A top-level window
    // inside a child window thus gives 6001 with validation on and 6306 with it off.
    const std::int32_t parentType = wintypeOf(parent);
    if ((type == wintype::topLevel && parentType != wintype::task && parentType != wintype::screen) ||
        (type != wintype::topLevel && type != wintype::child))
      raiseGuiError(6001, u"win_Create: Unsupported window type");
  }
  // A null rectangle is taken as four zeros.
  const rect_struct r = rect ? *rect : rect_struct{};
  // This word is passed on as the window's id. A child window has no menu bar, so for it the kind
  // serves as the control identifier: kind 42 makes child 42, and a null menu gives 3.
  const std::uint32_t menuKind = menu ? menu->kind : noMenuKind;
  const cvx::platform::windowHandle window =
      winCreateWindow(type, {r.left, r.top, r.right, r.bottom}, title ? title : u"", menuKind, menu, parent,
                      flagsOf(flags), handler, data, 0);
  if (window == 0) raiseGuiError(6306, u"win_Create: Cannot create window", title ? title : u"");
  return static_cast<long>(window);
}

long CVX_XGI_STDCALL win_CreateDyn(const windef_list_struct* list, long parent,
                                   const RAVAVE_EHANDLER_STRUCT* handler, long data) {
  constexpr const char16_t* empty = u"win_CreateDyn: Windef List cannot be empty";
  constexpr const char16_t* unsupportedItem = u"win_CreateDyn: Unsupported windef item";
  if (state().validation && (list == nullptr || list->tag != 1)) raiseGuiError(6003, empty);
  const windowDefinitionList items = readList(list, unsupportedItem, empty);
  // The first item describes the window itself; it is there to be read because readList raises
  // 6003 for an empty list.
  const windowDefinition& first = items.front();
  cvx::platform::windowHandle window = 0;
  if (first.kind == windefKind::topwin) {
    const std::int32_t parentType = wintypeOf(parent);
    if (state().validation && parentType != wintype::task && parentType != wintype::screen)
      raiseGuiError(6001, u"win_CreateDyn: Unsupported window type");
    // Puts the menu back into the program's own form. For kind 2 the argument is still the address
    // of the item list in the program's heap, so it can be read from there again.
    const menu_struct menu{first.menu.kind, first.menu.argument};
    window = winCreateWindow(first.shape.wintype, first.shape.rect, first.shape.title, first.menu.kind, &menu,
                             parent, first.flags, handler, data, first.shape.units);
  } else if (first.kind == windefKind::childwin) {
    // The wintype in the shape, not the functor, decides what is created. The identifier comes
    // from the item directly and no menu is passed.
    window = winCreateWindow(first.shape.wintype, first.shape.rect, first.shape.title,
                             static_cast<std::uint32_t>(first.controlId), nullptr, parent, first.flags,
                             handler, data, first.shape.units);
  } else {
    raiseGuiError(6004, unsupportedItem);
  }
  // Has to come before the controls, which are created with this window as their parent.
  if (window == 0) raiseGuiError(6307, u"win_CreateDyn: Cannot create window");
  // The first item has become the window, so the controls start at the second; a list of one item
  // skips this step.
  if (items.size() > 1) createControls(std::span(items).subspan(1), window, true);
  return static_cast<long>(window);
}

long CVX_XGI_STDCALL winCreateControl(int type, const rect_struct* rect, const char16_t* text, long parent,
                                      const wsflags_struct* flags, int id, int rescale) {
  const rect_struct r = rect ? *rect : rect_struct{};
  return static_cast<long>(createControl(type, {r.left, r.top, r.right, r.bottom}, text ? text : u"",
                                         static_cast<cvx::platform::windowHandle>(parent), flagsOf(flags), id,
                                         rescale != 0));
}

// Same path as winCreateControl, with rescale fixed to on.
long CVX_XGI_STDCALL win_CreateControl(int type, const rect_struct* rect, const char16_t* text, long parent,
                                       const wsflags_struct* flags, int id) {
  return winCreateControl(type, rect, text, parent, flags, id, 1);
}

// Differs from win_CreateDynControl only in letting the caller choose rescale, where any value but
// 0 counts as on; checks and error texts are shared.
long CVX_XGI_STDCALL winCreateDynControl(const windef_list_struct* list, long parent, int rescale) {
  return dynamicControls(list, parent, rescale != 0);
}

long CVX_XGI_STDCALL win_CreateDynControl(const windef_list_struct* list, long parent) {
  return dynamicControls(list, parent, true);
}

} // namespace CVX_XGI
