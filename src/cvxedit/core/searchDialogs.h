// What the buttons and option controls of the Find, Replace and Go To dialogs do with the editor
// and the module's search state. The window control builds the dialogs and shows the notes; this
// part decides the notes, the events for the owner and whether the dialog closes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::edit {

class Editor;
class EditorModule;

struct DialogOutcome {
  std::optional<std::u16string> note; // shown in a "Note" box; the dialog stays open
  bool close = false;
  std::vector<std::pair<int, int>> ownerEvents; // e_User {code, data}
};

// Control ids of the dialogs.
enum DialogControl : int {
  controlOk = 1,
  controlCaseSensitive = 8,
  controlWholeWords = 9,
  controlForward = 11,
  controlBackward = 12,
  controlFromCursor = 14,
  controlEntireScope = 15,
  controlChangeAll = 17,
  controlSelectedText = 19,
  controlFindNext = 20,
  controlRegularExpressions = 21,
};

DialogOutcome sdlg_GotoLine(Editor& editor, std::u16string_view text);
DialogOutcome sdlg_GotoPosition(Editor& editor, std::u16string_view text);
// "&Find": the text becomes the newest pattern and is searched from the origin.
DialogOutcome sdlg_Find(Editor& editor, std::u16string_view text);
// "&Replace" (controlOk), "Find &Next" or "Change &All" of the Replace dialog.
DialogOutcome sdlg_Replace(Editor& editor, int button, std::u16string_view findText,
                           std::u16string_view newText);
// An option control (check boxes 8, 9, 21; radio buttons 11, 12, 14, 15, 19).
void sdlg_Option(EditorModule& module, int control, bool replaceDialog);
// When the Replace dialog opens or closes: no match is selected any more.
void sdlg_ReplaceOpened(EditorModule& module);

// One replace step: 1 when a match was found and selected. With `findOnly` only searches; else
// when the previous step selected a match, that match is replaced first. With the change-all
// flag every match is replaced and the result is 0.
int srch_ReplaceStep(Editor& editor, std::u16string_view pattern, const std::u16string* replacement,
                     bool findOnly);

} // namespace cvx::edit
