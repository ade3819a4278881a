// Class implementations: the declaration link, inherited classes, resolutions and delegations,
// clause families with their family-wise rewrite, and the look-up through the declaration, the
// construction interface, supported interfaces, inherited classes and opened scopes.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/scopeException.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eTools.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace cvx::compiler::eTree {

// Holds the state of one class implementation and answers look-ups on it by combining its own
// members with those of a separately attached declaration. setClassDeclaration has to run first
// for the methods that go through _getClassDeclaration, which raises without it; others test the
// pointer and do without. Clause families are kept in order, with an index by name, arity,
// ellipsis and kind that is built on the first look-up and rebuilt after a deletion or a rewrite.
// Look-up gathers candidates from several scopes, then removes duplicates and predicates that a
// resolution renamed. The lists take their memory from the scope's support object.
eClassImplementationScope::eClassImplementationScope(const eScopeExpr* scope, const cursor& endCursor)
    : eScopeBase(scope, endCursor, false), inheritedclass_(support().memory()),
      resolution_(support().memory()), delegation_(support().memory()), clausefamily_(support().memory()),
      firstfamily_(support().memory()), supportedpredicate_(support().memory()),
      supportedpredicateclause_(support().memory()), genericsubclass_(support().memory()),
      typelibraryfact_(support().memory()), monitorentries_(support().memory()) {}

eClassImplementationScope* eClassImplementationScope::_new(const eScopeExpr* scope, const cursor& endCursor) {
  return currentRegion().make<eClassImplementationScope>(scope, endCursor);
}

// Without a declaration this falls back to the scope's own message text, so a half-built
// implementation can still be named, for example in an error.
std::u16string eClassImplementationScope::_gen_getExternalName() {
  return declaration_ ? declaration_->_gen_getExternalName() : _message();
}

bool eClassImplementationScope::is_objectProvider() const {
  return declaration_ && declaration_->is_objectProvider();
}

std::optional<eMemberKind> eClassImplementationScope::_tryGetMonitorKind() const {
  return declaration_ ? declaration_->_tryGetMonitorKind() : std::nullopt;
}

// Double dispatch: this side hands over its declaration and the other side compares it with its
// own. Two implementations attached to the same declaration D therefore end in D == D and count as
// the same object type.
bool eClassImplementationScope::isSameObjectType(eScope* other) {
  return other->isSameObjectType_notImplementationFriend(_getClassDeclaration());
}

bool eClassImplementationScope::isSameObjectType_notImplementationFriend(eScope* other) {
  return other == static_cast<eScope*>(_getClassDeclaration());
}

// The link can be set once only; a second call raises. The declaration is also recorded as a
// dependency at this scope's cursor.
void eClassImplementationScope::setClassDeclaration(eClassDeclarationScope* declaration) {
  if (declaration_) raiseFieldAlreadySet("declaration", classNameText);
  declaration_ = declaration;
  support().ownSearchIsCommon(false); // the declaration's members come first
  support().addDependencyFromScope(declaration, _getCursor());
}

// For callers that cannot go on without the declaration: it raises instead of returning null. Code
// that must also work before the link is set tests declaration_ itself.
eClassDeclarationScope* eClassImplementationScope::_getClassDeclaration() const {
  if (!declaration_)
    raiseScopeInternalError(std::u16string(classNameText), u"getClassDeclaration",
                            u"Class Declaration not asserted: " + _message());
  return declaration_;
}

// The walk goes by index and reads the size again at each step, so a consumer that appends to the
// list leaves no dangling iterator, and the new entries are visited too. A false from yield ends
// the walk.
void eClassImplementationScope::_getInheritedClass_nd(eYield<const eScopeExpr*> yield) const {
  for (std::size_t i = 0; i < inheritedclass_.size(); ++i) {
    if (!yield(inheritedclass_[i])) return;
  }
}

void eClassImplementationScope::_getResolution_nd(eYield<const eResolution*> yield) const {
  for (std::size_t i = 0; i < resolution_.size(); ++i) {
    if (!yield(resolution_[i])) return;
  }
}

void eClassImplementationScope::_getDelegation_nd(eYield<const eDelegation*> yield) const {
  for (std::size_t i = 0; i < delegation_.size(); ++i) {
    if (!yield(delegation_[i])) return;
  }
}

