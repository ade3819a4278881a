// The case tree of a disjunction. Every alternative is split into the matches it makes before its
// first side effect and the rest; a node decides on one location, hands each branch to the child
// of the key it requires (or, requiring none there, to every child and the default), and the
// leaves join the rests that are still possible. Keys are told apart by the same equality that
// makes them: functors by name and arity, literals by value.

#include "cvxc/Normalize/patternNode.h"

#include "cvxc/Normalize/normalize.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eBaseInfo.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eEquality.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeKinds.h"
#include "cvxc/eTree/eTools/nestedLinkWalk.h"
#include "cvxc/eTree/eTreeDump.h"
#include "cvxc/eTree/eTreeMake.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cvx::compiler {

bool sameDeclaration(const eMemberDeclaration* a, const eMemberDeclaration* b);

namespace {

// A location bound earlier in the same alternative to a side-effect-free value.
struct locBind {
  const eLocation* location;
  const eTerm* value;
};

struct scanned {
  std::vector<const eTerm*> matches;
  const eTerm* rest;
  bool stopped;
};

const eLocation* matchLocation(const eTerm* match) {
  if (is<eTerm::literalmatch>(match)) return as<eTerm::literalmatch>(match).matched;
  if (is<eTerm::functormatch>(match)) return as<eTerm::functormatch>(match).matched;
  messageMgr::internalError(eTools::_getCursor_eTerm(match), u"Internal error. Illegal branch: ",
                            dumpNode(match));
}

eUnifyTermInfo* matchInfo(const eTerm* match) {
  return is<eTerm::literalmatch>(match) ? as<eTerm::literalmatch>(match).info
                                        : as<eTerm::functormatch>(match).info;
}

const eLocation* innermost(const eLocation* location) {
  while (is<eLocation::functorcomponent>(location))
    location = as<eLocation::functorcomponent>(location).parent;
  return location;
}

const eLocation* withInnermost(const eLocation* location, const eLocation* inner) {
  if (!is<eLocation::functorcomponent>(location)) return inner;
  const auto& c = as<eLocation::functorcomponent>(location);
  return mkLocation::functorcomponent(c.info, withInnermost(c.parent, inner), c.functor, c.index);
}

// The location with every variable that a bind of the alternative made equal to another location
// replaced by that location; nullptr when a defining bind's value is no location of its own kind.
const eLocation* _trySubstituteLocation(const eLocation* location, const std::vector<locBind>& binds) {
  for (std::size_t steps = 0; steps <= binds.size(); ++steps) {
    const eLocation* root = innermost(location);
    auto defining = std::find_if(binds.rbegin(), binds.rend(), [&](const locBind& b) {
      return eTools::isEqual_eLocation(b.location, root);
    });
    if (defining == binds.rend()) return location;
    if (!is<eTerm::location>(defining->value)) return nullptr;
    const auto& value = as<eTerm::location>(defining->value);
    if (eTypeTools::_getTypeKind(value.info->_getType()) !=
        eTypeTools::_getTypeKind(value.info->_getContextType()))
      return nullptr;
    location = withInnermost(location, value.where);
  }
  return nullptr; // binds that refer to one another in a circle: nothing to substitute safely
}

// Binary literals are compared by their bytes only when they are native; a match on any other
// binary stays in its alternative, so that two equal values can never become two keys.
bool isSharableLiteral(const eLiteral* literal) {
  return !is<eLiteral::binary>(literal);
}

const eTerm* tryGetMatch(const eTerm* term, const std::vector<locBind>& binds) {
  if (!is<eTerm::literalmatch>(term) && !is<eTerm::functormatch>(term)) return nullptr;
  if (matchInfo(term)->isMustUnify()) return nullptr;
  if (is<eTerm::literalmatch>(term) && !isSharableLiteral(as<eTerm::literalmatch>(term).literal))
    return nullptr;
  const eLocation* location = _trySubstituteLocation(matchLocation(term), binds);
  if (!location) return nullptr;
  if (is<eTerm::literalmatch>(term))
    return mkTerm::literalmatch(matchInfo(term), location, as<eTerm::literalmatch>(term).literal);
  return mkTerm::functormatch(matchInfo(term), location, as<eTerm::functormatch>(term).functor);
}

// One part of an alternative that is no conjunction: a bind of a value without side effects is
// remembered, a match that can be shared joins `matches` and leaves a succeed term behind, and any
// other part with side effects stops the scan.
struct scannedPart {
  const eTerm* rest;
  bool stopped;
};

scannedPart scanPart(const eTerm* term, std::vector<locBind>& binds, std::vector<const eTerm*>& matches) {
  if (is<eTerm::bind>(term) && eTools::noSideEffects(as<eTerm::bind>(term).value)) {
    const auto& t = as<eTerm::bind>(term);
    binds.push_back({t.where, t.value});
    return {term, false};
  }
  if (const eTerm* match = tryGetMatch(term, binds)) {
    matches.push_back(match);
    return {eTools::_mk_succeedTerm(*matchInfo(term)), false};
  }
  return {term, !eTools::noSideEffects(term)};
}

// The matches of an alternative before its first side effect, and the rest. Conjunctions nested
// either way are walked in a loop, their parts in source order; no part after the one that stops
// the scan is looked at. Each conjunction is rebuilt from the rests of its parts once both are
// known (the right part of one whose left part stopped is taken as it is).
scanned findMatches(const eTerm* term, std::vector<locBind>& binds) {
  std::vector<const eTerm*> matches;
  bool stopped = false; // once set, no part after it is scanned
  const eTerm* rest = eTools::walkNestedLinks<eTerm::andterm>(
      term,
      [&](const eTerm* part) {
        const scannedPart one = scanPart(part, binds, matches);
        stopped = one.stopped;
        return one.rest;
      },
      [&](const eTerm::andterm&, const eTerm*) { return !stopped; },
      [](const eTerm::andterm& link, const eTerm* left) { return conjunctionOf(link, left, link.right); },
      [](const eTerm::andterm& link, const eTerm* left, const eTerm* right) {
        return conjunctionOf(link, left, right);
      });
  return {std::move(matches), rest, stopped};
}

bool isEqualPredicateLiteral_Objects(const eTerm* a, const eTerm* b) {
  if (is<eTerm::noterm>(a) && is<eTerm::noterm>(b)) return true;
  return is<eTerm::location>(a) && is<eTerm::location>(b) &&
         eTools::_getVariableInfo(as<eTerm::location>(a).where) ==
             eTools::_getVariableInfo(as<eTerm::location>(b).where);
}

bool isEqualLiterals(const eLiteral* a, const eLiteral* b) {
  if (std::optional<bool> equal = eTools::isEqual_scalarLiterals(a, b)) return *equal;
  switch (static_cast<eLiteral::Kind>(a->kind)) {
  case eLiteral::Kind::predicate: {
    const auto& pa = as<eLiteral::predicate>(a);
    const auto& pb = as<eLiteral::predicate>(b);
    const eMemberDeclaration* da = pa.selector->info->_tryGetMemberDeclaration();
    const eMemberDeclaration* db = pb.selector->info->_tryGetMemberDeclaration();
    return isEqualPredicateLiteral_Objects(pa.object, pb.object) &&
           pa.selector->name.symbol == pb.selector->name.symbol && da && db &&
           eTools::_getMemberInfo(da) == eTools::_getMemberInfo(db);
  }
  case eLiteral::Kind::nativebinary: {
    const eBinary& x = as<eLiteral::nativebinary>(a).value;
    const eBinary& y = as<eLiteral::nativebinary>(b).value;
    return x.size == y.size && (x.size == 0 || std::memcmp(x.bytes, y.bytes, x.size) == 0);
  }
  case eLiteral::Kind::binary:
    return a == b;
  default:
    return false;
  }
}

const eMatch* keyOf(const eTerm* match) {
  if (is<eTerm::literalmatch>(match)) return mkMatch::matchliteral(as<eTerm::literalmatch>(match).literal);
  return mkMatch::matchfunctor(as<eTerm::functormatch>(match).functor);
}

// Keys are equal by the rule that decides which branches share a child: functors of one name and
// one arity, literals of one value.
bool isEqualKey(const eMatch* a, const eMatch* b) {
  if (a->kind != b->kind) return false;
  if (is<eMatch::matchliteral>(a))
    return isEqualLiterals(as<eMatch::matchliteral>(a).literal, as<eMatch::matchliteral>(b).literal);
  const eFunctor* fa = as<eMatch::matchfunctor>(a).functor;
  const eFunctor* fb = as<eMatch::matchfunctor>(b).functor;
  if (fa->name.symbol != fb->name.symbol) return false;
  const eMemberDeclaration* da = fa->info->_tryGetMemberDeclaration();
  const eMemberDeclaration* db = fb->info->_tryGetMemberDeclaration();
  if (!da || !db) return da == db;
  return eTools::_getArity(da) == eTools::_getArity(db);
}

// A hash that keys equal by the rule above share: a literal's value, a functor's name. Floats
// share one hash (0.0 and -0.0 are one key); a non-native binary, equal only to itself, hashes by
// its node.
std::size_t hashOfKey(const eMatch* key) {
  if (is<eMatch::matchfunctor>(key))
    return std::hash<const void*>{}(as<eMatch::matchfunctor>(key).functor->name.symbol);
  const eLiteral* literal = as<eMatch::matchliteral>(key).literal;
  const std::size_t kind = std::size_t{literal->kind} + 1;
  switch (static_cast<eLiteral::Kind>(literal->kind)) {
  case eLiteral::Kind::predicate:
    return kind ^ std::hash<const void*>{}(as<eLiteral::predicate>(literal).selector->name.symbol);
  case eLiteral::Kind::integral: {
    const basicTypes::compileTimeInt_ex& value = as<eLiteral::integral>(literal).value;
    return kind ^ std::hash<std::int64_t>{}(value.value) ^ (value.isSigned ? 0x100 : 0);
  }
  case eLiteral::Kind::float_:
    return kind;
  case eLiteral::Kind::character:
    return kind ^ (std::size_t{as<eLiteral::character>(literal).value} << 4);
  case eLiteral::Kind::string:
    return kind ^ std::hash<std::u16string_view>{}(std::u16string_view(as<eLiteral::string>(literal).value));
  case eLiteral::Kind::nativebinary: {
    const eBinary& bytes = as<eLiteral::nativebinary>(literal).value;
    return kind ^ std::hash<std::string_view>{}(
                      std::string_view(reinterpret_cast<const char*>(bytes.bytes), bytes.size));
  }
  case eLiteral::Kind::binary:
    return kind ^ std::hash<const void*>{}(literal);
  }
  return kind;
}

// The first undecided match of the branch on the location, and where it stands.
std::vector<const eTerm*>::const_iterator doesMatchOnLocation(const eLocation* location,
                                                              const std::vector<const eTerm*>& matches) {
  return std::find_if(matches.begin(), matches.end(), [&](const eTerm* m) {
    return !matchInfo(m)->isMustUnify() && eTools::isEqual_eLocation(matchLocation(m), location);
  });
}

const eTerm* _termDeref(const eTerm* term) {
  if (!is<eTerm::termreference>(term)) return term;
  eTermReferenceInfo* info = as<eTerm::termreference>(term).info;
  if (info->totalUsages() == 1) return info->term();
  info->totalUsages(0);
  return term;
}

const eTerm* _mk_or(const cursor& at, const std::vector<const eTerm*>& terms) {
  if (terms.empty()) return mkTerm::failterm(eBaseTermInfo::_new(at));
  const eTerm* result = terms.back();
  for (std::size_t k = terms.size() - 1; k-- > 0;)
    result = mkTerm::orterm(eFormulaInfo::_new(at), terms[k], result);
  return result;
}

} // namespace

