// Searching an editor's text (plain, case-folded, whole words, either direction, from the
// caret, the whole text or inside the selection, or by regular expression through RegexPort)
// and replacing the matches.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::edit {

class Editor;
class EditorModule;

void edit_SetSearchOptions4(EditorModule& module, int wholeWords, int caseSensitive, int forward, int regExp);
void edit_Set_Search_Pattern(EditorModule& module, std::u16string_view pattern);

// Searches from the origin with the current options; a match becomes the selection. 1 when found.
int edit_SearchStr(Editor& editor, std::u16string_view pattern);
// Searches on from the caret with the current options (the selected-text flag switched off);
// the note to show ("Search string not found: '...'") when nothing was found.
std::optional<std::u16string> edit_SearchAgain(Editor& editor, std::u16string_view pattern);
// The same with the current pattern; nothing before a pattern was set.
std::optional<std::u16string> edit_SearchAgain(Editor& editor);
std::u16string srch_NotFoundNote(std::u16string_view pattern);
// One search step from the search position; the match's start column, 0 when none.
int srch_From(Editor& editor, std::u16string_view pattern, bool show);
// Replaces every match from the origin ("Change All"); returns the number of replacements.
int srch_ReplaceAll(Editor& editor, std::u16string_view pattern, std::u16string_view replacement);

// The 1-based positions of every match in a text, and for each the line that holds its start.
// The plain form of edit_SearchSubStrRE.
std::vector<long long> edit_SearchSubStr(EditorModule& module, std::u16string_view pattern,
                                         std::u16string_view text, std::vector<std::u16string>& lines,
                                         int caseSensitive, int wholeWords);
std::vector<long long> edit_SearchSubStrRE(EditorModule& module, std::u16string_view pattern,
                                           std::u16string_view text, std::vector<std::u16string>& lines,
                                           int caseSensitive, int wholeWords, int regExp);

} // namespace cvx::edit
