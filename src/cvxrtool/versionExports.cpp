// The version resource's exports: written from the fixed part and the string tables, read back
// from the current resource file, and one stamp patched in place in a generated .res file.
#include "cvxrtool/core/resVersionInfo.h"
#include "cvxrtool/exportOutcome.h"
#include "cvxrtool/libraryState.h"
#include "cvxrtool/resourceExports.h"
#include "cvxrtool/resourceFiles.h"
#include "cvxrtool/resourceTerms.h"
#include "runtimeCore/languageBoolean.h"

namespace cvx::rtool {
namespace {

// The Windows resource type RT_VERSION, under which readVersion looks the resource up.
constexpr std::uint16_t versionType = 16;

// The blocks of a block list; nothing for null records or an endless list.
std::optional<std::vector<ResVersionBlock>> blocksOf(const CvxResource::versioninfo_blocklist* list) {
  std::vector<ResVersionBlock> blocks;
  // Tag 1 marks an element cell and any other tag ends the list. The length test runs before the
  // tag is looked at, so a list must end after at most longestList - 1 blocks; with a limit of 3,
  // two blocks pass and a third is refused. This also stops a list that loops back on itself.
  for (const auto* cell = list;; cell = cell->next) {
    if (!cell || blocks.size() >= longestList) return std::nullopt;
    if (cell->tag != 1) return blocks;
    if (!cell->value) return std::nullopt;
    ResVersionBlock block{cell->value->language, cell->value->codePage, {}};
    for (const auto* pair = cell->value->pairs;; pair = pair->next) {
      if (!pair || block.pairs.size() >= longestList) return std::nullopt;
      // Leaves only the pair loop; the finished block is then added and the outer loop goes on to
      // the next cell.
      if (pair->tag != 1) break;
      if (!pair->value) return std::nullopt;
      block.pairs.push_back({textOf(pair->value->key), textOf(pair->value->value)});
    }
    blocks.push_back(std::move(block));
  }
}

// Both arguments are checked and converted before the core generator is called, so a bad block
// list leaves the writer untouched.
exportOutcome generateVersion(const CvxResource::HEAD_VERSIONINFO* head,
                              const CvxResource::versioninfo_blocklist* blocks) {
  std::optional<ResFileWriter>& out = fileBeingWritten().writer;
  if (!out) return exportOutcome::raise(u"gen_versioninfo: no resource file is being generated");
  if (!head) return exportOutcome::raise(u"gen_versioninfo: no fixed part");
  const std::optional<std::vector<ResVersionBlock>> read = blocksOf(blocks);
  if (!read) return exportOutcome::raise(u"gen_versioninfo: the block list does not end");
  // Filled by position: the order here must follow the member order of ResVersionHead. readVersion
  // does the same in the other direction.
  const ResVersionHead fixed{head->fileVersionHigh,   head->fileVersionLow, head->productVersionHigh,
                             head->productVersionLow, head->fileFlags,      head->fileOs,
                             head->fileType,          head->fileSubtype};
  const std::optional<ResGenError> error = gen_versioninfo(*out, fixed, *read);
  return error ? exportOutcome::raise(error->text) : exportOutcome::done();
}

// Problems end in two ways: an unopened file raises an error, while an absent resource or one the
// core reader refuses makes the call fail. The output pointers are set only once everything has
// been built.
exportOutcome readVersion(int number, CvxResource::HEAD_VERSIONINFO** head,
                          CvxResource::versioninfo_blocklist** blocks) {
  locatedResource found =
      readCurrentResource(versionType, number < 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(number));
  if (!found.opened) return exportOutcome::raise(u"res_get_versioninfo: cannot load file");
  if (!found.bytes) return exportOutcome::fail();
  const std::optional<ResVersionInfo> info = res_get_versioninfo(*found.bytes);
  if (!info) return exportOutcome::fail();
  auto* fixed =
      reinterpret_cast<CvxResource::HEAD_VERSIONINFO*>(heapBytes(sizeof(CvxResource::HEAD_VERSIONINFO)));
  *fixed = {info->head.fileVersionHigh,   info->head.fileVersionLow, info->head.productVersionHigh,
            info->head.productVersionLow, info->head.fileFlags,      info->head.fileOs,
            info->head.fileType,          info->head.fileSubtype};
  // Both lists grow at the tail. The last cell is an end cell made with 2; an element turns it
  // into a tag 1 cell and hangs a new end cell behind it. Two blocks thus make three cells, and no
  // blocks leave one end cell, the form blocksOf accepts.
  auto* list = heapCell<CvxResource::versioninfo_blocklist>(2);
  auto* at = list;
  for (const ResVersionBlock& block : info->blocks) {
    auto* record =
        static_cast<CvxResource::versioninfo_block*>(heapRecord(sizeof(CvxResource::versioninfo_block)));
    record->language = block.language;
    record->codePage = block.codePage;
    auto* pairs = heapCell<CvxResource::versioninfo_pairlist>(2);
    // The record takes the first cell now, because `pairs` moves on to the tail as pairs are
    // added.
    record->pairs = pairs;
    for (const ResVersionPair& pair : block.pairs) {
      auto* entry =
          static_cast<CvxResource::versioninfo_pair*>(heapRecord(sizeof(CvxResource::versioninfo_pair)));
      entry->key = heapText(pair.key);
      entry->value = heapText(pair.value);
      pairs->tag = 1;
      pairs->value = entry;
      auto* next = heapCell<CvxResource::versioninfo_pairlist>(2);
      pairs->next = next;
      pairs = next;
    }
    at->tag = 1;
    at->value = record;
    auto* next = heapCell<CvxResource::versioninfo_blocklist>(2);
    at->next = next;
    at = next;
  }
  // Either output may be null when the caller does not want that part.
  if (head) *head = fixed;
  if (blocks) *blocks = list;
  return exportOutcome::done();
}

// Patches a copy of the file in memory and writes it back only when the core found and changed the
// stamp. An unreadable file, a refused patch and a failed rewrite all give 0.
int patchStamp(const char16_t* fileName, const char16_t* key, const char16_t* value) {
  const std::u16string name = textOf(fileName);
  std::optional<std::vector<std::uint8_t>> file = readResourceFile(name);
  if (!file || !update_timeinfo(*file, textOf(key), textOf(value))) return 0;
  return rewriteResourceFile(name, *file) ? 1 : 0;
}

} // namespace
} // namespace cvx::rtool

namespace CvxResource {

// generateVersion has returned, and its local vectors are destroyed, before settle acts on the
// outcome; the exports that use settle all keep this order.
void CVX_XGI_STDCALL gen_versioninfo(const HEAD_VERSIONINFO* head, const versioninfo_blocklist* blocks) {
  cvx::rtool::settle(cvx::rtool::generateVersion(head, blocks));
}

void CVX_XGI_STDCALL res_get_versioninfo(int number, HEAD_VERSIONINFO** head,
                                         versioninfo_blocklist** blocks) {
  cvx::rtool::settle(cvx::rtool::readVersion(number, head, blocks));
}

// Unlike the other two exports this one does not go through settle: the caller learns of a failure
// from the false result alone.
int CVX_XGI_STDCALL update_timeinfo(const char16_t* fileName, const char16_t* key, const char16_t* value) {
  return static_cast<int>(cvx::runtime::toLanguageBoolean(cvx::rtool::patchStamp(fileName, key, value) != 0));
}

} // namespace CvxResource
