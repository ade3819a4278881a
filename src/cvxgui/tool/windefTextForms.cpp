// The probe's domains in the layout compiled programs use: `windef` a compound of eight functors,
// `wdef` and `rct` structures without functor words, `wsflags` a list of unsigned numbers.
#include "windefTextForms.h"

#include "cvxgui/core/windefTerms.h"
#include "runtimeCore/termTextReader.h"
#include "runtimeCore/termTextWriter.h"
#include "runtimeCore/typeDescriptorBuilder.h"

namespace cvx::gui::probe {

using runtime::TermAddress;
using runtime::TypeKind;

// Enters the descriptor in the validator's set, which the term reader is given on each read, and
// returns the type library built on it. Callers pass on that library, not the bare descriptor.
TermAddress windefTextForms::known(TermAddress descriptor) {
  validator_.descriptors.insert(descriptor);
  runtime::TypeDescriptorBuilder types(arena_);
  return types.library(descriptor);
}

// Domains are built from the bottom up because each takes the libraries of its parts: `rct` needs
// `integer`, `wdef` needs `rct`, and `windef` needs `wdef`. Only the two lists are kept as
// members, being the entry points for reading and writing.
windefTextForms::windefTextForms() {
  runtime::TypeDescriptorBuilder types(arena_);
  const TermAddress integer = known(types.signedDomain(u"integer", 4, INT32_MIN, INT32_MAX));
  const TermAddress unsigned32 = known(types.unsignedDomain(u"unsigned", 4, 0, UINT32_MAX));
  const TermAddress string = known(types.simple(TypeKind::stringType, u"string"));
  flagList_ = known(types.list(u"wsflags", unsigned32));
  const TermAddress rct = known(types.functorless(u"rct", {u"rct", {integer, integer, integer, integer}, 0}));
  const TermAddress wdef =
      known(types.functorless(u"wdef", {u"wdef", {integer, rct, string, integer}, 0xFFFF}));
  // Here `dynmenu` holds a list of unsigned numbers, so dynmenu([1,2]) fits this domain and a list
  // of `txt` items does not.
  const TermAddress menu = known(types.compound(
      u"menu", {{u"resmenu", {unsigned32}, 0}, {u"dynmenu", {flagList_}, 0xFFFF}, {u"nomenu", {}, 0}}));
  const TermAddress windef =
      known(types.compound(u"windef", {
                                          {u"resdlg", {unsigned32, integer}, 0},
                                          {u"dlg", {wdef, flagList_}, 0xFFFF},
                                          {u"dlgfont", {wdef, string, unsigned32, flagList_}, 0xFFFF},
                                          {u"topwin", {wdef, menu, flagList_}, 0xFFFF},
                                          {u"childwin", {wdef, integer, flagList_}, 0xFFFF},
                                          {u"icon", {wdef, integer, unsigned32, flagList_}, 0xFFFF},
                                          {u"ctl", {wdef, integer, flagList_}, 0xFFFF},
                                          {u"customctl", {wdef, string, integer, flagList_}, 0xFFFF},
                                      }));
  windefList_ = known(types.list(u"windef_list", windef));
}

// `error` is overwritten on success too, which clears an earlier one. When the reader throws, it
// keeps its old value.
windowDefinitionList windefTextForms::readList(std::u16string_view text, guiError& error) {
  const runtime::TermWord term =
      runtime::stringToTerm(arena_.memory(), arena_, validator_, windefList_, text);
  windefsFromTerm read = windefListFromTerm(arena_.memory(), term);
  error = read.error;
  return read.list;
}

// Parses with the flag domain alone, so the text is a bare list such as [1,2].
std::vector<std::uint32_t> windefTextForms::readFlags(std::u16string_view text) {
  const runtime::TermWord term = runtime::stringToTerm(arena_.memory(), arena_, validator_, flagList_, text);
  std::vector<std::uint32_t> flags;
  flagsFromTerm(arena_.memory(), term, flags);
  return flags;
}

// The way back from readList: the list becomes a term in the arena, which is printed with the same
// library that readList parses with.
std::u16string windefTextForms::writeList(const windowDefinitionList& list) {
  const runtime::TermWord term = windefListToTerm(arena_.memory(), arena_, list);
  return runtime::termToString(arena_.memory(), arena_, windefList_, term);
}

} // namespace cvx::gui::probe
