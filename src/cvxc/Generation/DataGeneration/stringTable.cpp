// The unit's string and symbol tables.
#include "cvxc/Generation/DataGeneration/stringTable.h"

#include "cvxc/Generation/ObjectFile/objectSegment.h"
#include "cvxcgen/backend/ansiCodePage.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/termPool.h"
#include "runtimeCore/format2String.h"
#include "runtimeCore/hashValueString.h"
#include "runtimeCore/symbolTable.h"

namespace cvx::compiler::Generation {

stringTable* stringTable::_create() {
  return new stringTable();
}
symbolTable* symbolTable::_create() {
  return new symbolTable();
}

cgen::TReferedEntity* stringTable::_addString(std::u16string_view text) {
  if (auto found = tree_.find(text); found != tree_.end()) return found->second;
  cgen::TReferedEntity* entity = _string2Segment(text);
  tree_.emplace(std::u16string_view(runtime::InsertSymbol(text), text.size()), entity);
  return entity;
}

cgen::TReferedEntity* stringTable::_tryGetStringRE(std::u16string_view text) const {
  auto found = tree_.find(text);
  return found == tree_.end() ? nullptr : found->second;
}

void stringTable::getStringInfo_nd(
    const std::function<bool(std::u16string_view, cgen::TReferedEntity*)>& visit) const {
  for (const auto& [text, entity] : tree_)
    if (!visit(text, entity)) return;
}

std::u16string stringTable::_getMangledNameRE(std::u16string_view prefix, std::u16string_view text) {
  if (cgen::tryToAnsiName(text))
    return runtime::format2String(u"$$%s$%08X$%s$$", {prefix, runtime::HashValueString(text), text});
  // Object files hold names in the ANSI code page, where every other text would get one stand-in
  // name and the linker would fold different texts into one. Such a text is named by its escaped
  // form under a prefix of its own ("stru", "symu"), so the name stays one per text.
  std::u16string escaped;
  for (char16_t unit : text) {
    if (unit == u'\\')
      escaped += u"\\\\";
    else if (unit < 0x80)
      escaped += unit;
    else
      escaped += runtime::format2String(u"\\u%04X", {static_cast<unsigned>(unit)});
  }
  return runtime::format2String(u"$$%su$%08X$%s$$", {prefix, runtime::HashValueString(text), escaped});
}

cgen::TReferedEntity* stringTable::_string2Segment(std::u16string_view text) {
  return layText(u"str", text, false);
}

cgen::TReferedEntity* symbolTable::_string2Segment(std::u16string_view text) {
  return layText(u"sym", text, true);
}

// The text and its NUL at offset 0 of a new section, defined at the entry's public name.
cgen::TReferedEntity* stringTable::layText(std::u16string_view prefix, std::u16string_view text,
                                           bool isSymbol) {
  cgen::ISegment* section =
      isSymbol ? objectSegment::_mk_SymbolSegment(text) : objectSegment::_mk_StringSegment(text);
  cgen::ISegment* previous = cgen::GEN_SetCurrentSegment(section);
  const std::u16string& name = names_.emplace_back(_getMangledNameRE(prefix, text));
  cgen::TermPool* block =
      cgen::TermPool::GEN_CreateROAllocatorRE(section, cgen::GEN_CreateNamedReferedEntity(name));
  block->putWideString(text);
  cgen::TReferedEntity* entity = block->finish();
  cgen::GEN_SetCurrentSegment(previous);
  return entity;
}

} // namespace cvx::compiler::Generation
