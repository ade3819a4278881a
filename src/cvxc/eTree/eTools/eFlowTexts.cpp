// Flow and flow-pattern texts, list flows written in list notation, and flow reduction. Nested
// compounds recurse with room from deepStack; list cells and tails are walked in loops.
#include "cvxc/eTree/eTools/eFlowTexts.h"

#include "cvxc/eTree/eTermVisitor/deepStack.h"

#include <vector>

namespace cvx::compiler::eTree::eTools {

namespace {
// Functors are recognised here by their text, so the list cell "|" and the empty list "[]" need no
// resolved declaration.
bool named(const eFlow* flow, std::u16string_view name) {
  return is<eFlow::compound>(flow) && as<eFlow::compound>(flow).functor->name.text == name;
}
bool isListCell(const eFlow* flow) {
  return named(flow, u"|");
}
bool isListFlow(const eFlow* flow) {
  return isListCell(flow) || named(flow, u"[]");
}
// Must hold before part is asked for index 0 or 1, because part itself checks neither the kind nor
// the number of components.
bool hasTwoParts(const eFlow* flow) {
  return is<eFlow::compound>(flow) && as<eFlow::compound>(flow).components.size() == 2;
}
const eFlow* part(const eFlow* flow, std::uint32_t i) {
  return as<eFlow::compound>(flow).components[i];
}
} // namespace

bool isPureInput(const eFlow* flow) {
  std::vector<const eFlow*> pending{flow};
  while (!pending.empty()) {
    const eFlow* f = pending.back();
    pending.pop_back();
    if (is<eFlow::input>(f) || named(f, u"[]")) continue;
    // The functor's name is not looked at: f(i,i) is pure input just like a list cell of two
    // inputs, but f(i) with its single part is not.
    if (!hasTwoParts(f)) return false;
    // The second part goes on the stack first, so the head is finished before the tail is opened.
    // A long list of simple elements thus keeps only a few entries pending.
    pending.push_back(part(f, 1));
    pending.push_back(part(f, 0));
  }
  return true;
}

bool hasOutputs(const eFlow* flow) {
  std::vector<const eFlow*> pending{flow};
  while (!pending.empty()) {
    const eFlow* f = pending.back();
    pending.pop_back();
    if (is<eFlow::output>(f)) return true;
    if (is<eFlow::compound>(f))
      for (const eFlow* c : as<eFlow::compound>(f).components) pending.push_back(c);
  }
  return false;
}

bool hasOutputs_list(eList<eFlow> flows) {
  for (const eFlow* f : flows)
    if (hasOutputs(f)) return true;
  return false;
}

std::u16string _flow2Message(const eFlow* flow) {
  if (is<eFlow::input>(flow)) return u"i";
  if (is<eFlow::output>(flow)) return u"o";
  // List flows must be caught before the general case, which would write a cell as "|(i,o)"
  // instead of in brackets.
  if (isListFlow(flow)) return _xx1Message(flow);
  const auto& compound = as<eFlow::compound>(flow);
  std::u16string text(compound.functor->name.text);
  text += u'(';
  deepStack::call([&] { text += _flowList2Message(compound.components); });
  text += u')';
  return text;
}

std::u16string _flowList2Message(eList<eFlow> flows) {
  std::u16string text;
  for (std::uint32_t i = 0; i < flows.size(); ++i) {
    if (i) text += u',';
    text += _flow2Message(flows[i]);
  }
  return text;
}

std::u16string _xx1Message(const eFlow* listFlow) {
  std::u16string text = u"[";
  // The empty list has no two parts, so xx2Message writes nothing and "[]" results.
  xx2Message(text, listFlow);
  text += u']';
  return text;
}

// For a cell of i whose tail is a cell of o and i, the first round writes "i" and a comma and
// moves to the tail; the second writes "o" and stops at the pure input tail, so _xx1Message gives
// "[i,o]".
void xx2Message(std::u16string& out, const eFlow* cell) {
  // Each round writes one element; a tail that is another cell continues the loop.
  for (;;) {
    if (!hasTwoParts(cell)) return;
    const eFlow* head = part(cell, 0);
    const eFlow* tail = part(cell, 1);
    if (is<eFlow::output>(head) && is<eFlow::output>(tail)) {
      out += u"o|o";
      return;
    }
    deepStack::call([&] { out += _flow2Message(head); });
    if (isPureInput(tail)) {
      // A pure input tail is normally left out, so a cell of o and i is "[o]". After a compound
      // head with outputs that is not a list it is written: a cell of f(o) and i becomes
      // "[f(o)|i]".
      if (is<eFlow::compound>(head) && !isListFlow(head) && hasOutputs(head)) out += u"|i";
      return;
    }
    // The loop goes on only for a cell that is not output in both parts. A tail that is a plain
    // output, another compound or an output-only cell ends the list and is written by xx3Message.
    if (!isListCell(tail) ||
        (hasTwoParts(tail) && is<eFlow::output>(part(tail, 0)) && is<eFlow::output>(part(tail, 1)))) {
      xx3Message(out, tail);
      return;
    }
    out += u',';
    cell = tail;
  }
}

void xx3Message(std::u16string& out, const eFlow* tail) {
  if (is<eFlow::output>(tail)) {
    out += u"|o";
  } else if (isListCell(tail) && hasTwoParts(tail) && is<eFlow::output>(part(tail, 0)) &&
             is<eFlow::output>(part(tail, 1))) {
    // Here the tail's first output is one more element and its second the rest: i followed by a
    // cell of o and o reads "[i,o|o]", whereas i followed by a plain o reads "[i|o]".
    out += u",o|o";
  } else if (isListCell(tail)) {
    out += u',';
    xx2Message(out, tail);
  } else {
    out += u',';
    out += _flow2Message(tail);
  }
}

std::u16string _flowPattern2Message(const eFlowPattern* pattern) {
  using K = eFlowPattern::Kind;
  switch (static_cast<K>(pattern->kind)) {
  case K::allin:
    // Gives no text at all, not even parentheses; a flowpattern with no flows gives "()".
    return {};
  case K::anyflowpattern:
    return u"anyflow";
  case K::flowpattern:
    return u"(" + _flowList2Message(as<eFlowPattern::flowpattern>(pattern).flows) + u")";
  case K::flowpatternwithellipsis: {
    const auto& flows = as<eFlowPattern::flowpatternwithellipsis>(pattern).flows;
    // Handled apart because the general form would put a comma before the ellipsis.
    if (flows.empty()) return u"(...)";
    return u"(" + _flowList2Message(flows) + u", ...)";
  }
  }
  return {};
}

std::u16string _flowPattern2Message_reduce(const eFlowPattern* pattern) {
  // Patterns that differ only in how an input is split get one text: (f(i,i),o) and (i,o) both
  // read "(i,o)".
  return _flowPattern2Message(_reduceFlowPattern(pattern));
}

const eFlowPattern* _reduceFlowPattern(const eFlowPattern* pattern) {
  using K = eFlowPattern::Kind;
  switch (static_cast<K>(pattern->kind)) {
  case K::allin:
    return mkFlowPattern::allin(as<eFlowPattern::allin>(pattern).position);
  case K::anyflowpattern:
    return mkFlowPattern::anyflowpattern(as<eFlowPattern::anyflowpattern>(pattern).info);
  case K::flowpattern:
    return mkFlowPattern::flowpattern(_reduceFlow_list(as<eFlowPattern::flowpattern>(pattern).flows).flows);
  case K::flowpatternwithellipsis:
    return mkFlowPattern::flowpatternwithellipsis(
        _reduceFlow_list(as<eFlowPattern::flowpatternwithellipsis>(pattern).flows).flows);
  }
  return pattern;
}

const eFlow* _reduceFlow(const eFlow* flow) {
  if (is<eFlow::input>(flow)) return mkFlow::input(flow->info);
  if (is<eFlow::output>(flow)) return mkFlow::output(flow->info);
  const auto& compound = as<eFlow::compound>(flow);
  reducedFlows parts;
  // The parts are reduced first, so that an inner compound that turns into input counts for the
  // outer one: in f(g(i,i),i) the part g(i,i) becomes i, and then f becomes i as well.
  deepStack::call([&] { parts = _reduceFlow_list(compound.components); });
  return _mk_compoundFlow(parts.allInput, flow->info, compound.functor, parts.flows);
}

reducedFlows _reduceFlow_list(eList<eFlow> flows) {
  std::vector<const eFlow*> reduced;
  reduced.reserve(flows.size());
  // Starts as true, so a compound without components, such as the empty list, is reduced to input.
  bool allInput = true;
  for (const eFlow* f : flows) {
    reduced.push_back(_reduceFlow(f));
    // The reduced flow is tested, not the given one, which may still be a compound of inputs.
    allInput = _andGround(reduced.back(), allInput);
  }
  return {allInput, mkList<eFlow>(std::span<const eFlow* const>(reduced))};
}

bool _andGround(const eFlow* reduced, bool allInput) {
  return allInput && is<eFlow::input>(reduced);
}

const eFlow* _mk_compoundFlow(bool allInput, eBaseInfo* info, const eFunctor* functor, eList<eFlow> reduced) {
  if (allInput) return mkFlow::input(info);
  return mkFlow::compound(info, functor, reduced);
}

std::u16string_view _ellipsis2Message(eEllipsis ellipsis) {
  return ellipsis == eEllipsis::ellipsis ? u"..." : u"";
}

std::u16string_view _ellipsisType2Message(const eEllipsisType* ellipsis) {
  return is<eEllipsisType::ellipsis>(ellipsis) ? u"..." : u"";
}

std::u16string_view _predicateOrFunction2String(basicTypes::predicateOrFunction kind) {
  return kind == basicTypes::predicateOrFunction::functionkind ? u"->" : u"";
}

} // namespace cvx::compiler::eTree::eTools
