// The .res writer's exports: begin_resgen names the file and creates it anew, the gen_
// operations add entries in call order (icon groups held back to the end), end_resgen writes the
// file whole. A refused operation writes nothing and raises 6005 with a text naming it.
#include "cvxgui/core/windefTerms.h"
#include "cvxgui/guiExports.h"
#include "cvxrtool/core/resDialogTemplate.h"
#include "cvxrtool/core/resFileGenerators.h"
#include "cvxrtool/core/resGenerators.h"
#include "cvxrtool/core/resMenuWriter.h"
#include "cvxrtool/exportOutcome.h"
#include "cvxrtool/libraryState.h"
#include "cvxrtool/resourceExports.h"
#include "cvxrtool/resourceFiles.h"
#include "cvxrtool/resourceTerms.h"
#include "platform/textEncoding.h"
#include "runtimeCore/languageBoolean.h"

namespace cvx::rtool {
namespace {

// The menu kind whose argument is the address of an item list, the one kind generateMenu writes.
constexpr std::uint32_t dynamicMenu = 2;

// Maps a core generator's result to an outcome: no error means done, otherwise the error's own
// text is raised.
exportOutcome refused(const std::optional<ResGenError>& error) {
  return error ? exportOutcome::raise(error->text) : exportOutcome::done();
}

// The writer of the file being generated, or nothing outside begin_resgen ... end_resgen.
ResFileWriter* writer() {
  // The pointer leads into the shared state and holds until beginGeneration or endGeneration
  // resets the writer, so each operation fetches it anew.
  std::optional<ResFileWriter>& out = fileBeingWritten().writer;
  return out ? &*out : nullptr;
}

exportOutcome notStarted(std::string_view operation) {
  return exportOutcome::raise(std::string(operation) + ": no resource file is being generated");
}

// The previous writer is dropped first, without being written. If this call then fails, no
// generation is open, and later gen_ operations raise "no resource file is being generated"
// instead of adding to the old file.
exportOutcome beginGeneration(const char16_t* fileName) {
  resourceFileBeingWritten& state = fileBeingWritten();
  state.writer.reset();
  state.name = textOf(fileName);
  if (isReadOnlyResourceFile(state.name)) return exportOutcome::raise(u"begin_resgen: RES file is read-only");
  ResFileWriter fresh;
  // Writes a file without entries right away, so a name that cannot be written is reported here
  // and not after all entries were generated. The same writer is then kept for the entries, which
  // relies on finish leaving it usable.
  if (!writeResourceFile(state.name, fresh.finish()))
    return exportOutcome::raise(u"begin_resgen: Cannot open file");
  state.writer.emplace(std::move(fresh));
  return exportOutcome::done();
}

// `closed` becomes 1 only after a complete write. Ending when nothing was begun is no error: the
// outcome is done and `closed` stays 0.
exportOutcome endGeneration(int& closed) {
  closed = 0;
  resourceFileBeingWritten& state = fileBeingWritten();
  if (!state.writer) return exportOutcome::done();
  const bool written = writeResourceFile(state.name, state.writer->finish());
  // Reset before the result is looked at: a failed write also ends the generation, and its entries
  // are gone. A retry has to start again at begin_resgen.
  state.writer.reset();
  if (!written) return exportOutcome::raise("end_resgen: cannot write " + platform::utf16ToUtf8(state.name));
  closed = 1;
  return exportOutcome::done();
}

// Goes from term to windef list to core generator. A definition the GUI reader refuses is raised
// with that reader's text before the writer is touched.
exportOutcome generateDialog(const CVX_XGI::windef_list_struct* definitions, int id, const char16_t* name) {
  ResFileWriter* out = writer();
  if (!out) return notStarted("gen_dialog");
  // The list is handed over as its address in a term word, read through a TermMemory made with 0.
  const gui::windefsFromTerm read = gui::windefListFromTerm(
      runtime::TermMemory(0), static_cast<runtime::TermWord>(reinterpret_cast<std::uintptr_t>(definitions)));
  if (read.error) return exportOutcome::raise(heapText(u"gen_dialog: " + read.error.text));
  // The base units are asked of the GUI library at run time; they are not part of the definitions.
  int x = 0, y = 0;
  CVX_XGI::xgi_GetBaseUnits(&x, &y);
  return refused(cvx::rtool::gen_dialog(*out, read.list, id, textOf(name), gui::baseUnits{x, y}));
}

// The items of a menu-item list; nothing for a list the writer cannot take (null records,
// owner-drawn items or breaks, endless or too deep lists).
std::optional<std::vector<ResMenuItem>> menuItemsOf(const CVX_XGI::menu_item_list_struct* list,
                                                    std::size_t depth) {
  // Bounds the recursion, also for a submenu that contains itself. A text item's submenu list is
  // read even when it is empty, so it counts as a level: with a limit of 3, lists at depths 0 to 3
  // are read, but the one at depth 3 may hold separators only.
  if (depth > deepestMenu) return std::nullopt;
  std::vector<ResMenuItem> items;
  for (const CVX_XGI::menu_item_list_struct* cell = list;; cell = cell->next) {
    // Tested before the end cell is seen, so a list may hold at most longestList - 1 items.
    if (!cell || items.size() >= longestList) return std::nullopt;
    if (cell->tag != 1) return items;
    // The record's first word is its functor and decides which struct the record is read as; it
    // must be checked before the cast to menu_txt_item.
    const auto* functor = static_cast<const std::uint32_t*>(cell->value);
    if (!functor) return std::nullopt;
    ResMenuItem item;
    if (*functor == CVX_XGI::menuItemFunctor::separator) {
      item.separator = true;
    } else if (*functor == CVX_XGI::menuItemFunctor::txt) {
      const auto* txt = static_cast<const CVX_XGI::menu_txt_item*>(cell->value);
      item.id = txt->id;
      item.text = textOf(txt->text);
      item.enabled = txt->enabled != 0;
      item.flags = txt->state;
      // One refused submenu refuses the whole menu, so no partly filled menu reaches the writer.
      // An item without a submenu needs an empty list here, since a null list is refused.
      std::optional<std::vector<ResMenuItem>> sub = menuItemsOf(txt->subItems, depth + 1);
      if (!sub) return std::nullopt;
      item.subItems = std::move(*sub);
    } else {
      // A functor other than separator or text has no counterpart in ResMenuItem.
      return std::nullopt;
    }
    items.push_back(std::move(item));
  }
}

exportOutcome generateMenu(const CVX_XGI::menu_struct* menu, int id, const char16_t* name) {
  ResFileWriter* out = writer();
  if (!out) return notStarted("gen_menu");
  // A null menu or one of another kind has no item list to write; that counts as done, with no
  // entry added and no error.
  if (!menu || menu->kind != dynamicMenu) return exportOutcome::done();
  const std::optional<std::vector<ResMenuItem>> items = menuItemsOf(
      reinterpret_cast<const CVX_XGI::menu_item_list_struct*>(static_cast<std::uintptr_t>(menu->argument)),
      0);
  if (!items)
    return exportOutcome::raise(u"gen_menu: the item list holds items a menu resource cannot carry");
  return refused(cvx::rtool::gen_menu(*out, id, textOf(name), *items));
}

// The three lists are parallel: the flag, key and command at one position form one accelerator.
// They are converted completely and compared in length before anything is written.
exportOutcome generateAccelerators(int id, const CVX_XGI::ilist_struct* flags,
                                   const CVX_XGI::ilist_struct* keys, const CVX_XGI::ilist_struct* commands) {
  ResFileWriter* out = writer();
  if (!out) return notStarted("gen_accel");
  const auto flagValues = integersOf(flags), keyValues = integersOf(keys),
             commandValues = integersOf(commands);
  if (!flagValues || !keyValues || !commandValues)
    return exportOutcome::raise(u"gen_accel: a list does not end");
  // Comes before the length test, so an empty key list ends the call quietly even when flags or
  // commands were given: no keys and two commands is done, one key and two commands is an error.
  if (keyValues->empty()) return exportOutcome::done();
  if (flagValues->size() != commandValues->size() || keyValues->size() != commandValues->size())
    return exportOutcome::raise(u"gen_accel: the flag, key and command lists differ in length");
  std::vector<ResAccelerator> accelerators;
  for (std::size_t i = 0; i < commandValues->size(); ++i)
    accelerators.push_back(
        {static_cast<std::uint32_t>((*flagValues)[i]), (*keyValues)[i], (*commandValues)[i]});
  return refused(cvx::rtool::gen_accel(*out, id, accelerators));
}

// Pairs the texts and ids by position. Unlike generateAccelerators it has no early exit for empty
// lists: the core generator is then called with no entries.
exportOutcome generateStrings(const CVX_XGI::slist_struct* strings, const CVX_XGI::ilist_struct* ids) {
  ResFileWriter* out = writer();
  if (!out) return notStarted("gen_strings");
  const auto texts = textsOf(strings);
  const auto numbers = integersOf(ids);
  if (!texts || !numbers) return exportOutcome::raise(u"gen_strings: a list does not end");
  if (texts->size() != numbers->size())
    return exportOutcome::raise(u"gen_strings: the string and id lists differ in length");
  std::vector<ResString> entries;
  for (std::size_t i = 0; i < texts->size(); ++i) entries.push_back({(*numbers)[i], (*texts)[i]});
  return refused(cvx::rtool::gen_strings(*out, entries));
}

using fileGenerator = std::optional<ResGenError> (*)(ResFileWriter&, std::span<const std::uint8_t>,
                                                     std::int64_t, const std::u16string&);

// The common path of icons, cursors and bitmaps, which differ only in the core generator passed
// in. `operation` is the export's name and serves as the prefix of the error texts. The writer is
// checked first, so outside a generation the source file is not even opened.
exportOutcome generateFromFile(std::string_view operation, const char16_t* fileName, int id,
                               const char16_t* name, fileGenerator generate) {
  ResFileWriter* out = writer();
  if (!out) return notStarted(operation);
  const std::u16string source = textOf(fileName);
  // The whole file is in memory before the generator runs, so a read error cannot leave a
  // half-made entry.
  const std::optional<std::vector<std::uint8_t>> bytes = readResourceFile(source, platform::fileShare::read);
  if (!bytes)
    return exportOutcome::raise(std::string(operation) + ": cannot read " + platform::utf16ToUtf8(source));
  return refused(generate(*out, *bytes, id, textOf(name)));
}

// Separate from generateFromFile because the core function takes neither id nor name; here only a
// missing writer or an unreadable file raises an error.
exportOutcome generateTypeLibrary(const char16_t* fileName) {
  ResFileWriter* out = writer();
  if (!out) return notStarted("gen_typelibinfo");
  const std::u16string source = textOf(fileName);
  const std::optional<std::vector<std::uint8_t>> bytes = readResourceFile(source, platform::fileShare::read);
  if (!bytes) return exportOutcome::raise("gen_typelibinfo: cannot read " + platform::utf16ToUtf8(source));
  cvx::rtool::gen_typelibinfo(*out, *bytes);
  return exportOutcome::done();
}

// A null text is passed on as an empty one; it does not count as an error.
exportOutcome generateManifest(const char* text) {
  ResFileWriter* out = writer();
  if (!out) return notStarted("gen_manifestInfo");
  cvx::rtool::gen_manifestInfo(*out, text ? std::string(text) : std::string());
  return exportOutcome::done();
}

// Takes no id or name, because entries of a .res file carry their own type and name in their
// headers. The core can still refuse the file's contents.
exportOutcome addResourceFile(const char16_t* fileName) {
  ResFileWriter* out = writer();
  if (!out) return notStarted("add_ResFile");
  const std::u16string source = textOf(fileName);
  const std::optional<std::vector<std::uint8_t>> bytes = readResourceFile(source, platform::fileShare::read);
  if (!bytes) return exportOutcome::raise("add_ResFile: cannot read " + platform::utf16ToUtf8(source));
  return refused(cvx::rtool::add_ResFile(*out, *bytes));
}

} // namespace
} // namespace cvx::rtool

