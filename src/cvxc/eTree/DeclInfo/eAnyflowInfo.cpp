// Anyflow variants: keys of flow lists, their order, the variants kept sorted by key, and the
// making of a variant (its declaration with the concrete flow pattern, its copied and analysed
// clauses, its place in the declaring scope).
#include "cvxc/eTree/DeclInfo/eAnyflowInfo.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/eInfoDump.h"
#include "cvxc/eTree/eTools/eCopy.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/entityException.h"
#include "cvxc/eTree/treeServices.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace cvx::compiler::eTree {

namespace {

const eAnyflowInfo::variantTools& tools() {
  // Looked up at each use and not kept, so the functions are those of the services in force at
  // that moment.
  return servicesInForce().variants;
}

using indexableFlow = eAnyflowInfo::indexableFlow;

const indexableFlow* keyNode(indexableFlow::Kind kind, eSymbol name = nullptr,
                             eList<indexableFlow> parts = {}) {
  return currentRegion().make<indexableFlow>(indexableFlow{kind, name, parts});
}

bool allInput(eList<indexableFlow> key) {
  // True for an empty list as well, so keyOf reduces a compound without components to input.
  return std::all_of(key.begin(), key.end(),
                     [](const indexableFlow* f) { return f->kind == indexableFlow::Kind::input; });
}

} // namespace

std::u16string flowKeyText(const eAnyflowInfo::flowKey& key) {
  std::u16string text = u"[";
  for (std::uint32_t i = 0; i < key.size(); ++i) {
    if (i) text += u",";
    switch (key[i]->kind) {
    case indexableFlow::Kind::input:
      text += u"input";
      break;
    case indexableFlow::Kind::output:
      text += u"output";
      break;
    case indexableFlow::Kind::compound:
      text += u"compound(\"" + std::u16string(key[i]->name) + u"\"," + flowKeyText(key[i]->components) + u")";
      break;
    }
  }
  return text + u"]";
}

