// libFuzzer entry over the editor's text engine: the input is decoded into a sequence of calls of
// its API (settings, texts, edits, caret moves, searches, bookmarks, keys, painting and points),
// with numbers drawn from the edges of their ranges as often as from the bytes. Every call must
// end in its result or in an editor error, within memory and time that the text justifies.
#include "cvxedit/core/bookmarks.h"
#include "cvxedit/core/clipboardCommands.h"
#include "cvxedit/core/editor.h"
#include "cvxedit/core/editorApi.h"
#include "cvxedit/core/editorError.h"
#include "cvxedit/core/editorModule.h"
#include "cvxedit/core/hyperfields.h"
#include "cvxedit/core/keyDispatch.h"
#include "cvxedit/core/pointPlaces.h"
#include "cvxedit/core/rowRuns.h"
#include "cvxedit/core/search.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace cvx::edit;

namespace {

// A store of a few pages: texts that double on every paste still meet its limit soon.
constexpr int fuzzPageLimit = 32;

// Decodes the input front to back. Reading past the end never fails: byte() then yields 0, so a
// call cut off among its arguments still gets defined values, 0 from number() and 2^32 - 8 from
// position().
class ByteStream {
public:
  ByteStream(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint32_t word() {
    std::uint32_t v = 0;
    // Lowest byte first: 01 02 00 00 gives 513. The cast comes before the shift because a byte
    // promoted to int, such as 200, would overflow when shifted by 24.
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(byte()) << (8 * i);
    return v;
  }
  // A number: an edge of the 32-bit range, a small number, or four bytes.
  int number() {
    static const int edges[] = {0,           1,           -1,    2,     INT_MAX, INT_MIN,
                                INT_MAX - 1, INT_MIN + 1, 65535, 65536, 257,     4096};
    std::uint8_t how = byte();
    // The first 64 values wrap over the twelve edges: 4 gives INT_MAX, and so does 16.
    if (how < 64) return edges[how % std::size(edges)];
    // 64 to 191 become -96 to 31.
    if (how < 192) return static_cast<int>(how) - 160;
    return static_cast<int>(word());
  }
  // A position: a number, or one past the 32-bit range.
  long long position() {
    std::uint8_t how = byte();
    // Sixteen values from 2^32 - 8 to 2^32 + 7; cut to 32 bits, 2^32 + 1 would pass for position
    // 1.
    if (how < 16) return (1LL << 32) + how - 8;
    // Far 64-bit values: 16 gives LLONG_MIN, 17 gives -1, 19 gives 2^61 - 1. The two terms never
    // share a sign, so the sum cannot overflow.
    if (how < 32) return LLONG_MIN / (how - 15) + LLONG_MAX / 2 * (how & 1);
    return number();
  }
  // A short text over an alphabet that meets the engine's special units, or raw units.
  std::u16string text() {
    static const char16_t alphabet[] = u"ab \t\n\r(.*[\\^$|+?{1}"
                                       u"\x0b\x0e\x0f"
                                       u"xyzAB_%";
    std::u16string out;
    std::size_t length = byte() % 24;
    bool raw = length > 20;
    // Stops at the end of the input; otherwise the zeros from byte() would pad an alphabet text
    // with "a".
    for (std::size_t i = 0; i < length && !empty(); ++i) {
      std::uint8_t b = byte();
      // A raw unit is two bytes, low byte first, and can be a zero or an unpaired surrogate. The
      // alphabet's size is cut by one to leave out its terminating zero.
      out.push_back(raw ? static_cast<char16_t>(b | byte() << 8) : alphabet[b % (std::size(alphabet) - 1)]);
    }
    return out;
  }

private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Holds the last text put on it and drops put's second argument. Before the first put it has no
// text, so a paste step can also meet an empty clipboard.
class MemoryClipboard : public Clipboard {
public:
  std::optional<std::u16string> text() override { return content; }
  void put(const std::u16string& text, const std::u16string&) override { content = text; }
  std::optional<std::u16string> content;
};

// Turns one byte into one call: 0 to 59 pick a case, 60 to 63 fall to the default, and the
// arguments come from the bytes that follow. Results are dropped and an EditorError passes on to
// the caller. Renumbering the cases or changing what one draws gives saved inputs another meaning.
void step(Editor& e, EditorModule& m, MemoryClipboard& clipboard, ByteStream& in) {
  switch (in.byte() % 64) {
  case 0:
    edit_ReplaceText(e, in.text());
    break;
  case 1:
    edit_PasteStrAt(e, in.position(), in.text());
    break;
  case 2:
    edit_AppendStr(e, in.text(), in.number());
    break;
  case 3:
    edit_ExpandTabs(e);
    break;
  case 4:
    edit_TrimTrailingSpaces(e);
    break;
  case 5:
    edit_SetSelection(e, in.position(), in.position());
    break;
  case 6:
    (void)edit_GetTextRange(e, in.position(), in.position());
    break;
  case 7:
    (void)edit_GetLine(e, in.number());
    break;
  case 8:
    (void)edit_CoordToPos(e, in.number(), in.number());
    break;
  case 9: {
    int row = 0, column = 0;
    (void)edit_PosToCoord(e, in.position(), row, column);
    break;
  }
  case 10:
    (void)edit_GetLineOffset(e, in.number());
    break;
  case 11: {
    long long from = 0, to = 0;
    (void)edit_BoundWord(e, in.number(), in.number(), from, to);
    break;
  }
  case 12:
    edit_SelectWord(e);
    break;
  case 13:
    edit_SelectCurLine(e);
    break;
  case 14:
    edit_SetReadOnly(e, in.number());
    break;
  case 15:
    edit_SetInsert(e, in.number());
    break;
  case 16:
    edit_SetIndent(e, in.number());
    break;
  case 17:
    edit_SetTabSize(m, in.number());
    break;
  case 18:
    edit_SetIndentSize(m, in.number());
    break;
  case 19:
    edit_SetTabMode(m, in.number());
    break;
  case 20:
    edit_SetColoring(e, in.number());
    break;
  case 21:
    // A byte divisible by 3 takes a word cut to its low 16 bits; otherwise one of the seven listed
    // characters is used.
    edit_Char(e, static_cast<char16_t>(in.byte() % 3 == 0 ? in.word() : u"a\t \x0b\x0e\x0f("[in.byte() % 7]));
    break;
  case 22:
    edit_Enter(e);
    break;
  case 23:
    edit_Del(e);
    break;
  case 24:
    edit_Backspace(e);
    break;
  case 25:
    edit_DelLeftWord(e);
    break;
  case 26:
    edit_DelRightWord(e);
    break;
  case 27:
    edit_DelToStartOfLine(e);
    break;
  case 28:
    edit_DelToEndOfLine(e);
    break;
  case 29:
    edit_DeleteLine(e);
    break;
  case 30:
    edit_UpperCase(e);
    break;
  case 31:
    edit_ReverseCase(e);
    break;
  case 32:
    edit_TabKey(e, in.byte() & 1);
    break;
  case 33:
    edit_Undo(e);
    break;
  case 34:
    edit_Redo(e);
    break;
  case 35:
    edit_ClearUndoList(e);
    break;
  case 36: {
    static void (*const moves[])(Editor&) = {edit_Left,     edit_Right,   edit_Up,       edit_Down,
                                             edit_PgUp,     edit_PgDn,    edit_WordLeft, edit_WordRight,
                                             edit_LineHome, edit_LineEnd, edit_FileHome, edit_FileEnd};
    moves[in.byte() % std::size(moves)](e);
    break;
  }
  case 37:
    edit_GotoPos(e, in.position());
    break;
  case 38:
    edit_GotoLinePos(e, in.number(), in.number());
    break;
  case 39:
    edit_GotoLine(e, in.number());
    break;
  case 40:
    edit_SetSearchOptions4(m, in.number(), in.number(), in.number(), in.number());
    break;
  case 41:
    edit_SearchStr(e, in.text());
    break;
  case 42:
    (void)edit_SearchAgain(e, in.text());
    break;
  case 43:
    srch_ReplaceAll(e, in.text(), in.text());
    break;
  case 44: {
    std::vector<std::u16string> lines;
    std::u16string pattern = in.text();
    (void)edit_SearchSubStrRE(m, pattern, in.text(), lines, in.number(), in.number(), in.number());
    break;
  }
  case 45:
    edit_CreateHyperField(e, in.text());
    break;
  case 46:
    edit_Copy(e, clipboard);
    break;
  case 47:
    edit_Cut(e, clipboard);
    break;
  case 48:
    edit_Paste(e, clipboard);
    break;
  case 49:
    edit_Delete(e);
    break;
  case 50:
    // An odd byte picks a code from 301 to 318, an even one any 32-bit code; the argument after it
    // stays within 0 to 7.
    key_Dispatch(e, in.byte() & 1 ? 301 + in.byte() % 18 : in.word(), in.byte() % 8, &clipboard);
    break;
  case 51:
    edit_SetShortCut(m, in.word(), in.byte() % 8, in.number());
    break;
  case 52: {
    // The returned uid is looked up at once, so GetBookmark is tried with a number just given out.
    // A drawn -1 arrives as 4294967295.
    std::uint32_t uid = bookmarks::SetBookmark(e, static_cast<std::uint32_t>(in.number()), in.byte() % 4);
    std::uint32_t line = 0, type = 0;
    (void)bookmarks::GetBookmark(e, uid, line, type);
    break;
  }
  case 53:
    bookmarks::SetUnderline(e, in.number(), in.number(), in.number(), in.number(), in.number());
    break;
  case 54:
    bookmarks::ClearBookmark(e, in.number(), in.byte() % 4);
    break;
  case 55: {
    std::uint32_t state = 0;
    (void)paint_RowLook(e, in.number(), state, true);
    break;
  }
  case 56: {
    int leftEdge = 0;
    (void)point_ColumnAt(e, in.number(), in.number(), leftEdge);
    break;
  }
  case 57: {
    int column = 0, row = 0;
    (void)edit_GetPointPos(e, Point{in.number(), in.number()}, column, row);
    break;
  }
  case 58:
    // An end that position() cannot produce: its own largest value is 2^62 - 2^59 - 1.
    edit_SetSelection(e, 1, LLONG_MAX);
    break;
  case 59:
    (void)edit_GetTextOpt(e, in.byte() & 1, in.byte() & 2);
    break;
  default:
    (void)edit_GetText(e);
    break;
  }
}

} // namespace

// The first byte picks the editor kind, then comes the starting text, and the rest is steps.
// Module, clipboard and editor are made anew for each input, so nothing in them carries over to
// the next. Module and metrics are declared first and so outlive the editor that is given them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ByteStream in(data, size);
  EditorModule module;
  FixedMetrics metrics;
  static const EditorKind kinds[] = {EditorKind::plain, EditorKind::wrap, EditorKind::hyper};
  Editor editor(module, kinds[in.byte() % 3], u"t.cvx", metrics, fuzzPageLimit);
  MemoryClipboard clipboard;
  try {
    // A refused starting text does not end the input: the steps go on with the editor as load left
    // it.
    editor.load(in.text());
  } catch (const EditorError&) {
  }
  // Ends because each step takes at least its selecting byte.
  while (!in.empty()) {
    // The try lies inside the loop so that an EditorError ends one step only and later steps meet
    // the state it left. Any other exception escapes, which libFuzzer reports as a crash.
    try {
      step(editor, module, clipboard, in);
    } catch (const EditorError&) {
    }
  }
  return 0;
}
