// Symbol completion after all inputs are read: the final library search, communal allocation,
// alias resolution, the default symbol, and the report (or decorated match) of names still
// undefined. Also the ordinals of exports that were given none.
#include "cvxlink/driver/linkDriver.h"
#include "cvxlink/driver/linkMessages.h"
#include "cvxlink/driver/linkSteps.h"
#include "peFormat/coffLayout.h"

namespace cvx::link {

namespace {

// Passes repeat until one loads nothing, because a loaded member can itself bring in further
// undefined names.
void finalLibrarySearch(LinkContext& cx) {
  if (cx.settings.noLibrarySearch) return;
  bool loaded = true;
  while (loaded) {
    loaded = false;
    for (std::size_t i = 0; i < cx.symbols.size(); ++i) {
      Symbol* symbol = cx.symbols[i];
      // symMemberLoaded lets the loop end: a symbol that is still undefined after its member was
      // loaded is not asked for again.
      if (symbol->kind != SymbolKind::undefined || (symbol->flags & (symMemberLoaded | symAlias))) continue;
      if (pullMemberFor(cx, symbol)) {
        symbol->flags |= symMemberLoaded;
        loaded = true;
      }
    }
  }
  cx.libraries.clear();
}

// Until this step a communal's offset holds its size; here it becomes the symbol's place in a
// zero-filled segment. Unreferenced communals get no room and keep their kind.
void allocateCommunals(LinkContext& cx) {
  std::uint32_t limit = cx.settings.frameSizeLimit;
  for (Symbol* symbol : cx.symbols) {
    if (symbol->kind != SymbolKind::communal || !(symbol->flags & symReferenced)) continue;
    // Rounding in 64 bits turns 5 into 8 and keeps a size near 4 GiB from wrapping to 0 before the
    // limit test.
    std::uint64_t size = (static_cast<std::uint64_t>(symbol->offset) + 3) & ~3ull;
    symbol->kind = SymbolKind::publicSymbol;
    if (size > limit) interiorFatal(cx, "Size of communal symbol too long\n");
    Segment* segment = cx.currentCommunalSegment;
    // A symbol is not split over two segments: with a limit of 100, a segment filled to 96 cannot
    // take 8 more, so a new one is opened.
    if (!segment || segment->size + size > limit) {
      std::string name = "*** Comm" + std::to_string(++cx.communalSegmentCount) + " ***";
      segment = cx.findOrCreateSegment(cx.intern(name), cx.bssName);
      segment->alignMask = 3;
      segment->characteristics = peformat::sectionFlags::zeroedData;
      cx.currentCommunalSegment = segment;
    }
    // One piece without data bytes stands for the whole segment. It carries the module of the
    // first symbol and grows with each later one.
    if (segment->pieces.empty()) {
      Piece* piece = cx.newPiece(0);
      piece->module = symbol->module;
      segment->pieces.push_back(piece);
    }
    symbol->segment = segment;
    symbol->offset = segment->size;
    segment->size += static_cast<std::uint32_t>(size);
    segment->pieces.front()->size = segment->size;
  }
  if (cx.currentCommunalSegment) {
    Segment* segment = cx.currentCommunalSegment;
    segment->size = (segment->size + 3) & ~3u;
  }
}

// Copies the target's definition into the alias. Communals must be allocated first, so that the
// copied segment and offset are final.
void resolveAliases(LinkContext& cx) {
  for (Symbol* symbol : cx.symbols) {
    bool isAlias = symbol->kind == SymbolKind::alias ||
                   (symbol->kind == SymbolKind::undefined && (symbol->flags & (symWeak | symAlias)));
    if (!isAlias || !symbol->aliasTarget) continue;
    Symbol* target = symbol->aliasTarget;
    // Kept aside because the target's flags replace the alias's own below, and being referenced
    // belongs to each name separately.
    std::uint8_t referenced = symbol->flags & symReferenced;
    symbol->kind = target->kind;
    symbol->segment = target->segment;
    symbol->value = target->value;
    symbol->offset = target->offset;
    symbol->importModule = target->importModule;
    symbol->importName = target->importName;
    symbol->aliasTarget = target->aliasTarget;
    symbol->flags = static_cast<std::uint8_t>((target->flags & ~symReferenced) | referenced);
    // The reference passes on to the target, so a target that is still undefined is reported by
    // settleUndefined instead of being skipped as idle.
    if (referenced) target->flags |= symReferenced;
    // The target was itself still an alias when it was copied, so this name has no definition yet.
    if (symbol->kind == SymbolKind::alias)
      error(cx, 2524, {symbol->module ? symbol->module->text : "", symbol->name->text});
  }
}

// The first public symbol named "_" or "@", then `name`, then "@" and anything.
Symbol* decoratedPublic(LinkContext& cx, std::string_view name) {
  for (Symbol* candidate : cx.symbols) {
    if (candidate->kind != SymbolKind::publicSymbol) continue;
    std::string_view text = candidate->name->text;
    // The length test guards the index of the "@": "Foo" needs at least "_Foo@", five characters,
    // with the "@" at index 4.
    if (text.size() < name.size() + 2 || (text[0] != '_' && text[0] != '@')) continue;
    if (text.substr(1, name.size()) == name && text[name.size() + 1] == '@') return candidate;
  }
  return nullptr;
}

void settleUndefined(LinkContext& cx) {
  Symbol* fallback = cx.settings.defaultSymbol;
  // The default must be public by now. Otherwise it is reported and cleared, and the undefined
  // names below are reported one by one.
  if (fallback && fallback->kind != SymbolKind::publicSymbol) {
    error(cx, 2525, {fallback->module ? fallback->module->text : "", fallback->name->text});
    fallback = cx.settings.defaultSymbol = nullptr;
  }
  int resolvedToDefault = 0;
  for (Symbol* symbol : cx.symbols) {
    if (symbol->kind != SymbolKind::undefined) continue;
    std::string_view module = symbol->module ? symbol->module->text : "";
    if (!(symbol->flags & symReferenced)) {
      if (cx.settings.reportFlags & reportIdleNames) warning(cx, 2523, {module, symbol->name->text});
      continue;
    }
    // A name exported by a .def file may be written undecorated: "Foo" takes over the place and
    // also the name of a public "_Foo@8".
    if ((symbol->flags & symExported) && hasExtension(".def", module)) {
      if (Symbol* decorated = decoratedPublic(cx, symbol->name->text)) {
        decorated->flags |= symReferenced;
        symbol->kind = SymbolKind::publicSymbol;
        symbol->segment = decorated->segment;
        symbol->offset = decorated->offset;
        symbol->name = decorated->name;
        continue;
      }
    }
    if (fallback) {
      symbol->kind = SymbolKind::publicSymbol;
      symbol->segment = fallback->segment;
      symbol->offset = fallback->offset;
      ++resolvedToDefault;
      if (cx.settings.reportFlags & reportDefaultResolutions)
        warning(cx, 2552, {symbol->name->text, fallback->name->text});
      continue;
    }
    error(cx, 2525, {module, symbol->name->text});
  }
  if (fallback && resolvedToDefault) warning(cx, 2553, {resolvedToDefault, fallback->name->text});
}

} // namespace

// The order matters: library members can add communals and aliases, aliases copy allocated
// communals, and what is undefined after that has no other source left.
void completeSymbols(LinkContext& cx) {
  finalLibrarySearch(cx);
  allocateCommunals(cx);
  resolveAliases(cx);
  settleUndefined(cx);
}

// Fills the gaps between given ordinals from 1 upwards, taking the waiting exports in reverse
// order. With 2 and 5 taken, four exports get 1, 3, 4 and 6.
void assignOrdinals(LinkContext& cx) {
  if (cx.exportsWithoutOrdinal.empty()) return;
  std::vector<ExportEntry*> pending(cx.exportsWithoutOrdinal.rbegin(), cx.exportsWithoutOrdinal.rend());
  cx.exportsWithoutOrdinal.clear();
  auto next = pending.begin();
  std::int32_t current = 0;
  for (auto& [ordinal, entry] : cx.exportsByOrdinal) {
    (void)entry;
    while (next != pending.end() && ordinal > current + 1) {
      (*next)->ordinal = ++current;
      // The new key lies below the one being visited, so the ascending walk does not meet it
      // again.
      cx.exportsByOrdinal.emplace(current, *next);
      ++next;
    }
    if (next == pending.end()) break;
    current = ordinal;
  }
  // What did not fit into a gap follows the highest given ordinal, or starts at 1 when there was
  // none.
  while (next != pending.end()) {
    (*next)->ordinal = ++current;
    cx.exportsByOrdinal.emplace(current, *next);
    ++next;
  }
}

} // namespace cvx::link
