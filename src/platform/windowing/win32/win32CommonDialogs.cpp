// nativeCommonDialogs over Win32: the font dialog fills a CHOOSEFONTW record around a copy of the
// initial logical font and answers the chosen record with its point size in tenths; the colour
// dialog a CHOOSECOLORW record around the custom-colour table; the file dialogs an OPENFILENAMEW
// record around a name buffer of the requested room. Compiled by the cross compiler only.
#include "platform/windowing/nativeCommonDialogs.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <windows.h>
// The common-dialog header needs the window system header first.
#include <commdlg.h>

namespace cvx::platform {

static_assert(sizeof(LOGFONTW) == std::tuple_size_v<logicalFontRecord>);
static_assert(sizeof(CHOOSEFONTW) == 60 && sizeof(CHOOSECOLORW) == 36 && sizeof(OPENFILENAMEW) == 88);
static_assert(CC_RGBINIT == colourDialogRgbInit && OFN_OVERWRITEPROMPT == fileDialogFlag::overwritePrompt &&
              OFN_HIDEREADONLY == fileDialogFlag::hideReadOnly &&
              OFN_NOCHANGEDIR == fileDialogFlag::noChangeDir &&
              OFN_ALLOWMULTISELECT == fileDialogFlag::allowMultiSelect &&
              OFN_SHAREAWARE == fileDialogFlag::shareAware && OFN_EXPLORER == fileDialogFlag::explorer &&
              OFN_LONGNAMES == fileDialogFlag::longNames);

const wchar_t* wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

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

  std::optional<std::uint32_t> chooseColour(windowHandle owner, std::uint32_t initial,
                                            customColourTable& custom, std::uint32_t flags) override {
    COLORREF table[16];
    std::memcpy(table, custom.data(), sizeof table);
    CHOOSECOLORW record{};
    record.lStructSize = sizeof record;
    record.hwndOwner = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(owner));
    record.rgbResult = initial;
    record.lpCustColors = table;
    record.Flags = flags;
    const BOOL chosen = ChooseColorW(&record);
    std::memcpy(custom.data(), table, sizeof table);
    if (!chosen) return std::nullopt;
    return record.rgbResult;
  }

  std::optional<fileDialogAnswer> fileName(const fileDialogRequest& request) override {
    if (request.nameRoom == 0) return std::nullopt;
    std::u16string names(request.nameRoom, u'\0');
    // The initial name, cut to the buffer with room left for its terminator.
    std::copy_n(request.initialName.begin(),
                std::min<std::size_t>(request.initialName.size(), request.nameRoom - 1), names.begin());
    wchar_t title[4] = {};
    OPENFILENAMEW record{};
    record.lStructSize = sizeof record;
    record.hwndOwner = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(request.owner));
    record.lpstrFilter = wide(request.filter);
    record.nFilterIndex = request.filterIndex;
    record.lpstrFile = reinterpret_cast<wchar_t*>(names.data());
    record.nMaxFile = request.nameRoom;
    record.lpstrFileTitle = title;
    record.nMaxFileTitle = 4;
    record.lpstrInitialDir = request.initialDirectory.empty() ? nullptr : wide(request.initialDirectory);
    record.lpstrTitle = wide(request.title);
    record.Flags = request.flags;
    if (!(request.save ? GetSaveFileNameW(&record) : GetOpenFileNameW(&record))) return std::nullopt;
    // Up to the double terminator that ends a multiple selection, or the single one after a name.
    std::size_t end = names.find(std::u16string_view(u"\0\0", 2));
    if (end == std::u16string::npos) end = names.find(u'\0');
    names.resize(end == std::u16string::npos ? names.size() : end);
    return fileDialogAnswer{names, record.nFileOffset, record.nFilterIndex};
  }
};

} // namespace

nativeCommonDialogs& win32CommonDialogService() {
  static win32CommonDialogs service;
  return service;
}

} // namespace cvx::platform
