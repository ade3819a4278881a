// Predicates-from and properties-from sections: an interface takes the members a resolution
// names from another interface without supporting it. The copies are queued while the unit's
// interfaces are searched and made afterwards, in queue order; each copy is positioned at its
// resolution, owned by the receiving interface, typed by the section's type arguments and marked
// with the predicate it originates from (never an intermediate copy), so that one originating
// predicate reaches an interface once however many sections lead to it.
#include "cvxc/Semantics/memberSemantics.h"
#include "cvxc/Semantics/scopeQualifiers.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eCopy.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"

#include <deque>
#include <set>
#include <utility>
#include <vector>

namespace cvx::compiler::scopeQualifiers {

using namespace eTree;
using context_t = memberSemantics::predicatesResolutionContext;
using memberList = memberSemantics::memberList;

namespace {

// One queued copy. The pointers are borrowed, so the substitution, which the members found through
// one section share, must stay valid until the queue is drained.
struct pendingCopy {
  eInterfaceDefinition* target;
  const eMemberDeclaration* member;
  typeSubstitution* substitution;
  basicTypes::cursor position;
};

// A resolution whose direct look-up in the source gave no members. The record is provisional: it
// is erased again if the source's own sections supply some.
struct notFound {
  eInterfaceDefinition* source;
  const ePredicateResolution* resolution;
};

// The state of one pass over a unit.
struct copyPass {
  // First in, first out: when two entries lead to the same originating predicate in one target,
  // the earlier one decides the copy's position and type.
  std::deque<pendingCopy> pending;
  std::vector<notFound> missing;
  // (target, originating predicate) pairs copied in this pass; only asked for membership.
  std::set<std::pair<const void*, const void*>> added;
};

// The cast is not checked at run time, so the interface passed in must really be an
// eInterfaceDefinitionScope.
eInterfaceDefinitionScope* definitionScope(eInterfaceDefinition* interface) {
  return static_cast<eInterfaceDefinitionScope*>(interface);
}

// A null scope, or one without a site, counts as having no error.
bool hasErrorFlag(eScope* scope) {
  return scope && scope->_scopeSite() && scope->_scopeSite()->_scopeErrorFlag();
}

// Returns a snapshot, so a caller can delete sections from the interface while it walks the
// result.
std::vector<const ePredicatesOrPropertiesFrom*> sectionsOf(eInterfaceDefinition* interface) {
  std::vector<const ePredicatesOrPropertiesFrom*> sections;
  definitionScope(interface)->_getPredicatesOrPropertiesFrom_nd(
      [&](const ePredicatesOrPropertiesFrom* section) {
        sections.push_back(section);
        return true;
      });
  return sections;
}

context_t contextOf(const ePredicatesOrPropertiesFrom* section) {
  return is<ePredicatesOrPropertiesFrom::propertiesfrom>(section) ? context_t::prc_propertiesfrom
                                                                  : context_t::prc_predicatesfrom;
}

// Order is kept. In a properties-from section a name that matches only predicates ends as an empty
// list, which the callers treat as nothing found.
memberList filterPropertiesOnly_IfNeed(context_t context, memberList members) {
  if (context != context_t::prc_propertiesfrom) return members;
  memberList properties;
  for (const eMemberDeclaration* member : members)
    if (is<eMemberDeclaration::property>(member)) properties.push_back(member);
  return properties;
}

memberList lookUpMembers(eInterfaceDefinition* source, const ePredicateResolution* resolution,
                         context_t context) {
  return filterPropertiesOnly_IfNeed(
      context, installedMemberSemantics().getPredicatesOrPropertiesForPredicateResolution_Interface(
                   source, resolution, context));
}

// --- Combining a resolution with one of the source's own sections -------------------------------------

std::optional<std::uint32_t> tryGetCommonArity(std::uint32_t a, std::uint32_t b) {
  // noArity acts as a wildcard here: noArity with 2 gives 2, 2 with noArity gives 2, 2 with 3
  // gives none, and noArity with itself stays noArity.
  if (a == noArity) return b;
  if (b == noArity || a == b) return a;
  return std::nullopt;
}

// An empty optional means the two contradict each other. This differs from a result without
// properties, which is a valid answer when neither side states any.
std::optional<const ePredicateResolutionProperties*>
tryGetCommonPredicateResolutionProperties(const ePredicateResolutionProperties* a,
                                          const ePredicateResolutionProperties* b) {
  using P = ePredicateResolutionProperties;
  // A side without properties restricts nothing, so the other side is taken as it stands.
  if (!is<P::predicateresolutionproperties>(a)) return b;
  if (!is<P::predicateresolutionproperties>(b)) return a;
  const auto& first = as<P::predicateresolutionproperties>(a);
  const auto& second = as<P::predicateresolutionproperties>(b);
  // These two must agree exactly; the wildcard applies to the arity alone.
  if (first.ellipsis != second.ellipsis || first.predicateOrFunction != second.predicateOrFunction)
    return std::nullopt;
  const std::optional<std::uint32_t> arity = tryGetCommonArity(first.arity, second.arity);
  if (!arity) return std::nullopt;
  return mkPredicateResolutionProperties::predicateresolutionproperties(first.predicateOrFunction, *arity,
                                                                        first.ellipsis);
}

// The intersection of what the outer resolution asks for and what the inner one offers, or null
// when they share nothing. Asking for a name without properties against an inner resolution of
// arity 2 gives that name with arity 2. Name and info come from the inner resolution; the outer
// one only narrows the properties.
const ePredicateResolution* tryGetCommonPredicateResolution(const ePredicateResolution* outer,
                                                            const ePredicateResolution* inner) {
  if (outer->name.symbol != inner->name.symbol) return nullptr;
  const auto properties = tryGetCommonPredicateResolutionProperties(outer->properties, inner->properties);
  if (!properties) return nullptr;
  return mk_ePredicateResolution(inner->info, inner->name, *properties);
}

// The members the source's own sections name for the resolution: one level deep, each section's
// interface looked up directly.
std::vector<memberList> recursivePredicatesFrom(eInterfaceDefinition* source,
                                                const ePredicateResolution* resolution) {
  std::vector<memberList> found;
  for (const ePredicatesOrPropertiesFrom* section : sectionsOf(source)) {
    for (const ePredicateResolution* inner : section->resolutions) {
      const ePredicateResolution* common = tryGetCommonPredicateResolution(resolution, inner);
      if (!common) continue;
      // A section whose scope does not lead to an interface is passed over without a report.
      eInterfaceDefinition* from = eTools::_tryScopeExpr2Interface(section->scope);
      if (!from) continue;
      memberList members = lookUpMembers(from, common, contextOf(section));
      if (!members.empty()) found.push_back(std::move(members));
    }
  }
  return found;
}

// --- Queueing and copying ----------------------------------------------------------------------------------

void queueMembers(copyPass& pass, eInterfaceDefinition* target, const memberList& members,
                  typeSubstitution* substitution, const basicTypes::cursor& at) {
  for (const eMemberDeclaration* member : members) pass.pending.push_back({target, member, substitution, at});
}

// Queues what the source has itself, then what its own sections name, all under the outer
// section's substitution and at the outer resolution's position. Both routes are always tried, so
// a predicate reachable by both is queued twice and reduced to one copy when the queue is drained.
void copyPredicatesFrom_ePredicateResolution(copyPass& pass, context_t context, eInterfaceDefinition* target,
                                             eInterfaceDefinition* source, typeSubstitution* substitution,
                                             const ePredicateResolution* resolution) {
  const basicTypes::cursor at = eTools::_getCursor_ePredicateResolution(resolution);
  const memberList members = lookUpMembers(source, resolution, context);
  if (members.empty())
    pass.missing.push_back({source, resolution});
  else
    queueMembers(pass, target, members, substitution, at);
  for (const memberList& further : recursivePredicatesFrom(source, resolution)) {
    // Members turned up after all, so the record made above no longer holds. It is matched by
    // pointer identity, which leaves the records of other resolutions alone.
    std::erase_if(pass.missing, [&](const notFound& record) {
      return record.source == source && record.resolution == resolution;
    });
    queueMembers(pass, target, further, substitution, at);
  }
}

// Only fills the queue and the missing list; the target gains no members here.
void copyPredicatesFrom_eInterfaceDefinition(copyPass& pass, eInterfaceDefinition* target) {
  for (const ePredicatesOrPropertiesFrom* section : sectionsOf(target)) {
    eScope* scope = section->scope->info->_tryGetScope();
    eInterfaceDefinition* source = scope ? scope->_isInterfaceDefinition() : nullptr;
    // A source that is no interface, or that is flagged with errors, is skipped whole, so its
    // resolutions are not reported as not found either.
    if (!source || hasErrorFlag(scope)) continue;
    typeSubstitution* substitution = scope->_getTypeSubstitution(section->scope->parameters);
    for (const ePredicateResolution* resolution : section->resolutions)
      copyPredicatesFrom_ePredicateResolution(pass, contextOf(section), target, source, substitution,
                                              resolution);
  }
}

// c232 for a section whose source the interface already supports; the section is dropped.
void check_PredicatesFromAlreadySupported(eInterfaceDefinition* interface) {
  for (const ePredicatesOrPropertiesFrom* section : sectionsOf(interface)) {
    bool dropped = false;
    installedMemberSemantics().getSupportedScopeAll_nd(interface, [&](eScope* supported) {
      if (hasErrorFlag(supported) ||
          !eTools::isEqual_byNameAndArity_eScopeExpr_eScope(section->scope, supported))
        return true;
      messageMgr::errorAndContinue(
          section->scope->info->_getCursor(),
          message::interfaceisfullysupported(eTools::_scopeExpr2Message(section->scope)));
      // The callback can match more than one supported scope: each match reports an error, but the
      // section may be deleted only once.
      if (!dropped) definitionScope(interface)->deletePredicatesOrPropertiesFrom(section);
      dropped = true;
      return true;
    });
  }
}

// One step back is enough, because a copy records its origin and not the member it was copied
// from. If p of A is copied to B and from there to C, the copy in C still names p of A.
ePredicateInfo* originalPredicateInfo(const eMemberDeclaration* member) {
  ePredicateInfo* info = eTools::_getPredicateOrPropertyPredicateInfo(member);
  if (ePredicateInfo* origin = info->_tryGetPredicatesFromOriginalInfo()) return origin;
  return info;
}

void addPredicateOrPropertyFromToInterface(copyPass& pass, const pendingCopy& copy) {
  ePredicateInfo* origin = originalPredicateInfo(copy.member);
  // The pair is inserted and tested in one step; a failed insertion means that the target already
  // received this predicate in this pass.
  if (!pass.added.emplace(copy.target, origin).second) return;
  // The copy is a member of the target: it goes with the target.
  const fileHolderRegionGuard withTarget(copy.target);
  const eMemberDeclaration* copied = eTools::_copyMember_withCursor(copy.member, copy.position);
  ePredicateInfo* info = eTools::_getPredicateOrPropertyPredicateInfo(copied);
  // The copy starts with the type written for the source, so the section's type arguments are put
  // in. Type, origin and owner are all set before the member is added, so that the adding check
  // meets a finished member.
  info->setType(copy.substitution->_substitute(info->_getType()));
  info->setPredicatesFromOriginalInfo(origin);
  info->setOwnScope(copy.target);
  copy.target->addMember_withCheck(copied);
}

} // namespace

// Works in three stages: search every interface and queue, make the copies, report what stayed
// missing. As no copy exists until the searches are over, no look-up can find a member made in
// this pass.
void copyPredicatesFrom_eCompilationUnit(eCompilationUnit* unit) {
  std::vector<eInterfaceDefinition*> interfaces;
  unit->_getInterfaceDefinitionNew_nd([&](eInterfaceDefinition* interface) {
    interfaces.push_back(interface);
    return true;
  });
  copyPass pass;
  for (eInterfaceDefinition* interface : interfaces) {
    // Must come before the queueing, which reads the sections afresh and so no longer sees the
    // dropped ones.
    check_PredicatesFromAlreadySupported(interface);
    copyPredicatesFrom_eInterfaceDefinition(pass, interface);
  }
  while (!pass.pending.empty()) {
    // Taken by value, since pop_front destroys the element a reference would point to.
    const pendingCopy copy = pass.pending.front();
    pass.pending.pop_front();
    addPredicateOrPropertyFromToInterface(pass, copy);
  }
  for (const notFound& record : pass.missing)
    reportNoPredicateForResolveError(record.source, record.resolution);
}

} // namespace cvx::compiler::scopeQualifiers
