// Module-definition files: NAME, LIBRARY, DESCRIPTION, sizes, CODE and DATA attributes,
// SEGMENTS, EXPORTS and IMPORTS. Lines are read whole; every token the grammar does not allow
// stops the link with 2537 naming the token and its line.
#include "cvxlink/driver/linkDriver.h"
#include "cvxlink/driver/linkMessages.h"
#include "cvxlink/driver/linkSteps.h"
#include "cvxlink/readers/inputBytes.h"

#include <array>
#include <optional>

namespace cvx::link {

namespace {

// Parses a module-definition file and applies each statement to the link context as soon as it is
// understood: settings, exported symbols and import symbols. Text flows from readLine through scan
// to next, which hands out one token at a time and first returns a token that was pushed back.
// DefReader::read picks the statement by its leading keyword, and the section methods take entries
// until a token cannot start another, then push it back for read. A syntax error does not return,
// so no method has to undo or resume anything.
enum class Tok { end, endOfLine, name, string, number, at, equals, dot, keyword };

// Matching is exact and case-sensitive, so "name" is an ordinary name while "NAME" is not. A word
// listed here can no longer serve as a segment, export or import name, because those places
// require Tok::name.
constexpr std::array<std::string_view, 34> keywords = {
    "NAME",       "DESCRIPTION",    "LIBRARY",     "EXETYPE",      "STUB",     "PROTMODE",
    "HEAPSIZE",   "STACKSIZE",      "CODE",        "FIXED",        "MOVEABLE", "DISCARDABLE",
    "PRELOAD",    "LOADONCALL",     "DATA",        "NONE",         "SINGLE",   "MULTIPLE",
    "SEGMENTS",   "CLASS",          "SHARED",      "NONSHARED",    "EXPORTS",  "RESIDENTNAME",
    "IMPORTS",    "NONDISCARDABLE", "EXECUTEONLY", "EXECUTEREAD",  "READONLY", "READWRITE",
    "INITGLOBAL", "INITINSTANCE",   "WINDOWSAPI",  "WINDOWCOMPAT",
};

// For a string, text keeps both quotes. value has a meaning only for a number, and line-end and
// end tokens have empty text.
struct Token {
  Tok kind = Tok::end;
  std::string text;
  std::uint32_t value = 0;
  bool is(std::string_view word) const { return kind == Tok::keyword && text == word; }
};

// '@' belongs to a word except at its start, where scan returns it as a token of its own. So
// "_f@8" is one name, while "_f @8" gives a name, an at sign and the number 8.
bool wordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         c == '?' || c == '@';
}

// An empty result makes scan treat the word as a name. The prefix picks the base: "0x1F" gives 31,
// "010" gives 8 and "10" gives 10, while "08" is no number because 8 is not an octal digit.
std::optional<std::uint32_t> numberOf(std::string_view w) {
  auto digitsIn = [](std::string_view text, int base) {
    if (text.empty()) return false;
    for (char c : text) {
      // 99 is above every base used, so a character that is no digit fails the same comparison as
      // a digit too large for the base.
      int d = (c >= '0' && c <= '9')   ? c - '0'
              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                       : 99;
      if (d >= base) return false;
    }
    return true;
  };
  int base = 0;
  std::string_view digits;
  // More than two characters are required so that a digit follows the prefix. A bare "0x" drops to
  // the octal case and fails there on the 'x'.
  if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) {
    base = 16;
    digits = w.substr(2);
  } else if (w.size() > 1 && w[0] == '0') {
    base = 8;
    digits = w.substr(1);
  } else if (!w.empty() && w[0] >= '1' && w[0] <= '9') {
    base = 10;
    digits = w;
  }
  if (!base || !digitsIn(digits, base)) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    // The digits were checked above, so the last case can only be 'A' to 'F'.
    int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : c - 'A' + 10;
    value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
  }
  // This one value is refused as a number, and the word then counts as a name.
  if (value == 0xFFFFFFFF) return std::nullopt;
  return value;
}

