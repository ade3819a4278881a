// The module-wide state with its defaults.
#include "cvxedit/core/editorModule.h"

namespace cvx::edit {

namespace {

constexpr std::uint32_t ctrl = 2u << 16;
constexpr std::uint32_t ctrlShift = 3u << 16;

} // namespace

EditorModule::EditorModule()
    : shortcuts{0,         ctrl | 25, ctrlShift | 18, ctrl | 18,     ctrlShift | 5, ctrlShift | 19,
                ctrl | 21, ctrl | 12, ctrl | 16,      ctrlShift | 14},
      regex_(makeRegexLibrary()) {}

} // namespace cvx::edit