namespace {

// Maps a list in place, keeping its order; a null image drops the entry. With a to a, b to null
// and c to d, the list [a, b, c] becomes [a, d].
template <class T, class Update> void replaceEntries(std::pmr::vector<const T*>& list, const Update& update) {
  // The old entries are moved out first, so while update runs the member list holds only the
  // images made so far. The clear gives the moved-from vector a known state before it is filled
  // again.
  std::pmr::vector<const T*> old(std::move(list), list.get_allocator());
  list.clear();
  for (const T* entry : old) {
    if (const T* image = update(entry)) list.push_back(image);
  }
}

} // namespace

// Returns a copy of the pointers, so the caller can change the member list while going through the
// result.
std::vector<const eScopeExpr*> eClassImplementationScope::_getInheritedClassList() const {
  return {inheritedclass_.begin(), inheritedclass_.end()};
}

void eClassImplementationScope::updateInheritedClassList(const listUpdate<eScopeExpr>& update) {
  replaceEntries(inheritedclass_, update);
}

// Entries are matched with isSameScopeExpr, not by address, and every match is removed, not just
// the first.
void eClassImplementationScope::delInheritedClass(const eScopeExpr* scope) {
  std::erase_if(inheritedclass_,
                [&](const eScopeExpr* e) { return scopeSupport::isSameScopeExpr(e, scope); });
}

bool eClassImplementationScope::isInheritedClass(const eScope* scope) const {
  return std::any_of(inheritedclass_.begin(), inheritedclass_.end(),
                     [&](const eScopeExpr* e) { return eTools::isEqual_byInfo_eScopeExpr_eScope(e, scope); });
}

bool eClassImplementationScope::is_InheritedClass(const eScopeExpr* scope) const {
  return isInheritedClass(eTools::_getScopeFromScopeExpr(scope));
}

std::vector<const eResolution*> eClassImplementationScope::_getResolutionList() const {
  return {resolution_.begin(), resolution_.end()};
}

// Follows the rule of replaceEntries: update is called once per resolution, in order, and
// returning null deletes that resolution.
void eClassImplementationScope::updateResolutionList(const listUpdate<eResolution>& update) {
  replaceEntries(resolution_, update);
}

std::vector<const eDelegation*> eClassImplementationScope::_getDelegationList() const {
  return {delegation_.begin(), delegation_.end()};
}

void eClassImplementationScope::updateDelegationList(const listUpdate<eDelegation>& update) {
  replaceEntries(delegation_, update);
}

// --- Clause families -------------------------------------------------------------------------------------

