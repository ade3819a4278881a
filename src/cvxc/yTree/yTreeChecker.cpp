// The phase-2 walk over units and scopes: legal sections per scope kind and their order, section
// qualifiers, the closing kind and name, reserved names, scope parameters, compiler directives,
// empty goals and the conditions of conditional units. Declarations inside sections are checked
// by yTreeCheckerDeclarations.cpp. Every violation is one error; the walk never stops.
#include "cvxc/yTree/nestedListWalk.h"
#include "cvxc/yTree/yTreeCheckerSupport.h"

#include <array>
#include <optional>
#include <vector>

namespace cvx::compiler::yTreeChecker {

namespace {

using yTools::_getCursor_yScopeKind;
using yTools::_getCursor_yTerm;

// One row of the table below. The three flags are independent: a constants section may stand in
// interfaces, classes and implementations, while "predicates from" has just inInterface set.
struct sectionInfo {
  std::u16string_view text;
  bool inInterface;
  bool inClass;
  bool inImplement;
};

// Indexed by section value - 1: the text in messages and where the section is allowed.
constexpr std::array<sectionInfo, 14> sections{{
    {u"supports", true, false, true},
    {u"inherits", false, false, true},
    {u"open", true, true, true},
    {u"domains", true, true, true},
    {u"constants", true, true, true},
    {u"facts", false, false, true},
    {u"predicates", true, true, true},
    {u"constructors", false, true, true},
    {u"clauses", false, false, true},
    {u"properties", true, true, true},
    {u"delegate", false, false, true},
    {u"predicates from", true, false, false},
    {u"properties from", true, false, false},
    {u"resolve", false, false, true},
}};

// Section values start at 1 and the table at 0, so supportssection (1) reads row 0 and
// resolvesection (14) reads row 13. The index is not range-checked, so a new section needs its
// enumerator and its row at matching positions.
const sectionInfo& infoOf(section s) {
  return sections[static_cast<std::size_t>(s) - 1];
}

// The walk of one scope body: remembers the first usual section for the order rule.
class scopeWalk {
public:
  // The opening kind is kept by pointer and must outlive the walk. It decides which sections are
  // legal, and its cursor goes along with the error for a refused section qualifier.
  explicit scopeWalk(const yScopeKind* openingKind) : openingKind_(openingKind) {}

  // Conditional blocks nest without bound in the text, so they are walked without recursion: each
  // block's then-items, then its else-items, then what follows.
  void checkBody(yList<yScopeBodyItem> items) {
    // The items of all branches pass through this one object, so the order rule reaches across
    // them: after a constants section among the then-items, an open section among the else-items
    // is an order error. The visitor answers false even after an error, in keeping with the rule
    // that the walk never stops.
    yTree::walkNestedLists(items, yTools::conditionalBlockBranches, [this](const yScopeBodyItem* item) {
      if (!is<yScopeBodyItem::conditionalblock>(item)) checkItem(item);
      return false;
    });
  }

private:
  void checkItem(const yScopeBodyItem* item) {
    using K = yScopeBodyItem::Kind;
    switch (item->kind) {
    case K::scopequalifiersection:
      checkQualifierSection(as<yScopeBodyItem::scopequalifiersection>(item).section);
      break;
    case K::usualsection:
      checkUsualSection(as<yScopeBodyItem::usualsection>(item).section);
      break;
    case K::directiveinscope:
      // The flag true marks a directive inside a scope, where just the error, message and require
      // directives are accepted.
      checkDirective(as<yScopeBodyItem::directiveinscope>(item).directive, true);
      break;
    case K::conditionalblock: // walked by checkBody
      break;
    }
  }

