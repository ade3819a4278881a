// The memory profiler (format in memoryProfiler.h). Each record is built in memory and written
// with one call under the file lock; each thread keeps its own context stack.
#include "cvxkern/memoryProfiler.h"

#include "cvxkern/errors.h"
#include "cvxkern/reclaimedBlocks.h"
#include "cvxkern/threadAllocation.h"
#include "platform/processServices.h"
#include "runtimeCore/memoryProfileFormat.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace cvx::kernel {
namespace {

namespace memoryProfile = runtime::memoryProfile;

// Turns heap events into records of one profile file that the whole process shares. memProf_Open
// creates the file, writes the header and the predefined contexts, then runs the installed
// contexts builder; memProf_Close reports the reclaimed blocks and closes it. Between the two, the
// write functions first test the profiling flag without a lock, then pass a finished record to
// write(), where profileFile is tested again under fileMutex. A failed write ends the profile,
// after which later records are dropped silently.
constexpr std::uint32_t kMemoryProfileContext = 51;

// Parallel arrays: kind[i] and value[i] form one context, outermost at index 0. Only the indexes
// below depth hold meaningful values; the rest are left uninitialized.
struct ContextStack {
  std::uint32_t kind[kMaximumProfileContexts];
  std::uint32_t value[kMaximumProfileContexts];
  std::uint32_t depth = 0;
};
thread_local ContextStack contextStack;

// Guards profileFile and the writes to it. It is not recursive, so code that holds it must call
// writeLocked; write() would lock it a second time.
std::mutex fileMutex;
int profileFile = -1;
// Read without the mutex as a cheap gate before a record is built. It is set and cleared together
// with profileFile, under fileMutex.
std::atomic<bool> profiling{false};
std::atomic<bool> recursionCheck{false};
std::atomic<ContextsBuilder> contextsBuilder{nullptr};

// The four categories described by a contexts builder.
struct Entry {
  // The address of the described functor, allocation info or type descriptor, as a 32-bit number.
  std::uint32_t key;
  std::vector<std::u16string> fields;
};
struct Category {
  std::uint32_t id;
  const char16_t* name;
  const char16_t* fieldNames[5];
  std::vector<Entry> entries;
  bool written = false;
};
// The array order differs from the ids in the last two places: object instances are at index 2
// with id 4, terms at index 3 with id 3. The builder indexes by position, while the records carry
// the id.
Category categories[] = {
    {1,
     u"Class fact",
     {u"Module name", u"File name", u"File position", u"Database name", u"Fact name"},
     {},
     false},
    {2,
     u"Object fact",
     {u"Module name", u"File name", u"File position", u"Database name", u"Fact name"},
     {},
     false},
    {4,
     u"Object instance",
     {u"Module name", u"File name", u"File position", u"Interface name", u"Class name"},
     {},
     false},
    {3, u"Term", {u"Module name", u"File name", u"File position", u"Type name", u"Scope name"}, {}, false},
};

// The caller holds fileMutex. The handle is forgotten even when closing fails, so that it is not
// closed twice, and a call with no open file does nothing.
void closeFileLocked() {
  if (profileFile < 0) return;
  if (!platform::closeOutputFile(profileFile))
    platform::debugOutput(
        "!!! API Error: Statistics::CloseHandle. rc=" + std::to_string(platform::lastSystemError()) + "\n");
  profileFile = -1;
  profiling = false;
  detail::noteMemoryProfiling(false);
}

void writeLocked(const std::vector<std::uint32_t>& words) {
  if (profileFile < 0) return;
  if (platform::writeOutputFile(profileFile, words.data(), words.size() * 4)) return;
  platform::debugOutput(
      "!!! API Error: Statistics::writeBuffer. rc=" + std::to_string(platform::lastSystemError()) + "\n");
  // Contexts opened for the failed profile mean nothing to a later one. Only the calling thread's
  // stack can be reset here, since the stacks are thread-local.
  contextStack.depth = 0;
  closeFileLocked();
}

void write(memoryProfile::record record) {
  std::lock_guard lock(fileMutex);
  writeLocked(record.finish());
}

// Unpacks the line from the bits above the low 12 and the column from the low 12: 0x5007 gives
// "5:7". A null position gives "0:0".
std::u16string positionText(const TFullCursor* position) {
  std::uint32_t packed = position ? position->packedPosition : 0;
  std::string text = std::to_string(packed >> 12) + ":" + std::to_string(packed & 0xFFF);
  return std::u16string(text.begin(), text.end());
}

// The order of the pushes must match fieldNames in the category table: module, file, position,
// then the two names.
void addFields(Entry& entry, const char16_t* module, const TFullCursor* position, const char16_t* third,
               const char16_t* fourth) {
  if (module) entry.fields.emplace_back(module);
  if (position && position->fileName) entry.fields.emplace_back(position->fileName);
  entry.fields.push_back(positionText(position));
  entry.fields.emplace_back(third ? third : u"");
  entry.fields.emplace_back(fourth ? fourth : u"");
}

class Builder final : public IPredefinedContextsBuilder {
public:
  void CVX_STDCALL addFact(std::uint32_t category, const void* functor, const char16_t* factName,
                           const TFullCursor* position, const char16_t* databaseName,
                           const char16_t* moduleName) override {
    if (category != 1 && category != 2) return;
    Entry entry{static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(functor)), {}};
    // The database name goes before the fact name, the reverse of their order in the parameters,
    // because the category lists its fields that way. The other two operations swap their names
    // likewise.
    addFields(entry, moduleName, position, databaseName, factName);
    auto& list = categories[category - 1].entries;
    // Inserting at the front means that the entry added last is written first.
    list.insert(list.begin(), std::move(entry));
  }
  void CVX_STDCALL addObjectInstance(const void* info, const char16_t* className, const TFullCursor* position,
                                     const char16_t* interfaceName, const char16_t* moduleName) override {
    Entry entry{static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(info)), {}};
    addFields(entry, moduleName, position, interfaceName, className);
    categories[2].entries.insert(categories[2].entries.begin(), std::move(entry));
  }
  void CVX_STDCALL addTerm(const void* type, const char16_t* scopeName, const TFullCursor* position,
                           const char16_t* typeName, const char16_t* moduleName) override {
    Entry entry{static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(type)), {}};
    addFields(entry, moduleName, position, typeName, scopeName);
    categories[3].entries.insert(categories[3].entries.begin(), std::move(entry));
  }
};

