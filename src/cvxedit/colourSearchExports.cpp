// The colouring, keyword and search exports over the library's shared module state.
#include "cvxedit/core/editorApi.h"
#include "cvxedit/core/search.h"
#include "cvxedit/editExports.h"
#include "cvxedit/exportCalls.h"
#include "cvxedit/heapResults.h"
#include "cvxkern/heap.h"
#include "runtimeCore/languageBoolean.h"

#include <optional>
#include <string>

namespace CVX_EDIT {

using namespace cvx::edit;

namespace {

// Adapts the exported calls on colours, keywords and searching to the engine. Raw pointers and
// language booleans are converted on the way in, and lists, records and results are converted back
// on the way out. Calls that take a window run through editorCommand; the others work on the
// control library's one EditorModule, so a colour, keyword list, pattern or option set by one call
// is what later calls see.
EditorModule& module() {
  return controlLibrary().module;
}

// A null pointer becomes an empty view, because a string_view may not be built from a null
// character pointer.
std::u16string_view textOf(const char16_t* text) {
  return text ? std::u16string_view(text) : std::u16string_view();
}

poslist_struct* positionList(const std::vector<long long>& positions) {
  std::vector<std::uint32_t> words;
  // Positions are cut to 32 bits, so a -1 goes out as 0xFFFFFFFF.
  for (long long p : positions) words.push_back(static_cast<std::uint32_t>(p));
  return static_cast<poslist_struct*>(heapWordList(words));
}

} // namespace

void CVX_EDIT_STDCALL edit_SetColoring(long window, int type) {
  editorCommand(window, nullptr, [&](Editor& e) { cvx::edit::edit_SetColoring(e, type); });
}

void CVX_EDIT_STDCALL edit_SetAssociations(const _assoc_list* list) {
  std::vector<std::pair<std::u16string, std::int32_t>> items;
  // The walk ends at a null link or at the first cell whose tag is not 1. Cells without a value
  // are skipped, and a null extension counts as empty text.
  for (; list && list->tag == 1; list = list->next)
    if (list->value)
      items.emplace_back(list->value->extension ? list->value->extension : u"", list->value->coloringType);
  exportCall([&] {
    module().colours.init();
    module().colours.setAssociations(items);
    return 0;
  });
}

_assoc_list* CVX_EDIT_STDCALL edit_GetAssociations() {
  module().colours.init();
  std::vector<std::uint32_t> words;
  for (const auto& [extension, type] : module().colours.associations()) {
    auto* item = reinterpret_cast<assoc_item*>(cvx::kernel::AllocHeap(sizeof(assoc_item)));
    item->extension = heapText(extension);
    item->coloringType = type;
    // The list cell holds the item's address as a 32-bit word, so this relies on heap addresses
    // that fit in 32 bits.
    words.push_back(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(item)));
  }
  return static_cast<_assoc_list*>(heapWordList(words));
}

color_settings_struct* CVX_EDIT_STDCALL edit_GetColorSettings(unsigned int attribute, int type) {
  const ColourSetting setting = exportCall([&] { return module().colours.get(attribute, type); });
  // Each call hands out a new block, so a caller that changes it does not touch the module's
  // colours.
  auto* out = reinterpret_cast<color_settings_struct*>(cvx::kernel::AllocHeap(sizeof(color_settings_struct)));
  *out = {setting.text, setting.background, setting.bold ? 1u : 0u};
  return out;
}

void CVX_EDIT_STDCALL edit_SetColorSettings(unsigned int attribute, int type,
                                            const color_settings_struct* settings) {
  exportCall([&] {
    module().colours.init();
    // With null settings this default-constructed value is what gets stored. Otherwise only the
    // low byte of bold is kept.
    ColourSetting setting;
    if (settings)
      setting = {settings->textColour, settings->backColour,
                 static_cast<std::uint8_t>(settings->bold & 0xFF)};
    module().colours.set(attribute, type, setting);
    return 0;
  });
}

void CVX_EDIT_STDCALL edit_SetKeyWords(const CVX_XGI::slist_struct* names, int keepCase) {
  cvx::edit::edit_SetKeyWords(module(), textsOf(names), cvx::runtime::isLanguageTrue(keepCase));
}

void CVX_EDIT_STDCALL edit_Set_Search_Pattern(const char16_t* pattern) {
  cvx::edit::edit_Set_Search_Pattern(module(), textOf(pattern));
}

