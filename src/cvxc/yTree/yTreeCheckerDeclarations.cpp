// The checks that the phase-2 walk applies inside sections: domain heads and definitions,
// predicate and constructor declarations (ellipses, modes and calling conventions of
// constructors, link names, flow patterns without a mode) and the entries of resolve, delegate,
// predicates-from and properties-from sections (arities).
#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/Support/decimalText.h"
#include "cvxc/yTree/yTreeCheckerSupport.h"

#include <limits>
#include <string>

namespace cvx::compiler::yTreeChecker {

namespace {

using yTools::_getCursor_yTerm;

// An arity of a predicate entry must lie below this value, which the translator keeps for an
// absent arity; the message names the range of accepted arities.
constexpr std::uint32_t absentArity = std::numeric_limits<std::uint32_t>::max();

// The message names the range of arities accepted, from `lowest` to `highest`.
void invalidPredicateResolutionArity(const basicTypes::cursor& at, std::uint32_t lowest,
                                     std::uint32_t highest) {
  // With equal bounds the text still has both ends: 1 and 1 give "1..1".
  reportError(at,
              message::invalidpredicateresolutionarity(decimalText(lowest) + u".." + decimalText(highest)));
}

void error_IllegalUseOfEllipsis(const basicTypes::cursor& at) {
  reportError(at, message::illegaluseofellipsis());
}

// --- Domains --------------------------------------------------------------------------------------

void check_yDomainName(const yDomainName* name) {
  // A plain domain name has no parameters to check. The flag false means that scope parameters are
  // refused in a domain head.
  if (is<yDomainName::domainapplication>(name))
    checkTypeOrScopeDeclartionParameterAll(as<yDomainName::domainapplication>(name).parameters, false);
}

// An ellipsis is refused at any position in a functor, even the last one, unlike in the arguments
// of a predicate. Each occurrence gets its own error.
void check_yFunctorDeclarationList(yList<yFunctorDeclaration> functors) {
  for (const yFunctorDeclaration* functor : functors)
    for (const yFormalArgument* argument : functor->arguments)
      if (is<yFormalArgument::ellipsisarg>(argument))
        reportError(as<yFormalArgument::ellipsisarg>(argument).cursor, message::syntaxerror());
}

// A definition that is not compound is read as a type expression, so a further kind of definition
// would need its own branch before that step.
void check_yDomainDefinition(const basicTypes::cursor& domainCursor, const yDomainDefinition* definition) {
  if (is<yDomainDefinition::compound>(definition)) {
    check_yFunctorDeclarationList(as<yDomainDefinition::compound>(definition).functors);
    return;
  }
  const yTypeExpression* type = as<yDomainDefinition::typeexpression>(definition).type;
  if (is<yTypeExpression::nonetypeexpression>(type)) {
    // The expression is absent, so the error is placed at the domain declaration instead.
    reportError(domainCursor, message::tokenexpected(u"Type Expression"));
  } else if (is<yTypeExpression::arrowtype>(type)) {
    yList<yFlowPatternItem> items = as<yTypeExpression::arrowtype>(type).property->flowPatterns;
    // A predicate domain may have no flow pattern or one. With two or more, a single error is
    // placed at the second. The test for an empty list has to come first, as it guards the call of
    // rest().
    if (!items.empty() && !items.rest().empty())
      reportError(yTools::_getCursor_yFlowPatternItem(items.rest().front()), message::syntaxerror());
  }
}

// --- Predicates and constructors ------------------------------------------------------------------

void validate_EllipsisUsage(const basicTypes::cursor& at, context ctx) {
  // An ellipsis in last position is fine in predicate and constructor declarations; as a return
  // value it is refused.
  if (ctx == context::ctx_returnvalue) error_IllegalUseOfEllipsis(at);
}

// An ellipsis has to be the last argument: (A, ...) passes and (A, ..., B) gives one error at the
// ellipsis. In a list with two of them, the first is reported because something follows it.
void check_yFormalArgument_list(yList<yFormalArgument> arguments, context ctx) {
  for (auto it = arguments.begin(); it != arguments.end(); ++it) {
    const yFormalArgument* argument = *it;
    if (!is<yFormalArgument::ellipsisarg>(argument)) continue;
    const basicTypes::cursor& at = as<yFormalArgument::ellipsisarg>(argument).cursor;
    // A copy is advanced to look ahead, so the loop's own iterator keeps its place.
    auto next = it;
    if (++next != arguments.end()) {
      error_IllegalUseOfEllipsis(at);
    } else {
      validate_EllipsisUsage(at, ctx);
    }
  }
}

// A declaration without a return value is left alone. The context is fixed here rather than passed
// in, since an ellipsis is wrong as a result in predicates and constructors alike.
void check_yReturnValue(const yReturnValue* returnValue) {
  if (!is<yReturnValue::returnvalue>(returnValue)) return;
  const yFormalArgument* argument = as<yReturnValue::returnvalue>(returnValue).argument;
  if (is<yFormalArgument::ellipsisarg>(argument))
    validate_EllipsisUsage(as<yFormalArgument::ellipsisarg>(argument).cursor, context::ctx_returnvalue);
}

void validate_LinkNameOpt(const yTerm* linkName) {
  // A link name is optional, and the absent one is a noterm that the string-or-constant check
  // would report.
  if (!is<yTerm::noterm>(linkName)) validate_yTerm_StringOrConstant(linkName);
}

void check_yPredicateProperty(const yPredicateProperty* property, context ctx) {
  // A constructor may state neither a mode nor a calling convention. Both share one message, so a
  // property with both gets one error, at the mode.
  if (ctx == context::ctx_constructordeclaration) {
    if (is<yModeWithCursor::mode>(property->mode)) {
      reportError(as<yModeWithCursor::mode>(property->mode).cursor,
                  message::constructordeclarationwithmodeorlanguage());
    } else if (is<yCallingConvention::callconvention>(property->callingConvention)) {
      reportError(as<yCallingConvention::callconvention>(property->callingConvention).cursor,
                  message::constructordeclarationwithmodeorlanguage());
    }
  }
  validate_LinkNameOpt(property->linkName);
  const yList<yFlowPatternItem>& items = property->flowPatterns;
  // A link name goes with at most one flow pattern: none or one passes, two give an error at the
  // link name.
  if (!is<yTerm::noterm>(property->linkName) && !items.empty() && !items.rest().empty())
    reportError(_getCursor_yTerm(property->linkName), message::linknamewithseveralflowpatterns());
  // Outside constructors, each explicit flow pattern needs a stated mode. Constructors are exempt
  // because stating a mode is itself an error there. A predicate with a link name, two explicit
  // flow patterns and no mode gets three errors: one above and two here.
  if (is<yModeWithCursor::defaultmode>(property->mode) && ctx != context::ctx_constructordeclaration)
    for (const yFlowPatternItem* item : items)
      if (is<yFlowPatternItem::flowpattern>(item))
        reportError(as<yFlowPatternItem::flowpattern>(item).cursor, message::flowpatternwithoutmode());
}

// The context comes from the section that holds the declaration and decides which rules apply to
// arguments and properties.
void check_yPredicateDeclaration(const yPredicateDeclaration* declaration, context ctx) {
  if (is<yPredicateDeclaration::predicatedomaininstance>(declaration)) {
    const auto& instance = as<yPredicateDeclaration::predicatedomaininstance>(declaration);
    if (ctx == context::ctx_constructordeclaration)
      reportError(instance.name->cursor, message::constructordeclarationviapredicatedomain());
    // The link name is checked even when the declaration has just been refused as a constructor.
    validate_LinkNameOpt(instance.linkName);
    return;
  }
  const auto& predicate = as<yPredicateDeclaration::predicate>(declaration);
  check_yFormalArgument_list(predicate.arguments, ctx);
  check_yReturnValue(predicate.returnValue);
  for (const yPredicateProperty* property : predicate.properties) check_yPredicateProperty(property, ctx);
}

// --- Resolution entries ---------------------------------------------------------------------------

void validate_yResolveArity(const yResolveArity* arity) {
  // Leaving the arity out is allowed.
  if (!is<yResolveArity::arity>(arity)) return;
  const auto& a = as<yResolveArity::arity>(arity);
  auto value = basicTypes::_tryGetUnsignedDecimal(a.text);
  // Text that gives no number is treated like one that is too large. The limit is 4294967295, so
  // the message names the range 0..4294967294. The empty result must be tested before the value is
  // read.
  if (!value || *value >= absentArity) invalidPredicateResolutionArity(a.cursor, 0, absentArity - 1);
}

void check_yPredicateResolution_ForProperty(
    const yPredicateResolutionProperties::predicateresolutionproperties& p) {
  // An ellipsis is refused in a property entry, and the arity beside it is then not examined.
  if (is<yEllipsis::ellipsis>(p.ellipsis)) {
    reportError(as<yEllipsis::ellipsis>(p.ellipsis).cursor, message::syntaxerror());
    return;
  }
  if (!is<yResolveArity::arity>(p.arity)) return;
  const auto& a = as<yResolveArity::arity>(p.arity);
  // A property is read as a one-argument predicate or a nullary function.
  std::uint32_t accepted = p.predicateOrFunction == basicTypes::predicateOrFunction::functionkind ? 0 : 1;
  // The stated arity must match exactly: 1 on a function entry is reported with the range 0..0,
  // and 2 on a predicate entry with 1..1.
  auto value = basicTypes::_tryGetUnsignedDecimal(a.text);
  if (!value || *value != accepted) invalidPredicateResolutionArity(a.cursor, accepted, accepted);
}

void check_yPredicateResolution(const yPredicateResolution* entry, bool propertyEntry) {
  // An entry that is a bare name, without properties, has no arity to check.
  if (!is<yPredicateResolutionProperties::predicateresolutionproperties>(entry->properties)) return;
  const auto& p = as<yPredicateResolutionProperties::predicateresolutionproperties>(entry->properties);
  if (propertyEntry) {
    check_yPredicateResolution_ForProperty(p);
  } else {
    validate_yResolveArity(p.arity);
  }
}

// The forms with a predicate entry follow the general arity rule, so false is passed throughout.
// An interface resolution has no such entry and needs no check here.
void check_yResolution(const yResolution* resolution) {
  using R = yResolution;
  switch (resolution->kind) {
  case R::Kind::interfaceresolution:
    break;
  case R::Kind::externalpredicateresolution:
    check_yPredicateResolution(as<R::externalpredicateresolution>(resolution).entry, false);
    break;
  case R::Kind::externalfrompredicateresolution: {
    const auto& r = as<R::externalfrompredicateresolution>(resolution);
    check_yPredicateResolution(r.entry, false);
    // The library may be a non-empty string or a constant name, and it is checked even if the
    // arity was refused.
    validate_yTerm_StringOrConstant(r.library);
    break;
  }
  case R::Kind::fromscopepredicateresolution:
    check_yPredicateResolution(as<R::fromscopepredicateresolution>(resolution).entry, false);
    break;
  case R::Kind::renamepredicateresolution:
    check_yPredicateResolution(as<R::renamepredicateresolution>(resolution).entry, false);
    break;
  }
}

} // namespace

// Head and definition are checked separately, so a bad parameter does not hide an error in the
// definition.
void check_yDomainDeclaration_list(yList<yDomainDeclaration> declarations) {
  for (const yDomainDeclaration* declaration : declarations) {
    check_yDomainName(declaration->name);
    check_yDomainDefinition(declaration->cursor, declaration->definition);
  }
}

void check_yPredicateDeclaration_list(yList<yPredicateDeclaration> declarations, context ctx) {
  for (const yPredicateDeclaration* declaration : declarations) check_yPredicateDeclaration(declaration, ctx);
}

// One flag serves the whole list, since the section kind decides whether its entries name
// predicates or properties.
void check_yPredicatesOrPropertiesFrom_list(yList<yPredicateResolution> entries, bool propertyEntries) {
  for (const yPredicateResolution* entry : entries) check_yPredicateResolution(entry, propertyEntries);
}

void check_yResolution_list(yList<yResolution> resolutions) {
  for (const yResolution* resolution : resolutions) check_yResolution(resolution);
}

// A predicate delegation has an arity to check, under the same rule as resolve entries; other
// delegations are passed over.
void check_yDelegation_list(yList<yDelegation> delegations) {
  for (const yDelegation* delegation : delegations)
    if (is<yDelegation::predicatedelegation>(delegation))
      check_yPredicateResolution(as<yDelegation::predicatedelegation>(delegation).entry, false);
}

} // namespace cvx::compiler::yTreeChecker