// Holds the scanning state for one pass over one file. The content is only viewed, so the caller's
// buffer must outlive the reader.
class DefReader {
public:
  DefReader(LinkContext& cx, std::string fileName, std::string_view content)
      : cx_(cx), file_(std::move(fileName)), content_(content) {}
  void read();

private:
  LinkContext& cx_;
  std::string file_;
  std::string_view content_;
  std::size_t next_ = 0; // start of the next line in the content
  std::string_view line_;
  std::size_t position_ = 0;
  // Counts from 1 once the first line is read, and is the line reported by syntax.
  int lineNumber_ = 0;
  // Once set it stays set, so later scans keep returning the end token after any open line is
  // finished.
  bool ended_ = false;
  // False makes scan fetch a new line. scan clears it when it returns endOfLine, so each line
  // gives exactly one such token, even the last one without a line break.
  bool lineOpen_ = false;
  // There is a single slot: a second pushBack before the next call of next would overwrite the
  // first token.
  std::optional<Token> pushed_;
  // The last token that had text, kept so that an error at the end of a line can name something.
  std::string lastText_;

  [[noreturn]] void syntax(std::string_view token) { fatal(cx_, 2537, {file_, token, lineNumber_}); }
  // A line-end token has no text of its own, so the token before it is named. "NAME" with nothing
  // after it is reported as an error at "NAME".
  [[noreturn]] void syntax(const Token& t) {
    syntax(t.kind == Tok::endOfLine || t.kind == Tok::end ? lastText_ : t.text);
  }
  bool readLine();
  Token scan();
  Token next() {
    if (pushed_) {
      Token t = std::move(*pushed_);
      pushed_.reset();
      return t;
    }
    Token t = scan();
    if (t.kind != Tok::endOfLine && t.kind != Tok::end) lastText_ = t.text;
    return t;
  }
  void pushBack(Token t) { pushed_ = std::move(t); }
  void expectLineEnd() {
    Token t = next();
    if (t.kind != Tok::endOfLine && t.kind != Tok::end) syntax(t);
  }
  // Lines with only a comment are skipped as well, since scan turns them into a bare endOfLine.
  Token skipEmptyLines() {
    Token t = next();
    while (t.kind == Tok::endOfLine) t = next();
    return t;
  }
  // A dot separates module from entry in an import line, so the module is written without its
  // extension and a PE output gets it here: "KERNEL32" becomes "KERNEL32.dll".
  std::string dllName(std::string name) const {
    return cx_.settings.outputKind == kindPe ? name + ".dll" : name;
  }

  void moduleName(const Token& name, std::string_view suffix);
  void codeOrData(bool code);
  void segments();
  void exports();
  void imports();
  void importLine(Token first);
};

// A line ends at LF, CR, CR LF or NUL, and 0x1A ends the whole text. For "a\r\nb" the scan stops
// at index 1, steps over the CR to 2 and sets next_ to 3, so the pair counts as one line.
bool DefReader::readLine() {
  if (ended_ || next_ >= content_.size()) {
    ended_ = true;
    return false;
  }
  std::size_t end = next_;
  while (end < content_.size() && content_[end] != '\n' && content_[end] != '\r' && content_[end] != '\0' &&
         content_[end] != '\x1A')
    ++end;
  line_ = content_.substr(next_, end - next_);
  ++lineNumber_;
  // Text before the 0x1A on the same line is still used; only the next call fails.
  if (end < content_.size() && content_[end] == '\x1A') ended_ = true;
  if (end < content_.size() && content_[end] == '\r' && end + 1 < content_.size() &&
      content_[end + 1] == '\n')
    ++end;
  // After a last line without a line break this is one past the content size, which the >= test at
  // the top allows for.
  next_ = end + 1;
  position_ = 0;
  return true;
}

