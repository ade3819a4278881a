// The slots of the UTF-16 engine and the look-ups of both engines (see engineAccess.h).
#include "cvxchain/engineAccess.h"

#include "cvxchain/core/chainError.h"
#include "cvxrun/symbolAndRandomExports.h"

#include <mutex>

namespace cvx::chain::exports {
namespace {

// One slot: the caller's handle is the address of `descriptor`. Slots live for the process.
struct slotNode {
  database* descriptor = nullptr;
  slotNode* next = nullptr;
};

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
  while (*link && (*link)->descriptor) link = &(*link)->next;
  if (!*link) *link = new slotNode;
  return reinterpret_cast<handle>(&(*link)->descriptor);
}

void wideSide::fill(handle slot, std::unique_ptr<database> db) {
  std::lock_guard guard(slotsMutex);
  *slot = db.release();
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