namespace {

// The flows as a text for the exceptions of a mismatch.
std::u16string flowText(eList<eFlow> flows) {
  // Shows the flows as the call gave them, before any reduction: a compound whose parts are all
  // input still appears as a compound here, while the key text shows input.
  std::u16string text = u"[";
  for (std::uint32_t i = 0; i < flows.size(); ++i) {
    if (i) text += u",";
    if (is<eFlow::input>(flows[i]))
      text += u"input";
    else if (is<eFlow::output>(flows[i]))
      text += u"output";
    else
      text += u"compound(" + std::u16string(as<eFlow::compound>(flows[i]).functor->name.text) + u"," +
              flowText(as<eFlow::compound>(flows[i]).components) + u")";
  }
  return text + u"]";
}

int compareSymbols(eSymbol a, eSymbol b) {
  // The same symbol needs no look at its text. Different pointers are compared by their characters
  // and not by address, so the order of variants doesn't depend on where symbols happen to lie in
  // memory.
  if (a == b) return 0;
  const std::u16string_view x(a), y(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

} // namespace

eAnyflowInfo::eAnyflowInfo(const cursor& position) : eBaseInfo(position) {}
eAnyflowInfo::eAnyflowInfo(const eCursorInfo& other) : eBaseInfo(other) {}

eAnyflowInfo* eAnyflowInfo::_new(const cursor& position) {
  return currentRegion().make<eAnyflowInfo>(position);
}

eAnyflowInfo* eAnyflowInfo::_new_info(const eCursorInfo& other) {
  return currentRegion().make<eAnyflowInfo>(other);
}

void eAnyflowInfo::setClauseFamily(const eMemberDeclaration* declaration, eClauseFamily clauses) {
  // The scope is read from the declaration's own information, so that must be in place already.
  // _getFlowInstance needs all three fields to make a variant, hence this call comes before the
  // first request. Variants already made stay in the array.
  scope_.set(*this, eTools::_getMemberInfo(declaration)->getOwnScope(), "scope");
  declaration_.set(*this, declaration, "declaration");
  clausefamily_.set(*this, clauses, "clausefamily");
}

// --- Keys -------------------------------------------------------------------------------------------

eAnyflowInfo::flowKey eAnyflowInfo::keyOf(eList<eFlow> flows) {
  // Depth first with an explicit stack: a compound's key is made once its components' keys are.
  struct frame {
    eList<eFlow> flows;
    // Index of the next flow to read. While a compound's components are being worked on, the frame
    // below has already stepped past the compound, which is therefore at next - 1 there.
    std::uint32_t next = 0;
    std::vector<const indexableFlow*> made;
  };
  std::vector<frame> stack;
  stack.push_back({flows, 0, {}});
  for (;;) {
    frame& top = stack.back();
    if (top.next < top.flows.size()) {
      const eFlow* flow = top.flows[top.next++];
      if (is<eFlow::input>(flow)) {
        top.made.push_back(keyNode(indexableFlow::Kind::input));
      } else if (is<eFlow::output>(flow)) {
        top.made.push_back(keyNode(indexableFlow::Kind::output));
      } else {
        // The push may move the stack's storage and leave `top` dangling, so the loop starts over
        // right after it and fetches the top anew.
        stack.push_back({as<eFlow::compound>(flow).components, 0, {}});
      }
      continue;
    }
    const flowKey key = mkList<indexableFlow>(std::span<const indexableFlow* const>(top.made));
    // The outermost list is returned as it is, even when all input: [input,input] keeps its two
    // elements, since only compounds are reduced.
    if (stack.size() == 1) return key;
    stack.pop_back();
    frame& parent = stack.back();
    const auto& compound = as<eFlow::compound>(parent.flows[parent.next - 1]);
    // For the flows f(input,input) and g(input,output) the key is
    // [input,compound("g",[input,output])]. A call with f(input,input) thus shares the variant of
    // a call with plain input in that place.
    parent.made.push_back(allInput(key)
                              ? keyNode(indexableFlow::Kind::input)
                              : keyNode(indexableFlow::Kind::compound, compound.functor->name.symbol, key));
  }
}

int eAnyflowInfo::compareKeys(const flowKey& a, const flowKey& b) {
  // Lexicographic over the pairs of lists still to compare, with an explicit stack.
  struct pair {
    flowKey a, b;
    std::uint32_t next = 0;
  };
  std::vector<pair> stack{{a, b}};
  while (!stack.empty()) {
    pair& top = stack.back();
    // One list is used up with no difference so far. If the lengths differ the shorter is less, so
    // [input] comes before [input,output]; if they are equal, the comparison goes on in the
    // enclosing lists.
    if (top.next == top.a.size() || top.next == top.b.size()) {
      if (top.a.size() != top.b.size()) return top.a.size() < top.b.size() ? -1 : 1;
      stack.pop_back();
      continue;
    }
    const indexableFlow* x = top.a[top.next];
    const indexableFlow* y = top.b[top.next];
    // Stepped before the push below, which may invalidate `top`; it also makes the enclosing lists
    // resume after this element once the components have proved equal.
    ++top.next;
    // Relies on the order of the enumerators in Kind: changing it changes the order of the
    // variants.
    if (x->kind != y->kind) return x->kind < y->kind ? -1 : 1;
    if (x->kind != indexableFlow::Kind::compound) continue;
    if (const int names = compareSymbols(x->name, y->name)) return names;
    // The components are compared before the rest of the enclosing lists. With the same name,
    // [input,output] is less than [output], because the first elements differ before the lengths
    // matter.
    stack.push_back({x->components, y->components});
  }
  return 0;
}

void eAnyflowInfo::getVariant_nd(eYield<const flowKey&, const eMemberDeclaration*> yield) const {
  for (std::uint32_t i = 0; i < clonecount_; ++i) {
    // The walk ends as soon as the consumer returns false. The key is passed by reference into the
    // array, whose entries a new variant shifts or moves elsewhere, so it shouldn't be held across
    // a request for one.
    if (!yield(variants_[i].key, variants_[i].declaration)) return;
  }
}

// --- Variants ---------------------------------------------------------------------------------------

const eMemberDeclaration* eAnyflowInfo::_getFlowInstance(const eCursorInfo& call, eList<eFlow> flows,
                                                         const newClauses& receive) {
  const flowKey key = keyOf(flows);
  variant* end = variants_ + clonecount_;
  // Finds the first variant whose key isn't less than the wanted one: either the match, or the
  // place where a new variant keeps the array sorted.
  variant* at = std::lower_bound(
      variants_, end, key, [](const variant& v, const flowKey& k) { return compareKeys(v.key, k) < 0; });
  if (at != end && compareKeys(at->key, key) == 0) return at->declaration;
  // Tested after the search, so known keys are still answered once the limit is reached. The first
  // entry certainly exists here, as the array is full.
  if (clonecount_ >= maximumVariants) {
    messageMgr::errorAndContinue(call._getCursor(),
                                 message::internalerror(u"Maximum number of anyflow variants (" +
                                                        std::u16string(u"1000") + u") exceeded."));
    return variants_[0].declaration;
  }
  // Without the bind analysis no variant can be finished: refuse before anything changes.
  if (!tools().bindAnalyze)
    raiseEntityException(classNameText, u"_getFlowInstance",
                         u"No bind analysis given for anyflow variants (treeServices::variants)");
  // Kept as an index because `at` points into the old array, which may be replaced before the
  // insertion.
  const std::size_t position = static_cast<std::size_t>(at - variants_);
  // The variant is a member of the scope: it lives with the information, also while an
  // implementation's own region is current.
  std::optional<holderRegionGuard> withInformation(std::in_place, this);
  // Made while clonecount_ still has its old value, by which cloneDeclaration recognises the first
  // variant.
  const eMemberDeclaration* made = cloneDeclaration(toFlows(key, flows));
  if (clonecount_ == variantCapacity_) {
    // The array lives with the information; a grown one replaces it.
    const std::uint32_t capacity = variantCapacity_ ? variantCapacity_ * 2 : 4;
    auto* grown =
        static_cast<variant*>(currentRegion().allocate(capacity * sizeof(variant), alignof(variant)));
    std::copy(variants_, variants_ + clonecount_, grown);
    variants_ = grown;
    variantCapacity_ = capacity;
  }
  // Opens a gap at the position, working from the back since source and target overlap. With three
  // variants and position 1, entries 1 and 2 move to 2 and 3.
  std::copy_backward(variants_ + position, variants_ + clonecount_, variants_ + clonecount_ + 1);
  variants_[position] = variant{key, made};
  ++clonecount_;
  eScope* scope = scope_.get(*this, "scope");
  if (eScopeSupport* support = scope->_scopeSupport())
    support->addMember(made);
  else
    scope->addMember_withCheck(made);
  // Ends the information's region before the clauses are copied: the declaration stays as a member
  // of the scope, while the copied clauses are made in the region that was current at the call.
  withInformation.reset();
  // The variant is in the array and in the scope by now, so a request for the same flows during
  // the analysis finds it and doesn't start making it again.
  const eClauseFamily clauses = tools().bindAnalyze(cloneClauses(made));
  // An empty function is allowed and means the caller doesn't want the clauses; calling it would
  // throw.
  if (receive) receive(clauses);
  return made;
}

// Walks key and flows side by side. The key decides the shape of the result, and the flows supply
// what the key doesn't hold: the functor and the information object of a compound.
eList<eFlow> eAnyflowInfo::toFlows(const flowKey& key, eList<eFlow> flows) const {
  if (key.size() > flows.size())
    raiseEntityException(classNameText, u"toFlow_list",
                         u"Expected same lengths: " + flowKeyText(key) + u" " + flowText(flows));
  std::vector<const eFlow*> rebuilt;
  rebuilt.reserve(key.size());
  for (std::uint32_t i = 0; i < key.size(); ++i) rebuilt.push_back(toFlow(*key[i], flows[i]));
  return mkList<eFlow>(std::span<const eFlow* const>(rebuilt));
}

const eFlow* eAnyflowInfo::toFlow(const indexableFlow& key, const eFlow* flow) const {
  // The new input and output flows carry this object as their information, and the factories take
  // it as non-const. A compound reduced to input in the key, such as f(input,input), becomes a
  // plain input flow here.
  auto* self = const_cast<eAnyflowInfo*>(this);
  switch (key.kind) {
  case indexableFlow::Kind::input:
    return mkFlow::input(self);
  case indexableFlow::Kind::output:
    return mkFlow::output(self);
  case indexableFlow::Kind::compound:
    break;
  }
  // Only a compound flow has the functor and components read below, so any other flow under a
  // compound key can't be rebuilt.
  if (!is<eFlow::compound>(flow))
    raiseEntityException(classNameText, u"toFlow",
                         u"Unmatching flows: " + flowKeyText(mkList<indexableFlow>({&key})) + u" " +
                             flowText(mkList<eFlow>({flow})));
  const auto& compound = as<eFlow::compound>(flow);
  return mkFlow::compound(compound.info, compound.functor, toFlows(key.components, compound.components));
}

const eMemberDeclaration* eAnyflowInfo::cloneDeclaration(eList<eFlow> flows) {
  const eMemberDeclaration* d = declaration_.get(*this, "declaration");
  // The cast to ePredicateInfo below relies on this test.
  if (!is<eMemberDeclaration::predicate>(d) && !is<eMemberDeclaration::constructor>(d))
    messageMgr::internalError(d->info->_getCursor(),
                              u"eAnyflowInfo::cloneDeclaration: Unexpected anyflow declaration: '",
                              eTools::_member2Message(d), u"'");
  auto* original = static_cast<ePredicateInfo*>(d->info);
  const eTypeExpression* type = original->_getType();
  if (!is<eTypeExpression::arrowtype>(type))
    raiseEntityException(classNameText, u"cloneTypeExpression",
                         u"Unexpected anyflow Type: " + eTools::_typeExpression2Message(type));
  const auto& arrow = as<eTypeExpression::arrowtype>(type);
  // Arguments, ellipsis, return type and arrow information are shared with the original; just the
  // flow pattern is new.
  const eTypeExpression* variantType = mkTypeExpression::arrowtype(
      arrow.info, arrow.arguments, arrow.ellipsis, arrow.returnType, mkFlowPattern::flowpattern(flows));
  ePredicateInfo* info = ePredicateInfo::_new_copy(*original);
  // Type and mark go onto the copied information, so the original keeps its anyflow type and can
  // serve for the next variant.
  info->setType(variantType);
  info->isClonedViaAnyFlow(this);
  // Needed just once for the original, so it is done with the first variant. The count is raised
  // only after this method returns, so zero means there is none yet.
  if (clonecount_ == 0) original->browse_isOverloadedOrInternalName(true);
  // Name and link name are taken over unchanged in both cases: variants differ from the original
  // in their information, and from one another in the flow pattern of its type.
  if (is<eMemberDeclaration::predicate>(d)) {
    const auto& p = as<eMemberDeclaration::predicate>(d);
    return mkMemberDeclaration::predicate(info, d->name, p.memberKind, p.linkName);
  }
  return mkMemberDeclaration::constructor(info, d->name, as<eMemberDeclaration::constructor>(d).linkName);
}

// Works on copies so that the remembered family stays untouched as the pattern for later variants.
eClauseFamily eAnyflowInfo::cloneClauses(const eMemberDeclaration* variant) const {
  const eClauseFamily family = clausefamily_.get(*this, "clausefamily");
  std::vector<const eClause*> copies;
  copies.reserve(family.size());
  for (const eClause* clause : family) {
    // The tree's clause copy unless another one is installed.
    const eClause* copy = tools().copyClause ? tools().copyClause(clause) : eTools::_copyClause(clause);
    // A copy may arrive with or without a member declaration, depending on how it was made; a
    // present one has to be replaced by the variant.
    if (copy->info->_tryGetMemberDeclaration())
      copy->info->resetMemberDeclaration(variant);
    else
      copy->info->setMemberDeclaration(variant);
    copies.push_back(copy);
  }
  return mkList<eClause>(std::span<const eClause* const>(copies));
}

} // namespace cvx::compiler::eTree