Token DefReader::scan() {
  if (!lineOpen_) {
    if (!readLine()) return Token{Tok::end, "", 0};
    lineOpen_ = true;
  }
  while (position_ < line_.size() && (line_[position_] == ' ' || line_[position_] == '\t')) ++position_;
  // A semicolon starts a comment that runs to the end of the line. Inside quotes it is plain text,
  // because the string case consumes it first.
  if (position_ >= line_.size() || line_[position_] == ';') {
    lineOpen_ = false;
    return Token{Tok::endOfLine, "", 0};
  }
  char c = line_[position_];
  switch (c) {
  case '.':
    ++position_;
    return Token{Tok::dot, ".", 0};
  case '=':
    ++position_;
    return Token{Tok::equals, "=", 0};
  case '@':
    ++position_;
    return Token{Tok::at, "@", 0};
  case '\'': {
    std::size_t close = position_ + 1;
    while (close < line_.size() && line_[close] != '\'') {
      // Only printable ASCII is allowed between quotes. A byte above 0x7F fails one of the two
      // tests whether char is signed or not.
      if (line_[close] < ' ' || line_[close] > '~') syntax(line_.substr(position_, close - position_));
      ++close;
    }
    if (close >= line_.size()) syntax(line_.substr(position_));
    Token t{Tok::string, std::string(line_.substr(position_, close + 1 - position_)), 0};
    position_ = close + 1;
    return t;
  }
  default:
    break;
  }
  if (!wordChar(c) || c == '@') syntax(std::string(1, c));
  std::size_t start = position_;
  while (position_ < line_.size() && wordChar(line_[position_])) ++position_;
  std::string word(line_.substr(start, position_ - start));
  // A word must be followed by a blank, ';', '.', '=' or the line end. For "foo,bar" the error
  // names "foo,", the word with the character that broke it.
  if (position_ < line_.size()) {
    char stop = line_[position_];
    if (stop != ' ' && stop != '\t' && stop != ';' && stop != '.' && stop != '=')
      syntax(line_.substr(start, position_ + 1 - start));
  }
  for (std::string_view k : keywords)
    if (word == k) return Token{Tok::keyword, word, 0};
  if (auto value = numberOf(word)) return Token{Tok::number, word, *value};
  return Token{Tok::name, word, 0};
}

// The suffix is added for PE output only, so "NAME app" gives "app.exe" there and "app" otherwise.
// A name already set draws a warning and is replaced.
void DefReader::moduleName(const Token& name, std::string_view suffix) {
  if (name.kind != Tok::name) syntax(name);
  if (cx_.settings.moduleName) warning(cx_, 2541);
  cx_.settings.moduleName = cx_.settings.outputKind == kindPe ? name.text + std::string(suffix) : name.text;
}

// Reads the rest of the line including its end, so the caller must not expect another line end.
// Attributes change single bits from left to right, leaving unnamed ones as they were and letting
// a later word override an earlier one. DISCARDABLE sets 0x1010, and so the MOVEABLE bit too,
// while NONDISCARDABLE clears only 0x1000: from 0 the two in turn leave 0x0010. NONE, SINGLE and
// MULTIPLE set the low two bits of programFlags to 0, 1 or 2.
void DefReader::codeOrData(bool code) {
  LinkSettings& s = cx_.settings;
  for (Token t = next(); t.kind != Tok::endOfLine && t.kind != Tok::end; t = next()) {
    std::uint16_t& flags = code ? s.codeSegmentFlags : s.dataSegmentFlags;
    auto set = [&](std::uint16_t bits) { flags = static_cast<std::uint16_t>(flags | bits); };
    auto clear = [&](std::uint16_t bits) { flags = static_cast<std::uint16_t>(flags & ~bits); };
    if (t.is("FIXED"))
      clear(0x0010);
    else if (t.is("MOVEABLE"))
      set(0x0010);
    else if (t.is("PRELOAD"))
      set(0x0040);
    else if (t.is("LOADONCALL"))
      clear(0x0040);
    else if (code && t.is("DISCARDABLE"))
      set(0x1010);
    else if (code && t.is("NONDISCARDABLE"))
      clear(0x1000);
    else if (code && (t.is("EXECUTEONLY") || t.is("EXECUTEREAD"))) {
    } else if (!code && t.is("SHARED"))
      set(0x0020);
    else if (!code && t.is("NONSHARED"))
      clear(0x0020);
    else if (!code && t.is("READONLY"))
      set(0x0080);
    else if (!code && t.is("READWRITE"))
      clear(0x0080);
    else if (!code && t.is("NONE"))
      s.programFlags = static_cast<std::uint16_t>(s.programFlags & ~3);
    else if (!code && t.is("SINGLE"))
      s.programFlags = static_cast<std::uint16_t>((s.programFlags & ~2) | 1);
    else if (!code && t.is("MULTIPLE"))
      s.programFlags = static_cast<std::uint16_t>((s.programFlags & ~1) | 2);
    else
      syntax(t);
  }
}

