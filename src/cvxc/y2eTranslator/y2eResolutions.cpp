// Predicate resolutions (a name narrowed by kind, arity and ellipsis) and their clashes: a
// duplicate selects a common predicate (c228), an override names a predicate once without and
// once with properties (c259). Predicates-from and properties-from sections record what is new
// for their source; resolve and delegate sections record what clashes with nothing before.
#include "cvxc/Support/message/message.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/y2eTranslator/y2eQualifierSections.h"
#include "cvxc/y2eTranslator/y2eTranslatorParts.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace cvx::compiler::y2eTranslator {

namespace {

using eTree::ePredicateResolution;
using eTree::ePredicateResolutionProperties;
using withProperties = ePredicateResolutionProperties::predicateresolutionproperties;

// The arity as a signed number: no arity written is -1.
std::int64_t arityOf(const withProperties& properties) {
  // Widening to 64 bits before the sign comes in keeps a large unsigned arity positive, and -1
  // sorts a missing arity below each written one. The ordered comparisons in
  // isConflictResolutionProperties rely on both.
  return properties.arity == eTree::noArity ? -1 : static_cast<std::int64_t>(properties.arity);
}

// Reads the leading decimal digits of the written arity: "12" gives 1, then 1 * 10 + 2 = 12.
// Reading stops at the first other character, and a text without leading digits gives 0.
std::uint32_t _translateResolutionPredicateArity(const yResolveArity* arity) {
  if (is<yResolveArity::noarity>(arity)) return eTree::noArity;
  std::uint64_t value = 0;
  for (char16_t digit : as<yResolveArity::arity>(arity).text) {
    if (digit < u'0' || digit > u'9') break;
    value = value * 10 + static_cast<std::uint64_t>(digit - u'0');
    // The value is below noArity before each step, so the 64-bit product can't overflow. The cap
    // is one below noArity because that value itself means that no arity was written, and a huge
    // arity must not turn into a missing one.
    if (value >= eTree::noArity) return eTree::noArity - 1; // refused by the syntax check before
  }
  return static_cast<std::uint32_t>(value);
}

// Keeps a plain name apart from a name with properties, even when those properties have neither
// arity nor ellipsis. The override test depends on this difference alone.
const ePredicateResolutionProperties*
_translateResolutionProperties(const yPredicateResolutionProperties* p) {
  if (is<yPredicateResolutionProperties::nopredicateresolutionproperties>(p))
    return eTree::mkPredicateResolutionProperties::nopredicateresolutionproperties();
  const auto& written = as<yPredicateResolutionProperties::predicateresolutionproperties>(p);
  return eTree::mkPredicateResolutionProperties::predicateresolutionproperties(
      written.predicateOrFunction, _translateResolutionPredicateArity(written.arity),
      is<yEllipsis::ellipsis>(written.ellipsis) ? eTree::eEllipsis::ellipsis : eTree::eEllipsis::noellipsis);
}

// This is the place where the resolution was written, as _translatePredicateResolution stored it,
// so clash messages point at the single entry and not at its section.
cursor cursorOf(const ePredicateResolution* resolution) {
  return resolution->info->_getCursor();
}

template <class T> eTree::eList<T> listOf(const std::vector<const T*>& items) {
  return eTree::mkList<T>(std::span<const T* const>(items));
}

// --- Predicates from / properties from -----------------------------------------------------------------

std::vector<const ePredicateResolution*> _getInterfacePRList(bool predicates, const eTree::eScopeExpr* source,
                                                             eInterfaceDefinition* interface) {
  // Joins the entries of the matching sections into one list in the order of the walk. The clash
  // index takes its positions from this list.
  std::vector<const ePredicateResolution*> recorded;
  static_cast<eTree::eInterfaceDefinitionScope*>(interface)->_getPredicatesOrPropertiesFrom_nd(
      [&](const eTree::ePredicatesOrPropertiesFrom* entry) {
        const bool isPredicates = is<eTree::ePredicatesOrPropertiesFrom::predicatesfrom>(entry);
        // Predicates-from and properties-from entries are kept apart here, so a name listed in one
        // kind of section is not compared with the same name in the other. Sources are compared by
        // name, so two separately written expressions for one scope match.
        if (isPredicates == predicates && isEqual_eScopeExpr_byName(entry->scope, source))
          recorded.insert(recorded.end(), entry->resolutions.begin(), entry->resolutions.end());
        return true;
      });
  return recorded;
}

// The predicate resolutions of one list, for finding the first that clashes with a given one. Two
// clash only when their names are equal; an entry with properties and no ellipsis clashes only
// with entries of its own kind and arity and with the name's plain or ellipsis entries. So each
// entry is kept under its name and, when it has such exact properties, under its name, kind and
// arity too: a resolution is compared with the candidates it can clash with only, in list order,
// and a list of distinct names or arities is checked in time proportional to its length.
class resolutionClashIndex {
public:
  // Positions are added in rising order, which leaves each list in the three maps sorted by
  // position. Both the binary search in startOf and the merge in firstClash need that. Only the
  // entry pointers are stored, so the vector passed in may be a temporary.
  explicit resolutionClashIndex(const std::vector<const ePredicateResolution*>& list) {
    for (std::size_t position = 0; position < list.size(); ++position) add(list[position], position);
  }