// Collects all the entries from the builder first, then writes them category by category, with a
// definition ahead of its entries. The caller must not hold fileMutex, because write() takes it
// for each record.
void runBuilder(ContextsBuilder builder) {
  if (!builder) return;
  for (auto& category : categories) category.entries.clear();
  // Allocations recorded on this thread while the builder runs are attributed to this context
  // rather than to the code that opened the profile.
  std::uint32_t depth = memProf_ContextOpen(kMemoryProfileContext, 0);
  Builder object;
  builder(&object);
  for (auto& category : categories) {
    if (category.entries.empty()) continue;
    if (!category.written) {
      memoryProfile::record definition(memoryProfile::definitionRecord);
      definition.word(category.id);
      definition.text(category.name);
      for (const char16_t* field : category.fieldNames) definition.text(field);
      write(std::move(definition));
      category.written = true;
    }
    for (const auto& entry : category.entries) {
      memoryProfile::record record(memoryProfile::entryRecord);
      record.word(category.id);
      record.word(entry.key);
      for (const auto& field : entry.fields) record.text(field);
      write(std::move(record));
    }
    category.entries.clear();
  }
  memProf_ContextClose(depth);
}

} // namespace

void CVX_STDCALL memProf_Open(const char16_t* fileName) {
  if (!IsMemoryProfilingON()) detail::forgetProfiledBlocks(); // left by a profile that ended on an error
  {
    std::lock_guard lock(fileMutex);
    // A second open while a file is in use leaves the running profile as it is. This return and
    // the one after a failed creation leave the whole function, so the builder does not run
    // either.
    if (profileFile >= 0 || !fileName) return;
    contextStack.depth = 0;
    int file = platform::createOutputFile(fileName);
    if (file < 0) {
      platform::debugOutput(
          "!!! API Error: Statistics::CreateFile. rc=" + std::to_string(platform::lastSystemError()) + "\n");
      return;
    }
    profileFile = file;
    profiling = true;
    detail::noteMemoryProfiling(true);
    memoryProfile::record header(memoryProfile::headerRecord);
    header.word(memoryProfile::formatVersion);
    // The lock is already held, hence writeLocked. If this write fails, the file is closed and the
    // definitions below are discarded by the test of profileFile.
    writeLocked(header.finish());
    for (const auto& context : memoryProfile::predefinedContexts()) {
      memoryProfile::record definition(memoryProfile::definitionRecord);
      definition.word(context.id);
      definition.text(context.name);
      writeLocked(definition.finish());
    }
  }
  // Runs after the block above has released fileMutex; inside it, the first write() would
  // deadlock.
  runBuilder(contextsBuilder.load());
}

void CVX_STDCALL memProf_Close() {
  // The reclaimed blocks are reported while the file is still open and before the lock is taken,
  // since records written through write() need the mutex themselves.
  if (IsMemoryProfilingON()) detail::reportReclaimedBlocks();
  detail::forgetProfiledBlocks();
  std::lock_guard lock(fileMutex);
  contextStack.depth = 0;
  closeFileLocked();
}

