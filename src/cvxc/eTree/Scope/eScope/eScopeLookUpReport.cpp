// What a look-up says: the result check with the ambiguity report (c217 and "See also" positions
// at every declaration that a later one from another scope makes ambiguous), and the diagnostics
// of a name that is not found, made precise by searching again with one condition reversed
// (c530, c502, c503) or by naming declarations of the same name with another arity (c229).
#include "cvxc/Support/decimalText.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/eScope/ambiguousCandidates.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler::eTree {

using lookUpIdent = eScope::lookUpIdent;
using lookUpKind = eScope::lookUpKind;

namespace {

// The returns field counts only for the nodomain kind. A domain, constant or fact kind answers
// false whatever that field holds, and so never gets the "->" suffix in the texts below.
bool isReturnsValue(const lookUpKind& kind) {
  return kind.kind == lookUpKind::Kind::nodomain && kind.returns == eScope::returnKind::returnsvalue;
}

cursor declarationCursor(const eMemberDeclaration* member) {
  return member->info->_getCursor();
}

// The positions of the declarations that a later one from another scope makes ambiguous.
smallVector<std::size_t, 4> ambiguousPositions(const declSubstList& list) {
  // The results are indices into the given list, so they hold only while the list keeps its order
  // and size. Two candidates whose own scopes count as the same by isSameLookUpScope do not make
  // each other ambiguous.
  return ambiguousCandidates<eScope*>(
      list.size(), [&](std::size_t k) { return list[k].declaration->info->getOwnScope(); },
      isSameLookUpScope);
}

} // namespace

// Asks the same question as lookUpDS_checkResult without reporting anything. Both go through
// ambiguousPositions, so the silent answer and the c217 report cannot disagree.
bool scopeSupport::hasAmbiguousCandidates(const declSubstList& list) {
  return list.size() > 1 && !ambiguousPositions(list).empty();
}

// The result says only whether something was found, not whether it is unique: an ambiguous list is
// reported and still gives true. An empty list gives false without a message here, since the
// wording of a failed search belongs to lookUpErrorReport and its qualified counterpart.
bool scopeSupport::lookUpDS_checkResult(const lookUpIdent& i, const declSubstList& list) {
  if (list.empty()) return false;
  // One candidate cannot be ambiguous.
  if (list.size() == 1 || !i.report.reports()) return true;
  // Every declaration that a later one from another scope makes ambiguous gets a "See also".
  const smallVector<std::size_t, 4> ambiguous = ambiguousPositions(list);
  if (ambiguous.empty()) return true;
  // One error stands at the use, however many declarations are involved, and the "See also"
  // positions follow it.
  messageMgr::errorAndContinue(i.report.position, message::usingambiguousname(std::u16string(i.report.text)));
  for (std::size_t k : ambiguous) messageMgr::seeAlso(declarationCursor(list[k].declaration));
  return true;
}

// --- Texts of a looked-up identifier ---------------------------------------------------------------------

std::u16string scopeSupport::_lookUpIdent2Name(const lookUpKind& kind, std::u16string_view name,
                                               std::uint32_t arity) {
  // With name "f" and arity 2, a use that needs a value gives "f/2->" and any other nodomain use
  // gives "f/2". With noArity the text is plain "f", even when a value is needed.
  if (arity == noArity) return std::u16string(name);
  if (kind.kind == lookUpKind::Kind::factdbfunctor && kind.fact == eScope::factDBFunctorKind::factvaronly)
    return std::u16string(name);
  std::u16string text = std::u16string(name) + u"/" + decimalText(arity);
  if (isReturnsValue(kind)) text += u"->";
  return text;
}

std::u16string scopeSupport::_getNameFromIdent(const lookUpIdent& i) {
  // The spelling at the use is preferred, and the symbol serves when the look-up is silent and
  // carries no text to show. Unlike _lookUpIdent2Name, this has no exception for fact variables:
  // any arity other than noArity is written out.
  const std::u16string base = i.report.reports() ? std::u16string(i.report.text) : std::u16string(i.name);
  if (i.arity == noArity) return base;
  return base + u"/" + decimalText(i.arity) + (isReturnsValue(i.kind) ? u"->" : u"");
}

message::message scopeSupport::_lookUpIdent2Message(const lookUpKind& kind, std::u16string_view name,
                                                    std::uint32_t arity) {
  // Domains and constants are named without an arity, whatever the caller passes. The nodomain
  // case leaves the switch for the general message at the end, which would also take a kind that
  // has no case here.
  switch (kind.kind) {
  case lookUpKind::Kind::domain:
    return message::domainnotfound(std::u16string(name));
  case lookUpKind::Kind::factdbfunctor:
    return kind.fact == eScope::factDBFunctorKind::factvaronly
               ? message::undeclaredfactvariable(_lookUpIdent2Name(kind, name, arity))
               : message::undeclaredfact(_lookUpIdent2Name(kind, name, arity));
  case lookUpKind::Kind::constant:
    return message::undeclaredconstant(std::u16string(name));
  case lookUpKind::Kind::nodomain:
    break;
  }
  return message::undeclaredidentifier(_lookUpIdent2Name(kind, name, arity));
}

