/*
 * Walks the clause families of a class implementation and writes one nested record per clause,
 * with its variable and argument records as children. A clause passes through filtering on its
 * declaration, filling of the record, its start, its children and its end. While that runs, the
 * shared browse state names the clause and its predicate for the writers called in between. The
 * state's stream has to be set before any clause is written.
 */
#include "cvxc/browse/browseETreeClauses.h"

#include "cvxc/browse/browseCommon.h"
#include "cvxc/browse/browseETreeMembers.h"
#include "cvxc/browse/browseETreeState.h"
#include "cvxc/browse/browseETreeVariables.h"
#include "cvxc/browse/browseMemberCodes.h"
#include "cvxc/eTree/ClauseInfo/eAddressRange.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler::browse::browseETree {

namespace {

using namespace eTree;
namespace brw = browseInfoSerialize;

// The declaration whose predicate a clause implements: a property's predicate declaration.
const eMemberDeclaration* actualClauseMemberDeclaration(const eMemberDeclaration* member) {
  // The result can be null for a property, and flush_clause then writes nothing for the clause.
  if (!is<eMemberDeclaration::property>(member)) return member;
  return static_cast<const ePropertyInfo*>(member->info)->_tryGetPredicateDeclaration();
}

std::int32_t clauseArity(const ePredicateInfo& predicate) {
  // Counts the arguments of the arrow type when there is one; the return type is not part of the
  // count. Otherwise the predicate's own arity stands in.
  if (const eTypeExpression* arrow = _tryGetPredicateArrowType(predicate))
    return static_cast<std::int32_t>(as<eTypeExpression::arrowtype>(arrow).arguments->_getArity());
  return predicate.getArity();
}

void flush_clauseArguments(const ePredicateInfo& predicate) {
  if (const eTypeExpression* arrow = _tryGetPredicateArrowType(predicate))
    flush_arrowArguments(as<eTypeExpression::arrowtype>(arrow));
}

std::uint8_t predicateMode(const ePredicateInfo& predicate) {
  return _predicateMode_2_predMode2(
      eTools::_getMode_eTypeExpression(eTools::_getEffectiveType(predicate._getType())));
}

std::uint8_t callingConvention(const ePredicateInfo& predicate) {
  return _eCallingConvention_2_CallingConvention2(
      eTools::_getCallingConvention_arrowType(predicate._getMayBeNormalizedType()));
}

// The clause being written, known to the variable and type writers until its record is closed.
class currentClause {
public:
  // Overwrites the state without saving what was there, so two of these must not be alive at once:
  // the inner one's end would clear the outer clause.
  currentClause(eClauseInfo* clause, const ePredicateInfo* predicate) {
    state().clause = clause;
    state().clausePredicate = predicate;
  }
  currentClause(const currentClause&) = delete;
  currentClause& operator=(const currentClause&) = delete;
  // Runs on early return and on exceptions too. Resetting thisAccessWay keeps a way stored for one
  // clause from being used for the next.
  ~currentClause() {
    state().clause = nullptr;
    state().clausePredicate = nullptr;
    state().thisAccessWay.reset();
  }
};

} // namespace

void flush_clause(const eClause* clause) {
  eClauseInfo* info = clause->info;
  const eMemberDeclaration* member = info->_tryGetMemberDeclaration();
  if (!member || !isMemberDeclNeedToBrowse(member)) return;
  const eMemberDeclaration* actual = actualClauseMemberDeclaration(member);
  const ePredicateInfo* predicate = actual ? eTools::_tryGetPredicateInfo(actual) : nullptr;
  if (!predicate) return;

  std::vector<std::uint32_t> headLines;
  for (std::uint32_t line : info->deb_HeadLineNo_list()) headLines.push_back(line);
  brw::clauseInfoStart record{std::u16string(predicate->originalName()),
                              predicateMode(*predicate),
                              callingConvention(*predicate),
                              _clause_2_predBits(*info, actual),
                              _convertArity(clauseArity(*predicate)),
                              {0, 0},
                              _getCursorRange(info->_getCursor()),
                              {}};
  // Set before the record starts and, being a local, cleared only after the record has ended, so
  // the child writers see the clause throughout.
  currentClause current(info, predicate);
  eAddressRange* addresses = info->deb_AddressRange();
  const std::optional<eAddressRange::codeInterval> interval = addresses->_tryGetLastCodeInterval();
  if (interval) {
    // Has to precede the line list, which takes record.code.last as the end of the code.
    record.code = _getClauseActualCodeInterval(interval->start, interval->end);
    record.lines =
        _getBodyLineList(addresses->_getPreliminaryEndOffset(), addresses->_getLocalSubroutinesStartOffset(),
                         record.code.last, headLines);
  } else {
    // Two zeros fill the epilogue's places, so that the head lines begin at index 2 in both
    // branches.
    record.lines = {0, 0};
    record.lines.insert(record.lines.end(), headLines.begin(), headLines.end());
  }
  browseStream& stream = *state().stream;
  brw::startAnswer start = stream._start(record);
  // No record is open after a failed start, so there is nothing to end here.
  if (!checkResult_ReportAndFailOnError(stream, start.trace)) return;
  try {
    if (interval) flush_clauseVariableAll(record.code, clause->arguments);
    flush_clauseArguments(*predicate);
  } catch (...) {
    // Ends the record before passing the exception on; otherwise later records would be nested in
    // this one.
    stream._nestedEndStdCall(start.recordId);
    throw;
  }
  stream._nestedEndStdCall(start.recordId);
}

brw::addressRange _getClauseActualCodeInterval(std::uint32_t start, std::uint32_t end) {
  // Turns an exclusive end into an inclusive one: (16, 48) gives {16, 47}. An empty interval (16,
  // 16) stays {16, 16}, and (0, 0) does not wrap below zero.
  return {start, end > start ? end - 1 : end};
}

std::vector<std::uint32_t> _getBodyLineList(std::uint32_t preliminaryEnd, std::uint32_t localSubroutinesStart,
                                            std::uint32_t lastOffset,
                                            std::span<const std::uint32_t> headLines) {
  std::vector<std::uint32_t> lines;
  if (preliminaryEnd == 0) {
    lines = {0, lastOffset};
  } else {
    // With the epilogue at 40 and local subroutines from 61, the last offset is 60 and the length
    // 60 - 40 + 1 = 21. The comparison in the next statement keeps the unsigned subtraction from
    // wrapping.
    const std::uint32_t epilogueLast = localSubroutinesStart > 0 ? localSubroutinesStart - 1 : lastOffset;
    lines = {preliminaryEnd < epilogueLast ? epilogueLast - preliminaryEnd + 1 : 0, preliminaryEnd};
  }
  lines.insert(lines.end(), headLines.begin(), headLines.end());
  return lines;
}

void flush_clauses(eClassImplementation* implementation) {
  implementation->_getClauseFamily_nd([](eClauseFamily family) {
    for (const eClause* clause : family) flush_clause(clause);
    return true;
  });
}

} // namespace cvx::compiler::browse::browseETree
