// The editor's character events: a key code with its modifier flags becomes an editing command,
// a caret move, a clipboard transfer, an indentation step or a mode switch. Ten editing
// functions can be bound to keys through the module-wide shortcut table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cvx::edit {

class Clipboard;
class Editor;
class EditorModule;

inline constexpr std::uint32_t keyShift = 1;
inline constexpr std::uint32_t keyCtrl = 2;
inline constexpr std::uint32_t keyAlt = 4;

// Stores flags * 0x10000 + key in the entry of an editing function (1-9) after clearing every
// entry that holds the same combination.
void edit_SetShortCut(EditorModule& module, std::uint32_t key, std::uint32_t flags, int editorFunction);

// Handles one character event (codes of the GUI library: characters, 301-318 for the caret and
// editing keys, 0x10000 + virtual key for function keys).
void key_Dispatch(Editor& editor, std::uint32_t code, std::uint32_t flags, Clipboard* clipboard);

} // namespace cvx::edit
