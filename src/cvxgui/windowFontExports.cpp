// The fonts of windows: giving a window a font (library windows keep it in their record and hear
// of it as an e_state event; standard controls keep it themselves), reading it back as a font
// binary, the metrics of a window's font, and the common font dialog.
#include "controlCreation.h"
#include "cvxgui/core/drawingTables.h"
#include "cvxgui/core/fontBinary.h"
#include "cvxgui/core/windowTypes.h"
#include "cvxkern/engine.h"
#include "cvxkern/heap.h"
#include "drawingTarget.h"
#include "eventDelivery.h"
#include "guiExports.h"
#include "heapValues.h"
#include "libraryState.h"
#include "ownerWindow.h"
#include "subclassing.h"
#include "toolValues.h"
#include "windowRecords.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>

namespace cvx::gui {
namespace {

constexpr std::uint32_t wmDestroy = 2, wmSetFont = 0x30, wmGetFont = 0x31;
constexpr std::uint32_t stateFont = 1; // the `font` functor of the state information

platform::windowHandle handleOf(long window) {
  return static_cast<platform::windowHandle>(window);
}

platform::logicalFontRecord nativeRecord(const logicalFont& font) {
  return encodeLogicalFont(font);
}

unsigned char* fontBinaryOf(const platform::logicalFontRecord& record) {
  const auto font = decodeLogicalFont(byteView(record.data(), record.size()));
  return heapBinaryFromSizedBlock(
      fontBinaryBytes(font ? *font : defaultFont(windowService().screenPixelsPerInch())));
}

bool sameClass(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
           auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
           return lower(x) == lower(y);
         });
}

// Standard controls that hold a font of their own delete it when they are destroyed, unless it is
// their parent's: the library puts that step in front of their procedure once.
void installControlFontProcedure(platform::windowHandle control) {
  std::set<platform::windowHandle>& installed = state().fontOwningControls;
  platform::nativeUi& ui = windowService();
  const std::u16string className = ui.className(control);
  if (sameClass(className, u"LISTBOX")) {
    installListBoxProcedure(control);
    return;
  }
  static constexpr std::u16string_view fontClasses[] = {u"BUTTON", u"EDIT", u"STATIC", u"COMBOBOX",
                                                        u"SCROLLBAR"};
  if (std::none_of(std::begin(fontClasses), std::end(fontClasses),
                   [&](std::u16string_view c) { return sameClass(c, className); }) ||
      !installed.insert(control).second)
    return;
  auto previous = std::make_shared<platform::windowProcedure>();
  *previous = setWindowProcedure(control, [previous](platform::windowHandle window, std::uint32_t message,
                                                     std::uint32_t wParam, std::uint32_t lParam) {
    if (message == wmDestroy) {
      platform::nativeUi& service = windowService();
      const auto font = static_cast<platform::gdiHandle>(service.send(window, wmGetFont, 0, 0));
      const platform::windowHandle parent = service.parent(window);
      const auto parentFont =
          static_cast<platform::gdiHandle>(parent ? service.send(parent, wmGetFont, 0, 0) : 0);
      if (font != 0 && font != parentFont) graphicsService().deleteObject(font);
      state().fontOwningControls.erase(window);
    }
    return (*previous)(window, message, wParam, lParam);
  });
}

// A standard control takes the font itself; its previous font is deleted unless its parent
// shares it.
void setControlFont(platform::windowHandle control, platform::gdiHandle font) {
  platform::nativeUi& ui = windowService();
  installControlFontProcedure(control);
  const auto previous = static_cast<platform::gdiHandle>(ui.send(control, wmGetFont, 0, 0));
  const platform::windowHandle parent = ui.parent(control);
  const auto parentFont = static_cast<platform::gdiHandle>(parent ? ui.send(parent, wmGetFont, 0, 0) : 0);
  ui.send(control, wmSetFont, font, 1);
  if (previous != 0 && previous != parentFont && previous != font) graphicsService().deleteObject(previous);
}

void deliverFontState(platform::windowHandle window, const unsigned char* font) {
  auto* info = reinterpret_cast<std::uint32_t*>(kernel::AllocHeapWithContext(8, guiProfileContext, 0));
  info[0] = stateFont;
  info[1] = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(heapBinary(binaryData(font))));
  CVX_XGI::event_struct stateEvent{static_cast<std::uint32_t>(eventKind::state), {}};
  stateEvent.payload[0] = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(info));
  deliverRecord(window, 0, stateEvent);
}

// The target of the metrics and extent queries: a window with a drawing record and not a metafile.
const CVX_XGI::_win_data* measuredRecord(long window, const char16_t* operation) {
  const CVX_XGI::_win_data* record = drawingRecord(window, operation, false);
  if (record && record->winType == wintype::metafile && state().validation)
    raiseGuiError(6001, (std::u16string(operation) + u": Unsupported window type").c_str());
  return record;
}

} // namespace
} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;