namespace {

// Compares the clause pointers position by position, so two families with equal text but different
// clause nodes differ. Two empty families are the same.
bool sameFamily(eClauseFamily a, eClauseFamily b) {
  if (a.size() != b.size()) return false;
  for (std::uint32_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Only the first clause is tested. That is enough for families marked by rewriteClauseFamily,
// which flags all clauses of a family together.
bool isErroneousFamily(eClauseFamily family) {
  return !family.empty() && family[0]->info->errorFlag();
}

} // namespace

// Derives the look-up key from the first clause alone; an empty family has no key and is never
// indexed.
std::optional<eClassImplementationScope::clauseProperties>
eClassImplementationScope::clausePropertiesOf(eClauseFamily family) {
  if (family.empty()) return std::nullopt;
  const eClause* first = family[0];
  std::uint32_t arity = first->arguments.size();
  eEllipsis ellipsis = eEllipsis::noellipsis;
  if (arity > 0) {
    const eTerm* last = first->arguments[arity - 1];
    // A trailing ellipsis is not counted as an argument: three arguments of which the last is an
    // ellipsis give arity 2 with the ellipsis mark, while a lone ellipsis gives arity 0 with the
    // mark.
    if (is<eTerm::location>(last) && is<eLocation::ellipsis>(as<eTerm::location>(last).where)) {
      --arity;
      ellipsis = eEllipsis::ellipsis;
    }
  }
  // A clause without a result term belongs to a predicate, any other to a function, so a predicate
  // and a function of the same name and arity get different keys.
  const auto kind = is<eTerm::noterm>(first->result) ? basicTypes::predicateOrFunction::predicatekind
                                                     : basicTypes::predicateOrFunction::functionkind;
  return clauseProperties{first->name->name.symbol, arity, ellipsis, kind};
}

std::size_t eClassImplementationScope::clausePropertiesHash::operator()(const clauseProperties& p) const {
  // Hashes the address of the symbol, not its text, so the hash is only good for look-ups within
  // one run.
  std::size_t h = std::hash<const void*>()(p.name);
  h = h * 31 + p.arity;
  h = h * 31 + static_cast<std::size_t>(p.ellipsis);
  return h * 31 + static_cast<std::size_t>(p.kind);
}

// Several families can share one key, and the index has to keep the one that comes first in the
// list. An appended family therefore yields to an existing entry (emplace), while one put at the
// front replaces it (insert_or_assign).
void eClassImplementationScope::indexFamily(eClauseFamily family, bool first) const {
  const std::optional<clauseProperties> properties = clausePropertiesOf(family);
  if (!properties) return;
  if (first)
    firstfamily_.insert_or_assign(*properties, family);
  else
    firstfamily_.emplace(*properties, family);
}

void eClassImplementationScope::addClauseFamily(eClauseFamily family) {
  clausefamily_.push_back(family);
  // While the index is not valid there is nothing to maintain, as the next look-up builds it from
  // the whole list.
  if (firstfamilyValid_) indexFamily(family, false);
}

void eClassImplementationScope::addClauseFamily_assertA(eClauseFamily family) {
  clausefamily_.insert(clausefamily_.begin(), family);
  if (firstfamilyValid_) indexFamily(family, true);
}

void eClassImplementationScope::delClauseFamily(eClauseFamily family) {
  std::erase_if(clausefamily_, [&](eClauseFamily f) { return sameFamily(f, family); });
  // The removed family may have hidden a later one with the same key. With A and B both for p/1,
  // the index holds A; after A is deleted the rebuild finds B, which an erase in the index alone
  // would lose.
  firstfamilyValid_ = false;
}

// Returns the first family in list order with these properties. The index is filled here on
// demand, from a const method, so repeated look-ups cost one hash probe each.
std::optional<eClauseFamily>
eClassImplementationScope::_lookUp_ClauseFamily(const clauseProperties& properties) const {
  if (!firstfamilyValid_) {
    firstfamily_.clear();
    for (eClauseFamily family : clausefamily_) indexFamily(family, false);
    firstfamilyValid_ = true;
  }
  const auto found = firstfamily_.find(properties);
  if (found == firstfamily_.end()) return std::nullopt;
  return found->second;
}

// Matches only a predicate clause without arguments; a finalize with an argument, an ellipsis or a
// result has another key and is not found.
std::optional<eClauseFamily> eClassImplementationScope::_lookUp_FinalizeClauseFamily() const {
  return _lookUp_ClauseFamily(clauseProperties{runtime::InsertSymbol(u"finalize"), 0, eEllipsis::noellipsis,
                                               basicTypes::predicateOrFunction::predicatekind});
}

// Passes each family through rewrite and rebuilds the list from the results in the old order.
// Families already marked erroneous are neither rewritten nor kept.
void eClassImplementationScope::rewriteClauseFamily(clauseFamilyRewrite rewrite, void* context) {
  // The old list stays alive in full during the loop, because an error in one family must reach
  // the others of the same properties, both those before it and those after it.
  std::pmr::vector<eClauseFamily> old(std::move(clausefamily_), support().memory());
  clausefamily_ = std::pmr::vector<eClauseFamily>(support().memory());
  firstfamilyValid_ = false;
  // The families of each property set, made at the first error; each property set is marked once.
  std::unordered_map<clauseProperties, std::vector<std::size_t>, clausePropertiesHash> familiesOf;
  std::unordered_set<clauseProperties, clausePropertiesHash> marked;
  for (std::size_t k = 0; k < old.size(); ++k) {
    const eClauseFamily family = old[k];
    if (isErroneousFamily(family)) continue;
    // The rewrite reports user errors through the message manager and not by its result, so they
    // are noticed by comparing the count before and after the call.
    const std::uint32_t errors = messageMgr::_getErrorCount();
    eClauseFamily rewritten;
    try {
      rewritten = rewrite(context, family);
    } catch (const scopeInternalError& e) {
      // Raises the internal error again with the name of the family added, since the rewrite
      // itself may not tell which clauses it was working on. Other exceptions pass through
      // unchanged.
      raiseScopeInternalError(std::u16string(classNameText), u"rewriteClauseFamily",
                              e.qualifiedText() + u" When rewriting '" +
                                  std::u16string(family[0]->name->name.text) + u"'");
    }
    // An empty result removes the family from the implementation.
    if (rewritten.empty()) continue;
    clausefamily_.push_back(rewritten);
    if (messageMgr::_getErrorCount() == errors) continue;
    // Every family of the same properties, this one's clauses included, is marked erroneous.
    const auto properties = clausePropertiesOf(family);
    // The insert fails when these properties have been dealt with before, which keeps the marking
    // from being repeated for each failing family.
    if (!properties || !marked.insert(*properties).second) continue;
    // Built once at most: the family that failed has properties, so the map is not empty
    // afterwards. A rewrite without errors never pays for it.
    if (familiesOf.empty())
      for (std::size_t i = 0; i < old.size(); ++i)
        if (const auto p = clausePropertiesOf(old[i])) familiesOf[*p].push_back(i);
    // Example: in the list p/1, q/0, p/1, an error in the first p/1 flags both p/1 families. The
    // rewritten first one stays in the list, q/0 is rewritten as usual, and the second p/1 is
    // skipped when the loop reaches it.
    for (const std::size_t i : familiesOf[*properties]) {
      if (old[i][0]->info->errorFlag()) continue;
      for (const eClause* clause : old[i]) clause->info->errorFlag(true);
    }
  }
}

void eClassImplementationScope::_getClauseFamily_nd(eYield<eClauseFamily> yield) const {
  for (std::size_t i = 0; i < clausefamily_.size(); ++i) {
    if (!yield(clausefamily_[i])) return;
  }
}

// Flattens the families into one sequence of clauses; a false from yield leaves both loops, not
// just the current family.
void eClassImplementationScope::_getClause_nd(eYield<const eClause*> yield) const {
  for (std::size_t i = 0; i < clausefamily_.size(); ++i) {
    for (const eClause* clause : clausefamily_[i]) {
      if (!yield(clause)) return;
    }
  }
}

// Fact variables carry fact information, which the entity layer does not make yet: no fact
// variable of the implementation is found by name until it does.
// The first fact variable among the implementation's own members of the name without arguments.
eFactInfo* eClassImplementationScope::_tryGetFactVariableByName(eSymbol name) const {
  eFactInfo* found = nullptr;
  // The callback returns true to pass over other kinds of member with this name and false to stop
  // at the first fact variable; if there is none, the result stays null.
  support()._getMemberDeclaration_nd(name, 0, [&](const eMemberDeclaration* d) {
    if (!is<eMemberDeclaration::factvariable>(d)) return true;
    found = static_cast<eFactInfo*>(d->info);
    return false;
  });
  return found;
}

// --- Look-up ---------------------------------------------------------------------------------------------

declSubstList eClassImplementationScope::_lookUpDS_internal(typeSubstitution* t, const lookUpIdent& i) {
  declSubstList all;
  if (declaration_) {
    if (const eScopeExpr* construction = declaration_->constructionExpr())
      scopeSupport::_lookUpDS_scopeExpr_supports_nd(construction, t, i, [&](const declSubstEntry& e) {
        all.push_back(e);
        return true;
      });
  }
  all.append(support()._lookUpDS_supports(t, i));
  for (const eScopeExpr* inherited : inheritedclass_) {
    scopeSupport::_lookUpDS_scopeExpr_supports_nd(inherited, t, i, [&](const declSubstEntry& e) {
      all.push_back(e);
      return true;
    });
  }
  all.append(support()._lookUpDS_openedScope(t, i));
  // One declaration can be reached by several of these paths, so duplicates are removed before the
  // renaming filter, which then takes the same set both as candidates and as context.
  const declSubstList set = scopeSupport::_toSetDS(all);
  return _filterOffHomonymousRenameResolutionAmbiguity(set, set);
}

// The declaration's members are yielded before the implementation's own. A false result means that
// the consumer stopped, and it has to be passed on so that no further scope is searched.
bool eClassImplementationScope::_lookUpDS_inScopeOnly_nd(typeSubstitution* t, const lookUpIdent& i,
                                                         eYield<const declSubstEntry&> yield) {
  if (declaration_ && !declaration_->_lookUpDS_inScopeOnly_nd(t, i, yield)) return false;
  return support()._lookUpDS_inScopeOnly_nd_base(t, i, yield);
}

// Here the order is the reverse of _lookUpDS_inScopeOnly_nd: own members, then supported
// interfaces, and the declaration with its own supports last.
bool eClassImplementationScope::_lookUpDS_inscope_and_supports_nd(typeSubstitution* t, const lookUpIdent& i,
                                                                  eYield<const declSubstEntry&> yield) {
  if (!support()._lookUpDS_inScopeOnly_nd_base(t, i, yield)) return false;
  if (!support()._lookUpDS_supports_nd(t, i, yield)) return false;
  return !declaration_ || declaration_->_lookUpDS_inscope_and_supports_nd(t, i, yield);
}

// Needs the declaration and raises without it. Object facts are filtered only from the
// implementation's own members; the declaration's result is joined as it comes.
declSubstList eClassImplementationScope::_lookUpDS_qualified_internal(typeSubstitution* t,
                                                                      const lookUpIdent& i) {
  eClassDeclarationScope* declaration = _getClassDeclaration();
  const declSubstList own = _filterOffObjectFacts(support()._lookUpDS_inScopeOnly(t, i));
  return scopeSupport::_unionDS(own, declaration->_lookUpDS_qualified_internal(t, i));
}

// An entry is dropped only if it is both a fact or fact variable and an object member, so class
// facts and object predicates stay. The list is taken by value, which leaves the caller's list
// unchanged.
declSubstList eClassImplementationScope::_filterOffObjectFacts(declSubstList list) {
  list.filter([](const declSubstEntry& e) {
    return !((is<eMemberDeclaration::fact>(e.declaration) ||
              is<eMemberDeclaration::factvariable>(e.declaration)) &&
             eTools::is_ObjectMember(e.declaration));
  });
  return list;
}

// --- Rename resolutions ----------------------------------------------------------------------------------

bool eClassImplementationScope::isRenamedFrom(const eMemberDeclaration* renamed,
                                              const eMemberDeclaration* to) const {
  ePredicateInfo* predicate = eTools::_tryGetPredicateInfo(renamed);
  if (!predicate) return false;
  // The proof of a renaming is an inherited record for this very predicate whose resolution points
  // to the given declaration. Records of another kind do not count, and a member without predicate
  // information is never renamed.
  return std::any_of(supportedpredicate_.begin(), supportedpredicate_.end(),
                     [&](const supportedPredicate& s) {
                       return s.predicate == predicate &&
                              s.attributes.kind == supportedPredicateAttributes::Kind::inherited &&
                              s.attributes.resolvedTo == to;
                     });
}

bool eClassImplementationScope::isRenamedFromOneOfList(const declSubstEntry& entry,
                                                       const declSubstList& context) const {
  return std::any_of(context.begin(), context.end(), [&](const declSubstEntry& other) {
    // The entry itself is also in the context when both are the same set, so it is left out of the
    // comparison.
    return other.declaration != entry.declaration && isRenamedFrom(entry.declaration, other.declaration);
  });
}

declSubstList
eClassImplementationScope::_filterOffHomonymousRenameResolutionAmbiguity(const declSubstList& candidates,
                                                                         const declSubstList& context) const {
  declSubstList kept = candidates;
  // Nothing is renamed in a class without inherited records, the common case.
  if (supportedpredicate_.empty()) return kept;
  // With p resolved to q, the set p, q is reduced to q. Each entry is tested against the unchanged
  // context and not the shrinking list, so in a chain from p to q to r both p and q go, whatever
  // their order. Members that are not predicates always stay.
  kept.filter([&](const declSubstEntry& e) {
    return !is<eMemberDeclaration::predicate>(e.declaration) || !isRenamedFromOneOfList(e, context);
  });
  return kept;
}

void eClassImplementationScope::_getSupportedInterfaceScope_nd(eYield<eScope*> yield) {
  eClassDeclarationScope* declaration = _getClassDeclaration();
  if (const eTypeExpression* type = declaration->_tryGetFormalConstructionType()) {
    // The formal construction type, when there is one, has to be an object type, since its scope
    // is read without a test.
    if (!yield(as<eTypeExpression::objecttype>(type).scope)) return;
  }
  support()._getSupportedInterfaceScope_nd_base(yield);
}

void eClassImplementationScope::_getImmediateSupportedFormalType_nd(eYield<const eTypeExpression*> yield) {
  eClassDeclarationScope* declaration = _getClassDeclaration();
  if (const eTypeExpression* type = declaration->_tryGetFormalConstructionType()) {
    if (!yield(type)) return;
  }
  for (const eScopeExpr* inherited : inheritedclass_) {
    // An inherited class whose scope is not known is passed over instead of raising. For the
    // others an object type is made from the scope and the actual parameters of the inherits
    // entry.
    eScope* scope = inherited->info->_tryGetScope();
    if (scope && !yield(mkTypeExpression::objecttype(scope, inherited->parameters))) return;
  }
  support()._getImmediateSupportedFormalType_nd_base(yield);
}

} // namespace cvx::compiler::eTree
