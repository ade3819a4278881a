// The commands of cvxedrun, each calling the engine operation of the export it is named after.
#include "cvxedit/tool/scriptRunner.h"

#include "cvxedit/core/editorApi.h"
#include "cvxedit/core/editorError.h"
#include "cvxedit/core/hyperfields.h"
#include "cvxedit/core/keywordSet.h"
#include "cvxedit/core/search.h"
#include "cvxedit/core/tokenizer.h"
#include "platform/textEncoding.h"

#include <map>

namespace cvx::edit::script {

namespace {

// The narrowing loses nothing for arguments of kind n, which checkCommand has held to 32 bits.
// Arguments of kind p may be larger and go through position instead.
int number(const Command& c, std::size_t k) {
  return static_cast<int>(c.arguments[k].number);
}
long long position(const Command& c, std::size_t k) {
  return c.arguments[k].number;
}
// Returns a reference into the command, so it is valid as long as the command is. For an argument
// that was not quoted it is empty.
const std::u16string& text(const Command& c, std::size_t k) {
  return c.arguments[k].text;
}

} // namespace

// Starts with a plain editor, so a script may begin with any command and editor_ is never null in
// runOne.
ScriptRunner::ScriptRunner(std::ostream& out, int pageLimit) : out_(out), pageLimit_(pageLimit) {
  newEditor(EditorKind::plain, u"t.cvx");
}

void ScriptRunner::printPatternError() {
  if (!module_.search.patternError.empty())
    out_ << "patternerror " << quoteText(module_.search.patternError) << "\n";
}

void ScriptRunner::newEditor(EditorKind kind, std::u16string_view title) {
  // The old editor is destroyed before its successor is built, so two editors never use module_ at
  // the same time. module_ itself stays, and settings such as the tab size carry over to the new
  // editor.
  editor_.reset();
  editor_ = std::make_unique<Editor>(module_, kind, title, metrics_, pageLimit_);
  editor_->load(u"");
}

void ScriptRunner::run(const std::vector<Command>& commands) {
  for (const Command& c : commands) {
    for (int k = 0; k < c.repeat; ++k) {
      // The try block sits inside the repeat loop, so a failing round does not end the others: a
      // command repeated 3 times that fails each time prints three error lines. Exceptions other
      // than EditorError leave run.
      try {
        runOne(c);
      } catch (const EditorError& error) {
        out_ << "error " << error.code() << ": " << platform::utf16ToUtf8(error.text()) << "\n";
      }
    }
  }
}

void ScriptRunner::runOne(const Command& c) {
  // This reference dies when "new" replaces the editor, so that branch must not touch e after
  // newEditor.
  Editor& e = *editor_;
  const std::string& n = c.name;
  // Commands that need nothing but the editor are looked up here before the chain below. Those
  // with arguments, output or module settings have their own branch.
  static const std::map<std::string, void (*)(Editor&)> simple = {
      {"enter", edit_Enter},
      {"del", edit_Del},
      {"backspace", edit_Backspace},
      {"delleftword", edit_DelLeftWord},
      {"delrightword", edit_DelRightWord},
      {"deltostart", edit_DelToStartOfLine},
      {"deltoend", edit_DelToEndOfLine},
      {"deleteline", edit_DeleteLine},
      {"upper", edit_UpperCase},
      {"lower", edit_LowerCase},
      {"reverse", edit_ReverseCase},
      {"undo", edit_Undo},
      {"redo", edit_Redo},
      {"clearundo", edit_ClearUndoList},
      {"left", edit_Left},
      {"right", edit_Right},
      {"up", edit_Up},
      {"down", edit_Down},
      {"pageup", edit_PgUp},
      {"pagedown", edit_PgDn},
      {"home", edit_LineHome},
      {"end", edit_LineEnd},
      {"wordleft", edit_WordLeft},
      {"wordright", edit_WordRight},
      {"filehome", edit_FileHome},
      {"fileend", edit_FileEnd},
      {"expandtabs", edit_ExpandTabs},
      {"trim", edit_TrimTrailingSpaces},
      {"clearmodified", edit_ClearModified},
  };
  if (auto it = simple.find(n); it != simple.end()) {
    it->second(e);
    return;
  }
  if (n == "new") {
    const std::string& kind = c.arguments[0].word;
    // An unknown word also maps to plain here, but the test below returns before k is used, so the
    // present editor and its text are kept.
    EditorKind k = kind == "wrap"    ? EditorKind::wrap
                   : kind == "hyper" ? EditorKind::hyper
                                     : EditorKind::plain;
    if (kind != "plain" && kind != "wrap" && kind != "hyper") {
      out_ << "error 0: new takes plain, wrap or hyper\n";
      return;
    }
    newEditor(k, c.arguments.size() > 1 ? text(c, 1) : std::u16string(u"t.cvx"));
  } else if (n == "load") {
    // Replaces the text in the present editor; unlike "new" it does not build another one.
    edit_ReplaceText(e, text(c, 0));
  } else if (n == "char") {
    // Feeds one UTF-16 unit at a time, so a character outside the basic plane takes two calls. If
    // a call throws, the units before it have already been processed.
    for (char16_t ch : text(c, 0)) edit_Char(e, ch);
  } else if (n == "goto") {
    edit_GotoLinePos(e, number(c, 0), number(c, 1));
  } else if (n == "select") {
    edit_SetSelection(e, position(c, 0), position(c, 1));
  } else if (n == "pastestr") {
    edit_PasteStrAt(e, position(c, 0), text(c, 1));
  } else if (n == "append") {
    edit_AppendStr(e, text(c, 0), c.arguments.size() > 1 ? number(c, 1) : 0);
  } else if (n == "tab" || n == "shifttab") {
    edit_TabKey(e, n == "shifttab");
  } else if (n == "hyper") {
    edit_CreateHyperField(e, text(c, 0));
  } else if (n == "insert") {
    edit_SetInsert(e, number(c, 0));
  } else if (n == "indent") {
    edit_SetIndent(e, number(c, 0));
  } else if (n == "readonly") {
    edit_SetReadOnly(e, number(c, 0));
  } else if (n == "tabsize") {
    // Goes to module_ and not to the editor, as do the indent size, tab mode and search options,
    // so it outlasts a later "new".
    edit_SetTabSize(module_, number(c, 0));
  } else if (n == "indentsize") {
    edit_SetIndentSize(module_, number(c, 0));
  } else if (n == "tabmode") {
    edit_SetTabMode(module_, number(c, 0));
  } else if (n == "searchopts") {
    edit_SetSearchOptions4(module_, number(c, 0), number(c, 1), number(c, 2), number(c, 3));
  } else if (n == "search") {
    int found = edit_SearchStr(e, text(c, 0));
    // The count comes first and any pattern error follows on its own line, so a refused expression
    // still gives a "found" line.
    out_ << "found " << found << "\n";
    printPatternError();
  } else if (n == "replaceall") {
    int replaced = srch_ReplaceAll(e, text(c, 0), text(c, 1));
    out_ << "replaced " << replaced << "\n";
    printPatternError();
  } else if (n == "text") {
    // The text is fetched and quoted before anything is printed. Were it done within the output
    // statement, an EditorError could leave half a "text" line in front of the error line.
    std::string quoted = quoteText(edit_GetText(e));
    out_ << "text " << quoted << "\n";
  } else if (n == "gettext") {
    std::string quoted = quoteText(edit_GetTextRange(e, position(c, 0), position(c, 1)));
    out_ << "text " << quoted << "\n";
  } else if (n == "line") {
    std::string quoted = quoteText(edit_GetLine(e, number(c, 0)));
    out_ << "line " << quoted << "\n";
  } else if (n == "lines") {
    out_ << "lines " << edit_GetNumberOfLines(e) << "\n";
  } else if (n == "caret") {
    // Fetched ahead of the output for the same reason: a failure must not cut the line short.
    long long caretPosition = edit_GetPos(e);
    out_ << "caret " << e.caretLine() << " " << e.caretColumn << " " << caretPosition << "\n";
  } else if (n == "sel") {
    int a = 0, b = 0, x = 0, y = 0;
    edit_GetSelection(e, a, b, x, y);
    out_ << "sel " << a << " " << b << " " << x << " " << y << "\n";
  } else if (n == "pos") {
    out_ << "pos " << edit_CoordToPos(e, number(c, 0), number(c, 1)) << "\n";
  } else if (n == "coord") {
    int row = 0, column = 0;
    bool exact = edit_PosToCoord(e, position(c, 0), row, column);
    // The last figure is 1 when the position matched a place exactly and 0 otherwise; the
    // coordinates are printed in both cases.
    out_ << "coord " << row << " " << column << " " << (exact ? 1 : 0) << "\n";
  } else if (n == "lineoffset") {
    long long offset = edit_GetLineOffset(e, number(c, 0));
    out_ << "lineoffset " << offset << "\n";
  } else if (n == "undoable") {
    int u = 0, r = 0;
    edit_PossibleUnDoReDo(e, u, r);
    out_ << "undoable " << u << " " << r << "\n";
  } else if (n == "modified") {
    out_ << "modified " << edit_IsModified(e) << "\n";
  } else if (n == "gettabsize") {
    out_ << "tabsize " << module_.tabSize << "\n";
  } else if (n == "selectword") {
    edit_SelectWord(e);
  } else if (n == "tokens") {
    int type = number(c, 0);
    // Checked before the keyword set is requested. The message is written by hand in the form run
    // gives to editor errors, so the output looks alike.
    if (type < 0 || type > 5) {
      out_ << "error 6912: tokens: Unsupported coloring type\n";
      return;
    }
    auto keywords = KeywordSet::forColoringType(module_.keywords, type);
    // The start state defaults to 0. A script can pass the state printed for one line as the third
    // argument for the next, which carries the scan across lines. Larger numbers are cut to their
    // low 32 bits.
    std::uint32_t state = c.arguments.size() > 2 ? static_cast<std::uint32_t>(c.arguments[2].number) : 0;
    std::vector<Run> runs;
    tok_ScanLine(module_.scan, ScanRules{type, keywords.get(), true}, text(c, 1), runs, state);
    out_ << "runs";
    // Runs are written as length:attribute, so a run of 3 units with attribute 1 gives "3:1".
    // Empty runs are left out, and a line without runs prints just "runs".
    for (const Run& r : runs)
      if (r.length != 0) out_ << " " << r.length << ":" << r.attribute;
    out_ << "\nstate " << state << "\n";
  }
}

} // namespace cvx::edit::script
