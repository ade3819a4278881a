// Where a term's type and the type its context expects differ: a wide number seen through a type
// variable is boxed or unboxed, other differences become checked conversions, and a free variable
// that receives a value of another type is replaced by a fresh one that is converted back after
// the goal. Matches and switches on a boxed wide number work on the unboxed value.
#include "cvxc/ModeAnalysis/cutModeAlgebra.h"
#include "cvxc/Normalize2/normalizePolyClause.h"
#include "cvxc/Support/basicTypes/compileTimeIntSupport.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/eListInPlace.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eConversions.h"
#include "cvxc/eTree/eTools/eEquality.h"
#include "cvxc/eTree/eTools/eGenericParameters.h"
#include "cvxc/eTree/eTools/eLiteralRanges.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eTools/eTypeKinds.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eVariableConstructors.h"
#include "cvxc/eTree/eTreeMake.h"

#include <typeinfo>
#include <vector>

namespace cvx::compiler {

namespace {

// A term without information is passed over silently. Otherwise the change is made in the
// information object itself, so no new term is built and the caller goes on using the same node.
void resetContextType(const eTerm* term, const eTypeExpression* type) {
  if (eFormulaInfo* info = eTools::_tryGetTermInfo(term)) info->resetContextType(type);
}

// When the type is an object type, the term keeps the context it had.
void resetContextType_nonObject(const eTerm* term, const eTypeExpression* type) {
  if (!is<eTypeExpression::objecttype>(type)) resetContextType(term, type);
}

// A box, seen through formal names (as isBoxChild sees its two types).
bool isBoxType(const eTypeExpression* type) {
  while (is<eTypeExpression::formallynamedtype>(type))
    type = as<eTypeExpression::formallynamedtype>(type).type;
  return is<eTypeExpression::boxtype>(type);
}

// A subtraction whose declared result is the 32-bit signed integer.
bool isIntegerMinus(const eTerm* term) {
  if (!is<eTerm::termapplication>(term)) return false;
  const auto& call = as<eTerm::termapplication>(term);
  // The argument count leaves out a "-" with one operand, which is not a subtraction.
  if (!is<eTerm::namedterm>(call.applied) || call.arguments.size() != 2) return false;
  const eSelector* selector = as<eTerm::namedterm>(call.applied).selector;
  if (selector->name.text != u"-") return false;
  const eMemberDeclaration* member = selector->info->_tryGetMemberDeclaration();
  // The declared result of the operator is asked, not the type stored for this call. A selector
  // without a member declaration, or one whose type is no arrow, gives false.
  const eTypeExpression* type = member ? eTools::_getMemberType(member) : nullptr;
  return type && is<eTypeExpression::arrowtype>(type) &&
         eTypeTools::_getTypeKind(as<eTypeExpression::arrowtype>(type).returnType) ==
             eTypeTools::typeKind::integerkind;
}

// A formula's own information: it has no type, so both of its types read as "no type".
bool isTypelessFormulaInfo(const eFormulaInfo* info) {
  // typeid compares the exact class: information of a class derived from eFormulaInfo gives false,
  // since it may carry types. A dynamic_cast would accept the derived classes too and let typed
  // terms slip through as goals.
  return !info || typeid(*info) == typeid(eFormulaInfo);
}

// Whether the term has no type and its context expects none: a goal without information, or a
// formula whose information is a formula's own. Both types then read as the one "no type" object,
// and nothing is boxed, unboxed or converted. A switch is left out: it is always worked on.
bool isTypelessGoal(const eTerm* term) {
  using K = eTerm::Kind;
  // The first group is decided by the kind alone. The kinds after it can stand for a value as well
  // as for a goal, so their information has to be looked at.
  switch (static_cast<K>(term->kind)) {
  case K::noterm:
  case K::failterm:
  case K::succeedterm:
  case K::cutterm:
  case K::erroneousvalue:
  case K::literalmatch:
  case K::functormatch:
  case K::bind:
  case K::unify:
    return true;
  case K::cutscope:
    return isTypelessFormulaInfo(as<eTerm::cutscope>(term).info);
  case K::andterm:
    return isTypelessFormulaInfo(as<eTerm::andterm>(term).info);
  case K::orterm:
    return isTypelessFormulaInfo(as<eTerm::orterm>(term).info);
  case K::notterm:
    return isTypelessFormulaInfo(as<eTerm::notterm>(term).info);
  case K::ifthenelseterm:
    return isTypelessFormulaInfo(as<eTerm::ifthenelseterm>(term).info);
  case K::foreachterm:
    return isTypelessFormulaInfo(as<eTerm::foreachterm>(term).info);
  case K::hasdomainterm:
    return isTypelessFormulaInfo(as<eTerm::hasdomainterm>(term).info);
  case K::trapterm:
    return isTypelessFormulaInfo(as<eTerm::trapterm>(term).info);
  case K::finallyterm:
    return isTypelessFormulaInfo(as<eTerm::finallyterm>(term).info);
  // The careful answer for a kind not listed: it costs only the reading of two types, whereas a
  // wrong true would leave a term without its box or conversion.
  default:
    return false;
  }
}

// A literal that is not integral comes back as the same object, so callers may pass any literal.
const eLiteral* _integralToFloatLiteral(const eLiteral* literal) {
  if (!is<eLiteral::integral>(literal)) return literal;
  return mkLiteral::float_(
      compileTimeIntSupport::_compilerIntEx2Float(as<eLiteral::integral>(literal).value));
}

// The order and number of the cases are kept and the branches are carried over as they are. A case
// for the integral literal 1 becomes a case for the float 1; any other match keeps its node.
eList<eCaseMatch> _normalize_casesToFloat(eList<eCaseMatch> cases) {
  std::vector<const eCaseMatch*> out;
  for (const eCaseMatch* c : cases) {
    if (is<eMatch::matchliteral>(c->match) &&
        is<eLiteral::integral>(as<eMatch::matchliteral>(c->match).literal))
      out.push_back(mk_eCaseMatch(
          mkMatch::matchliteral(_integralToFloatLiteral(as<eMatch::matchliteral>(c->match).literal)),
          c->branch));
    else
      out.push_back(c);
  }
  return mkList<eCaseMatch>(std::span<const eCaseMatch* const>(out));
}

// Integral literals would not fit a switch on a floating-point value, so the content type of the
// box decides; for other contents the same list comes back.
eList<eCaseMatch> _normalize_cases(const eTypeExpression* content, eList<eCaseMatch> cases) {
  return eTypeTools::is_FloatingPointType(content) ? _normalize_casesToFloat(cases) : cases;
}

// Two nested conversions of the same kind are folded into one: converting x to B and then to C
// becomes a single conversion of x to C, and the step through B is gone. With different kinds both
// steps stay.
const eTerm* _mk_conversionOperation2(eConversionInfo* info, const eTypeExpression* target,
                                      const eTerm* term) {
  if (is<eTerm::conversionoperation>(term)) {
    const auto& inner = as<eTerm::conversionoperation>(term);
    if (inner.info->getConversionKind() == info->getConversionKind())
      return mkTerm::conversionoperation(info, target, inner.term);
  }
  return mkTerm::conversionoperation(info, target, term);
}

} // namespace

// Gives back the term to use in place of the given one, together with the goals that have to run
// after the goal the term belongs to. This function only finds the two types;
// _normalizeTerm_boxConv1 decides what to do about them.
normalizePoly_clause::boxed normalizePoly_clause::_normalizeTerm_boxConv(const eTerm* term,
                                                                         const eTerm* pending) {
  // Most goals of a body: answered without reading the two types.
  if (isTypelessGoal(term)) return boxed{pending, term};
  // The two types as eTools::_getType and eTools::_getContextType read them, from the information
  // found once. The context's is read first: a type missing from the information is made anew
  // when read, and the order keeps the made ones in the order of the two calls.
  eFormulaInfo* info = is<eTerm::typeexpressionterm>(term) ? nullptr : eTools::_tryGetTermInfo(term);
  // Type expression terms, and terms without information, leave it to eTools to work out both
  // types.
  if (!info)
    return _normalizeTerm_boxConv1(eTools::_getType(term), eTools::_getContextType(term), term, pending);
  const eTypeExpression* context = eTools::_unfoldSynonymType(info->_getContextType());
  return _normalizeTerm_boxConv1(eTools::_getEffectiveType(info->_getType()), context, term, pending);
}

// The first rule that fits wins: free variable, same type object, box, unbox, integer subtraction,
// conversion, switch. The types are parameters and are not read from the term, because doBox and
// doUnbox call back with one side replaced by the content of the box; a difference that remains is
// then settled by the later rules.
normalizePoly_clause::boxed normalizePoly_clause::_normalizeTerm_boxConv1(const eTypeExpression* type,
                                                                          const eTypeExpression* context,
                                                                          const eTerm* term,
                                                                          const eTerm* pending) {
  if (is<eTerm::location>(term)) {
    const auto& location = as<eTerm::location>(term);
    // Tested before all else, because a free variable receives a value and does not deliver one:
    // the conversion runs in the opposite direction and can only take place after the goal.
    if (is<eBindingState::freebs>(eTools::_getBindingStateBefore(location.where)))
      return _normalizeTerm_boxConv_free(type, context, location.info, location.where, pending);
  }
  // The common case, one type object on both sides: neither is the box of the other and no
  // conversion is needed, so only a switch is still worked on.
  if (type == context) return boxed{pending, is<eTerm::commoncase>(term) ? boxedSwitch(term) : term};
  // One side must be a box for either to be the box of the other.
  if (isBoxType(type) || isBoxType(context)) {
    // The order of the two arguments gives the direction. If the context is a box of the term's
    // type the term is boxed; if the term's type is a box of the context it is unboxed.
    if (const eTypeExpression* content = eTypeTools::isBoxChild(type, context))
      return _normalizeTerm_doBox(term, type, context, content, pending);
    if (const eTypeExpression* content = eTypeTools::isBoxChild(context, type))
      return _normalizeTerm_doUnbox(term, type, content, context, pending);
  }
  // A subtraction does not go through isConversionNeeded: any difference between the two types
  // leads to a conversion. An operation on operands in range can leave the range, as 3 - 5 gives
  // -2, which an unsigned context cannot hold.
  if (isIntegerMinus(term)) {
    if (eTools::isEqual_eTypeExpression(type, context)) return boxed{pending, term};
    return _normalizeTerm_doConv(type, context, term, pending);
  }
  if (eTypeTools::isConversionNeeded(type, context))
    return _normalizeTerm_doConv(type, context, term, pending);
  // Types that differ without needing a conversion still leave a switch to be looked at, as in the
  // case of one type object above.
  if (is<eTerm::commoncase>(term)) return boxed{pending, boxedSwitch(term)};
  return boxed{pending, term};
}

// Works from the inside out: the term is first brought to the content type of the box, and the box
// is then put around the result. A term that also needs a conversion thus ends up as a box around
// the conversion. Goals that the inner step adds are kept in the result.
normalizePoly_clause::boxed normalizePoly_clause::_normalizeTerm_doBox(const eTerm* term,
                                                                       const eTypeExpression* type,
                                                                       const eTypeExpression* context,
                                                                       const eTypeExpression* content,
                                                                       const eTerm* pending) {
  // Must come before the inner step: from here on the term is expected to deliver the content
  // type, and the box takes over the original context.
  resetContextType(term, content);
  boxed inner = _normalizeTerm_boxConv1(type, content, term, pending);
  inner.term =
      mkTerm::box(eTermInfo::_new(eTools::_getCursor_eTerm(inner.term), context, context), inner.term);
  return inner;
}

// The counterpart of doBox, with the order reversed: the box is opened first, and the unboxed
// value is then brought to the context, so a conversion ends up around the unbox.
normalizePoly_clause::boxed normalizePoly_clause::_normalizeTerm_doUnbox(const eTerm* term,
                                                                         const eTypeExpression* type,
                                                                         const eTypeExpression* content,
                                                                         const eTypeExpression* context,
                                                                         const eTerm* pending) {
  // The term now delivers its own boxed type, and the new unbox term stands between content and
  // context. The call below sees the content as the type, one box fewer than before, so the
  // recursion comes to an end.
  resetContextType(term, type);
  const eTerm* unboxed =
      mkTerm::unbox(eTermInfo::_new(eTools::_getCursor_eTerm(term), content, context), term);
  return _normalizeTerm_boxConv1(content, context, unboxed, pending);
}

normalizePoly_clause::boxed normalizePoly_clause::_normalizeTerm_doConv(const eTypeExpression* type,
                                                                        const eTypeExpression* context,
                                                                        const eTerm* term,
                                                                        const eTerm* pending) {
  // An integer constant that fits the expected range needs no conversion when the program runs;
  // resetting its context type is enough. With a context of 0 to 255, the constant 200 stays as it
  // is, while 300 falls through and gets a conversion.
  if (is<eTerm::constant>(term) && is<eLiteral::integral>(as<eTerm::constant>(term).literal) &&
      eTypeTools::is_AnyIntegerUnsignedLiteral(type) && eTypeTools::is_IntegralType(context)) {
    if (const auto properties = eTypeTools::tryGetNumericTypeProperties(context))
      if (eTypeTools::isInRange_NumericProperties(properties->unifyKind, *properties->properties,
                                                  as<eTerm::constant>(term).literal)) {
        as<eTerm::constant>(term).info->resetContextType(context);
        return boxed{pending, term};
      }
  }
  // The term is to deliver its own type from now on, as the conversion around it makes the step to
  // the context.
  resetContextType_nonObject(term, type);
  return boxed{pending, _mk_conversionOperation(type, context, term)};
}

// The new term has the target as both type and context, so it asks for no further conversion. The
// source type is not visible in these two and is therefore saved separately.
const eTerm* normalizePoly_clause::_mk_conversionOperation(const eTypeExpression* source,
                                                           const eTypeExpression* target, const eTerm* term) {
  eConversionInfo* info = eConversionInfo::_new_Convert(eTools::_getCursor_eTerm(term));
  info->setType(target);
  info->setContextType(target);
  info->saveSourceTypeOpt(source);
  // A polymorphic conversion stores type libraries for both its target and its source; one from
  // the universal type stores the target's only. Other conversions store none.
  if (eTypeTools::isConversionWithPolymorphicType(source, target)) {
    saveTargetTypeLibrary_conversionOperation(info, target);
    info->sourceTypeLibraryOpt(_getSourceTypeLibrary_conversionOperation(info->_getCursor(), source, term));
  } else if (eTypeTools::is_UniversalType(source)) {
    saveTargetTypeLibrary_conversionOperation(info, target);
  }
  // May fold the new conversion with one directly inside the term, so the result need not contain
  // the given term itself.
  return _mk_conversionOperation2(info, target, term);
}

normalizePoly_clause::boxed normalizePoly_clause::_normalizeTerm_boxConv_free(const eTypeExpression* type,
                                                                              const eTypeExpression* context,
                                                                              eTermInfo* info,
                                                                              const eLocation* where,
                                                                              const eTerm* pending) {
  // The value flows from the context into the variable, so the question is asked from context to
  // type, the reverse of the order for a bound term. If nothing differs, the variable stays in its
  // place and no goal is added.
  if (!eTypeTools::needsBoxConv(context, type)) return boxed{pending, mkTerm::location(info, where)};
  // The fresh variable takes the value as the context delivers it; after the goal the replaced
  // variable is bound to it, converted back to the variable's own type.
  const cursor at = info->_getCursor();
  // One variable with two occurrences: the goal binds the first, and the conversion afterwards
  // reads the second. If a call p(X) delivers type C and X has type T, the result is p(TT),
  // followed by binding X to TT converted from C to T.
  const auto [binding, reading] = eTools::mk_newVariablePair(u"TT", at, context, clauseinfo_);
  const eTerm* fresh = mkTerm::location(eTermInfo::_new(at, context, context), binding);
  // The reading occurrence is an ordinary value of type C in a context T, so the usual rules
  // choose between box, unbox and conversion.
  const boxed back = _normalizeTerm_boxConv1(
      context, type, mkTerm::location(eTermInfo::_new(at, context, type), reading), pending);
  // The goals already pending stay in front, and the bind of the replaced variable comes last.
  return boxed{eTools::_mk_andTerm(back.pending, mkTerm::bind(eBaseInfo::_new(at), where, back.term)), fresh};
}

// The term must be a switch. It comes back unchanged unless its variable is declared as a box of a
// number wider than a DWORD, that is, more than 32 bits. Otherwise the result is a conjunction: a
// goal that unboxes into a new variable, then the switch on that variable.
const eTerm* normalizePoly_clause::boxedSwitch(const eTerm* term) {
  const auto& t = as<eTerm::commoncase>(term);
  eVariableInfo* variable = eTools::_getEVariableInfo(t.value);
  const eTypeExpression* declared = variable->_getType();
  if (!is<eTypeExpression::boxtype>(declared)) return term;
  const eTypeExpression* content = as<eTypeExpression::boxtype>(declared).type;
  if (!eTypeTools::isNumericType_withSizeGreaterThanDWORD(content)) return term;
  const cursor at = variable->_getCursor();
  const auto [binding, reading] = eTools::mk_newVariablePair(u"$Unbox", at, content, clauseinfo_);
  // Has to stand before the switch, which reads the variable bound here. The unbox works on the
  // boxed variable, so its inner location keeps the declared type on both sides.
  const eTerm* goal =
      mkTerm::bind(variable, binding,
                   mkTerm::unbox(eTermInfo::_new(at, content, content),
                                 mkTerm::location(eTermInfo::_new(at, declared, declared), t.value)));
  // The cases are adapted to the content type along with the value: over a floating-point content,
  // a case for 1 becomes a case for the float 1. The branches and the otherwise part are carried
  // over.
  return eTools::_mk_andTerm(
      goal, mkTerm::commoncase(t.info, reading, _normalize_cases(content, t.cases), t.otherwise));
}

// When this returns false, out has not been written and the caller must go on with the original
// location. When it returns true, the caller has to put out.goal in front of whatever reads
// out.where, as the new variable is bound only there.
bool normalizePoly_clause::mustUnbox(const eTypeExpression* effective, eVariableInfo* variable, eBaseInfo* at,
                                     const eLocation* where, unboxed& out) {
  if (!is<eTypeExpression::boxtype>(effective)) return false;
  const eTypeExpression* content = as<eTypeExpression::boxtype>(effective).type;
  if (!eTypeTools::isNumericType_withSizeGreaterThanDWORD(content)) return false;
  const cursor position = variable->_getCursor();
  const auto [binding, reading] = eTools::mk_newVariablePair(u"Lit", position, content, clauseinfo_);
  // The cut modes are set here because these conjunctions are built directly from the information
  // given. Unboxing succeeds exactly once, hence procedure; the conjunction is determ, as the
  // match that follows the goal may fail.
  eFormulaInfo* goalInfo = eFormulaInfo::_new(at->_getCursor());
  goalInfo->setCutMode(cutMode::_mk_procedure(*at));
  out.goal =
      mkTerm::bind(goalInfo, binding,
                   mkTerm::unbox(eTermInfo::_new(position, content, content),
                                 mkTerm::location(eTermInfo::_new(position, effective, effective), where)));
  out.conjunction = eFormulaInfo::_new(at->_getCursor());
  out.conjunction->setCutMode(cutMode::_mk_determ(*at));
  out.where = reading;
  return true;
}

// Builds one of three forms: a match on a freshly unboxed value, a match against a float literal,
// or the plain match. The literal has to have the form of the value it is compared with, so an
// integral 2 matched against a floating-point variable becomes the float 2.
const eTerm* normalizePoly_clause::_normalize_literalMatch_box(eUnifyTermInfo* info, const eLocation* where,
                                                               const eLiteral* literal) {
  eVariableInfo* variable = eTools::_getEVariableInfo(where);
  const eTypeExpression* effective = eTools::_getEffectiveType(variable->_getType());
  const eTerm* term = nullptr;
  unboxed u{};
  if (mustUnbox(effective, variable, info, where, u)) {
    const eLiteral* matched = is<eLiteral::integral>(literal) && eTypeTools::is_IntegralType(effective)
                                  ? literal
                                  : _integralToFloatLiteral(literal);
    term = mkTerm::andterm(u.conjunction, u.goal, mkTerm::literalmatch(info, u.where, matched));
  } else if (eTypeTools::is_FloatingPointType(effective)) {
    term = mkTerm::literalmatch(info, where, _integralToFloatLiteral(literal));
  } else {
    term = mkTerm::literalmatch(info, where, literal);
  }
  // Asked after all three forms alike; the library is the one for the effective type of the
  // variable being matched.
  if (info->needsSaveTypeLibraryTerm_mustUnify(true))
    info->typeLibraryOpt(_getTypeLibTerm(info->_getCursor(), effective));
  return term;
}

// The selection supplies the information and the value switched on; cases and otherwise are passed
// separately because the caller may have rewritten them already.
const eTerm* normalizePoly_clause::_normalize_commonCase_box(const eTerm* selection, eList<eCaseMatch> cases,
                                                             const eTerm* otherwise) {
  const auto& t = as<eTerm::commoncase>(selection);
  eVariableInfo* variable = eTools::_getEVariableInfo(t.value);
  const eTypeExpression* effective = eTools::_getEffectiveType(variable->_getType());
  unboxed u{};
  if (mustUnbox(effective, variable, t.info, t.value, u))
    return mkTerm::andterm(u.conjunction, u.goal, mkTerm::commoncase(t.info, u.where, cases, otherwise));
  // Comparing the list by address is enough: _normalize_eCaseMatch_list hands back its own input
  // as long as no branch changes, so an untouched switch keeps its node.
  if (cases.items == t.cases.items && otherwise == t.otherwise) return selection;
  return mkTerm::commoncase(t.info, t.value, cases, otherwise);
}

eList<eCaseMatch> normalizePoly_clause::_normalize_eCaseMatch_list(eList<eCaseMatch> cases) {
  // The list itself while no branch changes; a new one from the first changed branch on.
  for (std::uint32_t i = 0; i < cases.size(); ++i) {
    const eTerm* branch = _normalizeTerm(cases[i]->branch);
    if (branch == cases[i]->branch) continue;
    // Branches before i are known to be unchanged and keep their nodes, branch i uses the result
    // in hand, and only the later ones are normalized here. No branch is normalized twice, which
    // matters because normalizing changes term information in place and can create variables. With
    // four cases and the first change at index 2, cases 0 and 1 are reused and only case 3 is
    // still to be done.
    return mkListOf<eCaseMatch>(cases.size(), [&](std::uint32_t k) {
      if (k < i) return cases[k];
      return mk_eCaseMatch(cases[k]->match, k == i ? branch : _normalizeTerm(cases[k]->branch));
    });
  }
  return cases;
}

} // namespace cvx::compiler