void CVX_XGI_STDCALL win_SetFont(long window, const unsigned char* font) {
  const long type = win_GetType(window);
  if (state().validation && (type == wintype::icon || type == wintype::screen))
    raiseGuiError(6001, u"win_SetFont: Unsupported window type");
  // A binary that is no font binary is refused before anything changes.
  const auto logical = readFontBinary(binarySizedBlock(font));
  if (!logical) raiseGuiError(6150, u"win_SetFont: Wrong font binary");
  cvx::platform::nativeGraphics& g = graphicsService();
  const cvx::platform::gdiHandle native = g.createFont(nativeRecord(*logical));
  if (!native) raiseGuiError(6150, u"win_SetFont: Cannot create font");
  _win_data* record = recordOf(handleOf(window));
  // Standard controls and windows unknown to the library hold their font themselves, even when
  // the program subclassed them (their record then only carries the program's handler).
  const bool control = (type >= wintype::pushButton && type < wintype::icon) || type == wintype::none;
  if ((!record || control) && !isOwnerDrawTarget(window)) {
    setControlFont(handleOf(window), native);
    return;
  }
  drawingContext context(window, false);
  if (context.ownerDraw()) {
    std::uint32_t* words = state().taskData.words;
    const cvx::platform::gdiHandle replaced = g.select(context.dc(), native);
    if (!words[heldWord::ownerDrawSavedFont])
      words[heldWord::ownerDrawSavedFont] = replaced;
    else if (replaced)
      g.deleteObject(replaced);
    words[heldWord::ownerDrawFont] = native;
  } else if (context.held()) {
    const cvx::platform::gdiHandle replaced = g.select(context.dc(), native);
    g.setTextColor(context.dc(), record->foreColor);
    g.setBackColor(context.dc(), record->backColor);
    g.setBackMode(context.dc(), backModeToNative(static_cast<std::int32_t>(record->backMode)));
    if (record->font && record->font != replaced) g.deleteObject(record->font);
    if (replaced) g.deleteObject(replaced);
    record->font = native;
  } else {
    if (record->font) g.deleteObject(record->font);
    record->font = native;
  }
  if (record && record->drawToolsReady == 1) deliverFontState(handleOf(window), font);
}

unsigned char* CVX_XGI_STDCALL win_GetFont(long window) {
  cvx::platform::nativeUi& ui = windowService();
  if (state().validation && !ui.isWindow(handleOf(window)))
    raiseGuiError(6000, u"win_GetFont: Window handle is invalid");
  const _win_data* record = recordOf(handleOf(window));
  const cvx::platform::gdiHandle native =
      isOwnerDrawTarget(window) ? state().taskData.words[heldWord::ownerDrawFont]
      : record && record->font
          ? record->font
          : static_cast<cvx::platform::gdiHandle>(ui.send(handleOf(window), wmGetFont, 0, 0));
  const auto logical = native ? graphicsService().fontOf(native) : std::nullopt;
  return logical ? fontBinaryOf(*logical) : defaultFontBinary();
}

void CVX_XGI_STDCALL win_GetFontMetrics(long window, int* leading, int* ascent, int* descent) {
  if (leading) *leading = 0;
  if (ascent) *ascent = 0;
  if (descent) *descent = 0;
  const _win_data* record = measuredRecord(window, u"win_GetFontMetrics");
  if (!record) return;
  drawingContext context(window);
  if (!context.dc()) return;
  // A call context measures the window's own font.
  cvx::platform::nativeGraphics& g = graphicsService();
  const cvx::platform::gdiHandle replaced =
      !context.held() && record->font ? g.select(context.dc(), record->font) : 0;
  cvx::platform::textMetricsRecord metrics;
  const bool measured = g.textMetrics(context.dc(), metrics);
  if (replaced) g.select(context.dc(), replaced);
  if (!measured) return;
  if (leading) *leading = metrics.internalLeading + metrics.externalLeading;
  if (ascent) *ascent = metrics.ascent;
  if (descent) *descent = metrics.descent;
}

unsigned char* CVX_XGI_STDCALL dlg_ChooseFont(long owner, const unsigned char* font, char16_t** faceName,
                                              int* size) {
  // The dialog starts from the given font; anything that is no font binary starts it from the
  // default font.
  const int pixelsPerInch = windowService().screenPixelsPerInch();
  const auto given = readFontBinary(binarySizedBlock(font));
  const logicalFont initial = given ? *given : defaultFont(pixelsPerInch);
  using namespace cvx::platform::fontDialogFlag;
  const auto choice =
      commonDialogService().chooseFont(static_cast<cvx::platform::windowHandle>(owner), nativeRecord(initial),
                                       screenFonts | initToLogFont, screenFontType);
  if (!choice) cvx::kernel::Run_Fail();
  const auto chosen = decodeLogicalFont(byteView(choice->font.data(), choice->font.size()));
  if (!chosen) cvx::kernel::Run_Fail();
  // The record the platform reports for a font made from the choice.
  cvx::platform::nativeGraphics& g = graphicsService();
  cvx::platform::logicalFontRecord reported = choice->font;
  if (const cvx::platform::gdiHandle made = g.createFont(choice->font)) {
    if (const auto back = g.fontOf(made)) reported = *back;
    g.deleteObject(made);
  }
  if (faceName) *faceName = heapString(chosen->face());
  if (size) *size = choice->pointSizeTenths / 10;
  return fontBinaryOf(reported);
}

unsigned char* CVX_XGI_STDCALL dlg_ChooseFont(const unsigned char* font, char16_t** faceName, int* size) {
  return dlg_ChooseFont(static_cast<long>(ownerWindowFromFocus()), font, faceName, size);
}

} // namespace CVX_XGI