  // A section's place and its entries are judged separately: a resolve section in a class gives
  // one error for standing there, plus those of its entries. Supports, inherits and open sections
  // also obey the order rule; the other four kinds may follow a usual section.
  void checkQualifierSection(const yScopeQualifierSection* qualifierSection) {
    using Q = yScopeQualifierSection;
    switch (qualifierSection->kind) {
    case Q::Kind::supportedinterfaces:
      legalityThenOrder(section::supportssection, as<Q::supportedinterfaces>(qualifierSection).cursor);
      break;
    case Q::Kind::inheritedclasses:
      legalityThenOrder(section::inheritssection, as<Q::inheritedclasses>(qualifierSection).cursor);
      break;
    case Q::Kind::openedscopes:
      legalityThenOrder(section::opensection, as<Q::openedscopes>(qualifierSection).cursor);
      break;
    case Q::Kind::predicatesfrom: {
      const auto& s = as<Q::predicatesfrom>(qualifierSection);
      legality(section::predicatefromsection, s.cursor);
      check_yPredicatesOrPropertiesFrom_list(s.entries, false);
      break;
    }
    case Q::Kind::propertiesfrom: {
      const auto& s = as<Q::propertiesfrom>(qualifierSection);
      legality(section::propertyfromsection, s.cursor);
      // The flag true selects the property rule, where a stated arity must be exactly 0 or 1;
      // predicate entries, checked with false, may have a wide range of arities.
      check_yPredicatesOrPropertiesFrom_list(s.entries, true);
      break;
    }
    case Q::Kind::resolutions: {
      const auto& s = as<Q::resolutions>(qualifierSection);
      legality(section::resolvesection, s.cursor);
      check_yResolution_list(s.entries);
      break;
    }
    case Q::Kind::delegations: {
      const auto& s = as<Q::delegations>(qualifierSection);
      legality(section::delegatesection, s.cursor);
      check_yDelegation_list(s.entries);
      break;
    }
    }
  }

  // In each case the section is registered first and its contents follow, even when the section is
  // illegal here. Constants and clauses sections have nothing more to check at this point.
  void checkUsualSection(const yUsualSection* usual) {
    using U = yUsualSection;
    switch (usual->kind) {
    case U::Kind::domainssection: {
      const auto& s = as<U::domainssection>(usual);
      usualSection(section::domainssection, s.cursor);
      check_yDomainDeclaration_list(s.declarations);
      break;
    }
    case U::Kind::constantssection:
      usualSection(section::constantssection, as<U::constantssection>(usual).cursor);
      break;
    case U::Kind::factssection: {
      const auto& s = as<U::factssection>(usual);
      usualSection(section::factssection, s.cursor);
      checkSectionQualifier(s.qualifier);
      break;
    }
    case U::Kind::predicatessection: {
      const auto& s = as<U::predicatessection>(usual);
      usualSection(section::predicatessection, s.cursor);
      checkSectionQualifier(s.qualifier);
      check_yPredicateDeclaration_list(s.declarations, context::ctx_predicatedeclaration);
      break;
    }
    case U::Kind::constructorssection: {
      const auto& s = as<U::constructorssection>(usual);
      usualSection(section::constructorssection, s.cursor);
      // Constructors share the declaration check with predicates; the context makes it refuse
      // modes, calling conventions and declarations via a predicate domain.
      check_yPredicateDeclaration_list(s.declarations, context::ctx_constructordeclaration);
      break;
    }
    case U::Kind::clausessection:
      usualSection(section::clausessection, as<U::clausessection>(usual).cursor);
      break;
    case U::Kind::propertiessection: {
      const auto& s = as<U::propertiessection>(usual);
      usualSection(section::propertiessection, s.cursor);
      checkSectionQualifier(s.qualifier);
      break;
    }
    }
  }

  // The verdict is reported but not returned, so callers go on to the contents either way.
  void legality(section s, const basicTypes::cursor& at) {
    if (!isLegalSection(s, openingKind_->kind))
      reportError(at, message::illegalscopesection(std::u16string(_section2Message(s))));
  }
  // The two rules report separately. An inherits section after a constants section in an interface
  // gives two errors: one for its place and one for the order, the latter also carrying the cursor
  // of the first usual section.
  void legalityThenOrder(section s, const basicTypes::cursor& at) {
    legality(s, at);
    if (firstUsualSection_) reportError(at, message::invalidsectionsorder(), *firstUsualSection_);
  }
  // A usual section counts as the first one even when it is illegal here.
  void usualSection(section s, const basicTypes::cursor& at) {
    // Once set, the cursor is never replaced, so order errors refer to the earliest usual section.
    // With clauses and then constants in a class, the clauses section is the one remembered.
    if (!firstUsualSection_) firstUsualSection_ = at;
    legality(s, at);
  }

