// The map file of an image, lines ending in CR LF; frame, segment and address forms follow the
// output kind (paragraphs for MZ, segment numbers for NE, addresses for PE and LX).
#include "cvxlink/writers/mapFile.h"

#include "cvxlink/driver/linkDriver.h"
#include "cvxlink/driver/linkMessages.h"
#include "cvxlink/writers/outputFile.h"
#include "peFormat/coffLayout.h"
#include "platform/localTimeText.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <utility>

namespace cvx::link {

namespace {

struct CharacteristicLetter {
  std::uint32_t bit;
  const char* letters;
};
namespace flags = peformat::sectionFlags;
// The table order sets the order of the letters in the output, whatever the bit values, so moving
// an entry changes the look of the map. An entry may add more than one character.
constexpr CharacteristicLetter characteristicLetters[] = {
    {flags::code, "C"},
    {flags::initialisedData, "I"},
    {flags::uninitialisedData, "U"},
    {flags::info, "*"},
    {flags::remove, "?"},
    {flags::comdat, "c"},
    {flags::farData, "F"},
    {flags::purgeable, "p6"},
    {flags::locked, "L"},
    {flags::preload, "P"},
    {flags::relocationOverflow, "r"},
    {flags::discardable, "i"},
    {flags::notCached, "h"},
    {flags::notPaged, "a"},
    {flags::shared, "S"},
    {flags::execute, "E"},
    {flags::read, "R"},
    {flags::write, "W"},
};

// Code that can be executed and read gives "[CER]"; a value with none of the listed bits gives
// "[]".
std::string letters(std::uint32_t characteristics) {
  std::string text = "[";
  for (const auto& entry : characteristicLetters)
    if (characteristics & entry.bit) text += entry.letters;
  return text + "]";
}

// D for data (else C), then A, M, S, P, O, R, i for the flags 0x2, 0x10, 0x20, 0x40, 0x80,
// 0x100, 0x1000.
std::string neFlagLetters(std::uint16_t flags) {
  // The first letter is there for either state of bit 0x1, so the brackets are never empty: 0x1023
  // gives "[DASi]".
  std::string text = flags & 0x1 ? "[D" : "[C";
  static constexpr std::pair<std::uint16_t, char> bits[] = {
      {0x2, 'A'}, {0x10, 'M'}, {0x20, 'S'}, {0x40, 'P'}, {0x80, 'O'}, {0x100, 'R'}, {0x1000, 'i'}};
  for (auto [bit, letter] : bits)
    if (flags & bit) text += letter;
  return text + "]";
}

// A name that fills all 8 bytes has no terminating zero, so the length is bounded here. The view
// points into the frame and must not outlive it.
std::string_view sectionName(const Frame* frame) {
  return std::string_view(frame->sectionName, strnlen(frame->sectionName, 8));
}

// Collects the whole map in text_ with plain "\n" line ends; write() turns them into CR LF only
// when it copies the text to the output file.
class MapWriter {
public:
  explicit MapWriter(LinkContext& cx) : cx_(cx) {}
  void write();

private:
  LinkContext& cx_;
  std::string text_;
  // Symbol lines written for the public, absolute and import lists; the lines of the export list
  // are not counted.
  int count_ = 0;

