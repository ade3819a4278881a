// A hashed look-up of the sub- and supertype records of meta-variables, so that adding a record
// tells a duplicate without passing over the list: a variable that a long chain of conjuncts
// relates to each new variable gathers a record per conjunct. Short lists are still passed over;
// a list is indexed once it is long, and its index follows every record added through it. The
// lists are only ever appended to (or copied whole, or emptied when a clause's records are
// released): an index that no longer matches its list's size and first record is built again.
#pragma once

#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"

namespace cvx::compiler::eTree::variableRecordIndex {

using record = eTypeMetaVariableInfo::variableRecord;
using recordList = listField<record>;

// Lists shorter than this are passed over.
inline constexpr std::size_t shortestIndexed = 32;

// Whether the list holds a record equal to this one.
bool holds(const recordList& records, const record& sought);
// The record was appended to the list (after holds said it did not hold it).
void appended(const recordList& records, const record& added);
// Forgets every index (when the lists they follow are emptied or their memory given back).
void forgetAll();

} // namespace cvx::compiler::eTree::variableRecordIndex