  // Whether an entry at a position from `from` on clashes with `resolution`; the first such entry
  // in list order is reported against it, as a comparison with each entry in turn would.
  bool clashesFrom(const ePredicateResolution* resolution, std::size_t from) const {
    // A plain name or one with an ellipsis may clash with an entry of any arity, so it needs the
    // full list of its name. With the list p/2, p/3, p and an exact p/2 to test, only position 0
    // (same exact key) and position 2 (plain) are compared; p/3 is passed over.
    const std::optional<exactKey> exact = exactKeyOf(resolution);
    if (!exact) return firstClash(resolution, find(byName_, resolution->name.symbol), nullptr, from);
    return firstClash(resolution, find(wideByName_, resolution->name.symbol), find(byExact_, *exact), from);
  }

private:
  // The position is the one in the original list, so that candidates from two lists can be put
  // back in list order and those before `from` left out.
  struct positioned {
    std::size_t position;
    const ePredicateResolution* entry;
  };
  using entries = std::vector<positioned>;
  // Equality of this key is the same as a clash between two entries that both have properties and
  // no ellipsis. A missing arity takes part as the value noArity.
  struct exactKey {
    eTree::eSymbol name;
    basicTypes::predicateOrFunction kind;
    std::uint32_t arity;
    friend bool operator==(const exactKey&, const exactKey&) = default;
  };
  // Different keys may share a hash value; the map then tells them apart by the key's operator==.
  // A field added to the key may be left out here but not from the comparison.
  struct exactKeyHash {
    std::size_t operator()(const exactKey& k) const {
      return std::hash<const void*>()(k.name) ^ (std::hash<std::uint32_t>()(k.arity) << 1) ^
             static_cast<std::size_t>(k.kind);
    }
  };

  // Gives no key for a plain name or an ellipsis, since such an entry can reach beyond one kind
  // and arity. Both add and clashesFrom decide by this function, so storing and looking up can't
  // disagree about which entries are exact.
  static std::optional<exactKey> exactKeyOf(const ePredicateResolution* resolution) {
    if (!is<withProperties>(resolution->properties)) return std::nullopt;
    const auto& properties = as<withProperties>(resolution->properties);
    if (properties.ellipsis == eTree::eEllipsis::ellipsis) return std::nullopt;
    return exactKey{resolution->name.symbol, properties.predicateOrFunction, properties.arity};
  }

  // Looks up without inserting, which keeps the index unchanged by a query. A name without entries
  // gives null, which firstClash takes as an empty list.
  template <class Map, class Key> static const entries* find(const Map& map, const Key& key) {
    auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
  }

  // Finds by binary search the first candidate at position `from` or later. With positions 1, 4, 6
  // and `from` 4 it lands on the second; past the last position it gives the end.
  static entries::const_iterator startOf(const entries* list, std::size_t from) {
    return std::partition_point(list->begin(), list->end(),
                                [&](const positioned& p) { return p.position < from; });
  }

