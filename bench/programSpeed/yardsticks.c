/* The benchmark's yardsticks: the same algorithms as the Corvex programs beside this file, in C,
   built with gcc -m32 -O2 and run under the same emulator. The exit code is the same as the
   Corvex program's.
     yardsticks hello | nrev ROUNDS | tak ROUNDS | fib ROUNDS | queens ROUNDS
   The repeated problem's input is read from a volatile word each round, so that the compiler can
   neither hoist nor drop the calls of the pure functions. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* nrev: cons cells from a bump region that each round starts afresh (a C programmer's arena). */
typedef struct cell {
  unsigned head;
  const struct cell* tail;
} cell;

static cell* arena;
static size_t arenaUsed;

static const cell* cons(unsigned head, const cell* tail) {
  cell* c = &arena[arenaUsed++];
  c->head = head;
  c->tail = tail;
  return c;
}

static const cell* append(const cell* a, const cell* b) {
  return a ? cons(a->head, append(a->tail, b)) : b;
}

static const cell* reverse(const cell* l) {
  return l ? append(reverse(l->tail), cons(l->head, NULL)) : NULL;
}

static int nrev(unsigned rounds) {
  arena = malloc(1024 * sizeof(cell));
  const cell* list = NULL;
  for (unsigned i = 30; i >= 1; --i) list = cons(i, list);
  size_t kept = arenaUsed;
  for (unsigned r = 0; r < rounds; ++r) {
    arenaUsed = kept;
    reverse(list);
  }
  arenaUsed = kept;
  return (int)reverse(list)->head;
}

static int tak(int x, int y, int z) {
  return y < x ? tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y)) : z;
}

static int fib(int n) {
  return n > 1 ? fib(n - 1) + fib(n - 2) : n;
}

static volatile int takX = 18, fibN = 20;

static int repeatTak(unsigned rounds) {
  int value = 0;
  for (unsigned r = 0; r < rounds; ++r) value = tak(takX, 12, 6);
  return value;
}

static int repeatFib(unsigned rounds) {
  int value = 0;
  for (unsigned r = 0; r < rounds; ++r) value = fib(fibN);
  return value & 255;
}

/* queens: the placed columns form a list on the stack, newest first, as in the Corvex program. */
typedef struct placed {
  int column;
  const struct placed* next;
} placed;

static int safe(int c, const placed* p, int d) {
  for (; p; p = p->next, ++d)
    if (c == p->column || c == p->column + d || c == p->column - d) return 0;
  return 1;
}

static unsigned solutions(int n, int row, const placed* p) {
  if (row > n) return 1;
  unsigned found = 0;
  for (int c = 1; c <= n; ++c)
    if (safe(c, p, 1)) {
      placed here = {c, p};
      found += solutions(n, row + 1, &here);
    }
  return found;
}

static int queens(unsigned rounds) {
  unsigned found = 0;
  for (unsigned r = 0; r < rounds; ++r) found = solutions(8, 1, NULL);
  return (int)found;
}

int main(int argc, char** argv) {
  const char* what = argc > 1 ? argv[1] : "hello";
  int n = argc > 2 ? atoi(argv[2]) : 0;
  if (!strcmp(what, "nrev")) return nrev((unsigned)n);
  if (!strcmp(what, "tak")) return repeatTak((unsigned)n);
  if (!strcmp(what, "fib")) return repeatFib((unsigned)n);
  if (!strcmp(what, "queens")) return queens((unsigned)n);
  puts("Hello, world!");
  return 0;
}
