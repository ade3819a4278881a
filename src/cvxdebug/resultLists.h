// Results in the environment's layouts on the collected heap: lists in the language's layout
// (element cells {1, element, next} ended by a cell {2}), value records, and the class parts of
// an object.
#pragma once

#include "cvxdebug/core/valueRecords.h"
#include "cvxdebug/debugExports.h"
#include "cvxdebug/environmentAdapters.h"
#include "cvxdebug/libraryState.h"

#include <vector>

namespace cvx::debug {

using exportedValue = ide::debug::debClauseInfo_interface::_variableValue_struct;

// A list of words.
TCvxListItem* wordList(const std::vector<std::uint32_t>& words);
// A list of value records; each element cell has room for a 20-byte record after its three words.
TCvxListItem* valueList(const std::vector<exportedValue*>& values);
// One RObjectRec per class part, each with the shared empty list.
TCvxListItem* objectPartList(const std::vector<std::uint32_t>& addresses);
// The empty list that every RObjectRec shares (kept alive by the library's root section).
TCvxListItem* sharedEmptyList();

exportedValue* exportValueRecord(const valueRecord& value, typeMapState& state,
                                 ide::debug::debugSession_interface* session);
// A value record of the environment read back: its proxy (see importProxy), its type object
// wrapped for this call, its value word.
valueRecord importValueRecord(const exportedValue& value, const typeMapState& state,
                              typeObjectWrappers& objects);

} // namespace cvx::debug
