/*
 * Runs a resource script one line at a time, each already split into words, and passes what it
 * describes to the generators together with out_. While a menu, dialog or version block is open,
 * run sends every line to that block's method, which gathers entries in members until the closing
 * word hands them to a generator; other commands act at once. False means a malformed line. A
 * generator's refusal or an unreadable file is printed and counted by report, and the line still
 * returns true.
 */
#include "cvxrtool/tool/genScript.h"

#include "cvxrtool/core/resDialogTemplate.h"
#include "cvxrtool/core/resFileGenerators.h"
#include "cvxrtool/core/resGenerators.h"
#include "cvxrtool/tool/toolFiles.h"
#include "platform/textEncoding.h"

#include <iostream>

namespace cvx::rtool {

namespace {

// The level an item of the given depth joins: depth 0 is the top level, and each deeper level is
// the sub-item list of the last item one level up, which must be a text item.
std::vector<ResMenuItem>* menuLevel(std::vector<ResMenuItem>& top, std::int64_t depth) {
  std::vector<ResMenuItem>* level = &top;
  for (std::int64_t d = 0; d < depth; ++d) {
    // A depth with no parent to hold it gives null. The loop ends at the first empty level, so a
    // huge depth costs no more than the nesting that exists.
    if (level->empty() || level->back().separator) return nullptr;
    level = &level->back().subItems;
  }
  return level;
}

// A version "a.b.c.d" as its high and low words: a and b in the high one, c and d in the low.
std::optional<std::pair<std::uint32_t, std::uint32_t>> dottedVersion(const ScriptWord& word) {
  if (word.quoted) return std::nullopt;
  std::uint32_t parts[4] = {};
  std::size_t part = 0;
  std::u16string digits;
  for (std::size_t i = 0; i <= word.text.size(); ++i) {
    if (i < word.text.size() && word.text[i] != u'.') {
      digits += word.text[i];
      continue;
    }
    std::optional<std::int64_t> value = scriptNumber({false, digits});
    // The count is tested before the store, so a fifth part is refused instead of written past the
    // array.
    if (part == 4 || !value || *value < 0 || *value > 0xFFFF) return std::nullopt;
    parts[part++] = static_cast<std::uint32_t>(*value);
    digits.clear();
  }
  if (part != 4) return std::nullopt;
  return std::pair{parts[0] << 16 | parts[1], parts[2] << 16 | parts[3]};
}

std::optional<std::uint32_t> unsignedNumber(const ScriptWord& word) {
  std::optional<std::int64_t> value = scriptNumber(word);
  if (!value) return std::nullopt;
  // The cast keeps the low 32 bits: -1 becomes 0xFFFFFFFF and 4294967296 becomes 0.
  return static_cast<std::uint32_t>(*value);
}

} // namespace

// Callers pass a generator's result straight in; an empty one means success and leaves the count
// alone.
void ScriptRunner::report(const std::optional<ResGenError>& error) {
  if (!error) return;
  std::cout << "error " << error->code << ": " << error->text << '\n';
  ++refusals_;
}

// "icon FILE ID "name"", "bitmap FILE ID "name"", "typelib FILE" and "addres FILE".
bool ScriptRunner::fileLine(const std::vector<ScriptWord>& words) {
  const std::u16string& command = words[0].text;
  bool named = command == u"icon" || command == u"cursor" || command == u"bitmap";
  if (words.size() != (named ? 4u : 2u) || (named && !words[3].quoted)) return false;
  // typelib and addres carry no id, so a zero stands in and passes the check below.
  std::optional<std::int64_t> id = named ? scriptNumber(words[2]) : std::int64_t{0};
  if (!id) return false;
  std::string operation = command == u"icon"      ? "gen_icon"
                          : command == u"cursor"  ? "gen_cursor"
                          : command == u"bitmap"  ? "gen_bitmap"
                          : command == u"typelib" ? "gen_typelibinfo"
                                                  : "add_ResFile";
  std::optional<std::vector<std::uint8_t>> file = readToolFile(words[1].text);
  if (!file) {
    report(ResGenError{6005, operation + ": Cannot read " + platform::utf16ToUtf8(words[1].text)});
    // The line itself was well formed, so a file that cannot be read is a counted refusal and not
    // a bad line.
    return true;
  }
  if (command == u"icon") report(gen_icon(out_, *file, *id, words[3].text));
  if (command == u"cursor") report(gen_cursor(out_, *file, *id, words[3].text));
  if (command == u"bitmap") report(gen_bitmap(out_, *file, *id, words[3].text));
  if (command == u"typelib") gen_typelibinfo(out_, *file);
  if (command == u"addres") report(add_ResFile(out_, *file));
  return true;
}

bool ScriptRunner::menuLine(const std::vector<ScriptWord>& words) {
  const std::u16string& command = words[0].text;
  if (command == u"endmenu") {
    if (words.size() != 1) return false;
    // The block is closed before the menu is generated, so a refused menu still returns the script
    // to the top level.
    block_ = Block::none;
    report(gen_menu(out_, blockId_, blockName_, menuItems_));
    return true;
  }
  std::optional<std::int64_t> depth = words.size() >= 2 ? scriptNumber(words[1]) : std::nullopt;
  if (!depth || *depth < 0) return false;
  // The pointer leads into menuItems_ and holds only until that tree changes, so it is looked up
  // anew for each line and used for a single push_back.
  std::vector<ResMenuItem>* level = menuLevel(menuItems_, *depth);
  if (!level) return false;
  ResMenuItem item;
  if (command == u"separator" && words.size() == 2) {
    item.separator = true;
  } else if (command == u"item" && words.size() == 6 && words[3].quoted) {
    std::optional<std::int64_t> id = scriptNumber(words[2]);
    std::optional<std::int64_t> enabled = scriptNumber(words[4]);
    std::optional<std::int64_t> flags = scriptNumber(words[5]);
    // Negative flags are refused here, unlike in a dialog, where unsignedNumber wraps them.
    if (!id || !enabled || !flags || *flags < 0) return false;
    item.id = *id;
    item.text = words[3].text;
    item.enabled = *enabled != 0;
    item.flags = static_cast<std::uint32_t>(*flags);
  } else {
    return false;
  }
  level->push_back(std::move(item));
  return true;
}

// windef KIND X Y W H "text" ID ["CLASS"] FLAGS...: the first is the dialog; an icon control
// (KIND 19) gives its icon resource id as its text, a custom control (KIND 20) its class.
bool ScriptRunner::dialogLine(const std::vector<ScriptWord>& words) {
  const std::u16string& command = words[0].text;
  if (command == u"enddialog") {
    // A dialog without a single windef cannot be closed: enddialog is then a bad line and the
    // block stays open.
    if (words.size() != 1 || dialog_.empty()) return false;
    block_ = Block::none;
    report(gen_dialog(out_, dialog_, blockId_, blockName_));
    return true;
  }
  if (command == u"font") {
    std::optional<std::uint32_t> size = words.size() == 3 ? unsignedNumber(words[1]) : std::nullopt;
    // The font is accepted only while the dialog's own windef is the sole definition, so it must
    // come before the first control. A second font line there replaces the first.
    if (!size || !words[2].quoted || dialog_.size() != 1) return false;
    dialog_[0].kind = gui::windefKind::dlgfont;
    dialog_[0].pointSize = *size;
    dialog_[0].faceName = words[2].text;
    return true;
  }
  if (command != u"windef" || words.size() < 8 || !words[6].quoted) return false;
  std::int64_t numbers[6];
  for (std::size_t i : {1u, 2u, 3u, 4u, 5u, 7u}) {
    std::optional<std::int64_t> value = scriptNumber(words[i]);
    if (!value) return false;
    // Words 1 to 5 keep their index and the ID from word 7 goes into slot 0; word 6 is the text
    // and is not a number.
    numbers[i == 7 ? 0 : i] = *value;
  }
  gui::windowDefinition definition;
  auto wintype = static_cast<std::int32_t>(numbers[1]);
  auto x = static_cast<std::int32_t>(numbers[2]), y = static_cast<std::int32_t>(numbers[3]);
  definition.shape = {
      wintype,
      {x, y, x + static_cast<std::int32_t>(numbers[4]), y + static_cast<std::int32_t>(numbers[5])},
      words[6].text,
      2};
  definition.controlId = static_cast<std::int32_t>(numbers[0]);
  std::size_t flagsAt = 8;
  // The first definition becomes the dialog whatever its KIND, so KIND 19 or 20 has its special
  // meaning only from the second one on.
  if (dialog_.empty()) {
    definition.kind = gui::windefKind::dlg;
  } else if (wintype == gui::wintype::icon) {
    // The text was quoted in the script, so it is wrapped as an unquoted word to be read as a
    // number.
    std::optional<std::uint32_t> icon = unsignedNumber({false, words[6].text});
    if (!icon) return false;
    definition.kind = gui::windefKind::icon;
    definition.iconId = *icon;
    // The text has served as the icon's number and must not also appear as a title.
    definition.shape.title.clear();
  } else if (wintype == gui::wintype::programClass) {
    if (words.size() < 9 || !words[8].quoted) return false;
    definition.kind = gui::windefKind::customctl;
    definition.className = words[8].text;
    // The class takes word 8, so the flags begin one word later.
    flagsAt = 9;
  } else {
    definition.kind = gui::windefKind::ctl;
  }
  for (std::size_t i = flagsAt; i < words.size(); ++i) {
    std::optional<std::uint32_t> flag = unsignedNumber(words[i]);
    if (!flag) return false;
    definition.flags.push_back(*flag);
  }
  // The definition joins the dialog only after every flag has been read, so a bad line leaves
  // dialog_ unchanged.
  dialog_.push_back(std::move(definition));
  return true;
}

// fixed FILEVERSION PRODUCTVERSION FLAGSMASK FLAGS OS TYPE SUBTYPE, block LANG CODEPAGE,
// pair "key" "value", endversion.
bool ScriptRunner::versionLine(const std::vector<ScriptWord>& words) {
  const std::u16string& command = words[0].text;
  if (command == u"endversion") {
    if (words.size() != 1) return false;
    block_ = Block::none;
    report(gen_versioninfo(out_, versionHead_, versionBlocks_));
    return true;
  }
  if (command == u"fixed" && words.size() == 8) {
    auto file = dottedVersion(words[1]);
    auto product = dottedVersion(words[2]);
    std::optional<std::uint32_t> fields[5];
    for (std::size_t i = 0; i < 5; ++i) fields[i] = unsignedNumber(words[3 + i]);
    // FLAGSMASK, in fields[0], must be a number for the line to be accepted, but its value is not
    // stored in the head.
    if (!file || !product || !fields[0] || !fields[1] || !fields[2] || !fields[3] || !fields[4]) return false;
    versionHead_ = {file->first, file->second, product->first, product->second,
                    *fields[1],  *fields[2],   *fields[3],     *fields[4]};
    return true;
  }
  if (command == u"block" && words.size() == 3) {
    std::optional<std::uint32_t> language = unsignedNumber(words[1]);
    std::optional<std::uint32_t> codePage = unsignedNumber(words[2]);
    if (!language || !codePage) return false;
    versionBlocks_.push_back({*language, *codePage, {}});
    return true;
  }
  // A pair belongs to the latest block line, so one that comes before any block is a bad line.
  if (command == u"pair" && words.size() == 3 && words[1].quoted && words[2].quoted &&
      !versionBlocks_.empty()) {
    versionBlocks_.back().pairs.push_back({words[1].text, words[2].text});
    return true;
  }
  return false;
}

bool ScriptRunner::startBlock(const std::vector<ScriptWord>& words) {
  const std::u16string& command = words[0].text;
  if (command == u"version") {
    if (words.size() != 1) return false;
    block_ = Block::version;
    // Cleared so that nothing of an earlier version block carries over; without a fixed line the
    // head is generated with these initial values.
    versionHead_ = {};
    versionBlocks_.clear();
    return true;
  }
  std::optional<std::int64_t> id = words.size() == 3 ? scriptNumber(words[1]) : std::nullopt;
  if (!id || !words[2].quoted) return false;
  // run passes only menu, dialog and version here, and version has returned above, so anything but
  // menu is a dialog.
  block_ = command == u"menu" ? Block::menu : Block::dialog;
  blockId_ = *id;
  blockName_ = words[2].text;
  // Both lists are emptied whichever block starts, because an earlier block's entries stay in them
  // after its closing line.
  menuItems_.clear();
  dialog_.clear();
  return true;
}

bool ScriptRunner::strings(const std::vector<ScriptWord>& words) {
  // The words after the command must form id and text pairs: 5 words make two strings, 4 words are
  // refused.
  if (words.size() < 3 || (words.size() - 1) % 2 != 0) return false;
  std::vector<ResString> list;
  for (std::size_t i = 1; i < words.size(); i += 2) {
    std::optional<std::int64_t> id = scriptNumber(words[i]);
    if (!id || !words[i + 1].quoted) return false;
    list.push_back({*id, words[i + 1].text});
  }
  // The generator is called once for the whole line, so a bad pair anywhere means no string of
  // that line is generated.
  report(gen_strings(out_, std::move(list)));
  return true;
}

bool ScriptRunner::accel(const std::vector<ScriptWord>& words) {
  // After the command and id come triples of flags, key and command: 5 words make one accelerator,
  // 8 make two, 6 or 7 are refused.
  if (words.size() < 5 || (words.size() - 2) % 3 != 0) return false;
  std::optional<std::int64_t> id = scriptNumber(words[1]);
  if (!id) return false;
  std::vector<ResAccelerator> list;
  for (std::size_t i = 2; i < words.size(); i += 3) {
    std::optional<std::int64_t> flags = scriptNumber(words[i]);
    std::optional<std::int64_t> key = scriptNumber(words[i + 1]);
    std::optional<std::int64_t> command = scriptNumber(words[i + 2]);
    if (!flags || !key || !command || *flags < 0) return false;
    list.push_back({static_cast<std::uint32_t>(*flags), *key, *command});
  }
  report(gen_accel(out_, *id, list));
  return true;
}

bool ScriptRunner::run(const std::vector<ScriptWord>& words) {
  // An empty line is accepted even inside an open block and changes nothing.
  if (words.empty()) return true;
  if (words[0].quoted) return false;
  const std::u16string& command = words[0].text;
  // Open blocks are tested before the commands, so blocks do not nest: an icon line inside a menu
  // goes to menuLine and is refused there, and the menu stays open.
  if (block_ == Block::menu) return menuLine(words);
  if (block_ == Block::dialog) return dialogLine(words);
  if (block_ == Block::version) return versionLine(words);
  if (command == u"menu" || command == u"dialog" || command == u"version") return startBlock(words);
  if (command == u"icon" || command == u"cursor" || command == u"bitmap" || command == u"typelib" ||
      command == u"addres")
    return fileLine(words);
  if (command == u"strings") return strings(words);
  if (command == u"accel") return accel(words);
  if (command == u"manifest") {
    if (words.size() != 2 || !words[1].quoted) return false;
    // The manifest text is handed on as UTF-8, while the script's words are UTF-16.
    gen_manifestInfo(out_, platform::utf16ToUtf8(words[1].text));
    return true;
  }
  return false;
}

} // namespace cvx::rtool
