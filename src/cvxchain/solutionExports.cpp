// The nondeterministic exports: the terms of a chain with their refs, and the names of the chains
// and of the B+trees. Each entry keeps a small state in its own frame and asks a step function for
// the next solution; the step function returns only with one (it fails or raises otherwise). The
// entry then sets a backtrack point that resumes the step and returns to its caller leaving its
// frame on the stack, as the kernel's JmpReturn1 does; a failure into the point asks for the next.
#include "cvxchain/callOutcome.h"
#include "cvxchain/engineAccess.h"
#include "cvxchain/exportTable.h"
#include "cvxchain/termCodec.h"
#include "cvxkern/kernel.h"

#include <iterator>
#include <vector>

namespace cvx::chain::exports {
namespace {

using runtime::rTypeLibrary;

// The step's state: four words in the entry's frame, zero before the first solution.
struct stepState {
  std::uint32_t started;
  std::uint32_t next;  // chain terms: the ref of the next term, 0 at the end
  std::uint32_t index; // names: the next name to give
  std::uint32_t names; // names: a collected block of the name texts, taken at the first call
};
static_assert(sizeof(stepState) == 16);

thread_local binary readTerm;
thread_local std::vector<std::u16string> takenNames;

// Arguments: typeLib, database, chain, out term, out ref.
template <class S> void chainTermsStep(const std::uint32_t* arguments, stepState* state) {
  const auto* library = reinterpret_cast<const rTypeLibrary*>(arguments[0]);
  const typename S::handle h = S::fromWord(arguments[1]);
  const auto* chain = reinterpret_cast<const char16_t*>(arguments[2]);
  auto** term = reinterpret_cast<void**>(arguments[3]);
  auto* refOut = reinterpret_cast<std::int32_t*>(arguments[4]);
  ref current = state->next;
  if (!state->started) {
    state->started = 1;
    settle(guarded([&] {
      auto first = S::at(h).chainFirst(S::engine().units(textArgument(chain)));
      current = first.value_or(0);
      return first.has_value();
    }));
  } else if (current == 0) {
    kernel::Run_Fail();
  }
  bool older = false;
  settle(guarded([&] {
    database& db = S::at(h);
    older = usesOlderForm(db);
    readTerm = db.refTerm(current);
    state->next = db.chainNext(current).value_or(0);
    return true;
  }));
  *refOut = static_cast<std::int32_t>(current);
  *term = reinterpret_cast<void*>(deserialise(library, readTerm, older));
}

// Arguments: database, out name.
template <class S, bool trees> void namesStep(const std::uint32_t* arguments, stepState* state) {
  const typename S::handle h = S::fromWord(arguments[0]);
  auto** name = reinterpret_cast<char16_t**>(arguments[1]);
  if (!state->started) {
    state->started = 1;
    settle(guarded([&] {
      database& db = S::at(h);
      takenNames.clear();
      for (const unitString& units : trees ? db.treeNames() : db.chainNames())
        takenNames.push_back(S::engine().text(units));
      return true;
    }));
    const auto count = static_cast<std::uint32_t>(takenNames.size());
    auto* texts =
        reinterpret_cast<char16_t**>(kernel::AllocHeapWithContext(4 * (count + 1), chainContextKind, 0));
    for (std::uint32_t i = 0; i < count; ++i) texts[i] = heapText(takenNames[i]);
    texts[count] = nullptr;
    state->names = reinterpret_cast<std::uint32_t>(texts);
  }
  auto** texts = reinterpret_cast<char16_t**>(state->names);
  char16_t* text = texts[state->index];
  if (!text) kernel::Run_Fail();
  state->index += 1;
  *name = text;
}

} // namespace
} // namespace cvx::chain::exports

using cvx::chain::exports::narrowSide;
using cvx::chain::exports::stepState;
using cvx::chain::exports::wideSide;

#define STEP(name, ...)                                                                                      \
  extern "C" __attribute__((visibility("hidden"), cdecl, used)) void name(const std::uint32_t* arguments,    \
                                                                          stepState* state) {                \
    cvx::chain::exports::__VA_ARGS__(arguments, state);                                                      \
  }

