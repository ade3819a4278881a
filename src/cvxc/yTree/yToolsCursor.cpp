// Cursors of syntax-tree nodes, clause-head queries, spans of argument lists and the scope
// declaration test. A node without a position of its own borrows one from a part (its name, its
// literal ...); the absent alternatives give the predefined cursor.
#include "cvxc/yTree/nestedListWalk.h"
#include "cvxc/yTree/yTools.h"

#include <vector>

namespace cvx::compiler::yTools {

namespace {
// Position reported for an alternative that has none of its own. The getters below return cursors
// by value, so a caller works on a copy and cannot alter the shared cursor through it.
const cursor& predefined() {
  return basicTypes::_createPredefinedCursor();
}
} // namespace

cursor _getCursor_yName(const yName* name) {
  return name->cursor;
}

// The position is that of the last name, not of the namespace before it: for a\b\c it points at c.
cursor _getCursor_yScopeExpr(const yScopeExpr* scope) {
  return scope->name->cursor;
}

// The switch names each alternative and has no default, so a compiler that checks enum coverage
// can point here when a kind is added. The return after it serves a kind value outside the three
// cases.
cursor _getCursor_yScopeKind(const yScopeKind* kind) {
  switch (kind->kind) {
  case yScopeKind::Kind::interfacekind:
    return as<yScopeKind::interfacekind>(kind).cursor;
  case yScopeKind::Kind::classkind:
    return as<yScopeKind::classkind>(kind).cursor;
  case yScopeKind::Kind::implementkind:
    return as<yScopeKind::implementkind>(kind).cursor;
  }
  return predefined();
}

// Most alternatives store a cursor. Literals, variables, named terms and type expression terms
// hand the question on to the part that has one, so a new alternative needs either a cursor field
// or a part to ask.
cursor _getCursor_yTerm(const yTerm* term) {
  using K = yTerm::Kind;
  switch (term->kind) {
  case K::noterm:
    return predefined();
  case K::literal:
    return _getCursor_yLiteral(as<yTerm::literal>(term).value);
  case K::variable:
    // A variable is fetched with value() and not from a pointer field, because the builder places
    // it in the same memory block as its term.
    return _getCursor_yVariable(as<yTerm::variable>(term).value());
  case K::namedterm:
    return as<yTerm::namedterm>(term).name->cursor;
  case K::scopequalifiedterm:
    return as<yTerm::scopequalifiedterm>(term).cursor;
  case K::termqualifiedterm:
    return as<yTerm::termqualifiedterm>(term).cursor;
  case K::termapplication:
    return as<yTerm::termapplication>(term).cursor;
  case K::binaryinclusion:
    return as<yTerm::binaryinclusion>(term).cursor;
  case K::erroneousvalue:
    return as<yTerm::erroneousvalue>(term).cursor;
  case K::andterm:
    return as<yTerm::andterm>(term).cursor;
  case K::orterm:
    return as<yTerm::orterm>(term).cursor;
  case K::cutterm:
    return as<yTerm::cutterm>(term).cursor;
  case K::ifthenelseterm:
    return as<yTerm::ifthenelseterm>(term).cursor;
  case K::foreachterm:
    return as<yTerm::foreachterm>(term).cursor;
  case K::anonymouspredicateterm:
    return as<yTerm::anonymouspredicateterm>(term).cursor;
  case K::trycatchterm:
    return as<yTerm::trycatchterm>(term).cursor;
  case K::finallyterm:
    return as<yTerm::finallyterm>(term).cursor;
  case K::typeexpressionterm:
    return _getCursor_yTypeExpression(as<yTerm::typeexpressionterm>(term).type);
  }
  return predefined();
}

cursor _getCursor_yLiteral(const yLiteral* literal) {
  switch (literal->kind) {
  case yLiteral::Kind::integral:
    return as<yLiteral::integral>(literal).cursor;
  case yLiteral::Kind::float_:
    return as<yLiteral::float_>(literal).cursor;
  case yLiteral::Kind::character:
    return as<yLiteral::character>(literal).cursor;
  case yLiteral::Kind::string:
    return as<yLiteral::string>(literal).cursor;
  case yLiteral::Kind::binary:
    return as<yLiteral::binary>(literal).cursor;
  }
  return predefined();
}

cursor _getCursor_yVariable(const yVariable* variable) {
  switch (variable->kind) {
  case yVariable::Kind::variablename:
    return as<yVariable::variablename>(variable).name->cursor;
  case yVariable::Kind::anonymousvariable:
    return as<yVariable::anonymousvariable>(variable).cursor;
  case yVariable::Kind::ellipsisvariable:
    return as<yVariable::ellipsisvariable>(variable).cursor;
  }
  return predefined();
}

cursor _getCursor_yTypeExpression(const yTypeExpression* type) {
  using K = yTypeExpression::Kind;
  switch (type->kind) {
  case K::nonetypeexpression:
    return predefined();
  case K::typename_:
    return _getCursor_yTypeName(as<yTypeExpression::typename_>(type).name);
  // The variable's name supplies the position; the global flag plays no part in it.
  case K::typevariableexpression:
    return as<yTypeExpression::typevariableexpression>(type).name->cursor;
  case K::typeapplication:
    return as<yTypeExpression::typeapplication>(type).cursor;
  case K::arrowtype:
    return as<yTypeExpression::arrowtype>(type).cursor;
  case K::integraltype:
    return as<yTypeExpression::integraltype>(type).cursor;
  case K::floattype:
    return as<yTypeExpression::floattype>(type).cursor;
  }
  return predefined();
}

cursor _getCursor_yTypeName(const yTypeName* name) {
  // A qualified name reports at its scope, so a\b::t gives the position of b and not of t. The
  // inner type name is not looked at, which is why no recursion is needed.
  if (is<yTypeName::simpletypename>(name)) return as<yTypeName::simpletypename>(name).name->cursor;
  return _getCursor_yScopeExpr(as<yTypeName::qualifiedtypename>(name).scope);
}

cursor _getCursor_ySectionQualifier(const ySectionQualifier* qualifier) {
  if (is<ySectionQualifier::classsectionqualifier>(qualifier))
    return as<ySectionQualifier::classsectionqualifier>(qualifier).cursor;
  return predefined();
}

cursor _getCursor_yFlowPatternItem(const yFlowPatternItem* item) {
  if (is<yFlowPatternItem::flowpattern>(item)) return as<yFlowPatternItem::flowpattern>(item).cursor;
  return as<yFlowPatternItem::anyflowpattern>(item).cursor;
}

// The include, require, error, message and options directives are built without a cursor and
// borrow that of their argument term. If that argument is the noterm constant, the result is the
// predefined cursor. A require directive uses its file term and ignores its alternatives.
cursor _getCursor_yCompilerDirective(const yCompilerDirective* directive) {
  using D = yCompilerDirective;
  switch (directive->kind) {
  case D::Kind::directiveinclude:
    return _getCursor_yTerm(as<D::directiveinclude>(directive).file);
  case D::Kind::directiverequire:
    return _getCursor_yTerm(as<D::directiverequire>(directive).file);
  case D::Kind::directiveerror:
    return _getCursor_yTerm(as<D::directiveerror>(directive).text);
  case D::Kind::directivemessage:
    return _getCursor_yTerm(as<D::directivemessage>(directive).text);
  case D::Kind::directiveexport:
    return as<D::directiveexport>(directive).cursor;
  case D::Kind::directiveexternally:
    return as<D::directiveexternally>(directive).cursor;
  case D::Kind::directiveoptions:
    return _getCursor_yTerm(as<D::directiveoptions>(directive).options);
  }
  return predefined();
}

cursor _getCursor_yUnit(const yUnit* unit) {
  switch (unit->kind) {
  case yUnit::Kind::scope:
    // A scope unit has no cursor field; the keyword that opens it stands for the whole unit.
    return _getCursor_yScopeKind(as<yUnit::scope>(unit).openingKind);
  case yUnit::Kind::ravavegoal:
    return as<yUnit::ravavegoal>(unit).cursor;
  case yUnit::Kind::directiveoutsidescope:
    return as<yUnit::directiveoutsidescope>(unit).cursor;
  case yUnit::Kind::conditionalunit:
    return as<yUnit::conditionalunit>(unit).cursor;
  case yUnit::Kind::namespacedeclaration:
    return as<yUnit::namespacedeclaration>(unit).cursor;
  }
  return predefined();
}

// A clause is reported at the name in its head, whichever of the three head forms it has.
cursor _getCursor_yClause(const yClause* clause) {
  return _getName_yClause(clause)->cursor;
}

cursor _getCursor_yDomainName(const yDomainName* name) {
  if (is<yDomainName::domainname>(name)) return as<yDomainName::domainname>(name).name->cursor;
  return as<yDomainName::domainapplication>(name).cursor;
}

bool isGuardDeclaration(const yClause* clause) {
  return is<yClauseHead::clausehead_asguarddeclaration>(clause->head);
}

const yName* _getName_yClause(const yClause* clause) {
  return _getName_yClauseHead(clause->head);
}

const yName* _getName_yClauseHead(const yClauseHead* head) {
  switch (head->kind) {
  case yClauseHead::Kind::clausehead:
    return as<yClauseHead::clausehead>(head).name;
  case yClauseHead::Kind::clauseheadwithoutarguments:
    return as<yClauseHead::clauseheadwithoutarguments>(head).name;
  case yClauseHead::Kind::clausehead_asguarddeclaration:
    return as<yClauseHead::clausehead_asguarddeclaration>(head).name;
  }
  // Reached only for a kind outside the three cases. Callers such as _getCursor_yClause use the
  // name without testing it, so a new head alternative has to be added to the switch.
  return nullptr;
}

// --- Spans ---------------------------------------------------------------------------------------

cursor _getMaxCursor_formalArgument(const yFormalArgument* argument) {
  // The span starts at the type and ends after the later of the last attribute and the parameter
  // name. An ellipsis has neither and gives its own cursor.
  if (is<yFormalArgument::ellipsisarg>(argument)) return as<yFormalArgument::ellipsisarg>(argument).cursor;
  const auto& a = as<yFormalArgument::argument>(argument);
  cursor typeCursor = _getCursor_yTypeExpression(a.type);
  // The new end replaces the type's end without a comparison, which relies on attributes and
  // parameter name being written after the type.
  if (auto end = _tryGetEndCursor_attributesAndParmName(a.attributes, a.parameterName))
    return cursor{typeCursor.file, typeCursor.start, *end};
  return typeCursor;
}

std::optional<packedCursor> _tryGetEndCursor_attributesAndParmName(yList<yTerm> attributes,
                                                                   const yParameterName* parameterName) {
  // Attributes are in source order, so the last one is enough to find where they end.
  auto attributesEnd = _tryGetEndCursor_fromList(attributes, _getCursor_yTerm);
  if (!is<yParameterName::parametername>(parameterName)) return attributesEnd;
  packedCursor nameEnd = as<yParameterName::parametername>(parameterName).cursor.end;
  // Either part may come last in the text, so the ends are compared: attributes ending at 50 and a
  // name ending at 44 give 50, while a name ending at 61 gives 61. With no attributes the name's
  // end is the answer.
  if (attributesEnd && *attributesEnd > nameEnd) return attributesEnd;
  return nameEnd;
}

cursor _getMaxCursor_formalArgumentList(const cursor& c0, yList<yFormalArgument> arguments) {
  // With no argument to take a position from, the span is made from c0: if c0.end is 40, it runs
  // from 41 to 42. This is the one case in which c0 is used.
  if (arguments.empty()) return cursor{c0.file, c0.end + 1, c0.end + 2};
  cursor span = _getMaxCursor_formalArgument(arguments.front());
  // The early return saves measuring a lone argument twice, as front and back would be the same
  // node.
  if (arguments.rest().empty()) return span;
  span.end = _getMaxCursor_formalArgument(arguments.back()).end;
  return span;
}

cursor _getMaxCursor_formalArgumentListAndReturnValue(const cursor& c0, yList<yFormalArgument> arguments,
                                                      const yReturnValue* returnValue) {
  cursor span = _getMaxCursor_formalArgumentList(c0, arguments);
  // A formula return value has no argument and leaves the span ending with the argument list.
  if (is<yReturnValue::returnvalue>(returnValue))
    span.end = _getMaxCursor_formalArgument(as<yReturnValue::returnvalue>(returnValue).argument).end;
  return span;
}

cursor _getMaxCursor_arrowTE(const cursor& c0, yList<yFormalArgument> arguments,
                             const yReturnValue* returnValue, const yPredicateProperty* property) {
  cursor span = _getMaxCursor_formalArgumentList(c0, arguments);
  // The options are written after the arguments, so their end, when there is one, simply replaces
  // the list's end. With no return value and no positioned property the span stays that of the
  // list.
  if (auto end = _tryGetEndCursor_arrowTypeOptions(returnValue, property)) span.end = *end;
  return span;
}

std::optional<packedCursor> _tryGetEndCursor_arrowTypeOptions(const yReturnValue* returnValue,
                                                              const yPredicateProperty* property) {
  // Looks for the end from the last part backwards: the property first, then the return value.
  auto propertyEnd = _tryGetEndCursor_predicateProperty(property);
  // This test has to come before the return value is viewed as returnvalue below, since a formula
  // has no argument to measure. The result is empty when the property has no position either.
  if (is<yReturnValue::formula>(returnValue)) return propertyEnd;
  if (propertyEnd) return propertyEnd;
  return _getMaxCursor_formalArgument(as<yReturnValue::returnvalue>(returnValue).argument).end;
}

std::optional<packedCursor> _tryGetEndCursor_predicateProperty(const yPredicateProperty* property) {
  // With flow patterns present, the mode is left out of the comparison and the end is the later of
  // the last pattern and the calling convention: a pattern ending at 70 and a convention ending at
  // 82 give 82. The link name takes no part in the span on either path.
  if (!property->flowPatterns.empty()) {
    packedCursor flowEnd = _getCursor_yFlowPatternItem(property->flowPatterns.back()).end;
    if (is<yCallingConvention::callconvention>(property->callingConvention)) {
      packedCursor conventionEnd =
          as<yCallingConvention::callconvention>(property->callingConvention).cursor.end;
      if (conventionEnd > flowEnd) return conventionEnd;
    }
    return flowEnd;
  }
  return _tryGetMaxEndCursor_modeAndCallingConvention(property->mode, property->callingConvention);
}

std::optional<packedCursor>
_tryGetMaxEndCursor_modeAndCallingConvention(const yModeWithCursor* mode,
                                             const yCallingConvention* convention) {
  std::optional<packedCursor> modeEnd;
  std::optional<packedCursor> conventionEnd;
  if (is<yModeWithCursor::mode>(mode)) modeEnd = as<yModeWithCursor::mode>(mode).cursor.end;
  if (is<yCallingConvention::callconvention>(convention))
    conventionEnd = as<yCallingConvention::callconvention>(convention).cursor.end;
  // Both present gives the later end, for example mode 30 and convention 42 give 42. One present
  // gives that one, and a default mode with a default convention gives an empty result.
  if (modeEnd && conventionEnd) return *conventionEnd > *modeEnd ? conventionEnd : modeEnd;
  return modeEnd ? modeEnd : conventionEnd;
}

// --- Scope kinds and declarations -----------------------------------------------------------------

bool isSameScopeKind(const yScopeKind* a, const yScopeKind* b) {
  return a->kind == b->kind;
}

std::optional<std::pair<yList<yUnit>, yList<yUnit>>> conditionalUnitBranches(const yUnit* unit) {
  // The empty result is what tells walkNestedLists that an item has nothing below it. The pair
  // must hold the then-list first, because the walk takes its first member first to keep text
  // order.
  if (!is<yUnit::conditionalunit>(unit)) return std::nullopt;
  const auto& c = as<yUnit::conditionalunit>(unit);
  return std::pair{c.thenUnits, c.elseUnits};
}

std::optional<std::pair<yList<yScopeBodyItem>, yList<yScopeBodyItem>>>
conditionalBlockBranches(const yScopeBodyItem* item) {
  if (!is<yScopeBodyItem::conditionalblock>(item)) return std::nullopt;
  const auto& block = as<yScopeBodyItem::conditionalblock>(item);
  return std::pair{block.thenItems, block.elseItems};
}

// Conditional units nest without bound in the text, so they are walked without recursion.
bool maybeHasScopeDeclaration_yUnitList(yList<yUnit> units) {
  // The walk enters both branches of a conditional unit by itself, so the visit answers no for the
  // conditional unit and looks at the units inside one by one.
  return yTree::walkNestedLists(units, conditionalUnitBranches, [](const yUnit* unit) {
    // Without the first test, maybeHasScopeDeclaration_yUnit would walk the branches and this walk
    // would then walk them again. That doubles the work at each level, about 1024 times at ten
    // nested conditionals, and brings back recursion that grows with the nesting.
    return !is<yUnit::conditionalunit>(unit) && maybeHasScopeDeclaration_yUnit(unit);
  });
}

bool hasIncludeDirective_yUnitList(yList<yUnit> units) {
  // Both branches count, whatever the condition says, and the walk stops at the first include
  // found. A directive that serves as the condition itself is not examined.
  return yTree::walkNestedLists(units, conditionalUnitBranches, [](const yUnit* unit) {
    return is<yUnit::directiveoutsidescope>(unit) &&
           is<yCompilerDirective::directiveinclude>(as<yUnit::directiveoutsidescope>(unit).directive);
  });
}

bool maybeHasScopeDeclaration_yUnit(const yUnit* unit) {
  switch (unit->kind) {
  case yUnit::Kind::scope: {
    // An implement scope answers no: it is neither an interface nor a class declaration.
    auto kind = as<yUnit::scope>(unit).openingKind->kind;
    return kind == yScopeKind::Kind::interfacekind || kind == yScopeKind::Kind::classkind;
  }
  case yUnit::Kind::conditionalunit: {
    const auto& c = as<yUnit::conditionalunit>(unit);
    // Each branch goes to the list walk, which does not come back here for nested conditional
    // units, so the call depth stays fixed however deep the text nests.
    return maybeHasScopeDeclaration_yUnitList(c.thenUnits) || maybeHasScopeDeclaration_yUnitList(c.elseUnits);
  }
  case yUnit::Kind::directiveoutsidescope:
    // An include counts as a yes because the included text may hold a declaration; the other
    // directives answer no.
    return is<yCompilerDirective::directiveinclude>(as<yUnit::directiveoutsidescope>(unit).directive);
  default:
    return false;
  }
}

} // namespace cvx::compiler::yTools
