// Dialogs from the program's dialog resources: win_CreateResDialog makes a modal or modeless
// dialog from a copy of the resource whose style is fitted to the kind, win_GetResDialog reads a
// resource back as a window-definition list. Each has an overload that names the module the
// resource comes from. Templates in the extended format are refused.
#include "cvxgui/core/nativeConstants.h"
#include "cvxgui/core/windowTypes.h"
#include "dialogMaking.h"
#include "guiExports.h"
#include "libraryState.h"
#include "programResources.h"
#include "templateLists.h"

#include <vector>

namespace cvx::gui {
namespace {

constexpr std::uint32_t extendedTemplateSignature = 0xFFFF0001u;

std::uint32_t loadU32(const std::vector<std::uint8_t>& bytes) {
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void storeU32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A modal dialog gets a modal frame and is a pop-up, never a child; a modeless one loses the
// modal frame and gets a border.
std::uint32_t styleForKind(std::uint32_t style, std::int32_t kind) {
  if (kind == wintype::modalDialog) {
    style |= native::dsModalFrame;
    if (style & native::wsChild) style = (style & ~native::wsChild) | native::wsPopup;
    return style;
  }
  return (style & ~native::dsModalFrame) | native::wsBorder;
}

long createResourceDialog(const void* module, long parent, std::int32_t kind, unsigned id,
                          const CVX_XGI::RAVAVE_EHANDLER_STRUCT* handler, long data) {
  constexpr const char16_t* cannotCreate = u"win_CreateResDialog: Cannot create dialog";
  const bool validKind = kind == wintype::modalDialog || kind == wintype::modelessDialog;
  if (state().validation) {
    if (parent != 0 && !windowService().isWindow(static_cast<platform::windowHandle>(parent)))
      raiseGuiError(6000, u"win_CreateResDialog: Window handle is invalid");
    const std::int32_t parentType = parent == 0 ? wintype::screen : CVX_XGI::win_GetType(parent);
    if ((parentType >= 8 && parentType <= 19) || !validKind)
      raiseGuiError(6001, u"win_CreateResDialog: Unsupported window type");
  }
  // Only the two kinds of dialog can be made, whatever the validation flag.
  if (!validKind) raiseGuiError(6001, u"win_CreateResDialog: Unsupported window type");
  const auto found = platform::findResource(moduleOrProgram(module), platform::resourceType::dialog,
                                            static_cast<std::uint16_t>(id));
  if (!found) raiseGuiError(6050, u"win_CreateResDialog: Cannot find dialog");
  std::vector<std::uint8_t> copy(found->begin(), found->end());
  // The style word is patched below: a template too short to hold it, or an extended template
  // (whose first word is a signature, not a style), cannot be made into a dialog here.
  if (copy.size() < 4 || loadU32(copy) == extendedTemplateSignature) raiseGuiError(6304, cannotCreate);
  storeU32(copy, styleForKind(loadU32(copy), kind));
  return makeDialog(kind, copy, parent, handler, data, 6304, cannotCreate);
}

const CVX_XGI::windef_list_struct* resourceDialogList(const void* module, unsigned id) {
  const auto found = platform::findResource(moduleOrProgram(module), platform::resourceType::dialog,
                                            static_cast<std::uint16_t>(id));
  // Without validation a missing dialog gives the empty list: nothing is read.
  if (!found) {
    if (state().validation) raiseGuiError(6050, u"win_GetResDialog: Cannot find dialog");
    return emptyWindefList();
  }
  return templateAsWindefList(*found);
}

} // namespace
} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;

long CVX_XGI_STDCALL win_CreateResDialog(long parent, int kind, unsigned id,
                                         const RAVAVE_EHANDLER_STRUCT* handler, long data) {
  return createResourceDialog(nullptr, parent, kind, id, handler, data);
}

long CVX_XGI_STDCALL win_CreateResDialog(const void* module, long parent, int kind, unsigned id,
                                         const RAVAVE_EHANDLER_STRUCT* handler, long data) {
  return createResourceDialog(module, parent, kind, id, handler, data);
}

const windef_list_struct* CVX_XGI_STDCALL win_GetResDialog(unsigned id) {
  return resourceDialogList(nullptr, id);
}

const windef_list_struct* CVX_XGI_STDCALL win_GetResDialog(const void* module, unsigned id) {
  return resourceDialogList(module, id);
}

} // namespace CVX_XGI