  void line(std::string_view format, std::initializer_list<MessageArg> args) {
    text_ += formatMessage(format, args);
  }
  int kind() const { return cx_.settings.outputKind; }
  void frameLine(const Frame* f) {
    if (kind() == kindMz) {
      line("Frame %04lX   Size %04lX\n", {f->base, f->size});
      return;
    }
    if (kind() == kindNe) {
      line("Frame %02X   Size %04lX ", {f->number, f->size});
      line(" %-8.8s  Chars=%lXh.", {sectionName(f), f->characteristics});
      line(" %s", {letters(f->characteristics)});
      line(" %s\n", {neFlagLetters(f->neFlags)});
      return;
    }
    line("Frame %06lX   Size %06lX. ", {f->base, f->size});
    line(" Name=<%8.8s>, \tChars=%lXh.", {sectionName(f), f->characteristics});
    line(" %s\n", {letters(f->characteristics)});
  }
  // For MZ a segment at offset 4 of size 0x20 in a frame at paragraph 0x12 starts its line with
  // "0012:0004 0020".
  void segmentLine(const Segment* s) {
    std::string_view className =
        s->className && !s->className->text.empty() ? s->className->text : "<no class>";
    std::string_view groupName = s->group ? s->group->name->text : "<no group>";
    const char* format = kind() == kindMz   ? "%04lX:%04lX %04lX   %s::%s::%s F=%X\n"
                         : kind() == kindNe ? "%02X:%04lX %04lX   %s::%s::%s F=%X\n"
                                            : "%06lX:%06lX %06lX   %s::%s::%s F=%X\n";
    // One variable holds either the frame number or its base, so that the three formats can share
    // one argument list.
    long long frame = kind() == kindNe ? s->frame->number : s->frame->base;
    line(format, {frame, s->offset, s->size, s->name->text, className, groupName, s->combine});
  }
  void symbolLine(const Symbol* s);
};

// Cases that break leave their line open for the common ending below the switch, which marks
// unreferenced symbols; cases that return have already ended their line themselves.
void MapWriter::symbolLine(const Symbol* s) {
  std::string_view module = s->module ? s->module->text : "";
  switch (s->kind) {
  case SymbolKind::undefined:
    line(" [undefined]  %s", {s->name->text});
    break;
  case SymbolKind::absolute:
    line("[absolute] %lX  %s", {s->value, s->name->text});
    break;
  case SymbolKind::publicSymbol: {
    const Frame* frame = s->segment ? s->segment->frame : nullptr;
    if (kind() == kindMz) {
      // Paragraph and the offset from it: a paragraph number added to a byte offset means nothing.
      line("%04lX:%04lX %s ", {frame ? frame->base : 0, s->offset & 0xFFFF, s->name->text});
      break;
    }
    // The offset counts from the start of the frame, so the base is added: offset 0x20 in frame 1
    // at 0x10000 prints as "01:00010020". A symbol without a frame shows its bare offset under
    // number 0.
    std::uint32_t address = frame ? frame->base + s->offset : s->offset;
    if (kind() == kindNe)
      line("%02X:%04lX %s ", {frame ? frame->number : 0, address & 0xFFFF, s->name->text});
    else
      line("%02X:%08lX %s ", {frame ? frame->number : 0, address, s->name->text});
    break;
  }
  case SymbolKind::communal:
    line(" [unused communal]  %s \n", {s->name->text});
    return;
  case SymbolKind::import:
    line("[import] '%s' %s.%s",
         {module, s->importName ? s->importName->name->text : "",
          s->importName && (s->importName->flags & symByOrdinal) ? " [by ordinal]" : ""});
    line(" %s ", {s->name->text});
    break;
  default:
    line(" [error]  %s \n", {s->name->text});
    return;
  }
  text_ += (s->flags & symReferenced) ? "\n" : " (Idle)\n";
}

void MapWriter::write() {
  // Orders by frame number, then base, then offset. A public symbol without a frame gets zeros for
  // the first two.
  auto frameKey = [](const Symbol* s) {
    const Frame* f = s->segment ? s->segment->frame : nullptr;
    return std::make_tuple(f ? f->number : 0, f ? f->base : 0u, s->offset);
  };
  // Public symbols go first. Two symbols that are both not public compare as equal, so the stable
  // sort keeps them in their earlier order.
  std::stable_sort(cx_.symbols.begin(), cx_.symbols.end(), [&](const Symbol* a, const Symbol* b) {
    bool pa = a->kind == SymbolKind::publicSymbol, pb = b->kind == SymbolKind::publicSymbol;
    if (pa != pb) return pa;
    return pa && frameKey(a) < frameKey(b);
  });
  const std::tm now = platform::localCalendarTime(std::time(nullptr));
  char date[32] = {};
  std::strftime(date, sizeof date, "%a %b %d %H:%M:%S %Y", &now);
  line(" Corvex Linker %s.\n  Module '%s' Map. %s\n\n", {"7.1", cx_.settings.outputFileName, date});
  for (const Frame* f : cx_.frames) frameLine(f);
  text_ += "\n\t--- S e g m e n t s : ---\n";
  for (const Frame* f : cx_.frames) {
    text_ += "\n";
    frameLine(f);
    // A frame of size 0 gets its own line but no segment lines.
    if (f->size == 0) continue;
    for (const Segment* s : f->segments) {
      segmentLine(s);
      const LinkName* previous = nullptr;
      for (const Piece* p : s->pieces) {
        // A module line appears only where the module changes from one piece to the next, so a
        // module can be named again further on. Pieces without a module at the start of a segment
        // get no line.
        if (p->module != previous)
          line("   %06lX   Module '%s'\n",
               {f->base + s->offset + p->offset, p->module ? p->module->text : ""});
        previous = p->module;
      }
    }
  }
  text_ += "\n\t     ------- Names by value Map ---------\n";
  for (const Frame* f : cx_.frames) {
    frameLine(f);
    if (f->size == 0) continue;
    for (const Segment* s : f->segments) {
      segmentLine(s);
      const LinkName* previous = nullptr;
      // The list is scanned once for each segment. As it is already sorted, the symbols of a
      // segment come out by rising offset; public symbols without a segment match none and are
      // left out of the count.
      for (const Symbol* symbol : cx_.symbols) {
        if (symbol->kind != SymbolKind::publicSymbol || symbol->segment != s) continue;
        if (symbol->module != previous) line("--- From '%s'\n", {symbol->module ? symbol->module->text : ""});
        previous = symbol->module;
        symbolLine(symbol);
        ++count_;
      }
    }
  }
  // At this point the total covers only the public symbols listed above; the absolute and import
  // symbols are added next.
  line("--- Total Cnt   = %5d --------\n", {count_});
  for (const Symbol* symbol : cx_.symbols)
    if (symbol->kind == SymbolKind::absolute) {
      symbolLine(symbol);
      ++count_;
    }
  for (const Symbol* symbol : cx_.symbols)
    if (symbol->kind == SymbolKind::import) {
      symbolLine(symbol);
      ++count_;
    }
  if (!cx_.exportsByName.empty()) {
    text_ += "\n--- Exports by Name List: ------\n";
    for (auto& [key, entry] : cx_.exportsByName) {
      symbolLine(entry->symbol);
      line("'%s' Exported by '%s'\n", {entry->symbol->name->text, entry->exportName->text});
    }
    text_ += "--- Exports by Ordinal List: ---\n";
    // The name's length is passed twice, once to be printed and once as the precision that limits
    // the text: "Open" with ordinal 3 gives " <4.Open> Ord=3;".
    for (auto& [ordinal, entry] : cx_.exportsByOrdinal)
      line(" <%d.%.*s> Ord=%d;\n",
           {static_cast<int>(entry->exportName->text.size()),
            static_cast<int>(entry->exportName->text.size()), entry->exportName->text, ordinal});
    text_ += "--------------------------------\n";
  }
  // This is the size of the whole symbol list, so it can exceed the count below it, which leaves
  // out undefined and communal symbols, for example.
  line("--- Total Names = %5d --------\n", {static_cast<int>(cx_.symbols.size())});
  line("--- Total Cnt   = %5d --------\n", {count_});
  text_ += "--------------------------------\n\n";
  pollInterrupt(cx_);
  OutputFile out;
  for (char c : text_) {
    if (c == '\n') out.put8('\r');
    out.put8(static_cast<std::uint8_t>(c));
  }
  out.commit(cx_, cx_.settings.mapFileName);
}

} // namespace

// Call it once frames have their numbers and bases and the fix-ups are done: the MZ writer sets
// symReferenced while it resolves them, and an earlier map would show used symbols as idle.
void writeMapFile(LinkContext& cx) {
  MapWriter writer(cx);
  writer.write();
}

} // namespace cvx::link
