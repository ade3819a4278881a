// Start-up: xgi_InitNoTaskWindow, and xgi_Init, which creates the task window ("ZBLFrame32"),
// runs the main message loop until the task window is gone and then shuts the library down.
// The task window gets its menu from a menu resource or an item list (with the items'
// accelerators); the window record owns it from then on.
#include "cvxgui/core/nativeConstants.h"
#include "cvxgui/core/taskWindowPlacement.h"
#include "cvxgui/core/windefTerms.h"
#include "cvxgui/core/windowTypes.h"
#include "guiExports.h"
#include "libraryPalette.h"
#include "libraryState.h"
#include "mdiProcedures.h"
#include "mdiWindowMenu.h"
#include "menuBuilding.h"
#include "menuResources.h"
#include "messageLoop.h"
#include "programClasses.h"
#include "programResources.h"
#include "subclassing.h"
#include "systemAttributes.h"
#include "windowProcedures.h"

namespace cvx::gui {
namespace {

constexpr std::uint32_t classStyleDoubleClicks = 8;
constexpr std::uint16_t programAcceleratorsId = 9001;

void registerLibraryClass(std::u16string_view name, const char16_t* errorText,
                          platform::windowProcedure procedure = &frameProcedure) {
  platform::nativeUi& ui = windowService();
  if (!ui.classExists(name) && !ui.registerClass(name, classStyleDoubleClicks, std::move(procedure)))
    raiseGuiError(6220, errorText);
}

// The library's state for windows: its classes and the process task data.
void initState() {
  if (state().initialised) return;
  setLibraryPalette(0);
  registerLibraryClass(libraryChildClass, u"Cannot register XGI internal class");
  registerLibraryClass(documentClass, u"Cannot register XGI internal class", &mdiDocumentProcedure);
  registerLibraryClass(iconClass, u"Cannot register XGI internal class", &iconProcedure);
  state().taskData = {};
  state().taskData.words[0] = 1;
  copySettingsIntoTaskData();
  state().taskData.words[10] =
      static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(state().defaultErrorHandler.code));
  state().taskData.words[11] =
      static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(state().defaultErrorHandler.object));
  state().initialised = true;
}

// The task window is made without maximise and minimise; they are shown once it exists. Maximised
// it stays hidden unless it was asked to be visible; minimised it is activated only then.
void showInitialState(platform::windowHandle task, std::uint32_t fullStyle) {
  constexpr int swHide = 0, swShowMinimized = 2, swShowMaximized = 3, swShowMinNoActive = 7;
  platform::nativeUi& ui = windowService();
  const bool visible = (fullStyle & native::wsVisible) != 0;
  if (fullStyle & native::wsMaximize) {
    ui.showWindow(task, swShowMaximized);
    if (!visible) ui.showWindow(task, swHide);
  } else if (fullStyle & native::wsMinimize) {
    ui.showWindow(task, visible ? swShowMinimized : swShowMinNoActive);
  }
}

// A task window shown maximised without a maximise box loses the system menu's Move and Size.
void trimSystemMenu(platform::windowHandle task, std::uint32_t fullStyle) {
  constexpr std::uint32_t wsMaximizeBox = 0x10000;
  if (!(fullStyle & native::wsMaximize) || (fullStyle & wsMaximizeBox)) return;
  platform::nativeUi& ui = windowService();
  if (const platform::menuHandle menu = ui.systemMenu(task)) {
    ui.removeMenuItem(menu, 1);
    ui.removeMenuItem(menu, 1);
  }
}

// After the main loop: the task data and the tables built since start-up go.
void shutdownState() {
  if (state().windowMenu) windowService().destroyMenu(state().windowMenu);
  state().windowMenu = 0;
  state().windowMenuTitle.fill(0);
  state().activeChild = 0;
  releaseSubclasses();
  releaseProgramClasses();
  state().taskData = {};
  state().accelerators.reset();
  state().timers = timerTable{};
  setLibraryPalette(0);
  state().initialised = false;
}

} // namespace
} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;