STEP(cvxc_chainTermsWideStep, chainTermsStep<wideSide>)
STEP(cvxc_chainTermsNarrowStep, chainTermsStep<narrowSide>)
STEP(cvxc_chainNamesWideStep, namesStep<wideSide, false>)
STEP(cvxc_chainNamesNarrowStep, namesStep<narrowSide, false>)
STEP(cvxc_treeNamesWideStep, namesStep<wideSide, true>)
STEP(cvxc_treeNamesNarrowStep, namesStep<narrowSide, true>)

// The entries (stdcall). Frame: EBP-16 the step state. Before each call of the step the stack is
// aligned to 16 bytes; a resumed point starts with the stack pointer at its saved EBP.
__asm__(R"(
        .intel_syntax noprefix
        .text
.macro SOLUTIONS_ENTRY name, step
        .globl \name
        .hidden \name
        .type \name, @function
\name:
        push ebp
        mov ebp, esp
        sub esp, 16
        xor eax, eax
        mov [ebp - 16], eax
        mov [ebp - 12], eax
        mov [ebp - 8], eax
        mov [ebp - 4], eax
1:      and esp, -16
        sub esp, 8
        lea eax, [ebp - 16]
        push eax
        lea eax, [ebp + 8]
        push eax
        call \step
        call 5f
5:      pop eax
        lea eax, [eax + 6f - 5b]
        push ebp
        push 0
        push eax
        push dword ptr fs:[0x00]
        push dword ptr fs:[0x14]
        mov fs:[0x14], esp
        mov ecx, [ebp + 4]
        mov ebp, [ebp]
        jmp ecx
6:      pop ebp
        jmp 1b
        .size \name, . - \name
.endm
        SOLUTIONS_ENTRY cvxc_ChainTermsWide, cvxc_chainTermsWideStep
        SOLUTIONS_ENTRY cvxc_ChainTermsNarrow, cvxc_chainTermsNarrowStep
        SOLUTIONS_ENTRY cvxc_ChainsWide, cvxc_chainNamesWideStep
        SOLUTIONS_ENTRY cvxc_ChainsNarrow, cvxc_chainNamesNarrowStep
        SOLUTIONS_ENTRY cvxc_BTreesWide, cvxc_treeNamesWideStep
        SOLUTIONS_ENTRY cvxc_BTreesNarrow, cvxc_treeNamesNarrowStep
        .att_syntax prefix
)");

extern "C" {
void cvxc_ChainTermsWide();
void cvxc_ChainTermsNarrow();
void cvxc_ChainsWide();
void cvxc_ChainsNarrow();
void cvxc_BTreesWide();
void cvxc_BTreesNarrow();
}

namespace cvx::chain::exports {
namespace {

const void* address(void (*entry)()) {
  return reinterpret_cast<const void*>(entry);
}

const ChainExport entries[] = {
    {"?CVX_DB_ChainTerms@chainDB@@YGXPBVrTypeLibrary@RunTime@CVX@@PAPAUFILEDESCR@1@PBGPAPAXPAJ@Z",
     address(&cvxc_ChainTermsWide)},
    {"?CVX_DB_Chains@chainDB@@YGXPAPAUFILEDESCR@1@PAPAG@Z", address(&cvxc_ChainsWide)},
    {"?CVX_DB_BTrees@chainDB@@YGXPAPAUFILEDESCR@1@PAPAG@Z", address(&cvxc_BTreesWide)},
    {"?CVX_DB8_ChainTerms@chainDB8@@YGXPBVrTypeLibrary@RunTime@CVX@@IPBGPAPAXPAJ@Z",
     address(&cvxc_ChainTermsNarrow)},
    {"?CVX_DB8_Chains@chainDB8@@YGXIPAPAG@Z", address(&cvxc_ChainsNarrow)},
    {"?CVX_DB8_Btrees@chainDB8@@YGXIPAPAG@Z", address(&cvxc_BTreesNarrow)},
};

} // namespace

exportGroup solutionExports() {
  return {entries, static_cast<std::uint32_t>(std::size(entries))};
}

} // namespace cvx::chain::exports