// Entries are checked for syntax, but only the segment name is interned; class, number and
// attributes are read and dropped. The order is fixed: name, CLASS with a quoted string, number,
// then attributes.
void DefReader::segments() {
  Token t = skipEmptyLines();
  while (t.kind == Tok::name) {
    cx_.intern(t.text);
    t = next();
    if (t.is("CLASS")) {
      t = next();
      if (t.kind != Tok::string) syntax(t);
      t = next();
    }
    if (t.kind == Tok::number) t = next();
    while (t.is("FIXED") || t.is("MOVEABLE") || t.is("PRELOAD") || t.is("LOADONCALL") || t.is("SHARED") ||
           t.is("NONSHARED") || t.is("EXECUTEONLY") || t.is("EXECUTEREAD") || t.is("READONLY") ||
           t.is("READWRITE"))
      t = next();
    if (t.kind != Tok::endOfLine && t.kind != Tok::end) syntax(t);
    if (t.kind == Tok::end) {
      pushBack(t);
      return;
    }
    t = next();
  }
  pushBack(std::move(t));
}

// An entry is a name, then optionally "=internal", "@ordinal", RESIDENTNAME and a number, in that
// order. "Foo=_foo @5" exports symbol _foo as Foo with ordinal 5; without the equals part both
// names are the same.
void DefReader::exports() {
  for (Token t = skipEmptyLines();; t = skipEmptyLines()) {
    if (t.kind != Tok::name) {
      pushBack(std::move(t));
      return;
    }
    std::string exportName = t.text, internalName = t.text;
    t = next();
    if (t.kind == Tok::equals) {
      t = next();
      if (t.kind != Tok::name) syntax(t);
      internalName = t.text;
      t = next();
    }
    // -1 stands for no ordinal, which is distinct from the accepted range 1 to 65535.
    std::int32_t ordinal = -1;
    if (t.kind == Tok::at) {
      t = next();
      if (t.kind != Tok::number || t.value == 0 || t.value > 65535) syntax(t);
      ordinal = static_cast<std::int32_t>(t.value);
      t = next();
    }
    if (t.is("RESIDENTNAME")) t = next();
    if (t.kind == Tok::number) t = next();
    Symbol* symbol = cx_.findOrCreateSymbol(cx_.intern(internalName));
    // The flags go on the internal symbol, not on the exported name, which lives only in the
    // export entry.
    symbol->flags |= symReferenced | symExported;
    if (ordinal >= 0) symbol->flags |= symByOrdinal;
    ExportEntry* entry = cx_.newExport();
    entry->ordinal = ordinal;
    entry->symbol = symbol;
    entry->exportName = cx_.intern(exportName);
    cx_.addExport(entry);
    // The token after the entry has already been read, so it goes back for the loop head, which
    // skips line ends and decides whether another entry follows.
    pushBack(std::move(t));
  }
}

// Accepts "module.name", "internal=module.name" and "internal=module.ordinal". The first token is
// the module or the internal name, which is known only once the next token is seen to be '=' or
// not.
void DefReader::importLine(Token first) {
  std::string internalName, moduleName;
  Token t = next();
  if (t.kind == Tok::equals) {
    internalName = first.text;
    Token module = next();
    if (module.kind != Tok::name) syntax(module);
    moduleName = module.text;
    t = next();
  } else {
    moduleName = first.text;
  }
  if (t.kind != Tok::dot) syntax(t);
  Token entry = next();
  // An ordinal is accepted only together with an internal name, since otherwise the symbol would
  // have no name to go by.
  std::optional<std::uint32_t> ordinal;
  std::string importName;
  if (entry.kind == Tok::name)
    importName = entry.text;
  else if (entry.kind == Tok::number && !internalName.empty() && entry.value >= 1 && entry.value <= 65535)
    ordinal = entry.value;
  else
    syntax(entry);
  if (internalName.empty()) internalName = importName;
  // The whole line is checked before any symbol is looked up or created.
  expectLineEnd();
  Symbol* symbol = cx_.findOrCreateSymbol(cx_.intern(internalName));
  // A symbol that is already defined or imported keeps its meaning; the line is reported and
  // skipped, and reading goes on.
  if (symbol->kind != SymbolKind::undefined) {
    error(cx_, 2528, {file_, symbol->name->text, symbol->module ? symbol->module->text : ""});
    return;
  }
  // An import by ordinal is entered under the internal name, having no other: "f=MOD.12" enters
  // "f" with ordinal 12, while "f=MOD.g" enters "g" for symbol f.
  ImportName* name = cx_.findOrAddImportName(cx_.intern(ordinal ? internalName : importName));
  ImportModule* module = cx_.findOrAddImportModule(dllName(moduleName));
  name->module = module;
  symbol->kind = SymbolKind::import;
  symbol->importModule = module;
  symbol->importName = name;
  symbol->module = cx_.currentModule;
  if (ordinal) {
    name->ordinal = *ordinal;
    name->flags |= symByOrdinal;
    symbol->flags |= symByOrdinal;
  }
}

