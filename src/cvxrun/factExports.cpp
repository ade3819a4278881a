// Fact databases over the portable core's fact layout. The nondeterministic retracts are
// assembly entries: each keeps its search state (link, fact number, database, term or result,
// object) in its own frame and returns a solution through a backtrack point whose fact cursor is
// the state's link, so that the kernel's CheckRetract repairs it like any iteration cursor. The
// C++ step between the solutions only does deterministic work (find, unlink, rebuild), so no C++
// frame lives across a backtrack point.
#include "factExports.h"

#include "runtimeCore/factLayout.h"
#include "runtimeCore/termLayout.h"
#include "runtimeCore/typeLibrary.h"
#include "runtimeErrors.h"

#include <cstring>

namespace cvx::runtime::api {
namespace {

// Stores, removes and reads facts by looking up how each fact is represented and then working
// directly on its storage. planFor does the lookup, and the assert, retract and database-wide
// routines branch on its result: argument words in place (1), a single value word (2 and 3), or a
// linked chain of items (4). Chains are changed through the linking helpers, which keep the first
// and last words consistent. The retracts that can give several solutions run one step at a time
// through cvxr_retractStep, with their position held in a RetractState.
constexpr std::uint32_t typeContext = 50, termContext = 3;
constexpr std::uint32_t classFactsContext = 1, objectFactsContext = 2;

// What an operation needs to know about one fact. The storage pointer refers to the live words, so
// writing through it changes the database. In representation 3 a zero word means that no fact is
// stored; in representation 4 the storage is the chain's first and last words.
struct FactPlan {
  FactView fact;
  std::uint32_t representation, arity;
  std::uint32_t* storage;
};

// The object is null for class facts. The error routines pass null as well, since they use only
// the fact's identity from the plan.
FactPlan planFor(const rTypeLibrary* database, std::uint32_t n, const void* object) {
  return callCore([&] {
    const FactView fact = factOf(processMemory(), addressOf(database), n);
    return FactPlan{fact, fact.representation(), fact.arity(),
                    reinterpret_cast<std::uint32_t*>(factStorage(fact, addressOf(object)))};
  });
}

// A full term is {fact number, arguments...}, so its first word selects the fact.
FactPlan planForTerm(const rTypeLibrary* database, const void* term, const void* object) {
  return planFor(database, *static_cast<const std::uint32_t*>(term), object);
}

bool matches(const FactPlan& plan, std::uint32_t value, const void* term) {
  return callCore([&] {
    HeapTermAllocator allocator(typeContext);
    return factMatchesTerm(allocator, plan.fact, value, addressOf(term));
  });
}

const char16_t* heapText(const std::u16string& text) {
  return kernel::CopyStringToHeapWithLength(text.c_str(), static_cast<std::uint32_t>(text.size()));
}

const char16_t* databaseName(const FactView& fact) {
  return callCore([&] { return heapText(qualifiedName(fact.memory, fact.database)); });
}

const char16_t* factName(const FactView& fact) {
  return reinterpret_cast<const char16_t*>(fact.name());
}

// Callers rely on this not returning: the retract steps place no break after it, and the code that
// follows would otherwise run as the next case. With an address given, the error is reported for
// that place in the calling code.
[[noreturn]] void raiseFactError(ErrorCode code, const FactView& fact, const void* errorAddress = nullptr) {
  const char16_t* name = factName(fact);
  const char16_t* database = databaseName(fact);
  if (errorAddress)
    kernel::RunTimeErrorFromModule7(runtimeModule(), static_cast<std::uint32_t>(code), errorAddress, name,
                                    database);
  kernel::RunTimeErrorFromModule(runtimeModule(), static_cast<std::uint32_t>(code), name, database);
}

// The item's next word is not set here, so it must go through linkFirst or linkLast before
// anything walks the chain.
rFactItem* newItem(std::uint32_t bitmap, std::uint32_t value, std::uint32_t contextKind,
                   std::uint32_t contextValue) {
  auto* item =
      reinterpret_cast<rFactItem*>(bitmap == 3 ? kernel::AllocHeapWithContext(8, contextKind, contextValue)
                                               : kernel::AllocHeapWCTS(bitmap, 8, contextKind, contextValue));
  item->value = value;
  return item;
}

// The new item gets its successor before the head is changed. The last word changes only when the
// chain was empty, because the new item is then both first and last.
void linkFirst(rFactList* chain, rFactItem* item) {
  item->next = chain->first;
  chain->first = addressOf(item);
  if (!chain->last) chain->last = addressOf(item);
}

void linkLast(rFactList* chain, rFactItem* item) {
  item->next = 0;
  // An empty chain is recognized by its last word being zero, so whatever empties a chain must
  // clear that word too.
  if (chain->last)
    reinterpret_cast<rFactItem*>(chain->last)->next = addressOf(item);
  else
    chain->first = addressOf(item);
  chain->last = addressOf(item);
}

// Unlinks the item that `link` holds. The chain's new last item is the one whose next word
// `link` is (none when `link` is the head word), which stays right whatever was retracted
// while a search was suspended.
rFactItem* unlinkAt(rFactList* chain, std::uint32_t* link) {
  auto* item = reinterpret_cast<rFactItem*>(*link);
  *link = item->next;
  // The next word lies 4 bytes into an item, so link - 4 is the item that owns it. In a chain A,
  // B, removing B through A's next word makes A the last; removing a lone A through the head word
  // sets last to 0.
  if (item->next == 0)
    chain->last = link == &chain->first ? 0 : addressOf(reinterpret_cast<std::uint8_t*>(link) - 4);
  return item;
}

// The choice between front and back matters only for chains; the other representations have a
// single place to store into.
void assertFullTerm(const rTypeLibrary* database, const void* term, unsigned char* object, bool first) {
  const FactPlan plan = planForTerm(database, term, object);
  const auto* termWords = static_cast<const std::uint32_t*>(term);
  switch (plan.representation) {
  case 1:
    // With arity 0 neither branch runs, as there is nothing to store.
    if (plan.arity == 1)
      plan.storage[0] = termWords[1];
    else if (plan.arity > 1)
      std::memcpy(plan.storage, termWords + 1, 4 * plan.arity);
    return;
  case 2:
  case 3: {
    // Representation 3 refuses a second fact while one is stored, and does so before a value is
    // built. Representation 2 simply replaces its value.
    if (plan.representation == 3 && plan.storage[0] != 0)
      raiseFactError(ErrorCode::determFactAsserted, plan.fact);
    plan.storage[0] = callCore([&] {
      HeapTermAllocator allocator(typeContext);
      return factValueOfTerm(allocator, plan.fact, addressOf(term));
    });
    return;
  }
  case 4: {
    // The value and the bitmap describing the item are computed together in one core call; the
    // item itself is allocated after it has ended.
    const auto [value, bitmap] = callCore([&] {
      HeapTermAllocator allocator(typeContext);
      return std::pair{factValueOfTerm(allocator, plan.fact, addressOf(term)),
                       fullTermItemBitmap(allocator, plan.fact)};
    });
    const std::uint32_t context = object ? objectFactsContext : classFactsContext;
    rFactItem* item = newItem(bitmap, value, context, plan.fact.fact);
    auto* chain = reinterpret_cast<rFactList*>(plan.storage);
    if (first)
      linkFirst(chain, item);
    else
      linkLast(chain, item);
    return;
  }
  default:
    kernel::InternalError(u"assertFullTerm_NotND representation");
  }
}

void retractAllFullTerm(const rTypeLibrary* database, const void* term, unsigned char* object) {
  const FactPlan plan = planForTerm(database, term, object);
  switch (plan.representation) {
  // These representations are left alone without an error, whereas fullTermStep raises one for
  // them.
  case 1:
  case 2:
    return;
  case 3:
    if (plan.storage[0] != 0 && matches(plan, plan.storage[0], term)) plan.storage[0] = 0;
    return;
  case 4: {
    auto* chain = reinterpret_cast<rFactList*>(plan.storage);
    std::uint32_t* link = &chain->first;
    while (*link) {
      auto* item = reinterpret_cast<rFactItem*>(*link);
      // After a match the link stays where it is, because it already holds the following item;
      // moving on as well would skip that one.
      if (matches(plan, item->value, term))
        unlinkAt(chain, link);
      else
        link = &item->next;
    }
    return;
  }
  default:
    kernel::InternalError(u"RetractAllFullTerm representation");
  }
}

} // namespace

void CVX_STDCALL AssertANonDetermFactWCTS(std::uint32_t bitmap, std::uint32_t value, rFactList* chain,
                                          std::uint32_t contextKind, std::uint32_t contextValue) {
  linkFirst(chain, newItem(bitmap, value, contextKind, contextValue));
}

void CVX_STDCALL AssertZNonDetermFactWCTS(std::uint32_t bitmap, std::uint32_t value, rFactList* chain,
                                          std::uint32_t contextKind, std::uint32_t contextValue) {
  linkLast(chain, newItem(bitmap, value, contextKind, contextValue));
}

void CVX_STDCALL AssertAFullTermClassWCTS(const rTypeLibrary* database, const void* term) {
  assertFullTerm(database, term, nullptr, true);
}
void CVX_STDCALL AssertZFullTermClassWCTS(const rTypeLibrary* database, const void* term) {
  assertFullTerm(database, term, nullptr, false);
}
void CVX_STDCALL AssertAFullTermObjectWCTS(const rTypeLibrary* database, const void* term,
                                           unsigned char* object) {
  assertFullTerm(database, term, object, true);
}
void CVX_STDCALL AssertZFullTermObjectWCTS(const rTypeLibrary* database, const void* term,
                                           unsigned char* object) {
  assertFullTerm(database, term, object, false);
}

void CVX_STDCALL RetractAllFullTermClassWCTS(const rTypeLibrary* database, const void* term) {
  retractAllFullTerm(database, term, nullptr);
}
void CVX_STDCALL RetractAllFullTermObjectWCTS(const rTypeLibrary* database, const void* term,
                                              unsigned char* object) {
  retractAllFullTerm(database, term, object);
}

void CVX_STDCALL FinishRetractWCTS(rFactItem* item, rFactItem** link) {
  kernel::CheckRetract(item, link);
}

// Empties every fact of the database in turn, numbered from 1 to the count. Representation 1 keeps
// its words, representation 2 gets the marker for a missing value, and the others become empty.
void CVX_STDCALL RetractFactDataBaseWCTS(const factDbValue* value) {
  const std::uint32_t count =
      callCore([&] { return factCount(processMemory(), addressOf(value->database)); });
  for (std::uint32_t n = 1; n <= count; ++n) {
    const FactPlan plan = planFor(value->database, n, value->object);
    switch (plan.representation) {
    case 1:
      break;
    case 2:
      plan.storage[0] = singleFactWithoutValue;
      break;
    case 3:
      plan.storage[0] = 0;
      break;
    case 4: {
      auto* chain = reinterpret_cast<rFactList*>(plan.storage);
      for (std::uint32_t item = chain->first; item;) {
        // The successor is read before CheckRetract is given the item. The head word is passed as
        // the link for each item, since it is the only link that remains once the chain is
        // cleared.
        const std::uint32_t next = reinterpret_cast<rFactItem*>(item)->next;
        kernel::CheckRetract(reinterpret_cast<void*>(item), &chain->first);
        item = next;
      }
      chain->first = chain->last = 0;
      break;
    }
    default:
      kernel::InternalError(u"retractFactDB_internal representation");
    }
  }
}

void CVX_CDECL Error_DetermFactIsAlreadyAsserted(const rTypeLibrary* database, std::uint32_t n) {
  // The return address has to be taken in this function itself; taken inside raiseFactError it
  // would point back here instead of to the code that made the call.
  raiseFactError(ErrorCode::determFactAsserted, planFor(database, n, nullptr).fact,
                 __builtin_return_address(0));
}

void CVX_CDECL Error_SingleFactHasNoValue(const rTypeLibrary* database, std::uint32_t n) {
  raiseFactError(ErrorCode::singleFactHasNoValue, planFor(database, n, nullptr).fact,
                 __builtin_return_address(0));
}

namespace {

bool heldDirectly(const rTypeLibrary* argumentType, std::uint32_t representation) {
  return callCore([&] { return isHeldDirectly(processMemory(), addressOf(argumentType), representation); });
}

} // namespace

void CVX_STDCALL checkNotInitializedSingleFact(const rTypeLibrary* database, std::uint32_t n,
                                               const rTypeLibrary* argumentType, const void* value) {
  const FactPlan plan = planFor(database, n, nullptr);
  // A null is an error only for a type held directly in the fact's word; for other types it passes
  // without complaint.
  if (value == nullptr && heldDirectly(argumentType, plan.representation))
    raiseFactError(ErrorCode::singleFactHasNoValue, plan.fact);
}

const void* CVX_STDCALL getSemiSingleOrDetermArityOneFactValue(const rTypeLibrary* database, std::uint32_t n,
                                                               const rTypeLibrary* argumentType,
                                                               const void** storage,
                                                               const void* emptyMarker) {
  const FactPlan plan = planFor(database, n, nullptr);
  const void* value = *storage;
  if (value == emptyMarker) {
    // The marker tells the two cases apart: a null marker means that an absent fact makes the call
    // fail, any other marker means that a missing value is an error. Run_Fail does not come back,
    // so the error below is reached only in the second case.
    if (!emptyMarker) kernel::Run_Fail();
    raiseFactError(ErrorCode::singleFactHasNoValue, plan.fact);
  }
  if (heldDirectly(argumentType, plan.representation)) return value;
  // A value not held directly was stored as the address of a block, so one more read gives the
  // argument. This mirrors setFactArity1Value.
  return *static_cast<const void* const*>(value);
}

void CVX_STDCALL setFactArity1Value(const rFactFunctorDescriptor* fact, const rTypeLibrary* argumentType,
                                    const void* argument, const void** storage) {
  const std::uint32_t representation =
      reinterpret_cast<const std::uint32_t*>(fact)[factDescriptor::representation];
  // Representation 1 is tested first and stores the argument whatever its type.
  if (representation == 1 || heldDirectly(argumentType, representation)) {
    *storage = argument;
    return;
  }
  const std::uint32_t size = callCore([&] {
    HeapTermAllocator allocator(typeContext);
    return fieldSize(processMemory(), allocator, addressOf(argumentType));
  });
  // The argument's value is in its word, and the fact is read back as the block's word: copy the
  // whole word, so that no byte of it is left as the collector's atomic allocation found it.
  void* block = kernel::AllocAtomicHeapWithContext(size < 4 ? 4 : size, termContext, 0);
  // Copies the argument word itself, not what it may point to. A one-byte type still gets a 4-byte
  // block, so the copy fits.
  std::memcpy(block, &argument, 4);
  *storage = block;
}

namespace {

// The state of a nondeterministic retract, in its assembly entry's frame (24 bytes at EBP-24).
struct RetractState {
  std::uint32_t link;       // address of the link word that holds the next item to examine
  std::uint32_t factNumber; // 0 before the first step; then the fact under examination
  const rTypeLibrary* database;
  std::uint32_t termOrResult; // full-term retract: the term; with assignment: where the term goes
  unsigned char* object;
  std::uint32_t withAssignment;
};
// The assembly entries fill these words by fixed distances from EBP: link at -24, factNumber at
// -20, database at -16, and so on up to withAssignment at -4. The check catches a change in size
// but not a reordering, which would have to be made in both places.
static_assert(sizeof(RetractState) == 24);

// The entries compare these numbers directly: 0 fails, 1 returns without a backtrack point, 2
// pushes the state's address as the cursor, and 3 pushes a zero cursor.
enum StepResult : int { failed = 0, deterministic = 1, pointWithCursor = 2, pointWithoutCursor = 3 };

// Rebuilds a stored fact as a full term {n, arguments...} on the collected heap.
std::uint32_t fullTerm(const FactPlan& plan, std::uint32_t n, std::uint32_t value) {
  // One word for the fact number and one per argument: a fact of arity 2 takes 12 bytes.
  auto* term = reinterpret_cast<std::uint32_t*>(kernel::AllocHeapWithContext(4 + 4 * plan.arity, 3, 0));
  term[0] = n;
  callCore([&] {
    HeapTermAllocator allocator(50);
    const std::vector<TermWord> arguments = factArguments(allocator, plan.fact, value);
    if (!arguments.empty()) std::memcpy(term + 1, arguments.data(), 4 * arguments.size());
  });
  return addressOf(term);
}

// Finds the next item from the state's link that satisfies `accept`, unlinks it and repairs the
// pending iterations.
template <class Accept> rFactItem* takeNext(const FactPlan& plan, RetractState* state, Accept accept) {
  auto* chain = reinterpret_cast<rFactList*>(plan.storage);
  // A zero link means the search has not started in this chain, so it begins at the head word.
  // Otherwise it continues from where the previous step stopped.
  if (state->link == 0) state->link = addressOf(&chain->first);
  auto* link = reinterpret_cast<std::uint32_t*>(state->link);
  while (*link) {
    auto* item = reinterpret_cast<rFactItem*>(*link);
    if (accept(item)) {
      // The state's link needs no advance after a removal. In a chain A, B, C where B is accepted,
      // it points to A's next word, which now holds C, so the next step examines C.
      unlinkAt(chain, link);
      kernel::CheckRetract(item, link);
      return item;
    }
    link = &item->next;
    // The position is written back on each move, so that the state agrees with the local link when
    // an item is taken.
    state->link = addressOf(link);
  }
  return nullptr;
}

int fullTermStep(RetractState* state) {
  const void* term = reinterpret_cast<const void*>(state->termOrResult);
  // The plan is worked out again on each step, because nothing but the state survives between two
  // solutions.
  const FactPlan plan = planForTerm(state->database, term, state->object);
  switch (plan.representation) {
  case 1:
  case 2:
    raiseFactError(ErrorCode::singleFactRetracted, plan.fact);
  case 3:
    // At most one fact can be stored here, so success is deterministic and leaves no backtrack
    // point. A failed match leaves the fact in place.
    if (state->factNumber != 0 || plan.storage[0] == 0 || !matches(plan, plan.storage[0], term))
      return failed;
    plan.storage[0] = 0;
    return deterministic;
  case 4:
    state->factNumber = 1;
    return takeNext(plan, state, [&](rFactItem* item) { return matches(plan, item->value, term); })
               ? pointWithCursor
               : failed;
  default:
    kernel::InternalError(u"RetractFullTerm representation");
  }
  return failed;
}

int assignmentStep(RetractState* state) {
  // Zero marks a first step; a resumed one goes on with the fact number left in the state.
  if (state->factNumber == 0) state->factNumber = 1;
  const std::uint32_t count =
      callCore([&] { return factCount(processMemory(), addressOf(state->database)); });
  auto* result = reinterpret_cast<std::uint32_t*>(state->termOrResult);
  // Moving to the next fact also clears the link, so that the search starts at that fact's own
  // head instead of inside the previous chain. The continue statements below reach this step too.
  for (; state->factNumber <= count; ++state->factNumber, state->link = 0) {
    const std::uint32_t n = state->factNumber;
    const FactPlan plan = planFor(state->database, n, state->object);
    switch (plan.representation) {
    case 1:
    case 2:
      raiseFactError(ErrorCode::singleFactRetracted, plan.fact);
    case 3:
      if (plan.storage[0] == 0) continue;
      *result = fullTerm(plan, n, plan.storage[0]);
      plan.storage[0] = 0;
      // This fact has given its only solution, so the number is advanced before returning and a
      // later step begins with the following fact. There is no chain position to keep valid, hence
      // no cursor.
      ++state->factNumber;
      return pointWithoutCursor;
    case 4:
      if (rFactItem* item = takeNext(plan, state, [](rFactItem*) { return true; })) {
        *result = fullTerm(plan, n, item->value);
        // The fact number stays as it is, so backtracking takes further items from this chain
        // before going on to the next fact.
        return pointWithCursor;
      }
      continue;
    default:
      kernel::InternalError(u"retractFactWithAssignment representation");
    }
  }
  return failed;
}

} // namespace

// Called only from the assembly below, so the attributes keep the symbol from being dropped and
// fix the convention: the entry pushes one argument and removes it itself. The result is read from
// EAX.
extern "C" __attribute__((visibility("hidden"), cdecl, used)) int cvxr_retractStep(RetractState* state) {
  return state->withAssignment ? assignmentStep(state) : fullTermStep(state);
}

// The entries place no instruction after their call to this, so it must never return to them.
extern "C" __attribute__((visibility("hidden"), cdecl, used, noreturn)) void cvxr_retractFail() {
  kernel::Run_Fail();
}

} // namespace cvx::runtime::api

