// Exports that make, open, copy, close and delete databases, and those about a whole open
// database: flush, change flags, retries, space, ref reuse, transactions and the 8-bit engine's
// code page. The UTF-16 engine hands out slots, the 8-bit engine registers the caller's number.
#include "cvxchain/callOutcome.h"
#include "cvxchain/engineAccess.h"
#include "cvxchain/exportTable.h"

#include <iterator>

namespace cvx::chain::exports {
namespace {

using openMode = database::openMode;

// ---- the UTF-16 engine's slots ----

template <class Make> void intoNewSlot(void*** out, Make make) {
  settle(guarded([&] {
    // Tested before a slot is taken, so this failure has nothing to undo.
    if (!out) raise(notOpenDb);
    wideSide::handle slot = wideSide::takeSlot();
    *out = slot;
    // The slot is already taken when make runs. If make or fill throws, the slot is given back and
    // the exception goes on to guarded, so a failed create or open keeps no slot.
    try {
      wideSide::fill(slot, make());
    } catch (...) {
      wideSide::giveBack(slot);
      throw;
    }
    return true;
  }));
}

void CVX_STDCALL wideCreate(void*** out, const char16_t* name, std::uint8_t place) {
  // textArgument runs inside the lambda, which intoNewSlot calls under guarded, so a failure to
  // convert the name is handled like one of the engine and also gives the slot back.
  intoNewSlot(out, [&] { return wideEngine().create(textArgument(name), place); });
}
// The mode is a template argument because the caller has no parameter for it: the three exports
// Open, OpenRead and OpenInvalid have the same signature and differ only in the instantiation the
// table names.
template <openMode mode> void CVX_STDCALL wideOpen(void*** out, const char16_t* name, std::uint8_t place) {
  intoNewSlot(out, [&] { return wideEngine().open(textArgument(name), place, mode); });
}
void CVX_STDCALL wideOpenShare(void*** out, const char16_t* name, std::uint8_t accessMode,
                               std::uint8_t shareMode) {
  useRunTimeRandom();
  intoNewSlot(out, [&] { return wideEngine().openShare(textArgument(name), accessMode, shareMode); });
}
void CVX_STDCALL wideClose(void** slot) {
  settle(guarded([&] {
    // A null handle or an empty slot counts as nothing to close and succeeds. The argument
    // empty(slot) is evaluated before close starts, so close works on what empty returned and not
    // through the slot.
    if (slot && *slot) wideEngine().close(wideSide::empty(slot));
    return true;
  }));
}

// ---- the 8-bit engine's numbers ----

template <class Make> void underNumber(std::uint32_t number, Make make) {
  settle(guarded([&] {
    // Stands outside the try on purpose of ownership: if reserve itself throws, release is not
    // called for a number that this call did not get.
    narrowEngine().reserve(number);
    // From here the number is held by this call. A throw from make or adoptAt releases it before
    // the exception goes on, so the caller can use the same number again.
    try {
      narrowEngine().adoptAt(number, make());
    } catch (...) {
      narrowEngine().release(number);
      throw;
    }
    return true;
  }));
}

void CVX_STDCALL narrowCreate(std::uint32_t number, const char16_t* name, std::uint8_t place) {
  underNumber(number, [&] { return narrowEngine().create(textArgument(name), place); });
}
template <openMode mode>
void CVX_STDCALL narrowOpen(std::uint32_t number, const char16_t* name, std::uint8_t place) {
  underNumber(number, [&] { return narrowEngine().open(textArgument(name), place, mode); });
}
void CVX_STDCALL narrowOpenShare(std::uint32_t number, const char16_t* name, std::uint8_t accessMode,
                                 std::uint8_t shareMode) {
  useRunTimeRandom();
  underNumber(number, [&] { return narrowEngine().openShare(textArgument(name), accessMode, shareMode); });
}
void CVX_STDCALL narrowClose(std::uint32_t number) {
  settle(guarded([&] {
    // The result is not used. The call comes first so that a number which at rejects never reaches
    // take.
    narrowSide::at(number);
    narrowEngine().close(narrowEngine().take(number));
    return true;
  }));
}
void CVX_STDCALL narrowSetRetry(std::uint32_t number, std::int32_t delay, std::int32_t count) {
  settle(guarded([&] {
    narrowSide::at(number).setRetry(delay, count);
    return true;
  }));
}
void CVX_STDCALL wideSetRetry(void** slot, std::int32_t delay, std::int32_t count) {
  settle(guarded([&] {
    // Passes false as the second argument of at, where narrowSetRetry leaves the default. A common
    // template over S, as flush has, would have to keep this difference.
    wideSide::at(slot, false).setRetry(delay, count);
    return true;
  }));
}

// The page is held by the engine and not under a database number, so one setting serves the whole
// 8-bit engine. Neither this function nor getCodePage goes through settle and guarded.
void CVX_STDCALL setCodePage(std::uint32_t page) {
  narrowEngine().setCodePage(page);
}
std::uint32_t CVX_STDCALL getCodePage() {
  return narrowEngine().codePage();
}

// ---- both engines ----

template <class S> void CVX_STDCALL load(const char16_t* fileName, const char16_t* memoryName) {
  settle(guarded([&] {
    S::engine().load(textArgument(fileName), textArgument(memoryName));
    return true;
  }));
}
template <class S> void CVX_STDCALL copy(typename S::handle h, const char16_t* name, std::uint8_t place) {
  settle(guarded([&] {
    // The handle names the source, which must be open for at to find it, while name and place
    // describe the copy. The copy gets no slot or number here.
    S::engine().copy(S::at(h), textArgument(name), place);
    return true;
  }));
}
template <class S> void CVX_STDCALL remove(const char16_t* name, std::uint8_t place) {
  settle(guarded([&] {
    // Works by name and place through the engine, so it takes no handle and looks up no open
    // database.
    S::engine().remove(textArgument(name), place);
    return true;
  }));
}
template <class S> void CVX_STDCALL flush(typename S::handle h) {
  settle(guarded([&] {
    S::at(h).flush();
    return true;
  }));
}
template <class S> void CVX_STDCALL updated(typename S::handle h) {
  // The answer itself is the outcome: true returns to the caller as success, false makes the call
  // fail. There is no output argument, unlike in statistics.
  settle(guarded([&] { return S::at(h).updated(); }));
}
template <class S> void CVX_STDCALL btUpdated(typename S::handle h, std::int32_t selector) {
  settle(guarded([&] { return S::at(h).btUpdated(selector); }));
}
template <class S>
void CVX_STDCALL statistics(typename S::handle h, std::uint32_t* termCount, std::uint32_t* memoryBytes,
                            std::uint32_t* usedBytes, std::uint32_t* freeBytes) {
  // Kept outside the lambda so that the four outputs are written after settle has returned. A call
  // that fails or raises leaves the caller's variables as they were.
  spaceStatistics s{};
  settle(guarded([&] {
    s = S::at(h).statistics();
    return true;
  }));
  *termCount = s.termCount;
  *memoryBytes = s.memoryBytes;
  *usedBytes = s.usedBytes;
  *freeBytes = s.freeBytes;
}
template <class S> void CVX_STDCALL garbageCollect(typename S::handle h) {
  settle(guarded([&] {
    S::at(h).garbageCollect();
    return true;
  }));
}
template <class S> void CVX_STDCALL reUseRef(typename S::handle h, std::int32_t reuse) {
  settle(guarded([&] {
    // Any nonzero value turns reuse on, so 1 and -1 act alike and 0 turns it off.
    S::at(h).reuseRefs(reuse != 0);
    return true;
  }));
}
template <class S> void CVX_STDCALL beginTransaction(typename S::handle h, std::uint8_t mode) {
  settle(guarded([&] {
    // The false passed to at here and in endTransaction replaces the default that flush and the
    // other calls on an open database use. Keep the two in step, since they form a pair on the
    // same handle.
    S::at(h, false).beginTransaction(mode);
    return true;
  }));
}
template <class S> void CVX_STDCALL endTransaction(typename S::handle h) {
  settle(guarded([&] {
    S::at(h, false).endTransaction();
    return true;
  }));
}

// Erases the signature so that functions of different types fit one table. After this the compiler
// can no longer compare a function with its decorated name, so whoever changes a parameter must
// change the type string too.
template <class F> const void* address(F* function) {
  return reinterpret_cast<const void*>(function);
}

// Neighbouring literals are joined at compile time: W("Flush", "X" SLOT "@Z") gives
// "?CVX_DB_Flush@chainDB@@YGXPAPAUFILEDESCR@1@@Z". YG marks a stdcall function and the X after it
// a void result.
#define W(name, types) "?CVX_DB_" name "@chainDB@@YG" types
#define N(name, types) "?CVX_DB8_" name "@chainDB8@@YG" types
// The 1 is a back reference to the second name in the decorated string, chainDB, so this reads as
// chainDB::FILEDESCR**. It holds only inside names built by W.
#define SLOT "PAPAUFILEDESCR@1@"

using S = wideSide;
using E = narrowSide;

// A digit among the parameter types repeats an earlier parameter whose code is longer than one
// letter. In the wide Statistics the slot is 0 and PAI is 1, so "PAI111" means four unsigned int
// pointers. In the 8-bit one the number is the single letter I, which is not counted, so the same
// four are "PAI000". The order of rows is free, because the whole table is sorted later.
const ChainExport entries[] = {
    {W("Create", "XPAPAPAUFILEDESCR@1@PBGE@Z"), address(&wideCreate)},
    {W("Open", "XPAPAPAUFILEDESCR@1@PBGE@Z"), address(&wideOpen<openMode::normal>)},
    {W("OpenRead", "XPAPAPAUFILEDESCR@1@PBGE@Z"), address(&wideOpen<openMode::readOnly>)},
    {W("OpenInvalid", "XPAPAPAUFILEDESCR@1@PBGE@Z"), address(&wideOpen<openMode::invalidAccepted>)},
    {W("OpenShare", "XPAPAPAUFILEDESCR@1@PBGEE@Z"), address(&wideOpenShare)},
    {W("Load", "XPBG0@Z"), address(&load<S>)},
    {W("Copy", "X" SLOT "PBGE@Z"), address(&copy<S>)},
    {W("Close", "X" SLOT "@Z"), address(&wideClose)},
    {W("Delete", "XPBGE@Z"), address(&remove<S>)},
    {W("Flush", "X" SLOT "@Z"), address(&flush<S>)},
    {W("Updated", "X" SLOT "@Z"), address(&updated<S>)},
    {W("BtUpdated", "X" SLOT "H@Z"), address(&btUpdated<S>)},
    {W("SetRetry", "X" SLOT "HH@Z"), address(&wideSetRetry)},
    {W("Statistics", "X" SLOT "PAI111@Z"), address(&statistics<S>)},
    {W("GarbageCollect", "X" SLOT "@Z"), address(&garbageCollect<S>)},
    {W("ReUseRef", "X" SLOT "H@Z"), address(&reUseRef<S>)},
    {W("BeginTransaction", "X" SLOT "E@Z"), address(&beginTransaction<S>)},
    {W("EndTransaction", "X" SLOT "@Z"), address(&endTransaction<S>)},

    {N("Create", "XIPBGE@Z"), address(&narrowCreate)},
    {N("Open", "XIPBGE@Z"), address(&narrowOpen<openMode::normal>)},
    {N("OpenRead", "XIPBGE@Z"), address(&narrowOpen<openMode::readOnly>)},
    {N("OpenInvalid", "XIPBGE@Z"), address(&narrowOpen<openMode::invalidAccepted>)},
    {N("OpenShare", "XIPBGEE@Z"), address(&narrowOpenShare)},
    {N("Load", "XPBG0@Z"), address(&load<E>)},
    {N("Copy", "XIPBGE@Z"), address(&copy<E>)},
    {N("Close", "XI@Z"), address(&narrowClose)},
    {N("Delete", "XPBGE@Z"), address(&remove<E>)},
    {N("Flush", "XI@Z"), address(&flush<E>)},
    {N("Updated", "XI@Z"), address(&updated<E>)},
    {N("BtUpdated", "XIH@Z"), address(&btUpdated<E>)},
    {N("SetRetry", "XIHH@Z"), address(&narrowSetRetry)},
    {N("Statistics", "XIPAI000@Z"), address(&statistics<E>)},
    {N("GarbageCollect", "XI@Z"), address(&garbageCollect<E>)},
    {N("ReUseRef", "XIH@Z"), address(&reUseRef<E>)},
    {N("BeginTransaction", "XIE@Z"), address(&beginTransaction<E>)},
    {N("EndTransaction", "XI@Z"), address(&endTransaction<E>)},
    {N("SetCodePage", "XI@Z"), address(&setCodePage)},
    {N("GetCodePage", "IXZ"), address(&getCodePage)},
};

} // namespace

// Hands out the static array itself, so the caller must not free it. The count follows the array
// when rows are added or removed.
exportGroup lifecycleExports() {
  return {entries, static_cast<std::uint32_t>(std::size(entries))};
}

} // namespace cvx::chain::exports