void DefReader::imports() {
  for (Token t = skipEmptyLines();; t = skipEmptyLines()) {
    if (t.kind != Tok::name) {
      pushBack(std::move(t));
      return;
    }
    importLine(std::move(t));
  }
}

// Each turn starts at the first token of a statement and must consume that statement completely,
// because whatever is left over is taken as the next keyword.
void DefReader::read() {
  for (Token t = skipEmptyLines(); t.kind != Tok::end; t = skipEmptyLines()) {
    if (t.is("NAME") || t.is("LIBRARY")) {
      bool library = t.is("LIBRARY");
      moduleName(next(), library ? ".dll" : ".exe");
      Token clause = next();
      if (!library && clause.is("WINDOWSAPI")) {
        // Only an unset class is filled in, so a choice made earlier wins over the file.
        if (cx_.settings.subsystemClass == none) cx_.settings.subsystemClass = 1;
      } else if (!library && clause.is("WINDOWCOMPAT")) {
        cx_.settings.programFlags = static_cast<std::uint16_t>(cx_.settings.programFlags & ~0x0300);
        if (cx_.settings.subsystemClass == none) cx_.settings.subsystemClass = 0;
      } else if (library && (clause.is("INITGLOBAL") || clause.is("INITINSTANCE"))) {
      } else {
        // An unknown word goes back so that expectLineEnd either accepts the line end or reports
        // the word.
        pushBack(std::move(clause));
      }
      expectLineEnd();
    } else if (t.is("DESCRIPTION")) {
      Token text = next();
      if (text.kind != Tok::string) syntax(text);
      if (cx_.settings.moduleDescription) warning(cx_, 2542);
      // The stored description still has its quotes, as scan leaves them in the text.
      cx_.settings.moduleDescription = text.text;
      expectLineEnd();
    } else if (t.is("EXETYPE")) {
      Token name = next();
      if (name.kind != Tok::name) syntax(name);
      expectLineEnd();
    } else if (t.is("STUB")) {
      Token text = next();
      if (text.kind != Tok::string) syntax(text);
      expectLineEnd();
    } else if (t.is("PROTMODE")) {
      expectLineEnd();
    } else if (t.is("HEAPSIZE") || t.is("STACKSIZE")) {
      bool heap = t.is("HEAPSIZE");
      Token number = next();
      if (number.kind != Tok::number) syntax(number);
      LinkSettings& s = cx_.settings;
      std::int32_t value = static_cast<std::int32_t>(number.value);
      std::int32_t low = heap ? s.heapMinimum : s.stackMinimum, high = heap ? s.heapMaximum : s.stackMaximum;
      // A size outside the limits is moved to the nearer one without a message.
      value = std::min(std::max(value, low), high);
      (heap ? s.heapSize : s.stackSize) = value;
      expectLineEnd();
    } else if (t.is("CODE") || t.is("DATA")) {
      codeOrData(t.is("CODE"));
    } else if (t.is("SEGMENTS")) {
      // SEGMENTS must stand alone on its line, whereas the first entry of EXPORTS or IMPORTS may
      // follow on the same line.
      expectLineEnd();
      segments();
    } else if (t.is("EXPORTS")) {
      exports();
    } else if (t.is("IMPORTS")) {
      imports();
    } else {
      syntax(t);
    }
  }
}

} // namespace

void readModuleDefinitionFile(LinkContext& cx, const std::string& fileName) {
  cx.currentInput = fileName;
  std::vector<std::uint8_t> content = readWholeFile(cx, fileName);
  // The file name acts as the current module while reading, so that import symbols record it as
  // their origin, and the previous module is put back afterwards. currentInput is left at this
  // file.
  const LinkName* saved = cx.currentModule;
  cx.currentModule = cx.intern(fileName);
  DefReader reader(cx, fileName,
                   std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
  reader.read();
  cx.currentModule = saved;
}

} // namespace cvx::link
