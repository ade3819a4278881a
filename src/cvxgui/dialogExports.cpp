// Dialogs from window-definition lists (win_CreateDynDialog), modal or modeless, and the procedure
// of every dialog the library creates: the initialisation takes over the pending dialog's handler,
// kind and data word into a new window record and delivers `e_create`; control notifications
// become `e_control` events (none while the dialog is being created); a close request that is not
// handled ends a modal dialog with its own handle and destroys a modeless one; destruction
// delivers `e_destroy` and releases the record. A modal dialog runs inside the creating call.
// Dialogs from the program's dialog resources (win_CreateResDialog) are made the same way from a
// copy of the resource whose style fits the kind; win_GetResDialog reads one back as a list.
#include "cvxgui/core/dialogTemplate.h"
#include "cvxgui/core/eventTranslation.h"
#include "cvxgui/core/nativeConstants.h"
#include "cvxgui/core/styleFlags.h"
#include "cvxgui/core/windefTerms.h"
#include "cvxgui/core/windowTypes.h"
#include "dialogMaking.h"
#include "eventDelivery.h"
#include "guiExports.h"
#include "libraryPalette.h"
#include "libraryState.h"
#include "ownerDrawing.h"
#include "windowProcedures.h"
#include "windowRecords.h"

namespace cvx::gui {
namespace {

constexpr std::uint32_t helpButtonId = 3, wmNcDestroy = 0x82;

void takeOverPendingDialog(platform::windowHandle dialog) {
  CVX_XGI::_win_data* record = newWindowRecord();
  const libraryState::pendingDialog pending = state().pending;
  record->winType = pending.kind;
  record->handler = pending.handler;
  record->data = pending.data;
  record->noOwnMenu = 1;
  record->cursorId = 1;
  record->viewportExt[0] = record->viewportExt[1] = 1;
  record->windowExt[0] = record->windowExt[1] = 1;
  record->valid = 1;
  state().dialogRecords[dialog] = record;
  state().dialogOwners.emplace_back(dialog, pending.owner);
  state().pending = {};
  state().dialogBeingCreated = false;
}

translationContext dialogContext(platform::windowHandle dialog) {
  translationContext c = translationContextFor(dialog);
  c.dialogBeingCreated = state().dialogBeingCreated;
  return c;
}

std::int32_t dialogProcedure(platform::windowHandle dialog, std::uint32_t message, std::uint32_t wParam,
                             std::uint32_t lParam) {
  platform::nativeUi& ui = windowService();
  if (std::int32_t hooked = 0;
      message != wmNcDestroy && nativeHookTook(dialog, message, wParam, lParam, hooked))
    return hooked;
  if (std::int32_t drawn = 0; ownerDrawMessageTook(dialog, message, lParam, drawn)) return drawn;
  switch (message) {
  case native::wmInitDialog: {
    takeOverPendingDialog(dialog);
    const CVX_XGI::_win_data* record = recordOf(dialog);
    deliverEvent(dialog, message, {eventKind::create, {static_cast<std::int32_t>(record->data)}});
    return 0;
  }
  case native::wmPaint:
    paintWindow(dialog);
    return 1;
  case native::wmCommand:
    state().commandSeen = true;
    break;
  case native::wmActivate:
    // The active dialog gets the loops' dialog keyboard handling.
    state().taskData.words[currentDialogWord] = (wParam & 0xFFFF) != 0 ? dialog : 0;
    break;
  case native::wmSetFocus:
  case native::wmDialogRecord:
    state().taskData.words[currentDialogWord] = dialog;
    break;
  case native::wmHelp: {
    // Help asked for: the dialog hears of its help button (identifier 3) as activated.
    const platform::windowHandle helpButton = ui.childWithId(dialog, helpButtonId);
    deliverEvent(dialog, message,
                 {eventKind::control,
                  {static_cast<std::int32_t>(helpButtonId), wintype::pushButton,
                   static_cast<std::int32_t>(helpButton), controlInfo{6, 0, 0}}});
    return 0;
  }
  case native::wmClose: {
    const CVX_XGI::_win_data* record = recordOf(dialog);
    if (!deliverEvent(dialog, message, {eventKind::closeRequest, {}}).handled && record) {
      // Not handled: a modal dialog ends with its own handle, a modeless one is destroyed.
      if (record->winType == wintype::modalDialog)
        ui.endDialog(dialog, static_cast<std::int32_t>(dialog));
      else
        ui.destroyWindow(dialog);
    }
    return 1;
  }
  case native::wmDestroy: {
    state().dialogBeingCreated = false;
    std::uint32_t* words = state().taskData.words;
    if (words[currentDialogWord] == dialog) {
      // The current dialog passes to the dialog's owner when that is a dialog too.
      const long owner = CVX_XGI::win_GetParent(static_cast<long>(dialog));
      const std::int32_t ownerType = owner ? CVX_XGI::win_GetType(owner) : wintype::none;
      words[currentDialogWord] = ownerType == wintype::modalDialog || ownerType == wintype::modelessDialog
                                     ? static_cast<std::uint32_t>(owner)
                                     : 0;
    }
    deliverDestroyEvent(dialog, message);
    releaseWindowRecord(dialog);
    std::erase_if(state().dialogOwners, [dialog](const auto& entry) { return entry.first == dialog; });
    return 1;
  }
  default:
    break;
  }
  if (message >= native::wmFirstNative && nativeHookActive(dialog)) return 0; // heard through the hook
  if (std::int32_t realised = 0; paletteMessageTook(dialog, message, wParam, realised)) return 1;
  beforeDelivery(dialog, message);
  const std::vector<event> events = eventsForMessage(message, wParam, lParam, dialogContext(dialog));
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (i > 0 && !ui.isWindow(dialog)) break; // a handler destroyed its own dialog
    deliverEvent(dialog, message, events[i]);
  }
  return message == native::wmCommand ? 1 : 0;
}

} // namespace