  // Walks the candidates of one or two lists (each in list order) from `from` on, merged by
  // position, until one clashes.
  static bool firstClash(const ePredicateResolution* resolution, const entries* first, const entries* second,
                         std::size_t from) {
    // Stands in for a missing list, so that the merge below works on two valid ranges and needs no
    // null tests.
    static const entries none;
    if (!first) first = &none;
    if (!second) second = &none;
    auto a = startOf(first, from), b = startOf(second, from);
    while (a != first->end() || b != second->end()) {
      // Takes the lower position of the two heads, or the head of whichever list is left.
      // Positions 2 and 7 merged with 4 are visited as 2, 4, 7. No position occurs in both lists,
      // because add puts an entry among either the wide or the exact ones.
      const bool takeA = b == second->end() || (a != first->end() && a->position < b->position);
      const positioned& next = takeA ? *a++ : *b++;
      // The test itself issues the messages, so the walk must stop at the first clash: going on
      // would report the same resolution several times.
      if (isConflictPredicateResolutions(resolution, next.entry)) return true;
    }
    return false;
  }

  // Each entry is stored twice: under its name for wide queries, and in one of the other two maps
  // for exact queries. Calls must come with rising positions to keep the lists sorted.
  void add(const ePredicateResolution* resolution, std::size_t position) {
    byName_[resolution->name.symbol].push_back({position, resolution});
    if (const std::optional<exactKey> exact = exactKeyOf(resolution))
      byExact_[*exact].push_back({position, resolution});
    else
      wideByName_[resolution->name.symbol].push_back({position, resolution});
  }

