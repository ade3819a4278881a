// The libraries of the system (see systemLibraries.h). A library opened on demand is the file the
// build made (its path is generated into systemLibraryFiles.h) and gives its table through the
// C++ function its exportTable.h declares (`guiExports` and so on), found by its linkage name; the
// table is indexed by name once.
#include "cvxexec/systemLibraries.h"

#include "cvxexec/systemLibraryFiles.h"
#include "cvxkern/exportTable.h"
#include "cvxrun/exportTable.h"
#include "cvxrun/monitorExports.h"
#include "platform/sharedLibrary.h"
#include "runtimeCore/sortedExportTable.h"

namespace cvx::exec {

namespace {

const void* kernelTable(std::uint32_t* count) {
  return kernel::kernelExports(count);
}
const void* runTimeTable(std::uint32_t* count) {
  return runtime::runTimeExports(count);
}

// The linkage names are those of `const T* cvx::NS::nameExports(std::uint32_t*)`.
constinit systemLibrary libraries[] = {
    {"cvxkern", &kernelTable, nullptr, nullptr},
    {"cvxrun", &runTimeTable, nullptr, nullptr},
    {"cvxchain", nullptr, libraryFiles::cvxchain, "_ZN3cvx5chain12chainExportsEPj"},
    {"cvxgui", nullptr, libraryFiles::cvxgui, "_ZN3cvx3gui10guiExportsEPj"},
    {"cvxdebug", nullptr, libraryFiles::cvxdebug, "_ZN3cvx5debug12debugExportsEPj"},
    {"cvxrtool", nullptr, libraryFiles::cvxrtool, "_ZN3cvx5rtool15resourceExportsEPj"},
    {"cvxedit", nullptr, libraryFiles::cvxedit, "_ZN3cvx4edit11editExportsEPj"},
};
systemLibrary* const libraryList[] = {&libraries[0], &libraries[1], &libraries[2], &libraries[3],
                                      &libraries[4], &libraries[5], &libraries[6]};

std::string& openingRefused() {
  static std::string reason;
  return reason;
}

char lowerCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Whether the DLL name is the library's, in any letter case and with or without ".dll" (a loop of
// our own: see exportNameBefore).
bool namesLibrary(std::string_view dllName, std::string_view library) {
  if (dllName.size() == library.size() + 4 && lowerCase(dllName[library.size()]) == '.' &&
      lowerCase(dllName[library.size() + 1]) == 'd' && lowerCase(dllName[library.size() + 2]) == 'l' &&
      lowerCase(dllName[library.size() + 3]) == 'l')
    dllName = dllName.substr(0, library.size());
  if (dllName.size() != library.size()) return false;
  for (std::size_t i = 0; i < library.size(); ++i)
    if (lowerCase(dllName[i]) != library[i]) return false;
  return true;
}

} // namespace

systemLibrary* findSystemLibrary(std::string_view dllName) {
  for (systemLibrary* library : libraryList)
    if (namesLibrary(dllName, library->name())) return library;
  return nullptr;
}

std::span<systemLibrary* const> systemLibraries() {
  return libraryList;
}

void refuseOpeningLibraries(std::string reason) {
  openingRefused() = std::move(reason);
}

void systemLibrary::open() {
  tableFunction table = linked_;
  if (!table && !openingRefused().empty()) {
    failure_ = openingRefused();
    return;
  }
  if (!table) {
    void* handle = platform::openSharedLibrary(file_, failure_);
    if (!handle) return;
    table = reinterpret_cast<tableFunction>(platform::sharedLibrarySymbol(handle, tableSymbol_));
    if (!table) {
      failure_ = "the library has no export table";
      return;
    }
  }
  std::uint32_t count = 0;
  const void* entries = table(&count);
  table_ = std::span(static_cast<const libraryExport*>(entries), count);
  // The tables of the linked libraries come sorted by name and are searched as they are; the run
  // time knows the kernel and itself. The others are indexed and registered with the run time,
  // which finds their exports by name.
  if (linked_) return;
  index_ = new std::unordered_map<std::string_view, const void*>();
  for (const libraryExport& entry : table_) index_->emplace(entry.decoratedName, entry.address);
  runtime::registerLoadedModule(std::u16string(name_.begin(), name_.end()), [this](std::string_view name) {
    auto at = index_->find(name);
    return at == index_->end() ? nullptr : at->second;
  });
}

std::span<const libraryExport> systemLibrary::exports() {
  std::call_once(opened_, [this] { open(); });
  if (!failure_.empty()) throw loadError(std::string(name_) + ": " + failure_);
  return table_;
}

const void* systemLibrary::find(std::string_view decoratedName) {
  exports();
  if (linked_) return runtime::findSortedExport(table_.data(), table_.size(), decoratedName);
  auto at = index_->find(decoratedName);
  return at == index_->end() ? nullptr : at->second;
}

} // namespace cvx::exec
