// Results in the environment's layouts (see resultLists.h).
#include "cvxdebug/resultLists.h"

#include "cvxdebug/debugHeap.h"
#include "cvxdebug/proxyRecords.h"
#include "cvxkern/heap.h"

namespace cvx::debug {

namespace {

// Builds the lists and value records that the environment receives, and reads value records back.
// The lists of elements go through listOf, which makes their cells with newCell from the end
// towards the front; pointers travel in them as 32-bit words. Value records carry their proxy
// through exportProxy and importProxy, so a local type survives the round trip only under the same
// type map stamp.
constexpr std::uint32_t elementFunctor = 1, endFunctor = 2;
constexpr std::uint32_t valueRoom = sizeof(exportedValue);

// Reserves room further bytes behind the three words of the cell; the assignment sets the functor,
// element and next words and leaves those bytes alone.
TCvxListItem* newCell(std::uint32_t functor, std::uint32_t element, TCvxListItem* next, std::uint32_t room) {
  auto* cell = reinterpret_cast<TCvxListItem*>(heapBlock(sizeof(TCvxListItem) + room));
  *cell = {functor, element, next};
  return cell;
}

TCvxListItem* listOf(const std::vector<std::uint32_t>& elements, std::uint32_t room) {
  // The end cell never gets extra room, and for an empty vector it is the whole list.
  TCvxListItem* list = newCell(endFunctor, 0, nullptr, 0);
  // Walking backwards keeps the order: for {5, 9} the cell of 9 is linked to the end cell, then
  // the cell of 5 is put in front of it.
  for (auto it = elements.rbegin(); it != elements.rend(); ++it)
    list = newCell(elementFunctor, *it, list, room);
  return list;
}

std::uint32_t word(const void* pointer) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

TCvxListItem* sharedEmpty CVX_GCROOT = nullptr;

} // namespace

TCvxListItem* wordList(const std::vector<std::uint32_t>& words) {
  return listOf(words, 0);
}

TCvxListItem* valueList(const std::vector<exportedValue*>& values) {
  std::vector<std::uint32_t> elements;
  for (exportedValue* value : values) elements.push_back(word(value));
  return listOf(elements, valueRoom);
}

// The cell is made on the first call and handed out again afterwards, so nobody may write to it: a
// change would show in every object part.
TCvxListItem* sharedEmptyList() {
  if (!sharedEmpty) sharedEmpty = newCell(endFunctor, 0, nullptr, 0);
  return sharedEmpty;
}

TCvxListItem* objectPartList(const std::vector<std::uint32_t>& addresses) {
  std::vector<std::uint32_t> elements;
  for (std::uint32_t address : addresses) {
    auto* part = reinterpret_cast<CVX::Debugger::RObjectRec*>(heapBlock(sizeof(CVX::Debugger::RObjectRec)));
    *part = {address, sharedEmptyList()};
    elements.push_back(word(part));
  }
  return listOf(elements, 0);
}

exportedValue* exportValueRecord(const valueRecord& value, typeMapState& state,
                                 ide::debug::debugSession_interface* session) {
  auto* record = reinterpret_cast<exportedValue*>(heapBlock(sizeof(exportedValue)));
  record->name = heapText(value.name);
  // A missing proxy is written as null, and importValueRecord turns null back into a missing
  // proxy.
  record->proxy = value.proxy ? exportProxy(*value.proxy, state, session) : nullptr;
  record->type = environmentObjectOf(value.type);
  record->valueWord = value.valueWord;
  record->display = heapText(value.display);
  return record;
}

valueRecord importValueRecord(const exportedValue& value, const typeMapState& state,
                              typeObjectWrappers& objects) {
  valueRecord record;
  record.name = textOf(value.name);
  if (value.proxy) record.proxy = importProxy(*value.proxy, state);
  record.type = objects.wrap(value.type);
  record.valueWord = value.valueWord;
  record.display = textOf(value.display);
  return record;
}

} // namespace cvx::debug
