// The internal consistency check. A finding raises an inconsistency that every enclosing term
// and the clause family extend with their printed text on its way out; the entry reports it,
// with that chain, as one internal error. Failures of the tree's own getters are caught at the
// same places and reported the same way. Terms are walked on deepStack, so the deepest tree is
// checked on any stack.
#include "cvxc/internalCheck/internalCheck.h"

#include "cvxc/PrettyPrint/eTreePP.h"
#include "cvxc/PrettyPrint/stringOutput.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/entityException.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "platform/settings.h"
#include "runtimeCore/coreError.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace cvx::compiler::internalCheck {

using namespace eTree;

namespace {

// The shared terms already checked in the current clause family (membership only, so the order
// of the walk and of any report stays that of the tree).
thread_local std::unordered_set<const eTermReferenceInfo*>* checkedSharedTerms = nullptr;

// A finding on its way out, with the descriptions of the terms and the family it passed.
struct inconsistency {
  // Stays a default cursor when the failure came from a getter, which gives no position to
  // trapped.
  cursor at;
  std::u16string text;
  // Filled while the exception travels outwards, so the innermost term comes first and the clause
  // family last.
  std::vector<std::u16string> descriptions;
};

// Starts with no descriptions; each trapped call on the way out adds its own.
[[noreturn]] void finding(const cursor& at, std::u16string text) {
  throw inconsistency{at, std::move(text), {}};
}

// A printed term or family for a description, cut short: the chain holds a print per enclosing
// term, so an unbounded print would grow with the square of the body's size.
constexpr std::size_t printedLimit = 2000;
template <class Print> std::u16string printed(Print print) {
  PrettyPrint::stringOutput out;
  PrettyPrint::eTreePP printer(out, 2);
  print(printer);
  std::u16string text = out.take();
  // The text is printed in full and then cut, so the limit bounds what the chain stores, not the
  // work of printing.
  if (text.size() > printedLimit) text = text.substr(0, printedLimit) + u" ...";
  return text;
}

// Runs the check; whatever leaves it continues as an inconsistency with one more description.
template <class Check, class Describe> void trapped(Check check, Describe describe) {
  // The description is a callable so that nothing is printed while the check succeeds. Exceptions
  // of types not caught here pass through without a description.
  try {
    check();
  } catch (inconsistency& e) {
    // The exception is caught by reference and rethrown as the same object, so the added
    // description travels on with it.
    e.descriptions.push_back(describe());
    throw;
  } catch (const entityException& e) {
    // From here on the failure is an inconsistency, so outer traps only add to it and the entry
    // has one type to catch.
    throw inconsistency{cursor{}, e.qualifiedText(), {describe()}};
  } catch (const runtime::CoreError& e) {
    // The message is widened byte by byte, which keeps ASCII text as it is.
    const std::string what = e.what();
    throw inconsistency{cursor{}, std::u16string(what.begin(), what.end()), {describe()}};
  }
}

// Declared early because literals hold terms and terms hold literals.
void check_term(const eTerm* term);

void check_term_list(eList<eTerm> terms) {
  // Each element gets its own trap, so a finding names the element as well as the enclosing term.
  for (const eTerm* term : terms) check_term(term);
}

// --- Types --------------------------------------------------------------------------------------

void check_typeName(const eTypeName* name) {
  if (!name->info->isDeclared())
    finding(name->info->_getCursor(), u"Unresolved type name '" + std::u16string(name->name.text) + u"'");
}

// Goes down through type applications and arrow types to the names in them and demands that each
// is declared. Other kinds, among them an unbound meta-variable, pass. No trap is set here, so a
// finding is described by the enclosing term or family.
void check_type(const eTypeExpression* type) {
  // Peek only: an unbound meta variable stays unbound.
  type = eTypeTools::_beneathWrappers(type, {.boxes = true, .typeLibrary = true});
  using K = eTypeExpression::Kind;
  switch (static_cast<K>(type->kind)) {
  case K::typename_:
    check_typeName(as<eTypeExpression::typename_>(type).name);
    return;
  case K::typeapplication: {
    const auto& a = as<eTypeExpression::typeapplication>(type);
    check_typeName(a.name);
    for (const eTypeExpression* parameter : a.parameters) check_type(parameter);
    return;
  }
  case K::arrowtype: {
    const auto& a = as<eTypeExpression::arrowtype>(type);
    check_type(a.returnType);
    for (const eTypeExpression* argument : a.arguments->list()) check_type(argument);
    return;
  }
  default:
    return;
  }
}

// The recorded type and context type, when they are there.
void check_termInfo(const eFormulaInfo* info) {
  // A missing type is no finding; only a recorded one has to be consistent.
  if (const eTypeExpression* type = info->_tryGetType()) check_type(type);
  if (const eTypeExpression* context = info->_tryGetContextType()) check_type(context);
}

// --- Locations, names and variables ----------------------------------------------------------------

void check_eVariableInfo(const eVariableInfo* info) {
  // This test must come first, because the next line reads the variable behind the occurrence. The
  // type is read with _tryGetType, since _getType would store a new meta-variable and the check
  // would alter the tree.
  if (!info->isVariableInfoSet()) finding(info->_getCursor(), u"check_eVariableInfo: Missing VariableInfo");
  if (const eTypeExpression* type = info->_getVariableInfo()->_tryGetType()) check_type(type);
}

void check_namedTermInfo(const eNamedTermInfo* info) {
  // For a name the member is required, while its types remain optional. Callers rely on this
  // order: after it returns, the member declaration is not nullptr.
  if (!info->_tryGetMemberDeclaration()) finding(info->_getCursor(), u"MemberDeclaration hasn't been set");
  check_termInfo(info);
}

// Walks from the innermost component outwards, checking the occurrence at each level and the
// functor at each component. The first location that is not a component is the last one checked.
void check_location(const eLocation* location) {
  while (true) {
    check_eVariableInfo(location->info);
    if (!is<eLocation::functorcomponent>(location)) return;
    const auto& component = as<eLocation::functorcomponent>(location);
    check_namedTermInfo(component.functor->info);
    location = component.parent;
  }
}

// --- Literals and conversions ---------------------------------------------------------------------

void check_eLiteral(const eLiteral* literal) {
  if (is<eLiteral::binary>(literal)) {
    // The bytes of a binary literal are terms themselves and are checked as such.
    check_term_list(as<eLiteral::binary>(literal).bytes);
    return;
  }
  if (!is<eLiteral::predicate>(literal)) return;
  const auto& p = as<eLiteral::predicate>(literal);
  check_namedTermInfo(p.selector->info);
  const eMemberDeclaration* member = p.selector->info->_tryGetMemberDeclaration();
  // A fact variable is accepted at once; the tests on kind and object below are for predicates and
  // constructors.
  if (is<eMemberDeclaration::factvariable>(member)) return;
  if (!is<eMemberDeclaration::predicate>(member) && !is<eMemberDeclaration::constructor>(member))
    finding(member->info->_getCursor(),
            u"Expect predicate or constructor '" + eTools::_member2Message(member) + u"'");
  // With no object given there is nothing more to test. With one, the member has to be an object
  // member before the object term is walked.
  if (is<eTerm::noterm>(p.object)) return;
  if (!eTools::is_ObjectMember(member))
    finding(member->info->_getCursor(), u"Expect object member '" + eTools::_member2Message(member) + u"'");
  check_term(p.object);
}

// Answers whether a type is fully known at compile time. A type variable, an unbound meta-variable
// or an undeclared name makes it unknown, also when it is only a parameter of a type application.
bool isStaticallyKnownTargetType(const eTypeExpression* type, int depth = 0) {
  // Ends the recursion on a type that leads back to itself; such a type counts as not known.
  if (depth > 1000) return false;
  using K = eTypeExpression::Kind;
  switch (static_cast<K>(type->kind)) {
  case K::notypeexpression:
    // An absent type is a finding of its own and not merely an unknown type, so it is raised here
    // and does not reach the caller's message.
    throw inconsistency{
        cursor{}, u"internalCheck::isStaticallyKnownTargetType_eTypeExpression: Type is absent", {}};
  case K::formallynamedtype:
  case K::boxtype:
  case K::typelibtype:
  case K::typemetavariable: {
    // The wrappers are looked through first. If a meta-variable remains, it is unbound, and
    // testing for it here also keeps the recursion from meeting the same type again.
    const eTypeExpression* beneath = eTypeTools::_beneathWrappers(type, {.boxes = true, .typeLibrary = true});
    // A meta-variable not bound yet is not known.
    return !is<eTypeExpression::typemetavariable>(beneath) && isStaticallyKnownTargetType(beneath, depth + 1);
  }
  case K::typevariable:
    return false;
  case K::typeapplication:
    for (const eTypeExpression* parameter : as<eTypeExpression::typeapplication>(type).parameters)
      if (!isStaticallyKnownTargetType(parameter, depth + 1)) return false;
    return true;
  case K::typename_: {
    const eTypeNameInfo* info = as<eTypeExpression::typename_>(type).name->info;
    if (!info->isDeclared()) return false;
    const eDomainInfo* base = info->domainInfo()->_getInfoOfBaseDomain();
    // A base domain without parameters is known at once. With an arity above 0 the answer depends
    // on its normalized type.
    return base->getArity() == 0 || isStaticallyKnownTargetType(base->_getMayBeNormalizedType(), depth + 1);
  }
  default:
    return true;
  }
}

void check_conversionTargetType(const eTypeExpression* type) {
  if (isStaticallyKnownTargetType(type)) return;
  // A bare type variable is not statically known, yet one that is a scope parameter is still
  // accepted as a target. The exception holds for the variable itself only, not for a type
  // application that contains it.
  if (is<eTypeExpression::typevariable>(type)) {
    const eTypeVariable* variable = as<eTypeExpression::typevariable>(type).variable;
    if (is<eTypeVariable::name>(variable) && as<eTypeVariable::name>(variable).isScopeParameter) return;
  }
  finding(eTools::_getCursor_eTypeExpression(type),
          u"internalCheck::check_conversionTargetType: Unknown target type for conversion '" +
              eTools::_typeExpression2Message(type) + u"'");
}

// --- Terms ----------------------------------------------------------------------------------------

void check_match(const eMatch* match) {
  if (is<eMatch::matchliteral>(match))
    check_eLiteral(as<eMatch::matchliteral>(match).literal);
  else
    check_namedTermInfo(as<eMatch::matchfunctor>(match).functor->info);
}

// Checks one level: what the term records itself is tested here, and its subterms go back through
// check_term, so each gets its own trap and stack check. Calling check_term1 directly for a
// subterm would lose both.
void check_term1(const eTerm* t) {
  using K = eTerm::Kind;
  switch (static_cast<K>(t->kind)) {
  case K::literalmatch:
    check_location(as<eTerm::literalmatch>(t).matched);
    check_eLiteral(as<eTerm::literalmatch>(t).literal);
    return;
  case K::commoncase: {
    const auto& c = as<eTerm::commoncase>(t);
    check_location(c.value);
    // A finding in a match is described by the whole case term, one in a branch by the branch as
    // well.
    for (const eCaseMatch* m : c.cases) {
      check_match(m->match);
      check_term(m->branch);
    }
    // Without an otherwise part this is a noterm, which falls to the default and passes.
    check_term(c.otherwise);
    return;
  }
  case K::functormatch:
    check_location(as<eTerm::functormatch>(t).matched);
    check_namedTermInfo(as<eTerm::functormatch>(t).functor->info);
    return;
  case K::bind:
    check_location(as<eTerm::bind>(t).where);
    check_term(as<eTerm::bind>(t).value);
    return;
  case K::unify:
    check_term(as<eTerm::unify>(t).left);
    check_term(as<eTerm::unify>(t).right);
    return;
  case K::cutscope:
    check_termInfo(as<eTerm::cutscope>(t).info);
    check_term(as<eTerm::cutscope>(t).goal);
    return;
  case K::andterm:
    check_termInfo(as<eTerm::andterm>(t).info);
    check_term(as<eTerm::andterm>(t).left);
    check_term(as<eTerm::andterm>(t).right);
    return;
  case K::orterm:
    check_termInfo(as<eTerm::orterm>(t).info);
    check_term(as<eTerm::orterm>(t).left);
    check_term(as<eTerm::orterm>(t).right);
    return;
  case K::notterm:
    check_term(as<eTerm::notterm>(t).goal);
    return;
  case K::ifthenelseterm: {
    const auto& i = as<eTerm::ifthenelseterm>(t);
    check_termInfo(i.info);
    check_term(i.condition);
    check_term(i.thenPart);
    check_term(i.elsePart);
    return;
  }
  case K::foreachterm:
    check_termInfo(as<eTerm::foreachterm>(t).info);
    check_term(as<eTerm::foreachterm>(t).generator);
    check_term(as<eTerm::foreachterm>(t).body);
    return;
  case K::hasdomainterm:
    check_type(as<eTerm::hasdomainterm>(t).type);
    check_term(as<eTerm::hasdomainterm>(t).term);
    return;
  case K::trapterm:
    check_term(as<eTerm::trapterm>(t).goal);
    check_location(as<eTerm::trapterm>(t).error);
    check_term(as<eTerm::trapterm>(t).handler);
    return;
  case K::finallyterm:
    check_term(as<eTerm::finallyterm>(t).goal);
    check_term(as<eTerm::finallyterm>(t).always);
    return;
  case K::location:
    check_termInfo(as<eTerm::location>(t).info);
    check_location(as<eTerm::location>(t).where);
    return;
  case K::namedterm:
    check_termInfo(as<eTerm::namedterm>(t).info);
    check_namedTermInfo(as<eTerm::namedterm>(t).selector->info);
    return;
  case K::objectselectorapplication: {
    const auto& o = as<eTerm::objectselectorapplication>(t);
    const eFormulaInfo* objectInfo = eTools::_tryGetTermInfo(o.object);
    // The object's type as a use sees it: an interface or class name stands for its object type
    // (its synonym), a formal name or a bound meta-variable for the type inside. Read only.
    const eTypeExpression* stored = objectInfo ? objectInfo->_tryGetType() : nullptr;
    // Synonyms are unfolded before the effective type is taken, so a type name that stands for an
    // object type does not count as a finding.
    const eTypeExpression* type =
        stored ? eTools::_getEffectiveType(eTools::_unfoldSynonymType(stored)) : nullptr;
    // An object without recorded type passes; only a recorded type that is not an object type is a
    // finding.
    if (type && !is<eTypeExpression::objecttype>(type))
      finding(eTools::_getCursor_eTerm(o.object),
              u"unexpected objecttypr: " + eTools::_typeExpression2Message(type));
    check_termInfo(o.info);
    return;
  }
  case K::termapplication: {
    const auto& a = as<eTerm::termapplication>(t);
    check_termInfo(a.info);
    check_term(a.applied);
    check_term_list(a.arguments);
    return;
  }
  case K::box:
    check_termInfo(as<eTerm::box>(t).info);
    check_term(as<eTerm::box>(t).value);
    return;
  case K::unbox:
    check_termInfo(as<eTerm::unbox>(t).info);
    check_term(as<eTerm::unbox>(t).value);
    return;
  case K::factoperation: {
    const auto& f = as<eTerm::factoperation>(t);
    // The result is checked only when it is a location; the other forms hold nothing that is
    // tested here.
    if (is<eFactLocation::location>(f.result)) check_location(as<eFactLocation::location>(f.result).where);
    check_term(f.second);
    check_term(f.fact);
    return;
  }
  case K::childthis:
    check_termInfo(as<eTerm::childthis>(t).info);
    check_location(as<eTerm::childthis>(t).where);
    return;
  case K::findalloperation:
    check_termInfo(as<eTerm::findalloperation>(t).info);
    check_term(as<eTerm::findalloperation>(t).collected);
    check_term(as<eTerm::findalloperation>(t).goal);
    return;
  case K::tobooleanoperation:
    check_termInfo(as<eTerm::tobooleanoperation>(t).info);
    check_term(as<eTerm::tobooleanoperation>(t).goal);
    return;
  case K::constant:
    check_termInfo(as<eTerm::constant>(t).info);
    check_eLiteral(as<eTerm::constant>(t).literal);
    return;
  case K::boundnessoperation:
    // The operation asks about a variable and does not use its value, so there is an occurrence to
    // check but no subterm.
    check_eVariableInfo(as<eTerm::boundnessoperation>(t).variable);
    return;
  case K::conversionoperation: {
    const auto& c = as<eTerm::conversionoperation>(t);
    // The target type comes first, so an unknown target is reported before any finding inside the
    // converted term.
    check_conversionTargetType(c.type);
    check_termInfo(c.info);
    check_term(c.term);
    return;
  }
  case K::termreference: {
    // A shared term is checked at its first reference only: shared terms that refer to each other
    // would otherwise be checked once per path, a number that doubles with each level.
    const eTermReferenceInfo* shared = as<eTerm::termreference>(t).info;
    // The term is entered in the set before it is walked, so a shared term that leads back to
    // itself ends there. With two references per level, twenty levels would otherwise reach the
    // bottom about a million times (2 to the 20th). Without a set every reference is walked.
    if (!checkedSharedTerms || checkedSharedTerms->insert(shared).second) check_term(shared->term());
    return;
  }
  case K::anonymouspredicateterm: {
    const auto& a = as<eTerm::anonymouspredicateterm>(t);
    // For a closure only the captured terms are checked; arguments, result and body are looked at
    // just in the other form.
    if (a.info->isClosure()) {
      for (const eTerm* captured : a.info->capturedTerms()) check_term(captured);
      return;
    }
    // The argument list is optional, and an absent one is different from an empty one but equally
    // accepted.
    if (a.arguments) check_term_list(*a.arguments);
    check_term(a.result);
    check_term(a.body);
    return;
  }
  default:
    return; // noterm, failterm, succeedterm, cutterm, erroneousvalue, typeexpressionterm, typelib
  }
}

void check_term(const eTerm* term) {
  // The trap lies inside the deep stack call, so the printing of a failing term runs there too and
  // not only the walk.
  deepStack::call([&] {
    trapped([&] { check_term1(term); },
            [&] {
              return u"Inconsistency in term: " + printed([&](PrettyPrint::eTreePP& p) { p.pp_eTerm(term); });
            });
  });
}

void check_clause(const eClause* clause) {
  // A clause flagged with an error is skipped whole, including the types of its variables.
  if (clause->info->errorFlag()) return;
  check_term_list(clause->arguments);
  check_term(clause->body);
  // The clause's own list also covers variables that no term in the body mentions. Answering true
  // keeps the walk going to the last one.
  clause->info->_getVariableInfo_nd([](variableInfo* variable) {
    if (const eTypeExpression* type = variable->_tryGetType()) check_type(type);
    return true;
  });
}

void checkFamily(eClauseFamily family) {
  std::unordered_set<const eTermReferenceInfo*> checked;
  // The set lives in this call and is reached through the thread's pointer, so each family starts
  // with an empty one and threads do not share it.
  checkedSharedTerms = &checked;
  struct forget {
    // Clears the pointer on every way out, also when an inconsistency is thrown; otherwise it
    // would point to a set that no longer exists.
    ~forget() { checkedSharedTerms = nullptr; }
  } forgetOnExit;
  trapped(
      [&] {
        // Exactly one clause is required, so an empty family is refused too, with a default cursor
        // because there is no clause to take one from. Only after this test may family[0] be read.
        if (family.size() != 1)
          finding(family.empty() ? cursor{} : family[0]->info->_getCursor(),
                  u"More than one clause in family");
        check_clause(family[0]);
      },
      [&] {
        return u"Inconsistency in clause family: " +
               printed([&](PrettyPrint::eTreePP& p) { p.pp_eClauseFamily(family); });
      });
}

[[noreturn]] void report(const inconsistency& e) {
  std::u16string text = e.text;
  // Descriptions are appended in the order they were collected: the finding, the innermost term,
  // the terms around it, and the family at the end, each on its own line.
  for (const std::u16string& description : e.descriptions) text += u"\n" + description;
  messageMgr::internalError(e.at, text);
}

} // namespace

// The border at which an inconsistency turns into an internal error. As report does not return,
// the first finding ends the check and later terms are not looked at.
void check_clauseFamily(eClauseFamily family) {
  try {
    checkFamily(family);
  } catch (const inconsistency& e) {
    report(e);
  }
}

void check(eCompilationUnit* unit, bool) {
  unit->_getClassImplementation_nd([](eClassImplementation* implementation) {
    implementation->_getClauseFamily_nd([](eClauseFamily family) {
      // Each family is handled by itself, with its own set of shared terms; the true answers keep
      // both walks going.
      check_clauseFamily(family);
      return true;
    });
    return true;
  });
}

bool selfCheckRequested() {
  return platform::switchIsOn("CVXC_SELFCHECK");
}

void selfCheckIfRequested(eCompilationUnit* unit) {
  // Without a unit the switch is not even read. With one, the whole unit is checked when the
  // switch is on, and nothing is walked when it is off.
  if (unit && selfCheckRequested()) check(unit, true);
}

} // namespace cvx::compiler::internalCheck
