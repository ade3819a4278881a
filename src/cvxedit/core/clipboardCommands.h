// Cut, copy, paste and delete: the selection's text goes to the clipboard with its HTML form.
#pragma once

#include <optional>
#include <string>

namespace cvx::edit {

class Editor;

// The system clipboard as the editor uses it.
class Clipboard {
public:
  virtual ~Clipboard() = default;
  virtual std::optional<std::u16string> text() = 0;
  virtual void put(const std::u16string& text, const std::u16string& html) = 0;
};

// The key commands: nothing without a selection or clipboard, nothing on a read-only editor
// (cut and paste).
void clip_CopyTo(Editor& editor, Clipboard* clipboard, bool cut);
void clip_PasteFrom(Editor& editor, Clipboard* clipboard);

// The exports: the editing ones raise 6910 "<name>: Editor is read-only" on a read-only editor.
void edit_Copy(Editor& editor, Clipboard& clipboard);
void edit_Cut(Editor& editor, Clipboard& clipboard);
void edit_Paste(Editor& editor, Clipboard& clipboard);
void edit_Delete(Editor& editor);

} // namespace cvx::edit
