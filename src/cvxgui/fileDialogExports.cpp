// The open and save file dialogs: a types list of (description, pattern) pairs becomes the filter,
// the initial filter is the first whose pattern matches the initial name, and the chosen names get
// the chosen filter's extension when they have none. dlg_GetFileName keeps the current directory
// as it was, whatever the outcome, and fails on cancel; the short forms answer an empty result.
#include "cvxgui/core/fileFilter.h"
#include "cvxkern/engine.h"
#include "cvxkern/heap.h"
#include "guiExports.h"
#include "heapValues.h"
#include "libraryState.h"
#include "ownerWindow.h"
#include "platform/paths.h"

#include <algorithm>
#include <string>
#include <vector>

namespace cvx::gui {
namespace {

namespace flag = platform::fileDialogFlag;

// Each dialog export runs the same path: stringsOf unpacks the types list, filterOf builds the
// filter, requestOf fills the request, and commonDialogService shows the dialog. The answer's
// names are then turned into kernel heap strings or cells, so no result points into the local
// vectors. The filter must outlive the dialog, because its buffer is read again when an extension
// is added. The exports differ in their flags, in the room for names, and in how several names are
// separated.
constexpr std::uint32_t defaultNameRoom = 300000, shortNameRoom = 255;

// Copies the texts of the cells tagged 1 and stops at a null pointer or at the first cell with
// another tag. A null text becomes an empty string, so the pairing of descriptions and patterns is
// not shifted.
std::vector<std::u16string> stringsOf(const CVX_XGI::slist_struct* list) {
  std::vector<std::u16string> strings;
  for (const CVX_XGI::slist_struct* cell = list; cell && cell->tag == 1; cell = cell->next)
    strings.emplace_back(cell->value ? cell->value : u"");
  return strings;
}

// The filter of a types list; with validation an empty list raises 6003 naming the operation,
// and a description without its pattern 6200.
fileFilter filterOf(const std::vector<std::u16string>& types, const char16_t* initialName,
                    const char16_t* operation) {
  // With validation off, an empty list goes on to buildFileFilter, which is told the same setting.
  if (state().validation && types.empty())
    raiseGuiError(6003, (std::u16string(operation) + u": Types list cannot be empty").c_str());
  fileFilter filter = buildFileFilter(types, initialName ? initialName : u"", state().validation);
  if (filter.error) raiseGuiError(filter.error.code, filter.error.text.c_str());
  return filter;
}

// All cells lie in one heap block, linked in order, with one extra cell tagged 2 as the end. Two
// strings thus take three cells, and an empty vector still gives a valid list of just the end
// cell.
CVX_XGI::slist_struct* heapStringList(const std::vector<std::u16string>& strings) {
  auto* cells = reinterpret_cast<CVX_XGI::slist_struct*>(kernel::AllocHeapWithContext(
      static_cast<std::uint32_t>((strings.size() + 1) * sizeof(CVX_XGI::slist_struct)), guiProfileContext,
      0));
  for (std::size_t i = 0; i < strings.size(); ++i) cells[i] = {1, heapString(strings[i]), &cells[i + 1]};
  cells[strings.size()] = {2, nullptr, nullptr};
  return cells;
}

// The selected names: with several selected in the explorer style the directory and the names are
// each ended by a terminator, which becomes the separator; each name gets the filter's extension.
std::vector<std::u16string> selectedNames(const platform::fileDialogAnswer& answer, const fileFilter& filter,
                                          char16_t separator) {
  std::u16string names = answer.names;
  // With no terminator find answers npos, so the minimum falls back to the whole length.
  const std::size_t firstEnd = std::min(names.find(u'\0'), names.size());
  // A file name starting beyond the first terminator means several were selected. For "C:\dir",
  // terminator, "a.txt", firstEnd is 6 and fileOffset 7, so terminators become separators. For the
  // single name "C:\dir\a.txt", firstEnd is 12 and nothing is replaced.
  if (answer.fileOffset > firstEnd) std::replace(names.begin(), names.end(), u'\0', separator);
  // After a replacement no terminator is left and the text keeps its length; otherwise this drops
  // whatever follows the first name.
  names.resize(std::min(names.find(u'\0'), names.size()));
  std::vector<std::u16string> parts = splitFileSelection(names, separator);
  for (std::u16string& part : parts) part = addDefaultExtension(part, answer.filterIndex, filter.buffer);
  return parts;
}

platform::fileDialogRequest requestOf(platform::windowHandle owner, const fileFilter& filter,
                                      const char16_t* initialName, std::uint32_t room, const char16_t* title,
                                      std::uint32_t flags) {
  platform::fileDialogRequest request;
  request.owner = owner;
  request.filter = filter.buffer;
  request.filterIndex = filter.initialIndex;
  // The initial name is cut to the buffer, leaving room for its terminator.
  const std::u16string_view initial = initialName ? initialName : u"";
  // A room of 255 keeps at most 254 units of the name; a room of 0 is tested first, since room - 1
  // would wrap around.
  request.initialName = std::u16string(initial.substr(0, room > 0 ? room - 1 : 0));
  request.nameRoom = room;
  request.title = title ? title : u"";
  request.flags = flags;
  return request;
}

} // namespace
} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;

