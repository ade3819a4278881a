// Heap texts and lists for the exports' results (see heapResults.h).
#include "cvxedit/heapResults.h"

#include "cvxkern/heap.h"

#include <cstring>

namespace cvx::edit {
namespace {

// Builds singly linked lists on the collected heap and reads them back. heapTextList copies each
// text to the heap, then passes the addresses as plain 32-bit words to heapWordList, which wraps
// them in cells. textsOf walks such a list and copies its texts out.
struct Cell {
  std::uint32_t tag;
  std::uint32_t value;
  const Cell* next;
};

const Cell* endCell() {
  auto* end = reinterpret_cast<Cell*>(kernel::AllocHeap(sizeof(Cell)));
  end->tag = 2;
  end->value = 0;
  end->next = nullptr;
  return end;
}

} // namespace

char16_t* heapText(std::u16string_view text) {
  return kernel::CopyStringToHeapWithLength(text.data(), static_cast<std::uint32_t>(text.size()));
}

void* heapWordList(const std::vector<std::uint32_t>& values) {
  const Cell* list = endCell();
  // Runs from the last value to the first, because each new cell points to the one made before it:
  // {7, 9} makes 9 -> end, then 7 -> 9.
  for (auto at = values.rbegin(); at != values.rend(); ++at) {
    auto* cell = reinterpret_cast<Cell*>(kernel::AllocHeap(sizeof(Cell)));
    *cell = {1, *at, list};
    list = cell;
  }
  return const_cast<Cell*>(list);
}

CVX_XGI::slist_struct* heapTextList(const std::vector<std::u16string>& texts) {
  std::vector<std::uint32_t> words;
  for (const std::u16string& text : texts)
    words.push_back(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(heapText(text))));
  return static_cast<CVX_XGI::slist_struct*>(heapWordList(words));
}

std::vector<std::u16string> textsOf(const CVX_XGI::slist_struct* list) {
  std::vector<std::u16string> texts;
  // Any tag other than 1 ends the walk; a null value gives an empty text.
  for (; list && list->tag == 1; list = list->next) texts.emplace_back(list->value ? list->value : u"");
  return texts;
}

} // namespace cvx::edit