// --- Reports of a name that is not found -------------------------------------------------------------

namespace {

bool isFactMember(const eMemberDeclaration* member) {
  // Matches the fact alternative alone. A fact variable is a separate alternative, which
  // isNotObjectFact has to test on its own.
  return is<eMemberDeclaration::fact>(member);
}

bool looksLikeWrapDefaultConstructor(const eMemberDeclaration* member) {
  // This test must come first, because the cast of info to ePredicateInfo below relies on the
  // member being a predicate.
  if (!is<eMemberDeclaration::predicate>(member)) return false;
  if (std::u16string_view(member->name->name.symbol) != u"new") return false;
  auto* info = static_cast<ePredicateInfo*>(member->info);
  return info->isWrapConstructor() || info->getArity() == 0;
}

// Repeats a search under changed conditions. The silent report keeps the probe from issuing
// messages of its own, which would mix with the one being prepared. The scope must not be null, so
// callers that may have none test it first; a scope without support gives an empty list.
declarationList lookUpSilently(eScope* scope, eSymbol name, std::uint32_t arity, const lookUpKind& kind) {
  eScopeSupport* support = scope->_scopeSupport();
  if (!support) return {};
  lookUpIdent again{name, arity, kind, eScope::reportError::silent()};
  return support->_lookUp(again);
}

// An object member used where a class member is needed: c530.
bool tryLookUp_negativeObjectKind(const lookUpIdent& i, eScope* scope) {
  if (i.kind.kind != lookUpKind::Kind::nodomain || i.kind.object != eScope::isObjectKind::classkind ||
      !i.report.reports())
    return false;
  // Name, arity, return kind and parentheses stay as they were and only the object condition is
  // reversed. A hit therefore shows that this condition alone made the first search fail. True
  // means that the error is already reported and the caller must not add another.
  const declarationList found = lookUpSilently(
      scope, i.name, i.arity,
      lookUpKind::nodomain(i.kind.returns, i.kind.parentheses, eScope::isObjectKind::objectkind));
  if (found.empty()) return false;
  messageMgr::errorAndContinue(
      i.report.position, message::usingnotclassmember1(
                             scopeSupport::_lookUpIdent2Name(i.kind, std::u16string_view(i.name), i.arity)));
  messageMgr::seeAlso(declarationCursor(found.front()));
  return true;
}

// A function used as a formula (c503) or a predicate used as an expression (c502).
bool tryLookUp_negativeReturnKind(const lookUpIdent& i, eScope* scope, bool leaveOutFacts) {
  if (i.kind.kind != lookUpKind::Kind::nodomain || !i.report.reports()) return false;
  const eScope::returnKind r = i.kind.returns;
  // A use that accepts either return kind has no opposite to search for.
  if (r == eScope::returnKind::nomatterreturnkind) return false;
  const eScope::returnKind reversed = r == eScope::returnKind::returnsvoid ? eScope::returnKind::returnsvalue
                                                                           : eScope::returnKind::returnsvoid;
  declarationList found = lookUpSilently(scope, i.name, i.arity,
                                         lookUpKind::nodomain(reversed, i.kind.parentheses, i.kind.object));
  // Facts are dropped only when a formula was wanted and the caller asked for it, as the qualified
  // report does. If nothing else was found, the result is false and the general message is used
  // instead.
  if (r == eScope::returnKind::returnsvoid && leaveOutFacts)
    found.filter([](auto d) { return !isFactMember(d); });
  if (found.empty()) return false;
  if (r == eScope::returnKind::returnsvoid) {
    messageMgr::errorAndContinue(i.report.position, message::exprinsteadofformula());
    // The error itself is reported in either case; for a "new" that is a wrap constructor or has
    // no arguments, only the position is left out.
    if (!looksLikeWrapDefaultConstructor(found.front()))
      messageMgr::seeAlso(declarationCursor(found.front()));
  } else {
    messageMgr::errorAndContinue(i.report.position, message::formulainsteadofexpr());
    messageMgr::seeAlso(declarationCursor(found.front()));
  }
  return true;
}

bool isNotObjectFact(const eMemberDeclaration* member) {
  if (is<eMemberDeclaration::fact>(member) || is<eMemberDeclaration::factvariable>(member))
    return !eTools::is_ObjectMember(member);
  return true;
}

// Declarations of the same name that the use may have meant: "'a'" or "'a', 'b'" (", ..." when
// there are more), with their positions.
struct similarIdentifiers {
  std::u16string text;
  std::vector<cursor> positions;
};

similarIdentifiers similarOf(const lookUpIdent& i, eScope* scope, bool qualified) {
  // Without an arity in the first place, dropping it would change nothing, so there is nothing
  // similar to offer.
  if (!scope || i.arity == noArity || i.kind.kind != lookUpKind::Kind::nodomain) return {};
  declarationList found = lookUpSilently(scope, i.name, noArity, i.kind);
  // The opposite return kind is tried only when the wanted one has no declaration of this name at
  // any arity.
  if (found.empty() && i.kind.returns != eScope::returnKind::nomatterreturnkind) {
    const eScope::returnKind reversed = i.kind.returns == eScope::returnKind::returnsvoid
                                            ? eScope::returnKind::returnsvalue
                                            : eScope::returnKind::returnsvoid;
    found = lookUpSilently(scope, i.name, noArity,
                           lookUpKind::nodomain(reversed, i.kind.parentheses, i.kind.object));
  }
  // The filter runs after both searches, so a first result that it empties does not start the
  // second search. Object facts and object fact variables always go. A qualified use also loses
  // class-member wrap constructors where a formula is needed, and constructors in the other cases.
  found.filter([&](const eMemberDeclaration* d) {
    if (!isNotObjectFact(d)) return false;
    if (!qualified) return true;
    if (i.kind.returns == eScope::returnKind::returnsvoid)
      return !(is<eMemberDeclaration::predicate>(d) &&
               as<eMemberDeclaration::predicate>(d).memberKind == eMemberKind::classmember &&
               static_cast<ePredicateInfo*>(d->info)->isWrapConstructor());
    return !is<eMemberDeclaration::constructor>(d);
  });
  similarIdentifiers similar;
  if (found.empty()) return similar;
  similar.text = u"'" + eTools::_member2Message(found[0]) + u"'";
  similar.positions.push_back(declarationCursor(found[0]));
  // At most two declarations are named and pointed at. With four candidates the text holds the
  // first two followed by ", ...", and positions still has two entries.
  if (found.size() >= 2) {
    similar.text += u", '" + eTools::_member2Message(found[1]) + u"'";
    if (found.size() > 2) similar.text += u", ...";
    similar.positions.push_back(declarationCursor(found[1]));
  }
  return similar;
}

void lookUpErrorReport_internal(const lookUpIdent& i, eScope* extra, std::u16string_view qualifier) {
  if (!i.report.reports()) return;
  const similarIdentifiers similar = similarOf(i, extra, !qualifier.empty());
  const std::u16string written(i.report.text);
  // An empty text means that no candidate was left. The plain message then depends on the kind for
  // an unqualified name, while a qualified one is always an undeclared identifier written as
  // qualifier, "::", name and arity.
  if (similar.text.empty()) {
    const message::message m = qualifier.empty()
                                   ? scopeSupport::_lookUpIdent2Message(i.kind, written, i.arity)
                                   : message::undeclaredidentifier(std::u16string(qualifier) + u"::" +
                                                                   scopeSupport::_getNameFromIdent(i));
    messageMgr::errorAndContinue(i.report.position, m);
    return;
  }
  const std::u16string identifier =
      qualifier.empty() ? scopeSupport::_lookUpIdent2Name(i.kind, written, i.arity)
                        : std::u16string(qualifier) + u"::" + scopeSupport::_getNameFromIdent(i);
  messageMgr::errorAndContinue(i.report.position, message::undeclaredidentifierex(identifier, similar.text));
  for (const cursor& at : similar.positions) messageMgr::seeAlso(at);
}

} // namespace

void scopeSupport::lookUpErrorReport(const lookUpIdent& i, eScope* extra) {
  if (!i.report.reports()) return;
  // The order decides which message wins: the object condition is probed before the return kind,
  // and the first hit ends the report, so one use gets one error. A null extra skips both probes
  // and leads to the plain message, as similarOf also accepts null.
  if (extra && (tryLookUp_negativeObjectKind(i, extra) || tryLookUp_negativeReturnKind(i, extra, false)))
    return;
  lookUpErrorReport_internal(i, extra, u"");
}

void eScopeSupport::lookUpErrorReport_qualified(const lookUpIdent& i) {
  if (!i.report.reports()) return;
  if (i.kind.kind == lookUpKind::Kind::domain) {
    messageMgr::errorAndContinue(i.report.position, message::domainnotfound(std::u16string(i.report.text)));
    return;
  }
  // The object condition is not probed for a qualified name, and facts are left out when a formula
  // was wanted. The scope's own text then serves as the qualifier.
  if (tryLookUp_negativeReturnKind(i, child_, true)) return;
  lookUpErrorReport_internal(i, child_, _message());
}

} // namespace cvx::compiler::eTree