void CVX_XGI_STDCALL xgi_InitNoTaskWindow() {
  initState();
}

void CVX_XGI_STDCALL xgi_Init(const wsflags_struct* flags, const RAVAVE_EHANDLER_STRUCT* handler,
                              const menu_struct* menu, const char16_t* /*unused*/, const char16_t* title) {
  if (state().initialised)
    raiseGuiError(6012,
                  u"XGI is already initialized! This typically happens if dialogs are shown BEFORE "
                  u"taskWindow is created, since XGI then will be initialized implicitly by dialogs and "
                  u"hence cannot be reinitialized when xgiInit is invoked.");
  const bool mdi = state().settings.mdiMode != 0;
  registerLibraryClass(taskWindowClass, u"xgi_Init: Cannot register XGI internal class",
                       mdi ? &mdiFrameProcedure : &frameProcedure);
  if (mdi && (!menu || (menu->kind != 1 && menu->kind != 2)))
    raiseGuiError(6405, u"xgi_Init: MDI mode requires menu");
  std::vector<std::uint32_t> flagList;
  if (!flagsFromTerm(cvx::runtime::TermMemory(0),
                     static_cast<cvx::runtime::TermWord>(reinterpret_cast<std::uintptr_t>(flags)), flagList))
    raiseGuiError(6004, u"xgi_Init: Invalid window flags");
  // The task window's menu: a resource menu or one built from an item list.
  cvx::platform::menuHandle taskMenu = 0;
  std::uint32_t windowMenuPosition = 0;
  if (menu && menu->kind == 1) {
    taskMenu =
        loadMenuResource(programModule(), static_cast<std::uint16_t>(menu->argument), &windowMenuPosition);
    if (!taskMenu && state().validation) raiseGuiError(6053, u"xgi_Init: Cannot find menu");
  } else if (menu && menu->kind == 2) {
    taskMenu = buildNativeMenu(dynamicMenuItems(menu), false, &windowMenuPosition);
    if (!taskMenu) raiseGuiError(6004, u"xgi_Init: Cannot create menu");
  }
  initState();
  // A multiple-document program's window menu goes into the task menu under its title.
  if (mdi && taskMenu) {
    setWindowMenuTitle(u"&Window");
    state().windowMenu = makeWindowMenu(programModule());
    insertWindowMenu(taskMenu, windowMenuPosition, state().windowMenu);
  }
  // The program's accelerator resource, when it has one, until setAccelerators replaces it.
  if (auto table = cvx::platform::findResource(programModule(), cvx::platform::resourceType::accelerator,
                                               programAcceleratorsId))
    state().accelerators = acceleratorsFromResource(*table);
  if (taskMenu && menu->kind == 2) installMenuAccelerators(dynamicMenuItems(menu));
  const taskWindowPlacement place = placeTaskWindow(flagList);
  wincreate_struct creation{32,
                            handler ? handler->code : nullptr,
                            handler ? handler->object : nullptr,
                            0,
                            wintype::task,
                            taskMenu,
                            taskMenu ? 0u : 1u,
                            place.fullStyle};
  cvx::platform::windowCreation c;
  c.className = taskWindowClass;
  c.title = title ? title : u"";
  c.style = place.creationStyle;
  c.extendedStyle = place.extendedStyle;
  c.placedBySystem = place.placedBySystem;
  c.rect = {place.x, place.y, place.x + place.width, place.y + place.height};
  c.createParameter = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&creation));
  const cvx::platform::windowHandle task = windowService().createWindow(c);
  if (task == 0) {
    if (taskMenu) windowService().destroyMenu(taskMenu);
    shutdownState();
    raiseGuiError(6306, u"xgi_Init: Cannot create task window", title ? title : u"");
  }
  if (taskMenu) windowService().setWindowMenu(task, taskMenu);
  showInitialState(task, place.fullStyle);
  trimSystemMenu(task, place.fullStyle);
  windowService().updateWindow(task);
  runMainLoop();
  shutdownState();
}

} // namespace CVX_XGI