const eTerm* patternNode::_patternNormalize(const cursor& at, const eTerm* term) {
  patternNode root;
  root.findBranches(term);
  root.expand();
  root.countReferences();
  return root._getTerm(at);
}

void patternNode::findBranches(const eTerm* term) {
  for (const eTerm* t : eTools::_getDisjuncts(term)) {
    std::vector<locBind> binds;
    scanned s = findMatches(t, binds);
    addBranch(std::move(s.matches), eTermReferenceInfo::_mk_termReference(s.rest));
  }
}

void patternNode::addBranch(std::vector<const eTerm*> matches, const eTerm* body) {
  branch_db.push_back({std::move(matches), body});
}

void patternNode::expand() {
  const eTerm* deciding = nullptr;
  for (const branch& b : branch_db)
    if (b.matches.size() == 1) {
      deciding = b.matches.front();
      break;
    }
  if (!deciding)
    for (const branch& b : branch_db)
      if (!b.matches.empty()) {
        deciding = b.matches.front();
        break;
      }
  if (!deciding) return;
  expand_db = matchLocation(deciding);
  // Each branch's child (children in the order of their keys' first appearance) and the place of
  // its match. Children are found through the hash of their keys: the branches of a family of
  // many cases are not compared with every child.
  constexpr std::uint32_t noChild = ~std::uint32_t{0};
  struct decision {
    std::uint32_t child;
    std::uint32_t match;
  };
  std::vector<decision> decisions(branch_db.size(), decision{noChild, 0});
  std::unordered_map<std::size_t, std::uint32_t> lastWithHash;
  std::vector<std::uint32_t> previousWithHash; // per child, the child before it of the same hash
  for (std::size_t k = 0; k < branch_db.size(); ++k) {
    const std::vector<const eTerm*>& matches = branch_db[k].matches;
    const auto match = doesMatchOnLocation(expand_db, matches);
    if (match == matches.end()) continue;
    const eMatch* key = keyOf(*match);
    std::uint32_t& last = lastWithHash.try_emplace(hashOfKey(key), noChild).first->second;
    std::uint32_t found = last;
    while (found != noChild && !isEqualKey(child_db[found].key, key)) found = previousWithHash[found];
    if (found == noChild) {
      found = static_cast<std::uint32_t>(child_db.size());
      previousWithHash.push_back(last);
      last = found;
      child_db.push_back({key, std::make_unique<patternNode>()});
    }
    decisions[k] = {found, static_cast<std::uint32_t>(match - matches.begin())};
  }
  createDefaultChildIfNeeded();
  std::vector<branch> branches = std::move(branch_db);
  branch_db.clear();
  for (std::size_t k = 0; k < branches.size(); ++k) {
    branch& b = branches[k];
    if (decisions[k].child != noChild) {
      b.matches.erase(b.matches.begin() + decisions[k].match);
      child_db[decisions[k].child].node->addBranch(std::move(b.matches), b.body);
      continue;
    }
    for (child& c : child_db) c.node->addBranch(b.matches, b.body);
    if (defaultchild_db) defaultchild_db->addBranch(std::move(b.matches), b.body);
  }
  for (child& c : child_db) deepStack::call([&] { c.node->expand(); });
  if (defaultchild_db) deepStack::call([&] { defaultchild_db->expand(); });
}