long makeDialog(std::int32_t kind, std::span<const std::uint8_t> dialogTemplate, long parent,
                const CVX_XGI::RAVAVE_EHANDLER_STRUCT* handler, long data, std::int32_t code,
                const char16_t* text) {
  platform::nativeUi& ui = windowService();
  const auto owner = static_cast<platform::windowHandle>(parent);
  state().pending = {handler ? *handler : CVX_XGI::RAVAVE_EHANDLER_STRUCT{}, kind,
                     static_cast<std::uint32_t>(data), owner};
  state().dialogBeingCreated = true;
  // A modal dialog runs here and gives the value it ended with: its own handle, as the library
  // ends it. -1 (it could not be made) and 0 are both failures, never a dialog handle.
  const std::int32_t result =
      kind == wintype::modalDialog
          ? ui.runModalDialog(dialogTemplate, owner, &dialogProcedure, 0)
          : static_cast<std::int32_t>(ui.createDialog(dialogTemplate, owner, &dialogProcedure, 0));
  if (result == 0 || result == -1) {
    state().pending = {};
    state().dialogBeingCreated = false;
    raiseGuiError(code, text);
  }
  return static_cast<long>(result);
}

} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;

long CVX_XGI_STDCALL win_CreateDynDialog(long parent, const windef_list_struct* list,
                                         const RAVAVE_EHANDLER_STRUCT* handler, long data) {
  constexpr const char16_t* cannotCreate = u"win_CreateDynDialog: Cannot create dialog";
  if (state().validation) {
    const std::int32_t parentType = parent == 0 ? wintype::screen : win_GetType(parent);
    if (parentType >= 8 && parentType <= 19)
      raiseGuiError(6001, u"win_CreateDynDialog: Unsupported window type");
    if (list == nullptr || list->tag != 1)
      raiseGuiError(6003, u"win_CreateDynDialog: Windef List cannot be empty");
  }
  const windefsFromTerm read =
      windefListFromTerm(cvx::runtime::TermMemory(0),
                         static_cast<cvx::runtime::TermWord>(reinterpret_cast<std::uintptr_t>(list)));
  if (read.error) raiseGuiError(read.error.code, cannotCreate);
  if (read.list.empty()) raiseGuiError(6003, u"win_CreateDynDialog: Windef List cannot be empty");
  cvx::platform::nativeUi& ui = windowService();
  const windowDefinition& first = read.list.front();
  if (first.kind == windefKind::resdlg)
    return win_CreateResDialog(parent, first.dialogKind, first.resourceId, handler, data);
  templateOptions options;
  options.validation = state().validation;
  options.classCheck = true;
  const std::uint32_t units = ui.dialogBaseUnits();
  options.units = {static_cast<std::int32_t>(units & 0xFFFF), static_cast<std::int32_t>(units >> 16)};
  options.isClassRegistered = [&ui](std::u16string_view name) { return ui.classExists(name); };
  const writtenTemplate written = writeDialogTemplate(read.list, options);
  if (written.error)
    raiseGuiError(written.error.code, written.error.text.empty() ? cannotCreate : written.error.text.c_str());
  const std::int32_t kind = first.shape.wintype;
  if (kind != wintype::modalDialog && kind != wintype::modelessDialog)
    raiseGuiError(6001, u"win_CreateDynDialog: Unsupported window type");
  return makeDialog(kind, written.bytes, parent, handler, data, 6305, cannotCreate);
}

} // namespace CVX_XGI
