// Exports over chains and terms: insertion (front, back, after a ref), reading by ref, walking,
// deleting a term or a chain, replacing a term, and the text form of refs. Terms are turned into
// binaries before the engine runs and rebuilt after it returned (termCodec.h).
#include "cvxchain/callOutcome.h"
#include "cvxchain/engineAccess.h"
#include "cvxchain/exportTable.h"
#include "cvxchain/termCodec.h"

#include <iterator>

namespace cvx::chain::exports {
namespace {

using runtime::rTypeLibrary;

// Where a term read from the database waits for the run time: it outlives the engine's call
// without holding an object in the frames that the run time may unwind.
thread_local binary readTerm;
// Filled by convertRef2Str inside the guarded call and read after it. As with readTerm, no string
// object is then left in a frame that an unwinding kernel call could skip.
thread_local std::u16string returnedText;

// Asks for the database's term form in a guarded call of its own, because serialise needs the
// answer before the engine's real work starts. A bad handle is therefore raised here, before the
// term is looked at.
template <class S> bool olderFormOf(typename S::handle h) {
  bool older = false;
  settle(guarded([&] {
    older = usesOlderForm(S::at(h));
    return true;
  }));
  return older;
}

enum class insertion { front, back, after };

// Common body of the three insertions. The order matters: the term is serialised first, the engine
// then works inside guarded, and *out is written only once settle has returned, so a failed
// insertion leaves the caller's variable untouched.
template <class S, insertion where>
void insertTerm(const rTypeLibrary* library, typename S::handle h, const char16_t* chain, std::int32_t after,
                void* term, std::int32_t* out) {
  // Term pointers travel as 32-bit words, so this cast ties the code to a 32-bit build.
  const termData data = serialise(library, reinterpret_cast<std::uint32_t>(term), olderFormOf<S>(h));
  ref made = 0;
  settle(guarded([&] {
    database& db = S::at(h);
    const unitString name = S::engine().units(textArgument(chain));
    // The copy is made inside the guarded body, so a failed allocation becomes error 1336 with OS
    // code 8 instead of an exception leaving the export.
    const binary bytes(data.bytes, data.bytes + data.size);
    if (where == insertion::front) made = db.chainInsertFront(name, bytes);
    if (where == insertion::back) made = db.chainInsertBack(name, bytes);
    if (where == insertion::after) made = db.chainInsertAfter(name, static_cast<ref>(after), bytes);
    return true;
  }));
  *out = static_cast<std::int32_t>(made);
}

// Passes 0 for the ref argument, which only the insertion::after branch reads.
template <class S, insertion where>
void CVX_STDCALL insertAtEnd(const rTypeLibrary* library, typename S::handle h, const char16_t* chain,
                             void* term, std::int32_t* out) {
  insertTerm<S, where>(library, h, chain, 0, term, out);
}
template <class S>
void CVX_STDCALL insertAfter(const rTypeLibrary* library, typename S::handle h, const char16_t* chain,
                             std::int32_t after, void* term, std::int32_t* out) {
  insertTerm<S, insertion::after>(library, h, chain, after, term, out);
}

// The form flag and the bytes are fetched in the same guarded call, while the term is rebuilt
// after settle. Thus deserialise runs with no engine object alive in this frame.
template <class S>
void CVX_STDCALL refTerm(const rTypeLibrary* library, typename S::handle h, std::int32_t r, void** out) {
  bool older = false;
  settle(guarded([&] {
    database& db = S::at(h);
    older = usesOlderForm(db);
    readTerm = db.refTerm(static_cast<ref>(r));
    return true;
  }));
  *out = reinterpret_cast<void*>(deserialise(library, readTerm, older));
}

// Replaces the bytes under an existing ref. The new term is serialised in the form the database
// already uses, as on insertion.
template <class S>
void CVX_STDCALL termReplace(const rTypeLibrary* library, typename S::handle h, std::int32_t r, void* term) {
  const termData data = serialise(library, reinterpret_cast<std::uint32_t>(term), olderFormOf<S>(h));
  settle(guarded([&] {
    S::at(h).termReplace(static_cast<ref>(r), binary(data.bytes, data.bytes + data.size));
    return true;
  }));
}

// An empty result makes the body return false, which settle turns into a kernel failure that does
// not come back. That is why *found can be read below without a test. The optional holds a plain
// number, so unwinding past it skips no destructor.
template <class S, bool last>
void CVX_STDCALL chainEnd(typename S::handle h, const char16_t* chain, std::int32_t* out) {
  std::optional<ref> found;
  settle(guarded([&] {
    database& db = S::at(h);
    const unitString name = S::engine().units(textArgument(chain));
    found = last ? db.chainLast(name) : db.chainFirst(name);
    return found.has_value();
  }));
  *out = static_cast<std::int32_t>(*found);
}

// Steps from a ref alone, without a chain name. Having no neighbour in the asked direction is a
// failure, not an error, and leaves *out unwritten.
template <class S, bool previous>
void CVX_STDCALL chainStep(typename S::handle h, std::int32_t r, std::int32_t* out) {
  std::optional<ref> found;
  settle(guarded([&] {
    database& db = S::at(h);
    found = previous ? db.chainPrev(static_cast<ref>(r)) : db.chainNext(static_cast<ref>(r));
    return found.has_value();
  }));
  *out = static_cast<std::int32_t>(*found);
}

// The engine's own result decides the ending: false makes the call fail. termDelete below differs,
// since it can end only in success or a raised error.
template <class S> void CVX_STDCALL chainDelete(typename S::handle h, const char16_t* chain) {
  settle(guarded([&] { return S::at(h).chainDelete(S::engine().units(textArgument(chain))); }));
}

template <class S> void CVX_STDCALL termDelete(typename S::handle h, const char16_t* chain, std::int32_t r) {
  settle(guarded([&] {
    S::at(h).termDelete(S::engine().units(textArgument(chain)), static_cast<ref>(r));
    return true;
  }));
}

// Text that textToRef does not accept gives an empty optional and so a failure; no run-time error
// is raised for it.
std::uint32_t CVX_STDCALL convertStr2Ref(const char16_t* text) {
  std::optional<std::uint32_t> value;
  settle(guarded([&] {
    value = textToRef(textArgument(text));
    return value.has_value();
  }));
  return *value;
}

char16_t* CVX_STDCALL convertRef2Str(std::uint32_t r) {
  settle(guarded([&] {
    returnedText = refToText(r);
    return true;
  }));
  // Called outside guarded, because heapText works for the run time and the engine's part is over
  // by now.
  return heapText(returnedText);
}

// Drops the function's type so that unlike signatures fit in one table. The compiler can therefore
// no longer check an entry's name against its function.
template <class F> const void* address(F* function) {
  return reinterpret_cast<const void*>(function);
}

// Builds Visual C++ decorated names. YG stands for a __stdcall function, the first type letter
// after it for the result (X is void), and the rest for the parameters in order. Under __stdcall
// the callee removes its arguments, so letters that disagree with the function's real parameters
// would leave the caller's stack wrong.
#define W(name, types) "?CVX_DB_" name "@chainDB@@YG" types
#define N(name, types) "?CVX_DB8_" name "@chainDB8@@YG" types
#define SLOT "PAPAUFILEDESCR@1@"
#define LIB "PBVrTypeLibrary@RunTime@CVX@@"
#define LIB_SLOT LIB "PAPAUFILEDESCR@1@"

using S = wideSide;
using E = narrowSide;
using enum insertion;

// Each name must spell the parameters of the function beside it, so change both together. The two
// ref conversions take no database handle and are listed once, not per side.
const ChainExport entries[] = {
    {W("ChainInserta", "X" LIB_SLOT "PBGPAXPAJ@Z"), address(&insertAtEnd<S, front>)},
    {W("ChainInsertz", "X" LIB_SLOT "PBGPAXPAJ@Z"), address(&insertAtEnd<S, back>)},
    {W("ChainInsertAfter", "X" LIB_SLOT "PBGJPAXPAJ@Z"), address(&insertAfter<S>)},
    {W("ChainFirst", "X" SLOT "PBGPAJ@Z"), address(&chainEnd<S, false>)},
    {W("ChainLast", "X" SLOT "PBGPAJ@Z"), address(&chainEnd<S, true>)},
    {W("ChainNext", "X" SLOT "JPAJ@Z"), address(&chainStep<S, false>)},
    {W("ChainPrev", "X" SLOT "JPAJ@Z"), address(&chainStep<S, true>)},
    {W("ChainDelete", "X" SLOT "PBG@Z"), address(&chainDelete<S>)},
    {W("TermDelete", "X" SLOT "PBGJ@Z"), address(&termDelete<S>)},
    {W("TermReplace", "X" LIB_SLOT "JPAX@Z"), address(&termReplace<S>)},
    {W("RefTerm", "X" LIB_SLOT "JPAPAX@Z"), address(&refTerm<S>)},
    {"?ConvertStr2Ref@chainDB@@YGIPBG@Z", address(&convertStr2Ref)},
    {"?ConvertRef2Str@chainDB@@YGPAGI@Z", address(&convertRef2Str)},

    {N("ChainInserta", "X" LIB "IPBGPAXPAJ@Z"), address(&insertAtEnd<E, front>)},
    {N("ChainInsertz", "X" LIB "IPBGPAXPAJ@Z"), address(&insertAtEnd<E, back>)},
    {N("ChainInsertAfter", "X" LIB "IPBGJPAXPAJ@Z"), address(&insertAfter<E>)},
    {N("ChainFirst", "XIPBGPAJ@Z"), address(&chainEnd<E, false>)},
    {N("ChainLast", "XIPBGPAJ@Z"), address(&chainEnd<E, true>)},
    {N("ChainNext", "XIJPAJ@Z"), address(&chainStep<E, false>)},
    {N("ChainPrev", "XIJPAJ@Z"), address(&chainStep<E, true>)},
    {N("ChainDelete", "XIPBG@Z"), address(&chainDelete<E>)},
    {N("TermDelete", "XIPBGJ@Z"), address(&termDelete<E>)},
    {N("TermReplace", "X" LIB "IJPAX@Z"), address(&termReplace<E>)},
    {N("RefTerm", "X" LIB "IJPAPAX@Z"), address(&refTerm<E>)},
};

} // namespace

// The group only points at the static table; std::size keeps the count right when entries are
// added.
exportGroup chainTermExports() {
  return {entries, static_cast<std::uint32_t>(std::size(entries))};
}

} // namespace cvx::chain::exports