void patternNode::createDefaultChildIfNeeded() {
  const bool anyLiteral = std::any_of(child_db.begin(), child_db.end(),
                                      [](const child& c) { return is<eMatch::matchliteral>(c.key); });
  if (!anyLiteral) {
    const auto hasChild = [&](const eMemberDeclaration* functor) {
      return std::any_of(child_db.begin(), child_db.end(), [&](const child& c) {
        return is<eMatch::matchfunctor>(c.key) &&
               sameDeclaration(as<eMatch::matchfunctor>(c.key).functor->info->_tryGetMemberDeclaration(),
                               functor);
      });
    };
    for (const child& c : child_db) {
      if (!is<eMatch::matchfunctor>(c.key)) continue;
      const eMemberDeclaration* declaration =
          as<eMatch::matchfunctor>(c.key).functor->info->_tryGetMemberDeclaration();
      if (!declaration || !is<eMemberDeclaration::functor>(declaration)) continue;
      const auto* info = static_cast<const eFunctorInfo*>(eTools::_getMemberInfo(declaration));
      const eList<eMemberDeclaration>* all = info->_tryGetFunctorList();
      if (all && std::all_of(all->begin(), all->end(), hasChild)) return; // every functor has its case
    }
  }
  if (!defaultchild_db) defaultchild_db = std::make_unique<patternNode>();
}

