// The numbered system attributes: system colours and metrics, the screen and the default printer
// as device capabilities, the screen and task windows, and the library's own settings. The
// settings that initialisation copies into the task data are read and written there once it is
// initialised, library-wide before.
#include "systemAttributes.h"

#include "cvxgui/core/systemAttributeTables.h"
#include "cvxkern/startup.h"
#include "guiExports.h"
#include "libraryState.h"

#include <cstdint>
#include <optional>

namespace cvx::gui {
namespace {

namespace index = attributeIndexes;

// Task-data words of the settings copied at initialisation.
enum taskWord : int {
  mdiModeWord = 1,
  eraseBackgroundWord = 2,
  editChangeWord = 3,
  topMarginWord = 4,
  bottomMarginWord = 5,
  rightMarginWord = 6,
  leftMarginWord = 7,
  printAbortDialogWord = 34,
  mdiClientWord = 44
};

bool initialised() {
  return state().taskData.words[0] != 0;
}

// A setting that lives in the task data once initialised and library-wide before.
std::uint32_t& copiedSetting(taskWord word) {
  if (initialised()) return state().taskData.words[word];
  libraryState::librarySettings& s = state().settings;
  switch (word) {
  case eraseBackgroundWord:
    return s.eraseBackgroundEvents;
  case editChangeWord:
    return s.editChangeSuppression;
  case topMarginWord:
    return reinterpret_cast<std::uint32_t&>(s.topMargin);
  case bottomMarginWord:
    return reinterpret_cast<std::uint32_t&>(s.bottomMargin);
  case rightMarginWord:
    return reinterpret_cast<std::uint32_t&>(s.rightMargin);
  case leftMarginWord:
    return reinterpret_cast<std::uint32_t&>(s.leftMargin);
  default:
    return s.mdiMode;
  }
}

std::optional<taskWord> copiedSettingOf(std::int32_t attribute) {
  switch (attribute) {
  case 10004:
    return topMarginWord;
  case 10005:
    return bottomMarginWord;
  case 10007:
    return editChangeWord;
  case 10008:
    return eraseBackgroundWord;
  case 10010:
    return leftMarginWord;
  case 10011:
    return rightMarginWord;
  default:
    return std::nullopt;
  }
}

long word(std::uint32_t value) {
  return static_cast<long>(static_cast<std::int32_t>(value));
}

std::optional<long> attributeValue(std::int32_t n) {
  platform::nativeUi& ui = windowService();
  if (n == 101) {
    // More than two colours: a palette's colour count says it, and a true-colour screen (no
    // palette count) has more than one bit per pixel over all planes.
    const std::int32_t bits = ui.screenCapability(index::bitsPerPixel) * ui.screenCapability(index::planes);
    return bits > 1 ? 1 : 0;
  }
  if (n == 102) return ui.systemMetric(index::mousePresent);
  if (n == 103) return 10000;
  if (n >= 104 && n <= 129)
    return static_cast<long>(ui.systemColour(index::colours[static_cast<std::size_t>(n - 104)]));
  if (n >= 200 && n <= 202) return 24;
  if (n == 203) return ui.systemMetric(index::horizontalScrollHeight);
  if (n == 204) return ui.systemMetric(index::verticalScrollWidth);
  if (n == 205 || n == 206) return 18;
  if (n == 207) return ui.systemMetric(index::iconWidth);
  if (n == 208) return ui.systemMetric(index::iconHeight);
  if (n == 300) return static_cast<long>(ui.desktopWindow());
  if (n == 301)
    return static_cast<long>(state().taskWindow && ui.isWindow(state().taskWindow) ? state().taskWindow : 0);
  if (n >= 400 && n <= 403) return ui.screenCapability(index::resolutions[static_cast<std::size_t>(n - 400)]);
  if (n >= 404 && n <= 407)
    return ui.printerCapability(index::resolutions[static_cast<std::size_t>(n - 404)]);
  if (n == 408) return word(state().settings.storedFlag408);
  if (n >= 500 && n <= 507) return ui.systemMetric(index::frameMetrics[static_cast<std::size_t>(n - 500)]);
  if (n == 10001)
    return static_cast<long>(reinterpret_cast<std::uintptr_t>(kernel::GetHinstanceFromWinMain()));
  if (n == 10002) return word(state().settings.mdiMode);
  if (n == 10003) return word(state().taskData.words[mdiClientWord]);
  if (const std::optional<taskWord> setting = copiedSettingOf(n)) return word(copiedSetting(*setting));
  if (n == 10009) return word(state().settings.storedFlag10009);
  if (n == 10012) return word(state().settings.closeWithoutAsking);
  if (n == 10013) return word(state().taskData.words[printAbortDialogWord]);
  return std::nullopt;
}

// Sets an attribute; false for one that cannot be set.
bool setAttribute(std::int32_t n, long value) {
  const std::uint32_t flag = value != 0 ? 1 : 0;
  libraryState::librarySettings& s = state().settings;
  switch (n) {
  case 408:
    s.storedFlag408 = flag;
    return true;
  case 10002:
    s.mdiMode = flag;
    return true;
  case 10009:
    s.storedFlag10009 = flag;
    return true;
  case 10012:
    s.closeWithoutAsking = flag;
    return true;
  case 10007:
  case 10008:
    copiedSetting(*copiedSettingOf(n)) = flag;
    return true;
  case 10004:
  case 10005:
  case 10010:
  case 10011:
    // Margins keep their value. The MDI client they place is made only by an MDI task window,
    // which this library does not create yet, so there is no client to move.
    copiedSetting(*copiedSettingOf(n)) = static_cast<std::uint32_t>(value);
    return true;
  default:
    return false;
  }
}

} // namespace

bool editChangesSuppressed() {
  return copiedSetting(editChangeWord) != 0;
}

void copySettingsIntoTaskData() {
  const libraryState::librarySettings& s = state().settings;
  std::uint32_t* words = state().taskData.words;
  words[mdiModeWord] = s.mdiMode;
  words[eraseBackgroundWord] = s.eraseBackgroundEvents;
  words[editChangeWord] = s.editChangeSuppression;
  words[topMarginWord] = static_cast<std::uint32_t>(s.topMargin);
  words[bottomMarginWord] = static_cast<std::uint32_t>(s.bottomMargin);
  words[rightMarginWord] = static_cast<std::uint32_t>(s.rightMargin);
  words[leftMarginWord] = static_cast<std::uint32_t>(s.leftMargin);
}

} // namespace cvx::gui

namespace CVX_XGI {

long CVX_XGI_STDCALL xgi_GetAttrVal(int attribute) {
  using namespace cvx::gui;
  if (const std::optional<long> value = attributeValue(attribute)) return *value;
  if (state().validation) raiseGuiError(6010, u"xgi_GetAttrVal: unsupported attribute");
  return 0;
}

void CVX_XGI_STDCALL xgi_SetAttrVal(int attribute, long value) {
  using namespace cvx::gui;
  if (!setAttribute(attribute, value) && state().validation)
    raiseGuiError(6010, u"xgi_SetAttrVal: unsupported attribute");
}

int CVX_XGI_STDCALL xgi_GetPressedKey() {
  cvx::platform::nativeUi& ui = cvx::gui::windowService();
  return (ui.keyHeld(0x10) ? 1 : 0) | (ui.keyHeld(0x11) ? 2 : 0) | (ui.keyHeld(0x12) ? 4 : 0);
}

} // namespace CVX_XGI