namespace CvxResource {

using namespace cvx::rtool;

// The result is true whenever settle returns; a read-only or unwritable file is reported through
// settle, not through the result.
int CVX_XGI_STDCALL begin_resgen(const char16_t* fileName, const char16_t*) {
  settle(beginGeneration(fileName));
  return static_cast<int>(cvx::runtime::languageTrue);
}

// False without an error means that no generation was open; a failed write is raised by settle.
int CVX_XGI_STDCALL end_resgen() {
  int closed = 0;
  settle(endGeneration(closed));
  return static_cast<int>(cvx::runtime::toLanguageBoolean(closed != 0));
}

void CVX_XGI_STDCALL gen_dialog(const windef_list_struct* definitions, int id, const char16_t* name) {
  settle(generateDialog(definitions, id, name));
}

void CVX_XGI_STDCALL gen_menu(const menu_struct* menu, int id, const char16_t* name) {
  settle(generateMenu(menu, id, name));
}

void CVX_XGI_STDCALL gen_accel(int id, const ilist_struct* flags, const ilist_struct* keys,
                               const ilist_struct* commands) {
  settle(generateAccelerators(id, flags, keys, commands));
}

void CVX_XGI_STDCALL gen_strings(const slist_struct* strings, const ilist_struct* ids) {
  settle(generateStrings(strings, ids));
}

// The generator is named with its full namespace because the export has the same name, and the
// fileGenerator parameter fixes the signature it must have. The cursor and bitmap exports work
// alike.
void CVX_XGI_STDCALL gen_icon(const char16_t* fileName, int id, const char16_t* name) {
  settle(generateFromFile("gen_icon", fileName, id, name, &cvx::rtool::gen_icon));
}

void CVX_XGI_STDCALL gen_cursor(const char16_t* fileName, int id, const char16_t* name) {
  settle(generateFromFile("gen_cursor", fileName, id, name, &cvx::rtool::gen_cursor));
}

void CVX_XGI_STDCALL gen_bitmap(const char16_t* fileName, int id, const char16_t* name) {
  settle(generateFromFile("gen_bitmap", fileName, id, name, &cvx::rtool::gen_bitmap));
}

void CVX_XGI_STDCALL gen_typelibinfo(const char16_t* fileName) {
  settle(generateTypeLibrary(fileName));
}

void CVX_XGI_STDCALL gen_manifestInfo(const char* text) {
  settle(generateManifest(text));
}

void CVX_XGI_STDCALL add_ResFile(const char16_t* fileName) {
  settle(addResourceFile(fileName));
}

} // namespace CvxResource
