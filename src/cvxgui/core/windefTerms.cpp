// Reads and builds the heap terms of window-definition lists, word by word through TermMemory, so
// the same code serves the i386 library (machine addresses) and arenas on the host.
#include "windefTerms.h"

#include <cstring>

namespace cvx::gui {
namespace {

using runtime::TermAddress;
using runtime::TermAllocator;
using runtime::TermMemory;
using runtime::TermWord;

constexpr std::int32_t badItem = 6004;
constexpr TermWord cellTag = 1, endTag = 2;

std::u16string textAt(TermMemory memory, TermWord address) {
  return address ? std::u16string(memory.text(address)) : std::u16string();
}

// Walks a list's cells; false when it does not end within longestTermList cells.
template <typename Visit> bool forEachCell(TermMemory memory, TermWord list, Visit visit) {
  // A null list never enters the loop and counts as a properly ended, empty list; so does a chain
  // whose last cell has a null next word.
  for (std::size_t n = 0; list != 0; ++n) {
    // With 65536 cells the end block is met at n = 65536 and passes. One more cell before the end
    // block brings n to 65537 and the walk fails, which is also how a list that loops back on
    // itself stops.
    if (n > longestTermList) return false;
    // Whatever first word is not 1 ends the list, not just the end tag 2.
    if (memory.word(list) != cellTag) return true;
    // A visitor that returns false gives the caller the same result as an endless list;
    // windefListFromTerm relies on this to report a bad item.
    if (!visit(memory.word(list, 1))) return false;
    list = memory.word(list, 2);
  }
  return true;
}

// A null record is the one failure here. A null rectangle leaves the default of four zeros and a
// null title reads as empty text.
bool readShape(TermMemory memory, TermWord wdef, windowShape& shape) {
  if (wdef == 0) return false;
  shape.wintype = static_cast<std::int32_t>(memory.word(wdef, 0));
  const TermWord rect = memory.word(wdef, 1);
  if (rect != 0) {
    shape.rect = {
        static_cast<std::int32_t>(memory.word(rect, 0)), static_cast<std::int32_t>(memory.word(rect, 1)),
        static_cast<std::int32_t>(memory.word(rect, 2)), static_cast<std::int32_t>(memory.word(rect, 3))};
  }
  shape.title = textAt(memory, memory.word(wdef, 2));
  shape.units = static_cast<std::int32_t>(memory.word(wdef, 3));
  return true;
}

bool readItem(TermMemory memory, TermWord term, windowDefinition& item) {
  if (term == 0) return false;
  const TermWord functor = memory.word(term);
  // Checked before the cast, so that each value reaching the switch names an enumerator. The word
  // is unsigned, so an address or a negative number in this place fails the upper bound.
  if (functor < 1 || functor > 8) return false;
  item.kind = static_cast<windefKind>(functor);
  // Word 0 of the block is the functor, so arguments count from 1.
  auto arg = [&](std::uint32_t i) { return memory.word(term, i); };
  TermWord flags = 0;
  switch (item.kind) {
  // This functor carries neither a shape nor flags. It has to return here, because the shared
  // ending would take its resource id for the address of a shape.
  case windefKind::resdlg:
    item.resourceId = arg(1);
    item.dialogKind = static_cast<std::int32_t>(arg(2));
    return true;
  case windefKind::dlg:
    flags = arg(2);
    break;
  case windefKind::dlgfont:
    item.faceName = textAt(memory, arg(2));
    item.pointSize = arg(3);
    flags = arg(4);
    break;
  case windefKind::topwin:
    // A null menu word leaves the model's default, kind 3 with argument 0.
    if (TermWord menu = arg(2)) {
      item.menu.kind = memory.word(menu);
      // A menu of kind 3 is a block of a single word, as itemTerm builds it; reading word 1 would
      // go past its end.
      item.menu.argument = item.menu.kind == 3 ? 0 : memory.word(menu, 1);
    }
    flags = arg(3);
    break;
  case windefKind::childwin:
  case windefKind::ctl:
    item.controlId = static_cast<std::int32_t>(arg(2));
    flags = arg(3);
    break;
  case windefKind::icon:
    item.controlId = static_cast<std::int32_t>(arg(2));
    item.iconId = arg(3);
    flags = arg(4);
    break;
  case windefKind::customctl:
    item.className = textAt(memory, arg(2));
    item.controlId = static_cast<std::int32_t>(arg(3));
    flags = arg(4);
    break;
  }
  // Argument 1 is the shape for each functor that gets here, while the place of the flag list
  // differs and was picked in the switch.
  return readShape(memory, arg(1), item.shape) && flagsFromTerm(memory, flags, item.flags);
}

TermAddress textTerm(TermMemory memory, TermAllocator& allocator, std::u16string_view text) {
  const auto bytes = static_cast<std::uint32_t>(2 * (text.size() + 1));
  const TermAddress address = allocator.allocatePointerFree(bytes);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    std::memcpy(memory.writableBytes(address + 2 * static_cast<std::uint32_t>(i)), &c, 2);
  }
  return address;
}

// Writes the words in order at 4-byte steps. Only a block without term addresses may be asked for
// as pointer-free; cells and records that point to other blocks use the ordinary allocation.
TermAddress block(TermMemory memory, TermAllocator& allocator, std::initializer_list<TermWord> words,
                  bool pointerFree = false) {
  const auto bytes = static_cast<std::uint32_t>(4 * words.size());
  const TermAddress address = pointerFree ? allocator.allocatePointerFree(bytes) : allocator.allocate(bytes);
  std::uint32_t i = 0;
  for (TermWord w : words) memory.setWord(address + 4 * i++, w);
  return address;
}

// A list of already built values: the cells and the end block.
TermWord listTerm(TermMemory memory, TermAllocator& allocator, const std::vector<TermWord>& values) {
  TermWord list = allocator.sharedWord(endTag);
  // When sharedWord gives 0 the list gets an end block of its own, one word without pointers.
  if (list == 0) list = block(memory, allocator, {endTag}, true);
  // Built from the last value to the first, since a cell needs the address of its successor: for
  // {5, 7} the end block comes first, then {1, 7, end}, then {1, 5, cell of 7}.
  for (auto it = values.rbegin(); it != values.rend(); ++it)
    list = block(memory, allocator, {cellTag, *it, list});
  return list;
}

TermWord shapeTerm(TermMemory memory, TermAllocator& allocator, const windowShape& shape) {
  const TermAddress rect =
      block(memory, allocator,
            {static_cast<TermWord>(shape.rect.left), static_cast<TermWord>(shape.rect.top),
             static_cast<TermWord>(shape.rect.right), static_cast<TermWord>(shape.rect.bottom)},
            true);
  return block(memory, allocator,
               {static_cast<TermWord>(shape.wintype), rect, textTerm(memory, allocator, shape.title),
                static_cast<TermWord>(shape.units)});
}

// The order of the words in each block has to match the argument numbers readItem uses, or a list
// would not survive being written and read back.
TermWord itemTerm(TermMemory memory, TermAllocator& allocator, const windowDefinition& item) {
  const auto functor = static_cast<TermWord>(item.kind);
  if (item.kind == windefKind::resdlg)
    return block(memory, allocator, {functor, item.resourceId, static_cast<TermWord>(item.dialogKind)});
  const TermWord shape = shapeTerm(memory, allocator, item.shape);
  const TermWord flags = flagsToTerm(memory, allocator, item.flags);
  const auto id = static_cast<TermWord>(item.controlId);
  switch (item.kind) {
  case windefKind::dlgfont:
    return block(memory, allocator,
                 {functor, shape, textTerm(memory, allocator, item.faceName), item.pointSize, flags});
  // Kind 3 takes one word; the other kinds take two and an ordinary block, because the argument of
  // kind 2 is itself a term address.
  case windefKind::topwin: {
    const TermWord menu = item.menu.kind == 3
                              ? block(memory, allocator, {3}, true)
                              : block(memory, allocator, {item.menu.kind, item.menu.argument});
    return block(memory, allocator, {functor, shape, menu, flags});
  }
  case windefKind::childwin:
  case windefKind::ctl:
    return block(memory, allocator, {functor, shape, id, flags});
  case windefKind::icon:
    return block(memory, allocator, {functor, shape, id, item.iconId, flags});
  case windefKind::customctl:
    return block(memory, allocator, {functor, shape, textTerm(memory, allocator, item.className), id, flags});
  // Only dlg gets here: resdlg returned above and the remaining kinds have their own cases.
  default:
    return block(memory, allocator, {functor, shape, flags});
  }
}

} // namespace

