// The slots of the UTF-16 engine and the look-ups of both engines (see engineAccess.h).
#include "cvxchain/engineAccess.h"

#include "cvxchain/core/chainError.h"
#include "cvxrun/symbolAndRandomExports.h"

#include <mutex>

namespace cvx::chain::exports {
namespace {

// One slot: the caller's handle is the address of `descriptor`. Slots live for the process. A slot
// taken for a database being made is reserved until it is filled or given back, so that a Create
// or Open of another thread meanwhile takes another slot.
struct slotNode {
  database* descriptor = nullptr;
  slotNode* next = nullptr;
  bool reserved = false;
};

slotNode& nodeOf(wideSide::handle slot) {
  // The handle is the address of the node's first member.
  return *reinterpret_cast<slotNode*>(slot);
}

std::mutex slotsMutex;
slotNode* firstSlot = nullptr;

} // namespace

std::u16string textArgument(const char16_t* text) {
  return text ? std::u16string(text) : std::u16string();
}

void useRunTimeRandom() {
  static std::once_flag once;
  std::call_once(once,
                 [] { database::randomSource = [](std::uint32_t n) { return runtime::api::random_1(n); }; });
}

database& requireOpen(database* db, bool needTransaction) {
  if (!db) raise(notOpenDb);
  if (needTransaction && !db->inTransaction()) raise(notInTransaction);
  return *db;
}

database& wideSide::at(handle slot, bool needTransaction) {
  return requireOpen(slot ? static_cast<database*>(*slot) : nullptr, needTransaction);
}

wideSide::handle wideSide::takeSlot() {
  std::lock_guard guard(slotsMutex);
  slotNode** link = &firstSlot;
  while (*link && ((*link)->descriptor || (*link)->reserved)) link = &(*link)->next;
  if (!*link) *link = new slotNode;
  (*link)->reserved = true;
  return reinterpret_cast<handle>(&(*link)->descriptor);
}

void wideSide::fill(handle slot, std::unique_ptr<database> db) {
  std::lock_guard guard(slotsMutex);
  *slot = db.release();
  nodeOf(slot).reserved = false;
}

void wideSide::giveBack(handle slot) {
  std::lock_guard guard(slotsMutex);
  nodeOf(slot).reserved = false;
}

std::unique_ptr<database> wideSide::empty(handle slot) {
  std::lock_guard guard(slotsMutex);
  std::unique_ptr<database> db(static_cast<database*>(*slot));
  *slot = nullptr;
  return db;
}

database& narrowSide::at(handle number, bool needTransaction) {
  return requireOpen(&narrowEngine().at(number), needTransaction);
}

} // namespace cvx::chain::exports
