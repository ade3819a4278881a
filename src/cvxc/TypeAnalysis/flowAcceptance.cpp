// Which flow patterns and ellipses of an arrow type accept those of another: the first type is
// the declared (or expected) one, the second the one being matched against it.
#include "cvxc/TypeAnalysis/typeUnification.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eEquality.h"

namespace cvx::compiler::typeUnification {

using eTree::as;
using eTree::is;
using FP = eFlowPattern;

bool subEllipsisType(const eEllipsisType* e1, const eEllipsisType* e2, const eArrowTypeInfo& info2) {
  const bool first = is<eEllipsisType::ellipsis>(e1);
  const bool second = is<eEllipsisType::ellipsis>(e2);
  if (first == second) return true;
  return first && info2.isInstance();
}

bool isAllInFlow_list(eList<eFlow> flows) {
  for (const eFlow* flow : flows)
    if (!is<eFlow::input>(flow)) return false;
  return true;
}

bool isAllInFlow(const eFlowPattern* pattern) {
  if (is<FP::allin>(pattern) || is<FP::anyflowpattern>(pattern)) return true;
  if (is<FP::flowpattern>(pattern)) return isAllInFlow_list(as<FP::flowpattern>(pattern).flows);
  return false;
}

namespace {
eList<eFlow> flowsOf(const eFlowPattern* pattern) {
  if (is<FP::flowpattern>(pattern)) return as<FP::flowpattern>(pattern).flows;
  if (is<FP::flowpatternwithellipsis>(pattern)) return as<FP::flowpatternwithellipsis>(pattern).flows;
  return {};
}
} // namespace

bool isSubFlowPattern(const eFlowPattern* f1, const eFlowPattern* f2, const eArrowTypeInfo& info2) {
  if (is<FP::anyflowpattern>(f1) || is<FP::anyflowpattern>(f2)) return true;
  if (is<FP::allin>(f1)) {
    if (is<FP::allin>(f2)) return true;
    return is<FP::flowpattern>(f2) && isAllInFlow(f2);
  }
  if (is<FP::flowpattern>(f1)) {
    if (is<FP::allin>(f2)) return isAllInFlow(f1);
    if (is<FP::flowpattern>(f2)) return isSubFlow_eFlowList(flowsOf(f1), flowsOf(f2), maybeEllipsis::no);
    return false;
  }
  // flowpatternwithellipsis
  if (is<FP::allin>(f2)) return false;
  if (is<FP::flowpattern>(f2))
    return info2.isInstance() && isSubFlow_eFlowList(flowsOf(f1), flowsOf(f2), maybeEllipsis::isellipsis);
  return isSubFlow_eFlowList(flowsOf(f1), flowsOf(f2), maybeEllipsis::no);
}

bool isSubFlow_eFlowList(eList<eFlow> l1, eList<eFlow> l2, maybeEllipsis mode) {
  std::uint32_t i = 0;
  for (; i < l1.size() && i < l2.size(); ++i) {
    // Two single flows of one kind accept each other; the pair is mostly that.
    if (l1[i]->kind == l2[i]->kind && !is<eFlow::compound>(l1[i])) continue;
    if (!isSubFlow_eFlow(l1[i], l2[i])) return false;
  }
  if (i < l1.size()) return false;
  if (i == l2.size()) return true;
  if (mode != maybeEllipsis::isellipsis) return false;
  for (; i < l2.size(); ++i)
    if (!eTree::eTools::isGroundedFlow(l2[i])) return false;
  return true;
}

bool isSubFlow_eFlow(const eFlow* a, const eFlow* b) {
  // Most flows met are single ones: only a compound flow needs the walk over its components.
  if (is<eFlow::input>(a))
    return is<eFlow::compound>(b) ? eTree::eTools::isGroundedFlow(b) : is<eFlow::input>(b);
  if (is<eFlow::output>(a)) return is<eFlow::output>(b);
  if (!is<eFlow::compound>(b)) return false;
  const auto& x = as<eFlow::compound>(a);
  const auto& y = as<eFlow::compound>(b);
  if (x.functor->name.symbol != y.functor->name.symbol) return false;
  // Compound flows nest as deep as the terms they describe.
  bool accepted = false;
  eTree::deepStack::call(
      [&] { accepted = isSubFlow_eFlowList(x.components, y.components, maybeEllipsis::no); });
  return accepted;
}

} // namespace cvx::compiler::typeUnification
