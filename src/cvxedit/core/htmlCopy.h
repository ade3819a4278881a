// The selection as an HTML fragment for the clipboard: every run in its text colour (a font tag
// unless the colour is black), blanks as "&nbsp;" so that runs of them survive, markup and
// non-ASCII characters escaped, "<br>" at each row end inside the selection.
#pragma once

#include <string>

namespace cvx::edit {

class Editor;

// Empty without a selection.
std::u16string edit_SelectionHtml(Editor& editor);

} // namespace cvx::edit
