// Creation of top-level and child windows ("ZBLChild32"). Menus are not built yet: a window asked for with a
// menu is refused (see winCreateWindow).
#include "cvxgui/core/nativeConstants.h"
#include "cvxgui/core/styleFlags.h"
#include "cvxgui/core/windefTerms.h"
#include "guiExports.h"
#include "libraryState.h"
#include "windowProcedures.h"

#include <cstdio>

namespace cvx::gui {
namespace {

constexpr std::uint32_t noMenuKind = 3;

// The common creator of top-level and child windows; 0 when nothing is created.
platform::windowHandle winCreateWindow(std::int32_t type, CVX_XGI::rect_struct rect, const char16_t* title,
                                       std::uint32_t menuKind, long parent,
                                       const CVX_XGI::wsflags_struct* flags,
                                       const CVX_XGI::RAVAVE_EHANDLER_STRUCT* handler, long data) {
  if (menuKind != noMenuKind) {
    // Menus come with the menu functions, which are not built yet.
    std::fprintf(stderr, "c998 win_Create: window menus are not implemented\n");
    return 0;
  }
  const std::int32_t parentType = parent == 0 ? wintype::screen : CVX_XGI::win_GetType(parent);
  std::vector<std::uint32_t> flagList;
  flagsFromTerm(runtime::TermMemory(0),
                static_cast<runtime::TermWord>(reinterpret_cast<std::uintptr_t>(flags)), flagList);
  windowStyles styles = convertWindowFlags(flagList);
  std::uint32_t id = menuKind;
  if (styles.style & native::wsPopup)
    id = 0;
  else
    styles.style |= native::wsChild;
  if (parentType == wintype::screen && type == wintype::topLevel) {
    styles.style = (styles.style & ~native::wsChild) | native::wsPopup;
    id = 0;
  } else if (!(type == wintype::child || (parentType == wintype::task && type == wintype::topLevel))) {
    return 0;
  }
  CVX_XGI::wincreate_struct creation{32,
                                     handler ? handler->code : nullptr,
                                     handler ? handler->object : nullptr,
                                     static_cast<std::uint32_t>(data),
                                     type,
                                     0,
                                     1,
                                     styles.style};
  platform::windowCreation c;
  c.className = libraryChildClass;
  c.title = title ? title : u"";
  c.style = styles.style;
  c.extendedStyle = styles.extendedStyle;
  c.rect = {rect.left, rect.top, rect.right, rect.bottom};
  c.parent = static_cast<platform::windowHandle>(parent);
  c.id = id;
  c.createParameter = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&creation));
  return windowService().createWindow(c);
}

} // namespace
} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;

long CVX_XGI_STDCALL win_Create(int type, const rect_struct* rect, const char16_t* title,
                                const menu_struct* menu, long parent, const wsflags_struct* flags,
                                const RAVAVE_EHANDLER_STRUCT* handler, long data) {
  if (state().validation) {
    const std::int32_t parentType = parent == 0 ? wintype::screen : win_GetType(parent);
    if ((type == wintype::topLevel && parentType != wintype::task && parentType != wintype::screen) ||
        (type != wintype::topLevel && type != wintype::child))
      raiseGuiError(6001, u"win_Create: Unsupported window type");
  }
  const cvx::platform::windowHandle window = winCreateWindow(
      type, rect ? *rect : rect_struct{}, title, menu ? menu->kind : 3, parent, flags, handler, data);
  if (window == 0) raiseGuiError(6306, u"win_Create: Cannot create window", title ? title : u"");
  return static_cast<long>(window);
}

} // namespace CVX_XGI