// Relaxed order is enough because the answer is only a hint: writeLocked decides under the lock,
// so a record built while another thread closes the file is dropped.
bool IsMemoryProfilingON() {
  return profiling.load(std::memory_order_relaxed);
}
bool IsMemoryProfilingDeep() {
  return contextStack.depth > 0;
}
std::uint32_t memProf_ContextDepth() {
  return contextStack.depth;
}

// Returns the depth before the push, which the caller hands back to memProf_ContextClose. With two
// contexts open, the new one goes to index 2, the result is 2 and the depth becomes 3; closing
// with 2 removes it again.
std::uint32_t CVX_STDCALL memProf_ContextOpen(std::uint32_t kind, std::uint32_t value) {
  ContextStack& stack = contextStack;
  if (!IsMemoryProfilingON()) return stack.depth;
  // Compares the new pair with every open one, so both kind and value must match to count as
  // recursion. The cost grows with the depth, and the check is off by default.
  if (recursionCheck.load())
    for (std::uint32_t i = 0; i < stack.depth; ++i)
      if (stack.kind[i] == kind && stack.value[i] == value) RunTimeError(kernelError::profileRecursion);
  if (stack.depth < kMaximumProfileContexts) {
    stack.kind[stack.depth] = kind;
    stack.value[stack.depth] = value;
    return stack.depth++;
  }
  // With 100 contexts open nothing is pushed. The depth returned normally equals the current one,
  // so the matching close changes nothing and the outer contexts stay.
  memoryProfile::record full(memoryProfile::stackFullRecord);
  full.word(1);
  write(std::move(full));
  return stack.depth;
}

// Cuts the stack back to the given depth, which also drops inner contexts that were left open. It
// never raises the depth, so a value from an open that pushed nothing is harmless.
void CVX_STDCALL memProf_ContextClose(std::uint32_t depth) {
  if (IsMemoryProfilingON() && depth < contextStack.depth) contextStack.depth = depth;
}

void CVX_STDCALL setRecursiveContextCheck(int on) {
  recursionCheck = on != 0;
}

// The record has two words plus two for each open context: with two contexts it carries 6 words,
// with a full stack 202.
void CVX_STDCALL memProf_WriteAlloc(const void* block, std::uint32_t size) {
  if (!IsMemoryProfilingON()) return;
  const ContextStack& stack = contextStack;
  memoryProfile::record record(memoryProfile::allocationRecord);
  record.word(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(block)));
  record.word(size);
  for (std::uint32_t i = 0; i < stack.depth; ++i) {
    record.word(stack.kind[i]);
    record.word(stack.value[i]);
  }
  write(std::move(record));
}

void CVX_STDCALL memProf_WriteDeAlloc(const void* block) {
  if (!IsMemoryProfilingON()) return;
  memoryProfile::record record(memoryProfile::freeRecord);
  record.word(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(block)));
  write(std::move(record));
}

void CVX_STDCALL memProf_WriteBookMark(const char16_t* text) {
  if (!IsMemoryProfilingON() || !text) return;
  // Blocks already reclaimed are reported first, so that their records stand before the bookmark
  // in the file.
  detail::reportReclaimedBlocks();
  memoryProfile::record record(memoryProfile::bookmarkRecord);
  record.text(text);
  write(std::move(record));
}

// Writes one definition, then one record for each entry. Each record takes the lock separately, so
// records of other threads may fall between them.
void CVX_STDCALL memProf_WriteContextDefine(std::uint32_t id, const char16_t* name,
                                            const ProfileListCell* fieldNames,
                                            const ProfileListCell* entries) {
  if (!IsMemoryProfilingON()) return;
  memoryProfile::record definition(memoryProfile::definitionRecord);
  definition.word(id);
  definition.text(name ? name : u"");
  for (const ProfileListCell* cell = fieldNames; cell && cell->functor == 1; cell = cell->tail)
    definition.text(static_cast<const char16_t*>(cell->element));
  write(std::move(definition));
  for (const ProfileListCell* cell = entries; cell && cell->functor == 1; cell = cell->tail) {
    const auto* entry = static_cast<const ProfileContextEntry*>(cell->element);
    memoryProfile::record record(memoryProfile::entryRecord);
    record.word(id);
    record.word(entry->key);
    for (const ProfileListCell* text = entry->texts; text && text->functor == 1; text = text->tail)
      record.text(static_cast<const char16_t*>(text->element));
    write(std::move(record));
  }
}

// Only stores the builder; it runs at the next successful memProf_Open. Null means that no builder
// runs.
void CVX_STDCALL memProf_SetContextsBuilder(ContextsBuilder builder) {
  contextsBuilder = builder;
}

// Runs the given builder at once, without storing it, and only into a profile that is already
// open.
void CVX_STDCALL memProf_OnModuleLoad(ContextsBuilder builder) {
  if (IsMemoryProfilingON()) runBuilder(builder);
}

} // namespace cvx::kernel