  // Holds each entry, and answers queries for plain names and names with an ellipsis.
  std::unordered_map<eTree::eSymbol, entries> byName_;
  // Holds the entries that are plain or have an ellipsis, the ones an exact query must look at
  // whatever their arity.
  std::unordered_map<eTree::eSymbol, entries> wideByName_;
  std::unordered_map<exactKey, entries, exactKeyHash> byExact_;
};

// Adds the resolutions of a predicates-from or properties-from section that clash with nothing:
// one that clashes with an earlier section's entry for the same source, or (among those left) with
// a later entry of its own section, is reported and left out.
void addPredicatesOrPropertiesFrom_withCheck(bool predicates, eInterfaceDefinition* interface,
                                             const eTree::eScopeExpr* source,
                                             const std::vector<const ePredicateResolution*>& added) {
  // A section whose source is the interface itself is dropped as a whole, before any of its
  // entries is compared.
  if (ifScopeRefsToItself(interface, source)) return;
  const resolutionClashIndex old(_getInterfacePRList(predicates, source, interface));
  std::vector<const ePredicateResolution*> kept;
  // First pass: position 0 compares with everything recorded earlier for this source. What falls
  // out here can't make another entry of the section fall out in the second pass.
  for (const ePredicateResolution* resolution : added)
    if (!old.clashesFrom(resolution, 0)) kept.push_back(resolution);
  const resolutionClashIndex keptIndex(kept);
  std::vector<const ePredicateResolution*> final;
  // Starting at i + 1 keeps an entry from clashing with itself and lets the last of several equal
  // ones survive. For p/1, q/2, p/1 the first p/1 is reported against the third entry, and q/2,
  // p/1 remain. A later entry counts even if it is itself left out afterwards.
  for (std::size_t i = 0; i < kept.size(); ++i)
    if (!keptIndex.clashesFrom(kept[i], i + 1)) final.push_back(kept[i]);
  // When nothing is left, no section is recorded, so the interface gets no entry with an empty
  // list.
  if (final.empty()) return;
  auto* scope = static_cast<eTree::eInterfaceDefinitionScope*>(interface);
  scope->addPredicatesOrPropertiesFrom(
      predicates ? eTree::mkPredicatesOrPropertiesFrom::predicatesfrom(source, listOf(final))
                 : eTree::mkPredicatesOrPropertiesFrom::propertiesfrom(source, listOf(final)));
}

// --- Resolve ----------------------------------------------------------------------------------------------

const eTree::eScopeExpr* _tryGetFromScopeFromResolution(const eTree::eResolution* resolution) {
  using eTree::eResolution;
  if (is<eResolution::interfaceresolution>(resolution))
    return as<eResolution::interfaceresolution>(resolution).from;
  if (is<eResolution::fromscopepredicateresolution>(resolution))
    return as<eResolution::fromscopepredicateresolution>(resolution).from;
  if (is<eResolution::renamepredicateresolution>(resolution))
    return as<eResolution::renamepredicateresolution>(resolution).from;
  // The external resolutions carry no source scope; the null makes checkNewResolution skip the
  // self-reference test for them.
  return nullptr;
}

// Null is the mark of an interface resolution, and clashKeyOf relies on it: a new kind without a
// predicate would be taken for an interface there.
const ePredicateResolution* _tryGetPredicateResolution(const eTree::eResolution* resolution) {
  using eTree::eResolution;
  switch (static_cast<eResolution::Kind>(resolution->kind)) {
  case eResolution::Kind::interfaceresolution:
    return nullptr;
  case eResolution::Kind::externalpredicateresolution:
    return as<eResolution::externalpredicateresolution>(resolution).predicate;
  case eResolution::Kind::externalfrompredicateresolution:
    return as<eResolution::externalfrompredicateresolution>(resolution).predicate;
  case eResolution::Kind::fromscopepredicateresolution:
    return as<eResolution::fromscopepredicateresolution>(resolution).predicate;
  case eResolution::Kind::renamepredicateresolution:
    return as<eResolution::renamepredicateresolution>(resolution).predicate;
  }
  return nullptr;
}

// The `from` scope plays no part, so one interface resolved from two different scopes clashes too.
// The clash is only a warning, yet the true result makes the caller leave the new entry out.
bool isConflictInterfaceResolutions(const eTree::eResolution* added, const eTree::eResolution* old) {
  using eTree::eResolution;
  if (!is<eResolution::interfaceresolution>(added) || !is<eResolution::interfaceresolution>(old))
    return false;
  const eTree::eScopeExpr* interface = as<eResolution::interfaceresolution>(added).interface;
  const eTree::eScopeExpr* earlier = as<eResolution::interfaceresolution>(old).interface;
  if (!isEqual_eScopeExpr_byName(interface, earlier)) return false;
  messageMgr::warning(interface->info->_getCursor(),
                      message::duplicatedresolve(_scopeExpr2Message(interface)));
  messageMgr::seeAlso(earlier->info->_getCursor());
  return true;
}

bool isConflictResolutions(const eTree::eResolution* added, const eTree::eResolution* old) {
  const ePredicateResolution* a = _tryGetPredicateResolution(added);
  const ePredicateResolution* b = _tryGetPredicateResolution(old);
  // At most one of the two tests can report: if both sides have a predicate, neither is an
  // interface resolution, and the second test returns false without a message.
  if (a && b && isConflictPredicateResolutions(a, b)) return true;
  return isConflictInterfaceResolutions(added, old);
}

// What a resolution or delegation can clash on: its predicate's name, or its interface's name. Two
// of different kinds never clash, nor two of different names.
struct clashKey {
  // Keeps an interface and a predicate of the same name under separate keys.
  bool interface;
  eTree::eSymbol name;
  friend bool operator==(const clashKey&, const clashKey&) = default;
};
struct clashKeyHash {
  std::size_t operator()(const clashKey& k) const {
    // Doubling frees the lowest bit for the flag, so an interface and a predicate with one name
    // get hash values that differ by 1.
    return std::hash<const void*>()(k.name) * 2 + static_cast<std::size_t>(k.interface);
  }
};

// The key is coarser than the clash test: for an interface it leaves out namespace and parameters.
// Entries with equal keys may therefore still be distinct, and the clash function decides. Entries
// that can clash must get equal keys, or the clash would be missed.
clashKey clashKeyOf(const eTree::eResolution* resolution) {
  if (const ePredicateResolution* predicate = _tryGetPredicateResolution(resolution))
    return {false, predicate->name.symbol};
  return {true, as<eTree::eResolution::interfaceresolution>(resolution).interface->name.symbol};
}

clashKey clashKeyOf(const eTree::eDelegation* delegation) {
  if (is<eTree::eDelegation::interfacedelegation>(delegation))
    return {true, as<eTree::eDelegation::interfacedelegation>(delegation).interface->name.symbol};
  return {false, as<eTree::eDelegation::predicatedelegation>(delegation).predicate->name.symbol};
}

// The entries of one implementation's list by what they can clash on, each key's entries in list
// order: a new entry is compared with the earlier ones of its key only, so a long list is checked
// in time proportional to its length.
template <class Entry> class clashIndex {
public:
  // The walk is handed a visitor and runs to its end inside the constructor, so it may refer to
  // the caller's locals. It fills the index with what the implementation already holds.
  template <class Walk> explicit clashIndex(Walk walk) {
    walk([&](const Entry* entry) {
      add(entry);
      return true;
    });
  }
  // An unknown key gets an empty list, which is why this isn't const. The result refers to the
  // stored list itself, so add must not be called while it is being iterated.
  const std::vector<const Entry*>& earlier(const Entry* entry) { return byKey_[clashKeyOf(entry)]; }
  void add(const Entry* entry) { byKey_[clashKeyOf(entry)].push_back(entry); }

private:
  std::unordered_map<clashKey, std::vector<const Entry*>, clashKeyHash> byKey_;
};

// Stops at the first clash, because the clash functions report as they test; a new entry is thus
// reported once, against the earliest entry it clashes with.
template <class Entry, class Clash>
bool clashesWithEarlier(const Entry* entry, clashIndex<Entry>& index, Clash clash) {
  for (const Entry* old : index.earlier(entry))
    if (clash(entry, old)) return true;
  return false;
}

bool checkNewResolution(const eTree::eResolution* resolution, eClassImplementation* implementation,
                        clashIndex<eTree::eResolution>& index) {
  // The self-reference test comes first, so a resolution from the implementation itself is refused
  // without a clash message.
  if (const eTree::eScopeExpr* source = _tryGetFromScopeFromResolution(resolution))
    if (ifScopeRefsToItself(implementation, source)) return false;
  return !clashesWithEarlier(resolution, index, isConflictResolutions);
}

eTree::eClassImplementationScope* implementationScope(eClassImplementation* implementation) {
  return static_cast<eTree::eClassImplementationScope*>(implementation);
}

// The index is a snapshot of the resolutions at this moment. Whoever records another one while
// still using it must add it to the index too.
clashIndex<eTree::eResolution> resolutionsOf(eClassImplementation* implementation) {
  return clashIndex<eTree::eResolution>(
      [&](auto visit) { implementationScope(implementation)->_getResolution_nd(visit); });
}

clashIndex<eTree::eDelegation> delegationsOf(eClassImplementation* implementation) {
  return clashIndex<eTree::eDelegation>(
      [&](auto visit) { implementationScope(implementation)->_getDelegation_nd(visit); });
}

// --- Delegate ---------------------------------------------------------------------------------------------

const eTree::eTerm* _eTermFromyName(const yName* name) {
  // The selector and the term around it each get an info object of their own, both at the place
  // where the name was written.
  eTree::eNamedTermInfo* selectorInfo = eTree::eNamedTermInfo::_new(name->cursor);
  eTree::eTermInfo* info = eTree::eTermInfo::_new(name->cursor);
  const eTree::eSelector* selector =
      eTree::mk_eSelector(selectorInfo, eTree::eName{name->symbol, name->text});
  // The delegation target is built as an unqualified name; nothing is looked up here.
  return eTree::mkTerm::namedterm(info, eTree::mkScopeExprOpt::noscope(), selector);
}

// Two interfaces clash when they are equal by name. Two predicates are tested for an override
// only: p and p/3 clash, while p/2 and p/3 stand side by side. An interface and a predicate never
// clash.
bool isConflictDelegations(const eTree::eDelegation* added, const eTree::eDelegation* old) {
  using eTree::eDelegation;
  if (is<eDelegation::interfacedelegation>(added) && is<eDelegation::interfacedelegation>(old)) {
    const auto& a = as<eDelegation::interfacedelegation>(added);
    const auto& b = as<eDelegation::interfacedelegation>(old);
    if (!isEqual_eScopeExpr_byName(a.interface, b.interface)) return false;
    // An error here, while the same repetition among resolutions is only a warning. Both messages
    // use the position of the whole delegation, not that of the interface name.
    messageMgr::errorAndContinue(a.position, message::duplicatedresolve(_scopeExpr2Message(a.interface)));
    messageMgr::seeAlso(b.position);
    return true;
  }
  if (is<eDelegation::predicatedelegation>(added) && is<eDelegation::predicatedelegation>(old)) {
    const auto& a = as<eDelegation::predicatedelegation>(added);
    const auto& b = as<eDelegation::predicatedelegation>(old);
    if (!isPredicateResolutionOverride(a.predicate, b.predicate)) return false;
    messageMgr::errorAndContinue(a.position,
                                 message::predresolveoverriden(_predicateResolution2Message(a.predicate)));
    messageMgr::seeAlso(b.position);
    return true;
  }
  return false;
}

} // namespace

