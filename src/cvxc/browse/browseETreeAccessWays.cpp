/*
 * Works out where a variable's value can be found while a clause runs and writes that as variable
 * records. A way is either a register, a frame slot, or a base register with a chain of offsets in
 * which each further offset is applied to the address read before it. Body variables go through
 * accessWayAt and componentWayAt, which call each other for values inside functor terms; head
 * variables get an extra record built from the argument they come from. The walk state must hold
 * the open stream, and its clause decides which base register applies.
 */
#include "cvxc/browse/browseETreeAccessWays.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/browse/browseCommon.h"
#include "cvxc/browse/browseETreeState.h"
#include "cvxc/browse/browseMemberCodes.h"
#include "cvxc/browseInfoSerialize/browseRecord/browseRecordCodec.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eInlineTypes.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

namespace cvx::compiler::browse::browseETree {

namespace {

using namespace eTree;
using brw::valueNestingLimit;
using brw::varAccessWay;
namespace places = cgen::placeKeeper;

// Stores an offset as four bytes, lowest first, whatever the host's byte order: 8 becomes 08 00 00
// 00 and -4 becomes FC FF FF FF.
void appendOffset(std::vector<std::uint8_t>& binary, std::int32_t offset) {
  const auto word = static_cast<std::uint32_t>(offset);
  for (int b = 0; b < 4; ++b) binary.push_back(static_cast<std::uint8_t>(word >> (8 * b)));
}

bool isArgument(const eLocation* location) {
  return location && is<eLocation::argument>(location) && location->info &&
         location->info->isVariableInfoSet();
}

// Null for a location that is null, is no argument or has no variable set, so callers can test the
// result directly.
variableInfo* argumentVariable(const eLocation* location) {
  return isArgument(location) ? location->info->_getVariableInfo() : nullptr;
}

// The byte offset of a component inside a term of the component's functor; none when the functor
// names no functor declaration.
std::optional<std::int32_t> componentOffset(const eLocation::functorcomponent& component) {
  const eFunctor* functor = component.functor;
  const eMemberDeclaration* member =
      functor && functor->info ? functor->info->_tryGetMemberDeclaration() : nullptr;
  // The offset is asked for only when the declaration really is a functor; otherwise the component
  // has no known place and the whole way is given up.
  if (!member || !is<eMemberDeclaration::functor>(member)) return std::nullopt;
  return eTools::_getFunctorInfo(member)->_gen_GetArgumentOffset(component.index);
}

std::uint32_t boxingNumberAt(const eTypeExpression* type, unsigned depth);

// Counts one box around `type` plus the boxes inside it. A type variable, or a type that cannot be
// boxed, counts 0, so a box type around it adds no indirection.
std::uint32_t boxedTypeBoxingNumber(const eTypeExpression* type, unsigned depth) {
  if (!type || is<eTypeExpression::typevariable>(type)) return 0;
  if (!eTypeTools::typeCanBeBoxed(type)) return 0;
  return boxingNumberAt(type, depth + 1) + 1;
}

// Number of pointers to follow to reach a value of the type. A box of a box of T gives 2 when both
// the inner box and T can be boxed: 1 for T, plus 1 for the box around it. Meta-variables are
// followed to their bound type, and an unbound one gives 0. The depth limit ends the recursion on
// types that refer to themselves.
std::uint32_t boxingNumberAt(const eTypeExpression* type, unsigned depth) {
  if (!type || depth >= valueNestingLimit) return 0;
  if (is<eTypeExpression::boxtype>(type))
    return boxedTypeBoxingNumber(as<eTypeExpression::boxtype>(type).type, depth);
  if (is<eTypeExpression::typemetavariable>(type)) {
    const auto& meta = as<eTypeExpression::typemetavariable>(type);
    return boxingNumberAt(meta.info ? meta.info->_tryGetType() : nullptr, depth + 1);
  }
  return 0;
}

std::optional<varAccessWay> accessWayAt(variableInfo* variable, unsigned depth);

// Extends the way of the parent term by one offset. With a parent at offsets {-8} and a component
// at 4 inside its term, the result is {-8, 4}.
std::optional<varAccessWay> componentWayAt(const eLocation* location, unsigned depth) {
  if (!location || !is<eLocation::functorcomponent>(location) || depth >= valueNestingLimit)
    return std::nullopt;
  const auto& component = as<eLocation::functorcomponent>(location);
  if (!component.parent || !component.parent->info || !component.parent->info->isVariableInfoSet())
    return std::nullopt;
  // The depth grows here and not in the call back from accessWayAt, which is enough for each round
  // through the pair to come nearer to the limit.
  std::optional<varAccessWay> parent = accessWayAt(eTools::_getVariableInfo(component.parent), depth + 1);
  // Only a chain of offsets can be extended; a parent held in a register gives no way for its
  // components.
  if (!parent || parent->how != varAccessWay::kind::registerBase) return std::nullopt;
  std::optional<std::int32_t> offset = componentOffset(component);
  if (!offset) return std::nullopt;
  appendOffset(parent->offsets, *offset);
  return parent;
}

// Tries the sources in order: a register, then the term the variable stands for, then its frame
// slot. The result is none when nothing usable is known.
std::optional<varAccessWay> accessWayAt(variableInfo* variable, unsigned depth) {
  if (!variable || depth >= valueNestingLimit) return std::nullopt;
  std::optional<placeKeeper::place> place = variable->_tryGetPlace();
  if (place && std::holds_alternative<places::register_>(*place)) return placeWay(*place);
  // A variable whose value is a location is described through that location alone; if that yields
  // no way, the frame slot below is not tried.
  if (variable->valueOpt && is<eTerm::location>(variable->valueOpt))
    return componentWayAt(as<eTerm::location>(variable->valueOpt).where, depth);
  const eTypeExpression* type = variable->_tryGetType();
  variableInfo_deb* debug = variable->_getDebugInfo();
  // The frame slot needs both a type, for the number of boxes, and a recorded stack offset.
  if (!type || !debug || !debug->stackOffset()) return std::nullopt;
  std::int32_t offset = *debug->stackOffset();
  std::uint32_t base = frameBaseRegisterID;
  const eLocation* same = variable->_tryGetSameAsLocation();
  // Without a frame of its own the clause reads its arguments from the stack pointer. The adjusted
  // offset stays local, so that a second derivation (as the parent of a component) starts from the
  // same frame offset.
  if (same && is<eLocation::argument>(same) && state().clause && !state().clause->deb_StackFrameInfo().flag) {
    base = stackPointerRegisterID;
    // An argument at frame offset 8 in a clause whose recorded frame size is 16 is read at 24 from
    // the stack pointer.
    offset += static_cast<std::int32_t>(state().clause->deb_StackFrameInfo().size);
  }
  std::uint32_t boxing = boxingNumberAt(type, 0);
  // An output argument is reached through one pointer more than its type tells.
  if (variableInfo* argument = argumentVariable(same); argument && argument->isOutputArgument) ++boxing;
  varAccessWay way;
  way.how = varAccessWay::kind::registerBase;
  way.registerId = base;
  way.offsets = debug->_getIntegerOffsets(boxing);
  const auto word = static_cast<std::uint32_t>(offset);
  // Overwrites the first offset of the chain with the slot's own and leaves the later ones alone.
  // The chain must hold at least one offset, since `at` throws on fewer than four bytes.
  for (int b = 0; b < 4; ++b) way.offsets.at(b) = static_cast<std::uint8_t>(word >> (8 * b));
  return way;
}

// The offsets of a head component from its argument outwards.
void componentChain(const eLocation* location, std::vector<std::int32_t>& chain) {
  std::vector<const eLocation::functorcomponent*> components;
  while (location && is<eLocation::functorcomponent>(location)) {
    // Stopping at the limit leaves `location` on a component, so the check that follows raises the
    // internal error instead of producing a shortened chain.
    if (components.size() >= valueNestingLimit) break;
    components.push_back(&as<eLocation::functorcomponent>(location));
    location = components.back()->parent;
  }
  if (!location || !is<eLocation::argument>(location))
    messageMgr::internalError(
        location && location->info ? location->info->_getCursor() : basicTypes::_createPredefinedCursor(),
        u"browse_eTree::getAccessWayLength/1->: Unexpected location in functor component");
  std::optional<placeKeeper::place> place = location->info->_gen_TryGetPlace();
  if (!place || !std::holds_alternative<places::stack>(*place))
    messageMgr::internalError(
        location->info->_getCursor(),
        u"browse_eTree::fillOffsets_forLocation/2->: Unexpected place for argument location");
  chain.push_back(std::get<places::stack>(*place).offset);
  for (auto component = components.rbegin(); component != components.rend(); ++component) {
    const eMemberDeclaration* member = (*component)->functor && (*component)->functor->info
                                           ? (*component)->functor->info->_tryGetMemberDeclaration()
                                           : nullptr;
    if (!member)
      messageMgr::internalError(
          basicTypes::_createPredefinedCursor(),
          u"browse_eTree::fillOffsets_forLocation/2->: Unexpected location in functor component");
    chain.push_back(eTools::_getFunctorInfo(member)->_gen_GetArgumentOffset((*component)->index));
  }
}

// An input argument as the head reads it: through its pointer when the type boxes it once, else
// as its place stands.
varAccessWay inputArgumentWay(const eTypeExpression* type, const placeKeeper::place& place) {
  const std::uint32_t boxing = boxingNumberAt(type, 0);
  // A head argument has at most one box here; more is an internal error that names the type.
  if (boxing >= 2)
    messageMgr::internalErrorf(
        state().clause ? state().clause->_getCursor() : basicTypes::_createPredefinedCursor(),
        u"%s: Illegal boxing argument type '%s'", std::u16string(u"browse_eTree::getInputArgumentBoxing"),
        eTools::_typeExpression2Message(type));
  // With one box and stack offset 8 the way is {8, 0}: read the pointer at 8, then the value at
  // offset 0 behind it. An argument in a register takes placeWay even when it is boxed.
  if (boxing == 1 && std::holds_alternative<places::stack>(place))
    return registerBaseWay(frameBaseRegisterID, {std::get<places::stack>(place).offset, 0});
  return placeWay(place);
}

} // namespace

// Packs the offsets one after another as bytes, so {8, 0} takes eight bytes; an empty list leaves
// only the register.
varAccessWay registerBaseWay(std::uint32_t registerId, const std::vector<std::int32_t>& offsets) {
  varAccessWay way;
  way.how = varAccessWay::kind::registerBase;
  way.registerId = registerId;
  for (std::int32_t offset : offsets) appendOffset(way.offsets, offset);
  return way;
}

// A stack slot uses the single `offset` field, not the byte chain that registerBaseWay fills. A
// register number is translated to the record's numbering, and any other place leaves the way at
// its default.
varAccessWay placeWay(const placeKeeper::place& where) {
  varAccessWay way;
  if (const auto* slot = std::get_if<places::stack>(&where)) {
    way.how = varAccessWay::kind::ebpRegisterBase;
    way.offset = slot->offset;
  } else if (const auto* held = std::get_if<places::register_>(&where)) {
    way.how = varAccessWay::kind::valueInRegister;
    way.registerId = _machineRegister_2_registerID(static_cast<std::int32_t>(held->number));
  }
  return way;
}

std::optional<varAccessWay> _tryGetAccessWay(variableInfo* variable) {
  return accessWayAt(variable, 0);
}

std::optional<varAccessWay> _tryGetAccessWay_byLocation(const eLocation* location) {
  return componentWayAt(location, 0);
}

// For head components, whose argument must lie on the stack; _tryGetAccessWay_byLocation answers
// none where this raises an internal error.
varAccessWay _mk_HeadVaribleAccessWay_functorComponent(const eLocation* location) {
  std::vector<std::int32_t> chain;
  componentChain(location, chain);
  return registerBaseWay(frameBaseRegisterID, chain);
}

std::uint32_t _getBoxingNumber(const eTypeExpression* type) {
  return boxingNumberAt(type, 0);
}

void flush_variableInfo_internal(const std::u16string& name, const brw::cursorRange& range,
                                 const brw::typeExpression& type, const varAccessWay& way,
                                 const std::vector<brw::addressRange>& ranges) {
  // Without an address range the record would hold for no code at all, so none is written.
  if (ranges.empty()) return;
  browseStream& stream = *state().stream;
  // A record that cannot be written (more ranges than its count holds) is reported once; the
  // clause's other records follow.
  checkResult_ReportAndFailOnError(stream, stream._plain(brw::variableInfo{name, type, range, ranges, way}));
}

// Writes a record for a head variable over the single range `earliest`, giving the place in the
// input argument it comes from. The first case that fits wins: a component of an argument, an
// unboxed argument on the stack, then an argument the variable is the same as. Output arguments
// are passed over in each case, and when none fits nothing is written.
void maybe_flush_ExtraHeadVariable(variableInfo* variable, const brw::addressRange& earliest,
                                   variableInfo_deb& debug, const brw::typeExpression& type,
                                   const brw::cursorRange& range) {
  std::optional<varAccessWay> way;
  const auto component = debug.functorComponentInfoOpt();
  if (component && component->argument && !component->argument->isOutputArgument) {
    way = _mk_HeadVaribleAccessWay_functorComponent(component->location);
  } else if (variableInfo* unboxed = argumentVariable(debug.unboxedArgumentOpt());
             unboxed && !unboxed->isOutputArgument && unboxed->_tryGetPlace() &&
             std::holds_alternative<places::stack>(*unboxed->_tryGetPlace())) {
    // The slot holds a pointer to the boxed value, hence the second offset 0, which follows it.
    way = registerBaseWay(frameBaseRegisterID, {std::get<places::stack>(*unboxed->_tryGetPlace()).offset, 0});
  } else if (variableInfo* argument = argumentVariable(variable->_tryGetSameAsLocation());
             argument && !argument->isOutputArgument && argument->_tryGetPlace()) {
    way = inputArgumentWay(argument->_tryGetType(), *argument->_tryGetPlace());
  }
  if (way) flush_variableInfo_internal(std::u16string(debug.originalName()), range, type, *way, {earliest});
}

// Adds a record for the final call when the variable has a separate address there and its own
// ranges do not already cover the call.
void flush_ExtraFinalCallVariable_IfNeed(variableInfo_deb& debug, const brw::typeExpression& type,
                                         const std::vector<brw::addressRange>& ranges,
                                         const brw::cursorRange& range) {
  const auto extra = debug.extraAddressInfoOnFinalCallOpt();
  if (!extra || !extra->range) return;
  const auto interval = extra->range->_tryGetLastCodeInterval();
  // An empty interval (its end, the offset after the call, at or before its start) covers no code.
  if (!interval || interval->end <= interval->start) return;
  // The interval's end is exclusive and the record's last address inclusive: 100 to 105 becomes
  // 100 to 104.
  const brw::addressRange call{interval->start, interval->end - 1};
  // One range must cover the whole call. For a call at 100 to 104, a range 90 to 110 suppresses
  // the record, while 90 to 102 does not.
  for (const brw::addressRange& own : ranges)
    if (own.first <= call.first && call.last <= own.last) return;
  flush_variableInfo_internal(std::u16string(debug.originalName()), range, type,
                              registerBaseWay(extra->number, {extra->offset}), {call});
}

} // namespace cvx::compiler::browse::browseETree
