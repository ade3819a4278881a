// Arrow-type fields and the binding states of their flow patterns.
#include "cvxc/eTree/eTools/eArrowTypes.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eFlowTexts.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"

#include <vector>

namespace cvx::compiler::eTree::eTools {

namespace {
// Both helpers share this kind test. The try forms pass its nullptr on as nullptr or nullopt,
// while the stopping forms go through arrowOrStop, so any change to what counts as an arrow type
// reaches every accessor below. A type that merely names an arrow type fails the test; callers
// must bring it to arrow form first.
const eTypeExpression::arrowtype* tryArrow(const eTypeExpression* type) {
  return is<eTypeExpression::arrowtype>(type) ? &as<eTypeExpression::arrowtype>(type) : nullptr;
}
// The name stays a plain pointer until the error needs it: these accessors run for nearly every
// operator a schema codes, and measuring the name each time cost more than the rest.
const eTypeExpression::arrowtype& arrowOrStop(const eTypeExpression* type, const char16_t* name) {
  const auto* arrow = tryArrow(type);
  // unexpectedType does not return, so the dereference after it is reached only with an arrow
  // type.
  if (!arrow) unexpectedType(type, std::u16string_view(name));
  return *arrow;
}
} // namespace

void unexpectedType(const eTypeExpression* type, std::u16string_view name) {
  messageMgr::internalErrorf(_getCursor_eTypeExpression(type), u"%s: Unexpected type: %s", name,
                             eTypeTools::_format(type));
}

eTypeExpressionList* _tryGetArgumentList_arrowType(const eTypeExpression* type) {
  const auto* arrow = tryArrow(type);
  return arrow ? arrow->arguments : nullptr;
}

// nullopt means that the type is no arrow type, which a caller can tell apart from an arrow type
// with an empty argument list.
std::optional<eList<eTypeExpression>> _tryGetArguments_arrowType(const eTypeExpression* type) {
  const auto* arrow = tryArrow(type);
  if (!arrow) return std::nullopt;
  return arrow->arguments->list();
}

eList<eTypeExpression> _getArguments_arrowType(const eTypeExpression* type) {
  return arrowOrStop(type, u"getArguments_arrowType").arguments->list();
}

const eTypeExpression* _isReturnType_arrowType(const eTypeExpression* type) {
  const auto* arrow = tryArrow(type);
  // Callers can use the result directly as a condition: a non-null pointer is a real return type,
  // so they need no notypeexpression test of their own.
  if (!arrow || is<eTypeExpression::notypeexpression>(arrow->returnType)) return nullptr;
  return arrow->returnType;
}

const eTypeExpression* _getReturnType_arrowType(const eTypeExpression* type) {
  return arrowOrStop(type, u"getReturnType_arrowType").returnType;
}

const eFlowPattern* _tryGetFlowPattern_arrowType(const eTypeExpression* type) {
  const auto* arrow = tryArrow(type);
  return arrow ? arrow->flowPattern : nullptr;
}

const eFlowPattern* _getFlowPattern_arrowType(const eTypeExpression* type) {
  return arrowOrStop(type, u"getFlowPattern_arrowType").flowPattern;
}

std::optional<eCallingConvention> _tryGetCallingConvention_arrowType(const eTypeExpression* type) {
  const auto* arrow = tryArrow(type);
  if (!arrow) return std::nullopt;
  return arrow->info->_getCallingConvention();
}

eCallingConvention _getCallingConvention_arrowType(const eTypeExpression* type) {
  return arrowOrStop(type, u"getCallingConvention_arrowType").info->_getCallingConvention();
}

const eEllipsisType* _tryGetEllipsisType_arrowType(const eTypeExpression* type) {
  const auto* arrow = tryArrow(type);
  return arrow ? arrow->ellipsis : nullptr;
}

const eEllipsisType* _getEllipsisType_arrowType(const eTypeExpression* type) {
  return arrowOrStop(type, u"getEllipsisType_arrowType").ellipsis;
}

eList<eBindingState> _calcBindingState(const eTypeExpression* type) {
  const auto& arrow = arrowOrStop(type, u"calcBindingState");
  const eFlowPattern* pattern = arrow.flowPattern;
  using K = eFlowPattern::Kind;
  switch (static_cast<K>(pattern->kind)) {
  case K::flowpattern:
    return _calcBindingState_flowList(as<eFlowPattern::flowpattern>(pattern).flows, {});
  case K::flowpatternwithellipsis:
    return _calcBindingState_flowList(as<eFlowPattern::flowpatternwithellipsis>(pattern).flows, {});
  // This pattern gives no list of flows to map, so it gets its own message, placed at the arrow
  // information's cursor instead of the type's.
  case K::anyflowpattern:
    messageMgr::internalErrorf(arrow.info->_getCursor(), u"%s: Unsupported Flow: %s", u"calcBindingState",
                               _flowPattern2Message(pattern));
  // All-in shares the error after the switch with unknown kinds. A caller that may hold such a
  // type must deal with it before asking for binding states.
  case K::allin:
    break;
  }
  unexpectedType(type, u"calcBindingState");
}

// Only the flows are converted; the tail's states go into the new list as the same pointers. Flows
// (input, output) with a tail of one state s give bound, free, s. With both lists empty the result
// is empty.
eList<eBindingState> _calcBindingState_flowList(eList<eFlow> flows, eList<eBindingState> tail) {
  std::vector<const eBindingState*> states;
  states.reserve(flows.size() + tail.size());
  for (const eFlow* flow : flows) states.push_back(_calcBindingState_flow(flow));
  for (const eBindingState* state : tail) states.push_back(state);
  return mkList<eBindingState>(std::span<const eBindingState* const>(states));
}

// Each state is built on the flow's own information object, so a change made through the state's
// information is also seen through the flow.
const eBindingState* _calcBindingState_flow(const eFlow* flow) {
  using K = eFlow::Kind;
  switch (static_cast<K>(flow->kind)) {
  case K::input:
    return mkBindingState::boundbs(flow->info);
  case K::output:
    return mkBindingState::freebs(flow->info);
  case K::compound: {
    const auto& compound = as<eFlow::compound>(flow);
    eNamedTermInfo* functorInfo = compound.functor->info;
    const eMemberDeclaration* member = functorInfo->_tryGetMemberDeclaration();
    // This writes to the functor information that the flow and the new state share, so asking for
    // binding states has a side effect. Repeating the call writes the same type again unless the
    // member's resolution or declared type has changed in between.
    functorInfo->resetTypeAndContextType(member ? _getMemberType(member)
                                                : mkTypeExpression::notypeexpression());
    eList<eBindingState> components;
    // Components may be compound themselves, so this function and the list function recurse once
    // per nesting level. The recursion runs through deepStack::call, and its result comes back
    // through the captured variable.
    deepStack::call([&] { components = _calcBindingState_flowList(compound.components, {}); });
    return mkBindingState::compoundbs(flow->info, compound.functor, components);
  }
  }
  // Reached only for a kind outside the three cases, which each return; such a flow counts as
  // bound.
  return mkBindingState::boundbs(flow->info);
}

} // namespace cvx::compiler::eTree::eTools