// A search that finds nothing tells the user so in a note box.
void CVX_EDIT_STDCALL edit_SearchAgain(long window) {
  // The text leaves the lambda through this variable and the box opens only after editorCommand
  // has returned, so the command's own steps are over before the user sees it. An empty optional
  // means no box.
  std::optional<std::u16string> note;
  editorCommand(window, nullptr, [&](Editor& e) { note = cvx::edit::edit_SearchAgain(e); });
  if (note) guiPort().note(*note);
}

void CVX_EDIT_STDCALL edit_SearchAgain(long window, const char16_t* pattern) {
  // A null pattern reaches the engine as empty text; the note is handled as in the overload
  // without a pattern.
  std::optional<std::u16string> note;
  editorCommand(window, nullptr, [&](Editor& e) { note = cvx::edit::edit_SearchAgain(e, textOf(pattern)); });
  if (note) guiPort().note(*note);
}

int CVX_EDIT_STDCALL edit_SearchStr(long window, const char16_t* text) {
  // Starting from 0 makes the result the language's false unless the engine reports a find.
  int found = 0;
  editorCommand(window, nullptr, [&](Editor& e) { found = cvx::edit::edit_SearchStr(e, textOf(text)); });
  return static_cast<int>(cvx::runtime::toLanguageBoolean(found != 0));
}

poslist_struct* CVX_EDIT_STDCALL edit_SearchSubStrRE(const char16_t* pattern, const char16_t* text,
                                                     CVX_XGI::slist_struct** lines, int caseSensitive,
                                                     int wholeWords, int regExp) {
  std::vector<std::u16string> found;
  const std::vector<long long> positions = exportCall([&] {
    return cvx::edit::edit_SearchSubStrRE(
        module(), textOf(pattern), textOf(text), found, cvx::runtime::isLanguageTrue(caseSensitive),
        cvx::runtime::isLanguageTrue(wholeWords), cvx::runtime::isLanguageTrue(regExp));
  });
  // The found lines are put on the heap only if the caller gave a place for them; the positions
  // are returned either way.
  if (lines) *lines = heapTextList(found);
  return positionList(positions);
}

poslist_struct* CVX_EDIT_STDCALL edit_SearchSubStr(const char16_t* pattern, const char16_t* text,
                                                   CVX_XGI::slist_struct** lines, int caseSensitive,
                                                   int wholeWords) {
  // The language's own false value is passed here, because the called export decodes regExp with
  // isLanguageTrue.
  return edit_SearchSubStrRE(pattern, text, lines, caseSensitive, wholeWords,
                             static_cast<int>(cvx::runtime::languageFalse));
}

void CVX_EDIT_STDCALL edit_SetSearchOptions4(int wholeWords, int caseSensitive, int forward, int regExp) {
  module().colours.init();
  cvx::edit::edit_SetSearchOptions4(
      module(), cvx::runtime::isLanguageTrue(wholeWords), cvx::runtime::isLanguageTrue(caseSensitive),
      cvx::runtime::isLanguageTrue(forward), cvx::runtime::isLanguageTrue(regExp));
}

void CVX_EDIT_STDCALL edit_SetSearchOptions(int wholeWords, int caseSensitive, int forward) {
  // The stored regular expression option is read and passed back in, so this three-option form
  // leaves it as it was. It has to be turned into a language boolean first, since
  // edit_SetSearchOptions4 decodes its arguments again.
  edit_SetSearchOptions4(
      wholeWords, caseSensitive, forward,
      static_cast<int>(cvx::runtime::toLanguageBoolean(module().search.options.regularExpressions != 0)));
}

void CVX_EDIT_STDCALL edit_GetSearchOptions4(int* wholeWords, int* caseSensitive, int* forward, int* regExp) {
  // A null pointer means the caller does not want that option. edit_GetSearchOptions relies on
  // this when it passes null for regExp.
  const SearchOptions& o = module().search.options;
  if (wholeWords) *wholeWords = static_cast<int>(cvx::runtime::toLanguageBoolean(o.wholeWords != 0));
  if (caseSensitive) *caseSensitive = static_cast<int>(cvx::runtime::toLanguageBoolean(o.caseSensitive != 0));
  if (forward) *forward = static_cast<int>(cvx::runtime::toLanguageBoolean(o.forward != 0));
  if (regExp) *regExp = static_cast<int>(cvx::runtime::toLanguageBoolean(o.regularExpressions != 0));
}

void CVX_EDIT_STDCALL edit_GetSearchOptions(int* wholeWords, int* caseSensitive, int* forward) {
  edit_GetSearchOptions4(wholeWords, caseSensitive, forward, nullptr);
}

} // namespace CVX_EDIT