char16_t* CVX_XGI_STDCALL dlg_GetFileName(long owner, const char16_t* initialName, const slist_struct* types,
                                          const char16_t* title, const ilist_struct* flags,
                                          const char16_t* initialDirectory, slist_struct** files,
                                          int* filterIndex) {
  const std::vector<std::u16string> typeStrings = stringsOf(types);
  if (state().validation && typeStrings.empty())
    raiseGuiError(6003, u"dlg_GetFileName: Types list cannot be empty");
  // Types come in pairs, so an odd count means a description or pattern is absent. Checking here
  // puts this function's name in the message.
  if (state().validation && typeStrings.size() % 2 != 0)
    raiseGuiError(6200, u"dlg_GetFileName: The number of items in Types list should be even");
  const fileFilter filter = filterOf(typeStrings, initialName, u"dlg_GetFileName");
  std::uint32_t nativeFlags =
      flag::hideReadOnly | flag::noChangeDir | flag::shareAware | flag::explorer | flag::longNames;
  std::uint32_t room = defaultNameRoom;
  bool save = false, several = false;
  // Flag 1 asks for a save dialog, 2 allows several names, and 3 takes the next cell as the room
  // for names. The list 2, 3, 5000 therefore allows several names in a room of 5000.
  for (const ilist_struct* cell = flags; cell && cell->tag == 1; cell = cell->next) {
    if (cell->value == 1) {
      save = true;
      nativeFlags = (nativeFlags & ~flag::shareAware) | flag::overwritePrompt;
    } else if (cell->value == 2) {
      several = true;
      nativeFlags |= flag::allowMultiSelect;
    } else if (cell->value == 3 && cell->next && cell->next->tag == 1) {
      // Moving on to the size cell keeps the loop from reading the size as a flag of its own.
      cell = cell->next;
      // The lower bound of 1 is applied while the value is still signed; a negative size would
      // otherwise become a huge unsigned room.
      room = static_cast<std::uint32_t>(std::max(cell->value, 1));
    }
  }
  // Must be read before the directory is changed below, as it is what gets restored after the
  // dialog.
  const std::u16string saved = cvx::platform::currentDirectory();
  const std::u16string directory = initialDirectory ? initialDirectory : u"";
  if (!directory.empty()) cvx::platform::setCurrentDirectory(directory);
  cvx::platform::fileDialogRequest request = requestOf(static_cast<cvx::platform::windowHandle>(owner),
                                                       filter, initialName, room, title, nativeFlags);
  request.initialDirectory = directory;
  request.save = save;
  const auto answer = commonDialogService().fileName(request);
  // Restoring comes before the cancel test, so the failure path also leaves the directory as it
  // was.
  if (!saved.empty()) cvx::platform::setCurrentDirectory(saved);
  // The lines below dereference the answer, so they rely on this call not returning.
  if (!answer) cvx::kernel::Run_Fail();
  // The dialog counts filters from 1 and the caller from 0, so the first filter is reported as 0.
  if (filterIndex) *filterIndex = static_cast<int>(answer->filterIndex) - 1;
  std::vector<std::u16string> names;
  // A double quote cannot occur in a Windows file name, so names containing blanks stay whole when
  // the text is split.
  if (several)
    names = selectedNames(*answer, filter, u'"');
  else
    names = {addDefaultExtension(
        answer->names.substr(0, std::min(answer->names.find(u'\0'), answer->names.size())),
        answer->filterIndex, filter.buffer)};
  if (files) *files = heapStringList(names);
  return heapString(names.front());
}