// Values are appended to what the vector already holds, and those read before a failure stay in
// it.
bool flagsFromTerm(TermMemory memory, TermWord list, std::vector<std::uint32_t>& flags) {
  return forEachCell(memory, list, [&](TermWord value) {
    flags.push_back(value);
    return true;
  });
}

windefsFromTerm windefListFromTerm(TermMemory memory, TermWord list) {
  windefsFromTerm result;
  const bool ended = forEachCell(memory, list, [&](TermWord value) {
    windowDefinition item;
    if (!readItem(memory, value, item)) return false;
    result.list.push_back(std::move(item));
    return true;
  });
  if (!ended) {
    // Items read before the bad one are dropped, so an error comes with an empty list.
    result.list.clear();
    result.error = {badItem, u"Unsupported windef item"};
  }
  return result;
}

TermWord flagsToTerm(TermMemory memory, TermAllocator& allocator, const std::vector<std::uint32_t>& flags) {
  return listTerm(memory, allocator, std::vector<TermWord>(flags.begin(), flags.end()));
}

TermWord windefListToTerm(TermMemory memory, TermAllocator& allocator, const windowDefinitionList& list) {
  std::vector<TermWord> items;
  // Item blocks are finished before the chain is built, as the cells store their addresses; an
  // empty list yields just the end block.
  for (const auto& item : list) items.push_back(itemTerm(memory, allocator, item));
  return listTerm(memory, allocator, items);
}

} // namespace cvx::gui
