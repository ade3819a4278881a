// nativeCommonDialogs over Win32: the font dialog fills a CHOOSEFONTW record around a copy of the
// initial logical font and answers the chosen record with its point size in tenths. Compiled by
// the cross compiler only.
#include "platform/windowing/nativeCommonDialogs.h"

#include <cstring>
#include <windows.h>
// The common-dialog header needs the window system header first.
#include <commdlg.h>

namespace cvx::platform {

static_assert(sizeof(LOGFONTW) == std::tuple_size_v<logicalFontRecord>);

namespace {

class win32CommonDialogs final : public nativeCommonDialogs {
public:
  std::optional<fontChoice> chooseFont(windowHandle owner, const logicalFontRecord& initial,
                                       std::uint32_t flags, std::uint32_t fontType) override {
    LOGFONTW font;
    std::memcpy(&font, initial.data(), sizeof font);
    CHOOSEFONTW record{};
    record.lStructSize = sizeof record;
    record.hwndOwner = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(owner));
    record.lpLogFont = &font;
    record.Flags = flags;
    record.nFontType = static_cast<WORD>(fontType);
    if (!ChooseFontW(&record)) return std::nullopt;
    fontChoice choice;
    std::memcpy(choice.font.data(), &font, sizeof font);
    choice.pointSizeTenths = record.iPointSize;
    return choice;
  }
};

} // namespace

nativeCommonDialogs& win32CommonDialogService() {
  static win32CommonDialogs service;
  return service;
}

} // namespace cvx::platform