const ePredicateResolution* _translatePredicateResolution(const yPredicateResolution* resolution) {
  return eTree::mk_ePredicateResolution(eTree::eBaseInfo::_new(resolution->cursor),
                                        eTree::eName{resolution->name->symbol, resolution->name->text},
                                        _translateResolutionProperties(resolution->properties));
}

bool isConflictResolutionProperties(const ePredicateResolutionProperties* a,
                                    const ePredicateResolutionProperties* b) {
  const bool aPlain = !is<withProperties>(a), bPlain = !is<withProperties>(b);
  // With a plain name on either side, only two plain names count as duplicates. A plain name
  // against one with properties gives false here and is left to the override test.
  if (aPlain || bPlain) return aPlain && bPlain;
  const auto& pa = as<withProperties>(a);
  const auto& pb = as<withProperties>(b);
  if (pa.predicateOrFunction != pb.predicateOrFunction) return false;
  const std::int64_t na = arityOf(pa), nb = arityOf(pb);
  if (pa.ellipsis == eTree::eEllipsis::ellipsis) return na <= nb;
  // Here `a` has no ellipsis. If `b` is p/2 with an ellipsis, it covers arity 2 and up: p/3
  // clashes (3 >= 2), p/1 does not. An ellipsis without arity counts as -1 and so clashes with any
  // `a` of its kind.
  if (pb.ellipsis == eTree::eEllipsis::ellipsis) return na >= nb;
  return na == nb;
}

