// Naive reverse of a 30-element list in C++ (the yardstick of bench/controlSchemas): cells come
// from the kernel's list allocator, as generated code takes them. Built without optimisation, run
// under the emulator; its exit code is the reversed list's head (30).
//   control_schemas_native ROUNDS
#include "cvxkern/heap.h"

#include <cstdlib>

using cvx::kernel::ListCell;

namespace {

const ListCell* nil() {
  return reinterpret_cast<const ListCell*>(cvx::kernel::MEM_alloc_nil());
}

bool isNil(const ListCell* list) {
  return list->functor != 1;
}

const ListCell* cons(std::uint32_t head, const ListCell* tail) {
  auto* cell = const_cast<ListCell*>(cvx::kernel::MEM_alloc_listElementWithContext());
  cell->head = head;
  cell->tail = tail;
  return cell;
}

const ListCell* append(const ListCell* a, const ListCell* b) {
  if (isNil(a)) return b;
  return cons(a->head, append(a->tail, b));
}

const ListCell* reverse(const ListCell* list) {
  if (isNil(list)) return nil();
  return append(reverse(list->tail), cons(list->head, nil()));
}

} // namespace

int main(int argc, char** argv) {
  unsigned rounds = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 100000;
  const ListCell* list = nil();
  for (std::uint32_t i = 30; i >= 1; --i) list = cons(i, list);
  for (unsigned i = 0; i < rounds; ++i) reverse(list);
  return static_cast<int>(reverse(list)->head);
}