// Same dialog without an explicit owner: the owner window is derived from the focus.
char16_t* CVX_XGI_STDCALL dlg_GetFileName(const char16_t* initialName, const slist_struct* types,
                                          const char16_t* title, const ilist_struct* flags,
                                          const char16_t* initialDirectory, slist_struct** files,
                                          int* filterIndex) {
  return dlg_GetFileName(static_cast<long>(ownerWindowFromFocus()), initialName, types, title, flags,
                         initialDirectory, files, filterIndex);
}

char16_t* CVX_XGI_STDCALL dlg_GetOpenFileName(const char16_t* initialName, const slist_struct* types,
                                              const char16_t* title) {
  const fileFilter filter = filterOf(stringsOf(types), initialName, u"dlg_GetOpenFileName");
  cvx::platform::fileDialogRequest request =
      requestOf(ownerWindowFromFocus(), filter, initialName, shortNameRoom, title, flag::hideReadOnly);
  request.initialDirectory = cvx::platform::currentDirectory();
  const auto answer = commonDialogService().fileName(request);
  // Cancelling is no failure here, unlike in dlg_GetFileName; the caller sees an empty string.
  if (!answer) return heapString(u"");
  return heapString(addDefaultExtension(answer->names, answer->filterIndex, filter.buffer));
}

char16_t* CVX_XGI_STDCALL dlg_GetSaveFileName(const char16_t* initialName, const slist_struct* types,
                                              const char16_t* title) {
  const fileFilter filter = filterOf(stringsOf(types), initialName, u"dlg_GetSaveFileName");
  cvx::platform::fileDialogRequest request =
      requestOf(ownerWindowFromFocus(), filter, initialName, shortNameRoom, title,
                flag::hideReadOnly | flag::overwritePrompt);
  request.initialDirectory = cvx::platform::currentDirectory();
  request.save = true;
  const auto answer = commonDialogService().fileName(request);
  return heapString(answer ? answer->names : u"");
}

slist_struct* CVX_XGI_STDCALL dlg_GetOpenFileNameList(const char16_t* initialName, const slist_struct* types,
                                                      const char16_t* title, unsigned int length) {
  const fileFilter filter = filterOf(stringsOf(types), initialName, u"dlg_GetOpenFileNameList");
  cvx::platform::fileDialogRequest request =
      requestOf(ownerWindowFromFocus(), filter, initialName, length, title,
                flag::hideReadOnly | flag::allowMultiSelect | flag::longNames);
  request.initialDirectory = cvx::platform::currentDirectory();
  // With a length of 0 there is no room for any name, so the dialog is not shown and the result is
  // the same empty list as on cancel.
  const auto answer = length > 0 ? commonDialogService().fileName(request) : std::nullopt;
  if (!answer) return heapStringList({});
  // The older style separates several names by blanks.
  return heapStringList(selectedNames(*answer, filter, u' '));
}

} // namespace CVX_XGI