bool isResolutionPropertiesOverride(const ePredicateResolutionProperties* a,
                                    const ePredicateResolutionProperties* b) {
  return is<withProperties>(a) != is<withProperties>(b);
}

// Issues no message, unlike isConflictPredicateResolutions, so the caller can report at a position
// of its own.
bool isPredicateResolutionOverride(const ePredicateResolution* a, const ePredicateResolution* b) {
  return a->name.symbol == b->name.symbol && isResolutionPropertiesOverride(a->properties, b->properties);
}

// Reports as a side effect, so call it once for each pair. Names are compared by symbol, and the
// text serves the messages only.
bool isConflictPredicateResolutions(const ePredicateResolution* a, const ePredicateResolution* b) {
  if (a->name.symbol != b->name.symbol) return false;
  if (isConflictResolutionProperties(a->properties, b->properties)) {
    // A duplicate is a warning and an override an error, but both return true, so callers leave
    // the entry out in either case.
    messageMgr::warning(cursorOf(a), message::duplicatedresolve(std::u16string(a->name.text)));
  } else if (isResolutionPropertiesOverride(a->properties, b->properties)) {
    messageMgr::errorAndContinue(cursorOf(a), message::predresolveoverriden(std::u16string(a->name.text)));
  } else {
    return false;
  }
  // Must follow the message above, since it points to the earlier entry which that message is
  // about.
  messageMgr::seeAlso(cursorOf(b));
  return true;
}

void translatePredicatesOrPropertiesFromSectionContent(bool predicates, const yScopeExpr* source,
                                                       yList<yPredicateResolution> resolutions,
                                                       eInterfaceDefinition* interface) {
  // The whole section is translated before any check, because the check compares each entry with
  // the later ones of its section.
  std::vector<const ePredicateResolution*> added;
  for (const yPredicateResolution* resolution : resolutions)
    added.push_back(_translatePredicateResolution(resolution));
  addPredicatesOrPropertiesFrom_withCheck(predicates, interface, _translateScopeExpr(source), added);
}

void translateResolutionList(yList<yResolution> resolutions, eClassImplementation* implementation) {
  // Built once for the whole list; building it for each entry would walk the recorded resolutions
  // again every time.
  clashIndex<eTree::eResolution> index = resolutionsOf(implementation);
  for (const yResolution* written : resolutions) {
    const eTree::eResolution* resolution = _translateResolution(written);
    if (!checkNewResolution(resolution, implementation, index)) continue;
    // Recording and indexing go together, so later entries of this list are compared with this one
    // as well. The first of two clashing entries stays, whereas a predicates-from section keeps
    // the last.
    implementationScope(implementation)->addResolution(resolution);
    index.add(resolution);
  }
}

