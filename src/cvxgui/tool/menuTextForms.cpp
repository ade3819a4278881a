// The probe's menu domains in the layout compiled programs use: `menu` and `menuItem` compounds
// (functors numbered from 1), the item list a list of item records that refers to itself through
// `txt` and `ownerdraw`, the accelerator key a compound.
#include "menuTextForms.h"

#include "runtimeCore/termTextReader.h"
#include "runtimeCore/termTextWriter.h"
#include "runtimeCore/typeDescriptorBuilder.h"

namespace cvx::gui::probe {

using runtime::TermAddress;
using runtime::TypeKind;

TermAddress menuTextForms::known(TermAddress descriptor) {
  validator_.descriptors.insert(descriptor);
  return runtime::TypeDescriptorBuilder(arena_).library(descriptor);
}

menuTextForms::menuTextForms() {
  runtime::TypeDescriptorBuilder types(arena_);
  const TermAddress integer = known(types.signedDomain(u"integer", 4, INT32_MIN, INT32_MAX));
  const TermAddress unsigned32 = known(types.unsignedDomain(u"unsigned", 4, 0, UINT32_MAX));
  const TermAddress string = known(types.simple(TypeKind::stringType, u"string"));
  const TermAddress accelerator =
      known(types.compound(u"acceleratorKey", {{u"noaccelerator", {}, 0}, {u"key", {integer, integer}, 0}}));
  // The item list refers to the item type, which refers to the list: the item's library is made
  // first and given its descriptor once that exists.
  const TermAddress itemLibrary = arena_.words({0});
  const TermAddress itemList = known(types.list(u"menu_item_list", itemLibrary));
  const TermAddress item = types.compound(
      u"menuItem", {
                       {u"txt", {unsigned32, string, accelerator, integer, integer, itemList}, 0xFFFF},
                       {u"ownerdraw", {unsigned32, integer, integer, integer, itemList}, 0xFFFF},
                       {u"separator", {}, 0},
                       {u"menubreak", {}, 0},
                   });
  validator_.descriptors.insert(item);
  arena_.set(itemLibrary, 0, item);
  menuLibrary_ = known(types.compound(
      u"menu", {{u"resmenu", {unsigned32}, 0}, {u"dynmenu", {itemList}, 0xFFFF}, {u"nomenu", {}, 0}}));
}

const CVX_XGI::menu_struct* menuTextForms::read(std::u16string_view text) {
  const runtime::TermWord term =
      runtime::stringToTerm(arena_.memory(), arena_, validator_, menuLibrary_, text);
  return reinterpret_cast<const CVX_XGI::menu_struct*>(static_cast<std::uintptr_t>(term));
}

std::u16string menuTextForms::write(const CVX_XGI::menu_struct* menu) {
  const auto term = static_cast<runtime::TermWord>(reinterpret_cast<std::uintptr_t>(menu));
  return runtime::termToString(arena_.memory(), arena_, menuLibrary_, term);
}

} // namespace cvx::gui::probe
