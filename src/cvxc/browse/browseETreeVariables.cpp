/*
 * Writes the debugger's records for the variables of one clause: THIS first, then the live
 * variables, then the deleted ones. THIS leads because its way is put into the walk state, where
 * the type conversion of later variables uses it to reach type libraries inside the object. For a
 * variable that is not a constant, the code intervals are closed against the clause's interval
 * before they are read as address ranges. The earliest range stands last in that list and may be
 * split off for a separate functor-field or head record. The walk state must hold a clause
 * throughout.
 */
#include "cvxc/browse/browseETreeVariables.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/browse/browseCommon.h"
#include "cvxc/browse/browseETreeAccessWays.h"
#include "cvxc/browse/browseETreeState.h"
#include "cvxc/browse/browseETreeVariableTypes.h"
#include "cvxc/browseInfoSerialize/browseRecord/browseRecordCodec.h"
#include "cvxc/eTree/ClauseInfo/eAddressRange.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eConstantData.h"
#include "cvxc/eTree/eTools/eGenericParameters.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

namespace cvx::compiler::browse::browseETree {

namespace {

using namespace eTree;
namespace brw = browseInfoSerialize;
using brw::addressRange;
using brw::varAccessWay;
namespace places = cgen::placeKeeper;

// Dereferences without a test, so the helpers here may run only while the walk state holds a
// clause.
eClauseInfo& clause() {
  return *state().clause;
}

bool isArgument(const eLocation* location) {
  return location && is<eLocation::argument>(location);
}

// The source range depends on the clause as well as on the variable, so the clause is passed
// along.
brw::cursorRange cursorRangeOf(const variableInfo_deb& debug) {
  basicTypes::packedCursor start = 0, end = 0;
  debug.getSourceRangeForBrowseInfo(clause(), start, end);
  return {start, end};
}

bool isAccessibleAfterFunctorMatch(const variableInfo* variable, const variableInfo_deb& debug) {
  return !variable->isRemovedByOptimization && debug.isAccessibleAfterMatch() &&
         debug.functorComponentInfoOpt().has_value();
}

bool canBeShownInClauseHead(variableInfo* variable, const variableInfo_deb& debug) {
  // Only variables of the first generated user clause qualify for the head.
  if (clause().deb_FirstGeneratedUserClauseIndex() != variable->deb_ownUserClauseIndex) return false;
  if (!variable->deb_canBeShownInClauseHead() || variable->isRemovedByOptimization) return false;
  // Such a variable gets its first range through the functor-field record, so it must not claim a
  // head record too.
  if (isAccessibleAfterFunctorMatch(variable, debug)) return false;
  const ePredicateInfo* predicate = state().clausePredicate;
  eClassImplementation* implementation = state().implementation;
  // In a constructor of a generic class, a variable whose type depends on the class parameters is
  // kept out of the head.
  if (predicate && predicate->isConstructor() && implementation && !implementation->parameterList().empty())
    return !eTypeTools::typeDependsFromGenericClassParameter(variable->_getType());
  return true;
}

// Closes the variable's intervals within the clause's interval; true when the variable may be
// shown in the clause head.
bool updateVariableCodeRange(variableInfo* variable, variableInfo_deb& debug,
                             const eAddressRange::codeInterval& clauseInterval) {
  const bool head = canBeShownInClauseHead(variable, debug);
  // The hint has three states: empty when the variable is not shown in the head, false when it is
  // shown and shares an argument's location, true when it is shown and does not.
  std::optional<bool> headHint;
  if (head) headHint = !isArgument(variable->_tryGetSameAsLocation());
  debug.updateVariableCodeIntervals(clauseInterval, headHint, variable->_tryGetEndVisibilityPC());
  return head;
}

// An argument, or a variable bound to one, counts as used even with a use count of zero.
bool isUsedVariable(const variableInfo* variable) {
  return variable->gen_GetUseCount() > 0 || variable->isLocationBoundToArgument ||
         isArgument(variable->_tryGetSameAsLocation());
}

bool isVariableDebugInfoOK(const variableInfo* variable, const variableInfo_deb& debug) {
  // Address information suffices for a used variable and also for one removed by optimization.
  // Anything else needs a value to be shown.
  if (debug.isAddressInfoPresent() && (isUsedVariable(variable) || variable->isRemovedByOptimization))
    return true;
  const eTerm* value = variable->valueOpt;
  if (!value) return false;
  // A variable that was kept passes with any value, and a removed one with a value that is not a
  // location. The checks below concern removed variables that merely alias a location.
  if (!variable->isRemovedByOptimization || !is<eTerm::location>(value)) return true;
  const eLocation* location = as<eTerm::location>(value).where;
  // The location must be an argument or a component taken directly from one; a component nested
  // deeper does not count, since just the immediate parent is examined.
  const bool fromArgument =
      isArgument(location) || (location && is<eLocation::functorcomponent>(location) &&
                               isArgument(as<eLocation::functorcomponent>(location).parent));
  if (!fromArgument) return false;
  // An unused alias is shown only if the clause comes from a single user clause.
  return !variable->isUnusedVariable || clause().deb_TotalUserClauses() == 1;
}

// The list without its earliest (last) range, and that range; callers pass non-empty lists.
std::pair<std::vector<addressRange>, addressRange> removeLastAddressRange(std::vector<addressRange> ranges) {
  // An empty list is an internal error reported at the clause's cursor, so callers test for it
  // first.
  if (ranges.empty())
    messageMgr::internalErrorf(clause()._getCursor(), u"%s: Empty address range list",
                               std::u16string(u"browse_eTree::removeLastAddressRange"));
  addressRange last = ranges.back();
  ranges.pop_back();
  return {std::move(ranges), last};
}

// The functor-field record takes the earliest range while the value is a field of a matched term.
std::vector<addressRange> flushExtraFunctorField(variableInfo* variable, const brw::typeExpression& type,
                                                 variableInfo_deb& debug, std::vector<addressRange> ranges,
                                                 const brw::cursorRange& range) {
  // With ranges {50-60, 10-20} the functor-field record gets 10-20, and 50-60 goes back to the
  // caller for the ordinary record. Other variables get their list back untouched.
  if (ranges.empty() || !isAccessibleAfterFunctorMatch(variable, debug)) return ranges;
  auto [rest, earliest] = removeLastAddressRange(std::move(ranges));
  // The optional holds a value here because isAccessibleAfterFunctorMatch has tested it.
  const auto component = *debug.functorComponentInfoOpt();
  std::optional<varAccessWay> way;
  // A component of an argument gets a way only when the variable cannot be shown in the clause
  // head. If no way results, no record is written, but the earliest range is still taken out of
  // the list.
  if (!component.argument)
    way = _tryGetAccessWay_byLocation(component.location);
  else if (!variable->deb_canBeShownInClauseHead())
    way = _mk_HeadVaribleAccessWay_functorComponent(component.location);
  if (way) flush_variableInfo_internal(std::u16string(debug.originalName()), range, type, *way, {earliest});
  return rest;
}

// Holds unless the ranges are exactly the clause's own interval.
bool isNeededExtraHeadVariable(const eAddressRange::codeInterval& clauseInterval,
                               const std::vector<addressRange>& ranges) {
  // For a clause interval 0 to 100 the single range 0-100 gives false; 0-99, or two ranges, gives
  // true.
  return !(ranges.size() == 1 && ranges[0].first == clauseInterval.start &&
           ranges[0].last == clauseInterval.end);
}

void flushVariableInfo(variableInfo* variable, variableInfo_deb& debug,
                       const eAddressRange::codeInterval& clauseInterval) {
  const eTypeExpression* semanticType = variable->_tryGetType();
  if (!semanticType) return;
  std::optional<brw::typeExpression> type = _tryGetVariable_brwTE(semanticType, variable);
  if (!type) return;
  const std::u16string name(debug.originalName());
  // A constant has no storage, so its text goes into the record itself and is valid for the whole
  // clause interval. This branch leaves before the variable's code intervals are touched.
  if (variable->valueOpt && eTools::isConstantData_eTerm(variable->valueOpt)) {
    varAccessWay image;
    image.how = varAccessWay::kind::valueByImage;
    image.image = eTools::_term2Message(variable->valueOpt);
    flush_variableInfo_internal(name, cursorRangeOf(debug), *type, image,
                                {{clauseInterval.start, clauseInterval.end}});
    return;
  }
  const brw::cursorRange range = cursorRangeOf(debug);
  // Must run before _getVariableAddressRange_list, which reads the intervals this call closes.
  const bool head = updateVariableCodeRange(variable, debug, clauseInterval);
  const std::vector<addressRange> ranges =
      flushExtraFunctorField(variable, *type, debug, _getVariableAddressRange_list(debug), range);
  // The list can also be empty because its sole range went to the functor-field record.
  if (ranges.empty()) return;
  std::optional<varAccessWay> way = _tryGetAccessWay(variable);
  if (!way) return;
  // The earliest range is handed to the head writer, which may need another way to the value
  // there; the remaining ranges keep the variable's ordinary way. With a single range the
  // remainder is empty.
  if (head && isNeededExtraHeadVariable(clauseInterval, ranges)) {
    auto [rest, earliest] = removeLastAddressRange(ranges);
    flush_variableInfo_internal(name, range, *type, *way, rest);
    maybe_flush_ExtraHeadVariable(variable, earliest, debug, *type, range);
  } else {
    flush_variableInfo_internal(name, range, *type, *way, ranges);
  }
  // Gets the list from before the head split, so the earliest range is still in it; a range taken
  // by the functor-field record is not.
  if (!variable->isRemovedByOptimization) flush_ExtraFinalCallVariable_IfNeed(debug, *type, ranges, range);
}

void flushClauseVariable(variableInfo* variable, const eAddressRange::codeInterval& clauseInterval) {
  // A variable without debug information is passed over without a record.
  variableInfo_deb* debug = variable->_needs2DebugInfo();
  if (!debug || !isVariableDebugInfoOK(variable, *debug)) return;
  flushVariableInfo(variable, *debug, clauseInterval);
}

// THIS of an anonymous predicate's clause is its first argument, a pointer in the frame.
std::optional<varAccessWay> thisAccessWay(variableInfo* self, eList<eTerm> head) {
  // An ordinary clause uses the variable's own way. For an anonymous one the first head term must
  // be an argument with a stack place, otherwise THIS gets no record. With the place at offset 8
  // the offsets are {8, 0}: the slot, then the start of the object it points to.
  if (!clause().isAnonymous()) return _tryGetAccessWay(self);
  auto first = head.begin();
  if (first == head.end() || !is<eTerm::location>(*first)) return std::nullopt;
  const eLocation* location = as<eTerm::location>(*first).where;
  if (!isArgument(location) || !location->info || !location->info->isVariableInfoSet()) return std::nullopt;
  std::optional<placeKeeper::place> place = location->info->_gen_TryGetPlace();
  if (!place || !std::holds_alternative<places::stack>(*place)) return std::nullopt;
  return registerBaseWay(frameBaseRegisterID, {std::get<places::stack>(*place).offset, 0});
}

bool hasLocalSubroutines() {
  bool any = false;
  // One hit is enough, so the callback returns false, where the enumerations that must see each
  // item return true.
  clause()._getLocalSubroutine_nd([&](eTermReferenceInfo*) {
    any = true;
    return false;
  });
  return any;
}

void flushThis(const addressRange& code, const eAddressRange::codeInterval& clauseInterval,
               eList<eTerm> head) {
  variableInfo* self = clause().thisVariableInfoOpt();
  if (!self) return;
  std::optional<varAccessWay> way = thisAccessWay(self, head);
  if (!way) return;
  // Stored before the type is converted, as that conversion may already need it. It also stays set
  // when THIS has no browse type and no record is written, so later variables can still reach
  // their type libraries.
  state().thisAccessWay = way;
  const eTypeExpression* semanticType = self->_tryGetType();
  std::optional<brw::typeExpression> type =
      semanticType ? _tryGetVariable_brwTE(semanticType, self) : std::nullopt;
  if (!type) return;
  variableInfo_deb& debug = *self->_getDebugInfo();
  const brw::cursorRange range = cursorRangeOf(debug);
  // The result is ignored because THIS gets no separate head record; the call is needed for
  // closing the intervals that the next step reads.
  updateVariableCodeRange(self, debug, clauseInterval);
  const std::vector<addressRange> ranges = _getVariableAddressRange_list(debug);
  flush_variableInfo_internal(std::u16string(debug.originalName()), range, *type, *way, ranges);
  flush_ExtraFinalCallVariable_IfNeed(debug, *type, ranges, range);
  // Local subroutines get a second record under the fixed name This, from the offset where they
  // start to the end of the clause's code, with the same type and way.
  if (hasLocalSubroutines())
    flush_variableInfo_internal(
        u"This", range, *type, *way,
        {{clause().deb_AddressRange()->_getLocalSubroutinesStartOffset(), code.last}});
}

// The clause's own member (for a property's clause the property) is a predicate or constructor
// that is not a wrapping constructor.
bool needsClauseVariables() {
  // A clause without a member, or whose member has no predicate information, gets no variable
  // records either.
  const eMemberDeclaration* member = clause()._tryGetMemberDeclaration();
  const ePredicateInfo* predicate = member ? eTools::_tryGetPredicateInfo(member) : nullptr;
  return predicate && !predicate->isWrapConstructor();
}

} // namespace

std::vector<addressRange> _getVariableAddressRange_list(variableInfo_deb& debug) {
  std::vector<addressRange> ranges;
  // An interval's end is exclusive and a record's last address inclusive: 10 to 20 becomes 10-19.
  // If the variable is to be visible at the clause end, the first non-empty interval keeps its
  // end, 10-20, and the flag is cleared. The flag works once, so a second call could give other
  // ranges; callers read the list once and pass it on.
  debug.getCodeIntervalStartAndEnd_nd([&](std::uint32_t start, std::uint32_t end) {
    std::uint32_t last = end;
    if (start < end) {
      if (debug.makeVisibleAtClauseEnd())
        debug.makeVisibleAtClauseEnd(false);
      else
        last = end - 1;
    }
    // An empty interval such as 20 to 20 still yields the one-address range 20-20; one that ends
    // before it starts is dropped.
    if (start <= last) ranges.push_back({start, last});
    return true;
  });
  return ranges;
}

void flush_clauseVariableAll(const addressRange& code, eList<eTerm> head) {
  if (!needsClauseVariables()) return;
  // Variables are measured against the preliminary end offset, not code.last, which serves only
  // for the local subroutines' record of THIS.
  const eAddressRange::codeInterval clauseInterval{code.first,
                                                   clause().deb_AddressRange()->_getPreliminaryEndOffset()};
  flushThis(code, clauseInterval, head);
  variableInfo* self = clause().thisVariableInfoOpt();
  auto each = [&](variableInfo* variable) {
    // THIS may turn up in the enumeration and already has its records from flushThis, so it is
    // left out here.
    if (variable != self) flushClauseVariable(variable, clauseInterval);
    return true;
  };
  clause()._getVariableInfo_nd(each);
  // Deleted variables go through the same checks, which accept those removed by optimization when
  // address information or a suitable value remains.
  clause()._getDeletedVariableInfo_nd(each);
}

} // namespace cvx::compiler::browse::browseETree