const eTree::eResolution* _translateResolution(const yResolution* resolution) {
  namespace mk = eTree::mkResolution;
  switch (resolution->kind) {
  case yResolution::Kind::interfaceresolution: {
    const auto& r = as<yResolution::interfaceresolution>(resolution);
    // The parts are translated in separate statements, here and in the cases below, because C++
    // leaves the order of evaluating call arguments open. This fixes the order in which the
    // translations run.
    const eTree::eScopeExpr* interface = _translateScopeExpr(r.interface);
    return mk::interfaceresolution(interface, _translateScopeExpr(r.from));
  }
  case yResolution::Kind::externalpredicateresolution:
    return mk::externalpredicateresolution(
        _translatePredicateResolution(as<yResolution::externalpredicateresolution>(resolution).entry));
  case yResolution::Kind::externalfrompredicateresolution: {
    const auto& r = as<yResolution::externalfrompredicateresolution>(resolution);
    const ePredicateResolution* predicate = _translatePredicateResolution(r.entry);
    return mk::externalfrompredicateresolution(predicate, _translateTerm(r.library));
  }
  case yResolution::Kind::fromscopepredicateresolution: {
    const auto& r = as<yResolution::fromscopepredicateresolution>(resolution);
    const ePredicateResolution* predicate = _translatePredicateResolution(r.entry);
    return mk::fromscopepredicateresolution(predicate, _translateScopeExpr(r.from));
  }
  case yResolution::Kind::renamepredicateresolution: {
    const auto& r = as<yResolution::renamepredicateresolution>(resolution);
    const ePredicateResolution* predicate = _translatePredicateResolution(r.entry);
    const eTree::eScopeExpr* from = _translateScopeExpr(r.from);
    return mk::renamepredicateresolution(predicate, from, r.nameInScope->symbol);
  }
  }
  // No return follows, so this relies on internalError not coming back. A new kind of resolution
  // needs its own case above.
  messageMgr::internalError(basicTypes::_createPredefinedCursor(), u"Unexpected resolution");
}

// For a single resolution that is already translated. It builds a fresh index on each call, so a
// longer list is better passed to translateResolutionList.
void addResolutionToImplementation(const eTree::eResolution* resolution,
                                   eClassImplementation* implementation) {
  clashIndex<eTree::eResolution> index = resolutionsOf(implementation);
  if (checkNewResolution(resolution, implementation, index))
    implementationScope(implementation)->addResolution(resolution);
}

void addDelegations(eClassImplementation* implementation, yList<yDelegation> delegations) {
  clashIndex<eTree::eDelegation> index = delegationsOf(implementation);
  for (const yDelegation* written : delegations) {
    const eTree::eDelegation* delegation = _translateDelegation(written);
    // Unlike resolutions, delegations get no self-reference test, since their target is a plain
    // name and not a scope.
    if (clashesWithEarlier(delegation, index, isConflictDelegations)) continue;
    implementationScope(implementation)->addDelegation(delegation);
    index.add(delegation);
  }
}

const eTree::eDelegation* _translateDelegation(const yDelegation* delegation) {
  if (is<yDelegation::interfacedelegation>(delegation)) {
    const auto& d = as<yDelegation::interfacedelegation>(delegation);
    const eTree::eScopeExpr* interface = _translateScopeExpr(d.interface);
    return eTree::mkDelegation::interfacedelegation(d.cursor, interface, _eTermFromyName(d.to));
  }
  // Whatever is not an interface delegation is taken for a predicate delegation. The cursor of the
  // whole delegation is passed on as the position that clash messages show.
  const auto& d = as<yDelegation::predicatedelegation>(delegation);
  const ePredicateResolution* predicate = _translatePredicateResolution(d.entry);
  return eTree::mkDelegation::predicatedelegation(d.cursor, predicate, _eTermFromyName(d.to));
}

void addDelegations_withCheck(eClassImplementation* implementation, const eTree::eDelegation* delegation) {
  clashIndex<eTree::eDelegation> index = delegationsOf(implementation);
  if (!clashesWithEarlier(delegation, index, isConflictDelegations))
    implementationScope(implementation)->addDelegation(delegation);
}

} // namespace cvx::compiler::y2eTranslator