void patternNode::countReferences() const {
  for (const child& c : child_db) deepStack::call([&] { c.node->countReferences(); });
  for (const branch& b : branch_db)
    if (is<eTerm::termreference>(b.body)) {
      eTermReferenceInfo* info = as<eTerm::termreference>(b.body).info;
      info->totalUsages(info->totalUsages() + 1);
    }
  if (defaultchild_db) deepStack::call([&] { defaultchild_db->countReferences(); });
}

const eTerm* patternNode::_getTerm(const cursor& at) const {
  if (expand_db) {
    std::vector<const eCaseMatch*> cases;
    for (const child& c : child_db) {
      const eTerm* branchTerm = nullptr;
      deepStack::call([&] { branchTerm = c.node->_getTerm(at); });
      cases.push_back(mk_eCaseMatch(c.key, branchTerm));
    }
    const eTerm* otherwise = mkTerm::noterm();
    if (defaultchild_db) deepStack::call([&] { otherwise = defaultchild_db->_getTerm(at); });
    return mkTerm::commoncase(eBaseInfo::_new(at), expand_db,
                              mkList<eCaseMatch>(std::span<const eCaseMatch* const>(cases)), otherwise);
  }
  std::vector<const eTerm*> bodies;
  for (const branch& b : branch_db) bodies.push_back(_termDeref(b.body));
  return _mk_or(at, bodies);
}

} // namespace cvx::compiler