// The entries. Frame: EBP-24 the RetractState. A solution returns as the kernel's JmpReturn1
// does (to the caller's continuation, leaving this frame and the backtrack point on the stack);
// the point resumes at the next step with the frame intact. A deterministic success returns
// normally and drops the arguments; no solution fails.
__asm__(R"(
        .intel_syntax noprefix
        .text
.macro RETRACT_ENTRY name, termOffset, objectOffset, withAssignment, argumentBytes
        .globl \name
        .type \name, @function
\name:
        push ebp
        mov ebp, esp
        sub esp, 24
        xor eax, eax
        mov [ebp - 24], eax
        mov [ebp - 20], eax
        mov eax, [ebp + 8]
        mov [ebp - 16], eax
        mov eax, [ebp + \termOffset]
        mov [ebp - 12], eax
        xor eax, eax
        .if \objectOffset
        mov eax, [ebp + \objectOffset]
        .endif
        mov [ebp - 8], eax
        mov dword ptr [ebp - 4], \withAssignment
1:      lea eax, [ebp - 24]
        push eax
        call cvxr_retractStep
        add esp, 4
        test eax, eax
        jz 4f
        cmp eax, 1
        je 3f
        xor ecx, ecx
        cmp eax, 2
        jne 2f
        lea ecx, [ebp - 24]
2:      call 5f
5:      pop eax
        lea eax, [eax + 6f - 5b]
        push ebp
        push ecx
        push eax
        push dword ptr fs:[0x00]
        push dword ptr fs:[0x14]
        mov fs:[0x14], esp
        mov ecx, [ebp + 4]
        mov ebp, [ebp]
        jmp ecx
6:      pop ebp
        jmp 1b
3:      leave
        ret \argumentBytes
4:      call cvxr_retractFail
        .size \name, . - \name
.endm
        RETRACT_ENTRY cvxr_RetractFullTermClassWCTS, 12, 0, 0, 8
        RETRACT_ENTRY cvxr_RetractFullTermObjectWCTS, 12, 16, 0, 12
        RETRACT_ENTRY cvxr_RetractClassFactWithAssignmentWCTS, 12, 0, 1, 8
        RETRACT_ENTRY cvxr_RetractObjectFactWithAssignmentWCTS, 16, 12, 1, 12
        .att_syntax prefix
)");
