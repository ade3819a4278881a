/*
 * Prints a resource's contents as text lines, choosing the printer by resource type. Each printer
 * decodes the whole resource before it writes, so a damaged one produces only the error line from
 * printResource. Menus, dialogs and versions come out as script-style lines with quoted texts,
 * while string tables use an id, a tab and the bare text.
 */
#include "cvxrtool/tool/resourcePrinters.h"

#include "cvxgui/core/dialogTemplate.h"
#include "cvxrtool/core/resMenuReader.h"
#include "cvxrtool/core/resStringTableReader.h"
#include "cvxrtool/core/resVersionInfo.h"
#include "cvxrtool/tool/toolText.h"

namespace cvx::rtool {

namespace {

// These are the Windows resource type numbers, compared with the type the caller asks for.
constexpr std::int64_t menuType = 4, dialogType = 5, stringTableType = 6, versionType = 16;

// The resource number goes to the decoder along with the data, and the printed ids come from its
// result.
bool printStrings(std::ostream& out, std::uint32_t number, std::span<const std::uint8_t> data) {
  std::optional<std::vector<ResString>> strings = res_get_str(data, number);
  if (!strings) return false;
  for (const ResString& string : *strings)
    out << string.id << '\t' << platform::utf16ToUtf8(string.text) << '\n';
  return true;
}

// Writes each item before its subitems, with its depth, so the flat lines still show the nesting:
// an item at depth 1 belongs to the nearest item above it at depth 0. Separators carry only their
// depth.
void printMenuLevel(std::ostream& out, const std::vector<ResMenuItem>& items, std::size_t depth) {
  for (const ResMenuItem& item : items) {
    if (item.separator) {
      out << "separator " << depth << '\n';
      continue;
    }
    out << "item " << depth << ' ' << item.id << ' ' << quotedText(item.text) << ' ' << (item.enabled ? 1 : 0)
        << ' ' << item.flags << '\n';
    printMenuLevel(out, item.subItems, depth + 1);
  }
}

bool printMenu(std::ostream& out, std::span<const std::uint8_t> data) {
  std::optional<std::vector<ResMenuItem>> items = readMenuTemplate(data);
  if (!items) return false;
  printMenuLevel(out, *items, 0);
  return true;
}

bool printDialog(std::ostream& out, std::span<const std::uint8_t> data) {
  gui::readTemplate dialog = gui::readDialogTemplate(data);
  if (dialog.error) return false;
  for (const gui::windowDefinition& d : dialog.list) {
    const gui::rectangle& r = d.shape.rect;
    // An icon's number takes the place of its title, so the line keeps the same number of fields
    // before the control id.
    std::u16string text =
        d.kind == gui::windefKind::icon ? platform::utf8ToUtf16(std::to_string(d.iconId)) : d.shape.title;
    // The rectangle is stored as edges but printed as position and size: left 10 and right 60
    // print as 10 and a width of 50.
    out << "windef " << d.shape.wintype << ' ' << r.left << ' ' << r.top << ' ' << r.right - r.left << ' '
        << r.bottom - r.top << ' ' << quotedText(text) << ' ' << d.controlId;
    // The class name must come before the flags, whose number varies and which run to the end of
    // the line.
    if (d.kind == gui::windefKind::customctl) out << ' ' << quotedText(d.className);
    for (std::uint32_t flag : d.flags) out << ' ' << flag;
    out << '\n';
    // The font goes on a line of its own, directly after the windef line it belongs to.
    if (d.kind == gui::windefKind::dlgfont)
      out << "font " << d.pointSize << ' ' << quotedText(d.faceName) << '\n';
  }
  return true;
}

// Each 32-bit half holds two 16-bit parts, the upper one first: 0x00010002 and 0x00030004 give
// 1.2.3.4.
std::string dotted(std::uint32_t high, std::uint32_t low) {
  return std::to_string(high >> 16) + '.' + std::to_string(high & 0xFFFF) + '.' + std::to_string(low >> 16) +
         '.' + std::to_string(low & 0xFFFF);
}

bool printVersion(std::ostream& out, std::span<const std::uint8_t> data) {
  std::optional<ResVersionInfo> info = res_get_versioninfo(data);
  if (!info) return false;
  const ResVersionHead& h = info->head;
  // The 0x3f is a fixed part of the line and is not read from the resource.
  out << "fixed " << dotted(h.fileVersionHigh, h.fileVersionLow) << ' '
      << dotted(h.productVersionHigh, h.productVersionLow) << " 0x3f " << hexNumber(h.fileFlags) << ' '
      << hexNumber(h.fileOs) << ' ' << hexNumber(h.fileType) << ' ' << hexNumber(h.fileSubtype) << '\n';
  for (const ResVersionBlock& block : info->blocks) {
    out << "block " << hexNumber(block.language) << ' ' << block.codePage << '\n';
    for (const ResVersionPair& pair : block.pairs)
      out << "pair " << quotedText(pair.key) << ' ' << quotedText(pair.value) << '\n';
  }
  return true;
}

} // namespace

bool printResource(std::ostream& out, std::int64_t type, std::uint32_t number,
                   std::span<const std::uint8_t> data) {
  // A type without a printer writes nothing and counts as success, so only a failed decode gives
  // false.
  bool printed = true;
  if (type == stringTableType) printed = printStrings(out, number, data);
  if (type == menuType) printed = printMenu(out, data);
  if (type == dialogType) printed = printDialog(out, data);
  if (type == versionType) printed = printVersion(out, data);
  if (!printed) out << "error: resource " << type << " " << number << " is damaged\n";
  return printed;
}

} // namespace cvx::rtool
