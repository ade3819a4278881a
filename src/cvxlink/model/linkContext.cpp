// The tables of the link context: name interning, symbols, segments, groups, export lists and the
// sorted import lists. Every record is created here and lives as long as the context.
#include "cvxlink/model/linkContext.h"

#include "cvxlink/driver/linkMessages.h"

#include <cstring>

namespace cvx::link {

// Copying is deleted in the class, so no second context can close the same handles.
LinkContext::~LinkContext() {
  if (messageFile) std::fclose(messageFile);
  if (utf16File) std::fclose(utf16File);
}

// With caseInsensitive set, "Main" and "MAIN" give one record whose text is "MAIN". The setting
// must be final before the first name is interned, since a lower-case text stored earlier would no
// longer be found.
const LinkName* LinkContext::intern(std::string_view text) {
  std::string folded;
  if (settings.caseInsensitive) {
    folded.assign(text);
    for (char& c : folded)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    text = folded;
  }
  if (auto it = names_.find(text); it != names_.end()) return it->second;
  // Both the record and the table key view these bytes, so they must outlive the caller's text and
  // the local folded copy. The extra byte keeps the request non-zero for empty text.
  char* bytes = static_cast<char*>(arena.allocate(text.size() + 1));
  if (!text.empty()) std::memcpy(bytes, text.data(), text.size());
  LinkName& record = nameRecords_.emplace_back();
  record.text = std::string_view(bytes, text.size());
  // Counted after the insertion, so numbers start at 1 and 0 stays free to mean "no class" in
  // findOrCreateSegment.
  record.number = static_cast<std::uint32_t>(nameRecords_.size());
  names_.emplace(record.text, &record);
  return &record;
}

// Folds case exactly as intern does, but adds nothing: a text never interned gives null.
const LinkName* LinkContext::findName(std::string_view text) const {
  std::string folded;
  if (settings.caseInsensitive) {
    folded.assign(text);
    for (char& c : folded)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    text = folded;
  }
  auto it = names_.find(text);
  return it == names_.end() ? nullptr : it->second;
}

Symbol* LinkContext::findOrCreateSymbol(const LinkName* name) {
  auto [it, added] = symbolTable_.try_emplace(name, nullptr);
  if (!added) return it->second;
  Symbol& s = symbolRecords_.emplace_back();
  s.name = name;
  s.module = currentModule;
  // Taken before the push, so the first symbol is number 0, unlike names and segments, which start
  // at 1.
  s.number = static_cast<std::uint32_t>(symbols.size());
  symbols.push_back(&s);
  it->second = &s;
  return &s;
}

Symbol* LinkContext::findSymbol(const LinkName* name) const {
  auto it = symbolTable_.find(name);
  return it == symbolTable_.end() ? nullptr : it->second;
}

Segment* LinkContext::findOrCreateSegment(const LinkName* name, const LinkName* className) {
  // Creation numbers keep the table's order independent of addresses. A segment named by name 7
  // without a class has key {7, 0}, apart from the same name with a class.
  auto key = std::make_pair(name->number, className ? className->number : 0u);
  auto [it, added] = segmentTable_.try_emplace(key, nullptr);
  if (!added) return it->second;
  Segment& s = segmentRecords_.emplace_back();
  s.name = name;
  s.className = className;
  s.number = static_cast<std::uint32_t>(segmentRecords_.size());
  segments.push_back(&s);
  it->second = &s;
  return &s;
}

Group* LinkContext::findOrCreateGroup(const LinkName* name) {
  // Comparing addresses is enough because equal texts share one interned record.
  for (Group* g : groups)
    if (g->name == name) return g;
  Group& g = groupRecords_.emplace_back();
  g.name = name;
  groups.push_back(&g);
  return &g;
}

Piece* LinkContext::newPiece(std::uint32_t size) {
  Piece& p = pieceRecords_.emplace_back();
  p.size = size;
  p.module = currentModule;
  // An empty piece keeps null data, which the NE and LX resolvers test before touching a location.
  if (size) p.data = static_cast<std::uint8_t*>(arena.allocate(size));
  return &p;
}

Frame* LinkContext::newFrame() {
  Frame& f = frameRecords_.emplace_back();
  frames.push_back(&f);
  return &f;
}

ExportEntry* LinkContext::newExport() {
  return &exportRecords_.emplace_back();
}

// The entry's exportName and ordinal must be set before this call, as both serve as keys here.
void LinkContext::addExport(ExportEntry* entry) {
  ++exportCount;
  if (entry->ordinal > highestOrdinal) highestOrdinal = entry->ordinal;
  if (exportsByName.count(entry->exportName)) error(*this, 2534, {currentInput, entry->exportName->text});
  // The lower_bound hint puts a new entry before its equals, so a repeated name is met newest
  // first.
  exportsByName.emplace_hint(exportsByName.lower_bound(entry->exportName), entry->exportName, entry);
  // Ordinal 0 counts as given; only negative values, such as the default -1, mean none.
  if (entry->ordinal >= 0) {
    if (exportsByOrdinal.count(entry->ordinal))
      error(*this, 2534, {currentInput, "Ord=" + std::to_string(entry->ordinal)});
    exportsByOrdinal.emplace_hint(exportsByOrdinal.lower_bound(entry->ordinal), entry->ordinal, entry);
  } else {
    exportsWithoutOrdinal.push_back(entry);
  }
}

ImportModule* LinkContext::findOrAddImportModule(std::string_view name) {
  if (settings.outputKind != kindPe && name.size() >= 4) {
    std::string_view tail = name.substr(name.size() - 4);
    // Setting bit 0x20 lowers ASCII letters, so outside PE "KERNEL.DLL" and "kernel.dll" both lose
    // their last four characters.
    bool isDll =
        tail[0] == '.' && (tail[1] | 0x20) == 'd' && (tail[2] | 0x20) == 'l' && (tail[3] | 0x20) == 'l';
    if (isDll) name.remove_suffix(4);
  }
  // Interning after the trim lets "KERNEL.DLL" and "KERNEL" share one module record.
  const LinkName* linkName = intern(name);
  auto [it, added] = importModules.try_emplace(linkName, nullptr);
  if (added) {
    it->second = &importModuleRecords_.emplace_back();
    it->second->name = linkName;
  }
  return it->second;
}

// A new record has only its name set; the module, ordinal and flags keep their defaults here.
ImportName* LinkContext::findOrAddImportName(const LinkName* name) {
  auto [it, added] = importNames.try_emplace(name, nullptr);
  if (added) {
    it->second = &importNameRecords_.emplace_back();
    it->second->name = name;
  }
  return it->second;
}

} // namespace cvx::link
