// Exports over B+trees and their selectors: creating and deleting trees, inserting and deleting
// keys, statistics, opening, copying and closing selectors, searching and walking. Keys and tree
// names are UTF-16 texts in both engines; the 8-bit engine converts them with its code page.
#include "cvxchain/callOutcome.h"
#include "cvxchain/engineAccess.h"
#include "cvxchain/exportTable.h"
#include "cvxchain/termCodec.h"
#include "runtimeCore/languageBoolean.h"

#include <iterator>

namespace cvx::chain::exports {
namespace {

// Runs the B+tree operations of both engines through shared templates, with S choosing the engine.
// The database work is done in a lambda under settle and guarded, and outputs are written after
// settle returns, so a failed call leaves them alone. Creating, opening or copying yields a
// selector, which searches and walks then take; keyCurrent reads the key and ref at its position.
// The key text waits in this per-thread string because heapText may raise through the kernel, and
// no string object may then be alive in the frame.
thread_local std::u16string currentKey;

template <class S>
void createTree(typename S::handle h, const char16_t* name, std::int32_t* selector, std::int32_t keyLength,
                std::int32_t order, bool duplicates) {
  std::int32_t made = 0;
  settle(guarded([&] {
    // The name is converted inside the guarded lambda, so a bad text or a failed conversion ends
    // the call in the same way as an error from btCreate.
    made = S::at(h).btCreate(S::engine().units(textArgument(name)), keyLength, order, duplicates);
    return true;
  }));
  *selector = made;
}
template <class S>
void CVX_STDCALL btCreate5(typename S::handle h, const char16_t* name, std::int32_t* selector,
                           std::int32_t keyLength, std::int32_t order) {
  // This form has no argument for duplicates and passes true, so its trees are made as btCreate6
  // makes them when the caller asks for duplicates.
  createTree<S>(h, name, selector, keyLength, order, true);
}
template <class S>
void CVX_STDCALL btCreate6(typename S::handle h, const char16_t* name, std::int32_t* selector,
                           std::int32_t keyLength, std::int32_t order, runtime::languageBoolean duplicates) {
  // The language's boolean is a type of its own and is translated by isLanguageTrue instead of
  // being used as a C++ condition.
  createTree<S>(h, name, selector, keyLength, order, runtime::isLanguageTrue(duplicates));
}

template <class S> void CVX_STDCALL btDelete(typename S::handle h, const char16_t* name) {
  settle(guarded([&] {
    // Takes the tree's name, as creating and opening do, and not a selector.
    S::at(h).btDelete(S::engine().units(textArgument(name)));
    return true;
  }));
}

template <class S>
void CVX_STDCALL btStatistics(typename S::handle h, std::int32_t selector, std::uint32_t* keyCount,
                              std::uint32_t* nodeCount, std::uint32_t* depth, std::uint32_t* keyLength,
                              std::uint32_t* order, std::uint32_t* nodeSize) {
  treeStatistics s{};
  settle(guarded([&] {
    s = S::at(h).btStatistics(selector);
    return true;
  }));
  *keyCount = s.keyCount;
  *nodeCount = s.nodeCount;
  *depth = s.depth;
  *keyLength = s.keyLength;
  *order = s.order;
  *nodeSize = s.nodeSize;
}

template <class S, bool insert>
void CVX_STDCALL keyChange(typename S::handle h, std::int32_t selector, const char16_t* key, std::int32_t r) {
  settle(guarded([&] {
    database& db = S::at(h);
    const unitString units = S::engine().units(textArgument(key));
    // insert is fixed for each instantiation, so KeyInsert and KeyDelete share the conversion of
    // the key and differ only in this branch. Deleting passes r too, so the entry is named by key
    // and ref together and not by the key alone.
    if (insert)
      db.keyInsert(selector, units, r);
    else
      db.keyDelete(selector, units, r);
    return true;
  }));
}

template <class S>
void CVX_STDCALL btOpen(typename S::handle h, const char16_t* name, std::int32_t* selector) {
  std::int32_t opened = 0;
  settle(guarded([&] {
    opened = S::at(h).btOpen(S::engine().units(textArgument(name)));
    return true;
  }));
  *selector = opened;
}

template <class S> void CVX_STDCALL btClose(typename S::handle h, std::int32_t selector) {
  settle(guarded([&] {
    // Ends the selector only; the database stays open under its handle.
    S::at(h).btClose(selector);
    return true;
  }));
}

template <class S>
void CVX_STDCALL btCopySelector(typename S::handle h, std::int32_t selector, std::int32_t* copy) {
  std::int32_t made = 0;
  settle(guarded([&] {
    made = S::at(h).btCopySelector(selector);
    return true;
  }));
  *copy = made;
}

template <class S>
void CVX_STDCALL keySearchIn(typename S::handle h, std::int32_t selector, const char16_t* key,
                             std::int32_t r) {
  settle(guarded([&] {
    database& db = S::at(h);
    // The caller supplies the ref, so the one found is dropped and only its presence counts: a
    // value makes the call succeed, an empty result makes it fail. Whether the ref matches is left
    // to keySearch, as nothing is compared here.
    return db.keySearch(selector, S::engine().units(textArgument(key)), r).has_value();
  }));
}

template <class S>
void CVX_STDCALL keySearchOut(typename S::handle h, std::int32_t selector, const char16_t* key,
                              std::int32_t* out) {
  std::optional<std::int32_t> found;
  settle(guarded([&] {
    database& db = S::at(h);
    // Passes 0 where keySearchIn passes the caller's ref, because here the ref is the answer and
    // not part of the question.
    found = db.keySearch(selector, S::engine().units(textArgument(key)), 0);
    // False for a key that is not found keeps settle from returning, and this is what makes
    // reading *found below valid without a test.
    return found.has_value();
  }));
  *out = *found;
}

// Used as a template argument of keyWalk, so that the four walking exports, which have the same
// signature, each get a function and an address of their own.
enum class walk { first, last, next, previous };

template <class S, walk step>
void CVX_STDCALL keyWalk(typename S::handle h, std::int32_t selector, std::int32_t* out) {
  std::optional<std::int32_t> found;
  settle(guarded([&] {
    database& db = S::at(h);
    // step is a constant of the instantiation, so exactly one of these four lines acts. keyWalk<S,
    // next>, for example, calls keyNext alone.
    if (step == walk::first) found = db.keyFirst(selector);
    if (step == walk::last) found = db.keyLast(selector);
    if (step == walk::next) found = db.keyNext(selector);
    if (step == walk::previous) found = db.keyPrev(selector);
    // When there is no key in the asked direction the result is empty and the call fails, which is
    // how a caller's loop over keyNext ends. As in keySearchOut, *found is read only after
    // success.
    return found.has_value();
  }));
  *out = *found;
}

template <class S>
void CVX_STDCALL keyCurrent(typename S::handle h, std::int32_t selector, char16_t** key, std::int32_t* out) {
  std::int32_t r = 0;
  settle(guarded([&] {
    auto current = S::at(h).keyCurrent(selector);
    // Leaves before currentKey is assigned. The text of an earlier call may remain there, but it
    // is not handed out, since settle does not return on false.
    if (!current) return false;
    // The text has to outlive the lambda, whose own objects are gone by the time heapText makes
    // the caller's copy. The next call on this thread overwrites the string, but not the copies
    // already given out.
    currentKey = S::engine().text(current->first);
    r = current->second;
    return true;
  }));
  *key = heapText(currentKey);
  *out = r;
}

// The function's type is lost here, so a row that pairs a function with the wrong type string
// still compiles.
template <class F> const void* address(F* function) {
  return reinterpret_cast<const void*>(function);
}

// For example, W("BtClose", "X" SLOT "H@Z") gives
// "?CVX_DB_BtClose@chainDB@@YGXPAPAUFILEDESCR@1@H@Z", a void stdcall function of a slot and an
// int.
#define W(name, types) "?CVX_DB_" name "@chainDB@@YG" types
#define N(name, types) "?CVX_DB8_" name "@chainDB8@@YG" types
#define SLOT "PAPAUFILEDESCR@1@"

using S = wideSide;
using E = narrowSide;
using enum walk;

// The wide BtStatistics writes its six outputs as "PAI11111", the first in full and five repeats
// of parameter 1, since the slot is 0 and the single letter H is not counted. The 8-bit row has no
// slot before them, so its repeats are 0. The bare names first, last, next and previous come from
// the using enum line above.
const ChainExport entries[] = {
    {W("BtCreate5", "X" SLOT "PBGPAHHH@Z"), address(&btCreate5<S>)},
    {W("BtCreate6", "X" SLOT "PBGPAHHHW4boolean@_builtIn_class@@@Z"), address(&btCreate6<S>)},
    {W("BtDelete", "X" SLOT "PBG@Z"), address(&btDelete<S>)},
    {W("BtStatistics", "X" SLOT "HPAI11111@Z"), address(&btStatistics<S>)},
    {W("KeyInsert", "X" SLOT "HPBGH@Z"), address(&keyChange<S, true>)},
    {W("KeyDelete", "X" SLOT "HPBGH@Z"), address(&keyChange<S, false>)},
    {W("BtOpen", "X" SLOT "PBGPAH@Z"), address(&btOpen<S>)},
    {W("BtClose", "X" SLOT "H@Z"), address(&btClose<S>)},
    {W("BtCopySelector", "X" SLOT "HPAH@Z"), address(&btCopySelector<S>)},
    {W("KeySearch_i", "X" SLOT "HPBGH@Z"), address(&keySearchIn<S>)},
    {W("KeySearch_o", "X" SLOT "HPBGPAH@Z"), address(&keySearchOut<S>)},
    {W("KeyFirst", "X" SLOT "HPAH@Z"), address(&keyWalk<S, first>)},
    {W("KeyLast", "X" SLOT "HPAH@Z"), address(&keyWalk<S, last>)},
    {W("KeyNext", "X" SLOT "HPAH@Z"), address(&keyWalk<S, next>)},
    {W("KeyPrev", "X" SLOT "HPAH@Z"), address(&keyWalk<S, previous>)},
    {W("KeyCurrent", "X" SLOT "HPAPAGPAH@Z"), address(&keyCurrent<S>)},

    {N("BtCreate5", "XIPBGPAHHH@Z"), address(&btCreate5<E>)},
    {N("BtCreate6", "XIPBGPAHHHW4boolean@_builtIn_class@@@Z"), address(&btCreate6<E>)},
    {N("BtDelete", "XIPBG@Z"), address(&btDelete<E>)},
    {N("BtStatistics", "XIHPAI00000@Z"), address(&btStatistics<E>)},
    {N("KeyInsert", "XIHPBGH@Z"), address(&keyChange<E, true>)},
    {N("KeyDelete", "XIHPBGH@Z"), address(&keyChange<E, false>)},
    {N("BtOpen", "XIPBGPAH@Z"), address(&btOpen<E>)},
    {N("BtClose", "XIH@Z"), address(&btClose<E>)},
    {N("BtCopySelector", "XIHPAH@Z"), address(&btCopySelector<E>)},
    {N("KeySearch_i", "XIHPBGH@Z"), address(&keySearchIn<E>)},
    {N("KeySearch_o", "XIHPBGPAH@Z"), address(&keySearchOut<E>)},
    {N("KeyFirst", "XIHPAH@Z"), address(&keyWalk<E, first>)},
    {N("KeyLast", "XIHPAH@Z"), address(&keyWalk<E, last>)},
    {N("KeyNext", "XIHPAH@Z"), address(&keyWalk<E, next>)},
    {N("KeyPrev", "XIHPAH@Z"), address(&keyWalk<E, previous>)},
    {N("KeyCurrent", "XIHPAPAGPAH@Z"), address(&keyCurrent<E>)},
};

} // namespace

// Points at the static array, which outlives the sorted copy's construction; the count is taken
// from the array itself.
exportGroup treeExports() {
  return {entries, static_cast<std::uint32_t>(std::size(entries))};
}

} // namespace cvx::chain::exports
