// Flows and flow patterns: simple, compound and list flows, the flow lists of a pattern with the
// final ellipsis, the arity check against the declaration, anyflow where members are local, and
// the cursor each variant of a predicate declaration is reported at.
#include "cvxc/Support/message/message.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/eAnyflowInfo.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/y2eTranslator/y2eTranslator.h"
#include "cvxc/yTree/yTools.h"

#include <vector>

namespace cvx::compiler::y2eTranslator {

namespace {

using eTree::eFlow;

const eTree::eFunctor* functorNamed(const cursor& at, std::u16string_view text) {
  return eTree::mk_eFunctor(eTree::eNamedTermInfo::_new(at), eTree::eName{runtime::InsertSymbol(text), text});
}

eTree::eList<eFlow> flowsOf(const std::vector<const eFlow*>& flows) {
  return eTree::mkList<eFlow>(std::span<const eFlow* const>(flows));
}

// A list flow: nested "|" compounds ending in "[]" or in the written tail, all at the list's cursor.
const eFlow* _translate_listFlow(const cursor& at, yList<yFlow> elements, const yListFlowTail* tail) {
  std::vector<const eFlow*> heads;
  // Heads are translated from left to right and the tail after them, so errors come out in source
  // order although the nesting is built from the right.
  for (const yFlow* element : elements) heads.push_back(_translateFlow(element));
  // Without a written tail the innermost flow is the compound "[]" with no arguments; for an empty
  // list that is the whole result.
  const eFlow* result = is<yListFlowTail::flow>(tail) ? _translateFlow(as<yListFlowTail::flow>(tail).value)
                                                      : eTree::mkFlow::compound(eTree::eBaseInfo::_new(at),
                                                                                functorNamed(at, u"[]"), {});
  // For [i, o] the result starts as [], becomes |(o, []) and ends as |(i, |(o, [])). Going
  // backwards lets each step wrap a tail that is already complete.
  for (auto head = heads.rbegin(); head != heads.rend(); ++head)
    result = eTree::mkFlow::compound(eTree::eBaseInfo::_new(at), functorNamed(at, u"|"),
                                     eTree::mkList<eFlow>({*head, result}));
  return result;
}

const eFlow* translateFlowHere(const yFlow* flow) {
  switch (flow->kind) {
  case yFlow::Kind::simple: {
    const auto& simple = as<yFlow::simple>(flow);
    eTree::eBaseInfo* info = eTree::eBaseInfo::_new(simple.cursor);
    // Only the exact texts i and o are flows; the comparison is case-sensitive.
    if (simple.text == u"i") return eTree::mkFlow::input(info);
    if (simple.text == u"o") return eTree::mkFlow::output(info);
    messageMgr::errorAndContinue(simple.cursor, message::illegalflowitem(std::u16string(simple.text)));
    // An illegal item still counts as one flow. For (i, x) only x is reported, and the pattern
    // keeps arity 2, so no wrong-number error follows from the same mistake.
    return eTree::mkFlow::input(info);
  }
  case yFlow::Kind::ellipsisflow:
    // A final ellipsis is taken off by translateFlowPattern before its flows get here, so this
    // case stands for an ellipsis in another position.
    messageMgr::internalError(as<yFlow::ellipsisflow>(flow).cursor, u"Unexpected ellipsis flow");
  case yFlow::Kind::compoundflow: {
    const auto& compound = as<yFlow::compoundflow>(flow);
    // The name below is read from the functor, which therefore has to be a plain named term.
    if (!is<yTerm::namedterm>(compound.functor))
      messageMgr::internalError(compound.cursor, u"Unexpected yTree::compound flow");
    const yName* name = as<yTerm::namedterm>(compound.functor).name;
    eTree::eBaseInfo* info = eTree::eBaseInfo::_new(compound.cursor);
    const eTree::eFunctor* functor = eTree::mk_eFunctor(eTree::eNamedTermInfo::_new(compound.cursor),
                                                        eTree::eName{name->symbol, name->text});
    // An ellipsis is not accepted among the flows of a functor. Their count is dropped, as there
    // is no declaration at hand here to compare it with.
    return eTree::mkFlow::compound(info, functor, translateFlowPattern(compound.flows, false).flows);
  }
  case yFlow::Kind::listflow: {
    const auto& list = as<yFlow::listflow>(flow);
    return _translate_listFlow(list.cursor, list.flows, list.tail);
  }
  }
  messageMgr::internalError(basicTypes::_createPredefinedCursor(), u"Unexpected flow");
}

} // namespace

// Compound and list flows nest as deep as the parser allows; each level may continue on a fresh
// stack segment.
const eFlow* _translateFlow(const yFlow* flow) {
  // The result comes back through the captured variable. Nested flows return to this function
  // rather than to translateFlowHere, which keeps the stack handling in force at each level.
  const eFlow* result = nullptr;
  eTree::deepStack::call([&] { result = translateFlowHere(flow); });
  return result;
}

// Translates the flows of one pattern and counts them. The count excludes a final ellipsis, so (i,
// o, ...) gives two flows and arity 2.
flowList translateFlowPattern(yList<yFlow> flows, bool ellipsisAllowed) {
  std::vector<const eFlow*> translated;
  for (yList<yFlow> rest = flows; !rest.empty(); rest = rest.rest()) {
    const yFlow* flow = rest.front();
    // Only an ellipsis in last place is handled here. It is left out of the result even when it is
    // reported as illegal, so the remaining flows are still usable.
    if (rest.rest().empty() && is<yFlow::ellipsisflow>(flow)) {
      if (!ellipsisAllowed)
        messageMgr::errorAndContinue(as<yFlow::ellipsisflow>(flow).cursor, message::illegalflowitem(u"..."));
      break;
    }
    translated.push_back(_translateFlow(flow));
  }
  return {flowsOf(translated), static_cast<std::uint32_t>(translated.size())};
}

// Which variant is built depends on the ellipsis argument alone, not on whether the pattern itself
// was written with one.
const eTree::eFlowPattern* _mk_FlowPattern(eTree::eList<eFlow> flows, const eTree::eEllipsisType* ellipsis) {
  if (is<eTree::eEllipsisType::ellipsis>(ellipsis))
    return eTree::mkFlowPattern::flowpatternwithellipsis(flows);
  return eTree::mkFlowPattern::flowpattern(flows);
}

const eTree::eFlowPattern* _mk_FlowPatternWithCheck(const cursor& at, eTree::eList<eFlow> flows,
                                                    std::uint32_t arity, std::uint32_t declaredArity,
                                                    const eTree::eEllipsisType* ellipsis) {
  // The pattern is built before the check because the message prints it. On a mismatch it is still
  // returned with the flows as written, so a caller may get a pattern whose length differs from
  // the declared arity.
  const eTree::eFlowPattern* pattern = _mk_FlowPattern(flows, ellipsis);
  if (arity != declaredArity)
    messageMgr::errorAndContinue(at,
                                 message::flowpatternhaswrongnumberofflows(_flowPattern2Message(pattern)));
  return pattern;
}

// The ellipsis argument both permits a final ... in the written pattern and selects the variant
// built. With it, (i, o) and (i, o, ...) give the same pattern for a declared arity of 2.
const eTree::eFlowPattern* _translateFlowPatternItem(const yFlowPatternItem* item,
                                                     std::uint32_t declaredArity,
                                                     const eTree::eEllipsisType* ellipsis,
                                                     bool anyflowAllowed) {
  if (is<yFlowPatternItem::flowpattern>(item)) {
    const auto& pattern = as<yFlowPatternItem::flowpattern>(item);
    const flowList flows = translateFlowPattern(pattern.flows, is<eTree::eEllipsisType::ellipsis>(ellipsis));
    return _mk_FlowPatternWithCheck(pattern.cursor, flows.flows, flows.arity, declaredArity, ellipsis);
  }
  const cursor at = as<yFlowPatternItem::anyflowpattern>(item).cursor;
  // An anyflow that is not allowed is reported but still translated, so the caller gets a pattern
  // in either case. It lists no flows, hence there is no arity to check.
  if (!anyflowAllowed) messageMgr::errorAndContinue(at, message::illegalflowitem(u"anyflow"));
  return eTree::mkFlowPattern::anyflowpattern(eTree::eAnyflowInfo::_new(at));
}

bool _allowedAnyFlow(eScope* scope) {
  return scope->_membersAreLocal();
}

// A predicate with a single mode is reported at its name. With several modes the name would not
// tell the variants apart, so the written mode is used, and it must then be present.
cursor _getPredicateCursor1(const cursor& nameCursor, isSinglePredicate single, const yModeWithCursor* mode) {
  if (single == isSinglePredicate::singlemode) return nameCursor;
  if (!is<yModeWithCursor::mode>(mode))
    messageMgr::internalError(nameCursor, u"multipleMode is incompartible with defaultMode");
  return as<yModeWithCursor::mode>(mode).cursor;
}

cursor _getPredicateCursor2(const cursor& nameCursor, isSinglePredicate single, const yModeWithCursor* mode,
                            const yFlowPatternItem* item, yList<yFlowPatternItem> items) {
  // Several patterns under one mode are told apart by their own positions: with (i) and (o), each
  // variant is reported at its pattern. With one pattern or none, the item is not looked at and
  // the choice falls to mode or name.
  if (items.size() > 1) return yTools::_getCursor_yFlowPatternItem(item);
  return _getPredicateCursor1(nameCursor, single, mode);
}

} // namespace cvx::compiler::y2eTranslator