  // A qualifier is accepted in implementations only. A qualified facts section in a class
  // therefore yields two errors, one from legality and one from here.
  void checkSectionQualifier(const ySectionQualifier* qualifier) {
    if (is<ySectionQualifier::nosectionqualifier>(qualifier)) return;
    if (is<yScopeKind::implementkind>(openingKind_)) return;
    reportError(yTools::_getCursor_ySectionQualifier(qualifier),
                message::illegalsectionqualifier(yTools::_ySectionQualifier2Message(qualifier)),
                _getCursor_yScopeKind(openingKind_));
  }

public:
  // Static, because directives outside scopes take the same check and have no scope walk of their
  // own.
  static void checkDirective(const yCompilerDirective* directive, bool insideScope);

private:
  const yScopeKind* openingKind_;
  // Empty until a usual section is met, and while it is empty supports, inherits and open sections
  // raise no order error. Conditional blocks do not reset it; every scope starts with a new walk
  // object.
  std::optional<basicTypes::cursor> firstUsualSection_;
};

// Stricter than validate_yTerm_StringOrConstant in that a constant name is refused, but it sets no
// condition on the text of the literal. The term's kind is tested first because the literal can be
// read only from a literal term.
void check_ExpectedStringLiteral(const yTerm* term) {
  if (is<yTerm::literal>(term) && is<yLiteral::string>(as<yTerm::literal>(term).value)) return;
  reportError(_getCursor_yTerm(term), message::stringliteralexpected());
}

// A component may be given by a constant name as well as by a string; other kinds of subject pass
// without a check.
void check_yDirectiveExternallySubject_list(yList<yDirectiveExternallySubject> subjects) {
  for (const yDirectiveExternallySubject* subject : subjects)
    if (is<yDirectiveExternallySubject::externalscopefromcomponent>(subject))
      validate_yTerm_StringOrConstant(
          as<yDirectiveExternallySubject::externalscopefromcomponent>(subject).component);
}

void scopeWalk::checkDirective(const yCompilerDirective* directive, bool insideScope) {
  using D = yCompilerDirective;
  // This first switch settles the directives that are allowed both inside and outside scopes, and
  // returns. Whatever gets past it may stand outside scopes only.
  switch (directive->kind) {
  case D::Kind::directiveerror:
    check_ExpectedStringLiteral(as<D::directiveerror>(directive).text);
    return;
  case D::Kind::directivemessage:
    check_ExpectedStringLiteral(as<D::directivemessage>(directive).text);
    return;
  case D::Kind::directiverequire: {
    const auto& r = as<D::directiverequire>(directive);
    check_ExpectedStringLiteral(r.file);
    // File and alternatives are tested one by one, so a bad file and two bad alternatives make
    // three errors. An empty list of alternatives is accepted.
    for (const yTerm* alternative : r.alternatives) check_ExpectedStringLiteral(alternative);
    return;
  }
  default:
    break;
  }
  // The misplaced directive gets this single error and its arguments are not examined, so an
  // include with a bad file name inside a scope is reported once.
  if (insideScope) {
    reportError(yTools::_getCursor_yCompilerDirective(directive), message::syntaxerror());
    return;
  }
  switch (directive->kind) {
  case D::Kind::directiveinclude:
    check_ExpectedStringLiteral(as<D::directiveinclude>(directive).file);
    break;
  case D::Kind::directiveoptions:
    check_ExpectedStringLiteral(as<D::directiveoptions>(directive).options);
    break;
  case D::Kind::directiveexternally:
    check_yDirectiveExternallySubject_list(as<D::directiveexternally>(directive).subjects);
    break;
  // The remaining kinds are accepted outside scopes without a check of their arguments.
  default:
    break;
  }
}

// The checks are independent of each other: a scope with a wrong closing kind and a wrong closing
// name gets both errors, and its body is walked in any case.
void checkScope(const yUnit::scope& scope) {
  const yScopeKind* opening = scope.openingKind;
  // Closing kind: named without "monitor", whatever the opening kind's flag.
  if (!yTools::isSameScopeKind(opening, scope.closingKind))
    reportError(_getCursor_yScopeKind(scope.closingKind),
                message::tokenexpected(yTools::_yScopeKind2Message(opening, false)),
                _getCursor_yScopeKind(opening));
  const yName* name = scope.name->name;
  // Tested whatever the opening kind, so the rule covers classes and implementations as well as
  // interfaces.
  if (embeddedNames::isNameOfPredefinedInterface(name->symbol))
    reportError(name->cursor, message::nameisreserved(yTools::_yName2Message(name)));
  // The name in a scope's opening line takes no namespace prefix. One error at the first part
  // stands for the whole prefix, however long it is.
  if (!scope.name->nameSpace.empty())
    reportError(scope.name->nameSpace.front()->cursor, message::syntaxerror());
  // The flag true demands scope parameters here; domain heads pass false and demand the opposite.
  checkTypeOrScopeDeclartionParameterAll(scope.name->arguments, true);
  // The closing name may be left out, and then none of the tests in this block applies.
  if (is<yScopeExprOpt::definedscopeexpr>(scope.closingName)) {
    const yScopeExpr* closing = as<yScopeExprOpt::definedscopeexpr>(scope.closingName).scope;
    // Names are compared by symbol alone; a namespace or arguments on the closing name are refused
    // by the two tests that follow, even when they repeat the opening line.
    if (closing->name->symbol != name->symbol)
      reportError(
          closing->name->cursor,
          message::invalidendscopename(yTools::_yName2Message(closing->name), yTools::_yName2Message(name)),
          name->cursor);
    if (!closing->nameSpace.empty()) reportError(closing->nameSpace.front()->cursor, message::syntaxerror());
    if (!closing->arguments.empty())
      reportError(yTools::_getCursor_yTypeExpression(closing->arguments.front()),
                  message::endscopeapplication(yTools::_yName2Message(closing->name)));
  }
  // A construction type belongs to classes, so it is refused in interfaces and implementations.
  if (is<yScopeExprOpt::definedscopeexpr>(scope.constructionType) && !is<yScopeKind::classkind>(opening))
    reportError(
        yTools::_getCursor_yScopeExpr(as<yScopeExprOpt::definedscopeexpr>(scope.constructionType).scope),
        message::illegalconstructioninterface(), _getCursor_yScopeKind(opening));
  // A fresh walk for each scope keeps the sections of one scope from affecting the order rule in
  // the next.
  scopeWalk(opening).checkBody(scope.body);
}

// Checks one unit; a conditional unit's own condition only, its units are walked by checkUnitList.
void checkUnit(const yUnit* unit) {
  switch (unit->kind) {
  case yUnit::Kind::scope:
    checkScope(as<yUnit::scope>(unit));
    break;
  case yUnit::Kind::ravavegoal: {
    const auto& goal = as<yUnit::ravavegoal>(unit);
    if (is<yTerm::noterm>(goal.goal)) reportError(goal.cursor, message::emptygoalclause());
    break;
  }
  case yUnit::Kind::directiveoutsidescope:
    scopeWalk::checkDirective(as<yUnit::directiveoutsidescope>(unit).directive, false);
    break;
  case yUnit::Kind::conditionalunit: {
    const auto& c = as<yUnit::conditionalunit>(unit);
    // A condition written as a directive must be #export; other forms of condition pass here.
    if (is<yConditionalUnitExpression::ifdirective>(c.condition)) {
      const yCompilerDirective* directive =
          as<yConditionalUnitExpression::ifdirective>(c.condition).directive;
      if (!is<yCompilerDirective::directiveexport>(directive))
        reportError(yTools::_getCursor_yCompilerDirective(directive), message::tokenexpected(u"#export"));
    }
    break;
  }
  case yUnit::Kind::namespacedeclaration:
    break;
  }
}

// Conditional units nest without bound in the text, so they are walked without recursion: a
// conditional unit's condition, its then-units, its else-units, then what follows.
void checkUnitList(yList<yUnit> units) {
  // The condition is not evaluated, so units of both branches are checked, including those a given
  // build would leave out.
  yTree::walkNestedLists(units, yTools::conditionalUnitBranches, [](const yUnit* unit) {
    checkUnit(unit);
    return false;
  });
}

} // namespace

// The view refers to a string literal in the table, so it stays valid for the whole run of the
// program.
std::u16string_view _section2Message(section s) {
  return infoOf(s).text;
}

bool isLegalSection(section s, yScopeKind::Kind kind) {
  const sectionInfo& info = infoOf(s);
  switch (kind) {
  case yScopeKind::Kind::interfacekind:
    return info.inInterface;
  case yScopeKind::Kind::classkind:
    return info.inClass;
  case yScopeKind::Kind::implementkind:
    return info.inImplement;
  }
  // A kind that matches none of the three cases makes every section illegal.
  return false;
}

void checkSyntaxTree(const ySyntaxTree* tree) {
  checkUnitList(tree->units);
}

// Gives at most one error per term. A literal is settled entirely in the first branch: it must be
// a string and must not be empty. Any other term has to have the form of a constant name.
void validate_yTerm_StringOrConstant(const yTerm* term) {
  if (is<yTerm::literal>(term)) {
    const yLiteral* literal = as<yTerm::literal>(term).value;
    if (!is<yLiteral::string>(literal)) {
      reportError(_getCursor_yTerm(term), message::stringliteralorconstantexpected());
    } else if (as<yLiteral::string>(literal).text.empty()) {
      reportError(as<yLiteral::string>(literal).cursor,
                  message::tokenexpected(u"not empty string literal or constant name"));
    }
    return;
  }
  // The constant is judged by its form and its value is not looked up, so the rule against empty
  // text is applied to literals alone.
  if (!looksLikeConstantName(term))
    reportError(_getCursor_yTerm(term), message::stringliteralorconstantexpected());
}

// Scope qualifiers are stripped in a loop until an unqualified member is left, so a term a::b::c
// is judged by c. Nothing is resolved: the name of something undeclared also passes.
bool looksLikeConstantName(const yTerm* term) {
  while (is<yTerm::scopequalifiedterm>(term)) term = as<yTerm::scopequalifiedterm>(term).member;
  return is<yTerm::namedterm>(term);
}

void checkTypeOrScopeDeclartionParameterAll(yList<yTypeExpression> parameters, bool scopeParametersExpected) {
  // The symbol is inserted once, on the first call, and later calls compare against the stored
  // value.
  static const runtime::Symbol anonymous = runtime::InsertSymbol(u"_");
  for (const yTypeExpression* parameter : parameters) {
    if (!is<yTypeExpression::typevariableexpression>(parameter)) {
      reportError(yTools::_getCursor_yTypeExpression(parameter),
                  message::incorrectdomainorscopedeclarationparameter());
      // The parameter is not a type variable, so there is no name to examine in the tests below.
      continue;
    }
    const auto& variable = as<yTypeExpression::typevariableexpression>(parameter);
    // Tested before the kind of variable, so "_" gets this error alone, whichever kind of
    // parameter is expected.
    if (variable.name->symbol == anonymous) {
      reportError(variable.name->cursor, message::anonymousnotallowedaspolymorpicparam());
    } else if (variable.global != scopeParametersExpected) {
      std::u16string text = yTools::_yName2Message(variable.name);
      reportError(variable.name->cursor, scopeParametersExpected ? message::scopeparameterexpected(text)
                                                                 : message::scopeparameternotexpected(text));
    }
  }
}

} // namespace cvx::compiler::yTreeChecker
