// Texts of syntax-tree nodes for use inside messages: names as written, scope expressions as
// a\b\c{integer,T}, types and arrow types as (integer X, string -> integer R procedure).
#include "cvxc/yTree/yTools.h"

namespace cvx::compiler::yTools {

std::u16string _yName2Message(const yName* name) {
  // The text is copied, so the message does not depend on how long the tree lives.
  return std::u16string(name->text);
}

std::u16string _yNameSpace2Message(yList<yName> nameSpace) {
  std::u16string text;
  for (const yName* name : nameSpace) {
    text += name->text;
    text += u'\\';
  }
  return text;
}

std::u16string _yScopeExpr2Message(const yScopeExpr* scope) {
  // The parts need no separators here: the namespace ends in its own backslash and the argument
  // list brings its braces, or is empty.
  return _yNameSpace2Message(scope->nameSpace) + _yName2Message(scope->name) +
         _yTypeOrScopeArgList2Message(scope->arguments);
}

std::u16string _yTypeOrScopeArgList2Message(yList<yTypeExpression> arguments) {
  // No arguments means no braces at all, so a plain scope name stays as written. Between arguments
  // stands a bare comma, unlike the comma and space of a formal argument list.
  if (arguments.empty()) return {};
  std::u16string text = u"{";
  bool first = true;
  for (const yTypeExpression* type : arguments) {
    if (!first) text += u',';
    first = false;
    text += _yTypeExpression2Message(type);
  }
  return text + u"}";
}

std::u16string _yTypeExpression2Message(const yTypeExpression* type) {
  using K = yTypeExpression::Kind;
  switch (type->kind) {
  case K::typename_:
    return _yTypeName2Message(as<yTypeExpression::typename_>(type).name);
  case K::typevariableexpression: {
    const auto& v = as<yTypeExpression::typevariableexpression>(type);
    return _yTypeVariable2Message(v.name, v.global);
  }
  case K::typeapplication: {
    const auto& a = as<yTypeExpression::typeapplication>(type);
    // The braces are written here even for an empty list, because the argument text comes without
    // them. Applied type and arguments may hold further types, so the calls recurse as deep as the
    // type is nested.
    return _yTypeExpression2Message(a.applied) + u"{" + _yFormalArgumentList2Message(a.arguments) + u"}";
  }
  case K::arrowtype: {
    const auto& a = as<yTypeExpression::arrowtype>(type);
    return _yArrowType2Message(a.arguments, a.returnValue, a.property);
  }
  // These three kinds have no text of their own and add nothing to the message around them.
  case K::nonetypeexpression:
  case K::integraltype:
  case K::floattype:
    return {};
  }
  return {};
}

std::u16string _yTypeName2Message(const yTypeName* name) {
  if (is<yTypeName::simpletypename>(name)) {
    const auto& s = as<yTypeName::simpletypename>(name);
    return _yNameSpace2Message(s.nameSpace) + _yName2Message(s.name);
  }
  const auto& q = as<yTypeName::qualifiedtypename>(name);
  // The inner name may carry a namespace or be qualified again, hence the recursive call; scope
  // a\b with type t gives a\b::t.
  return _yScopeExpr2Message(q.scope) + u"::" + _yTypeName2Message(q.name);
}

std::u16string _yTypeVariable2Message(const yName* name, bool global) {
  // A global type variable T is shown as @T.
  return global ? u"@" + _yName2Message(name) : _yName2Message(name);
}

std::u16string _yArrowType2Message(yList<yFormalArgument> arguments, const yReturnValue* returnValue,
                                   const yPredicateProperty* property) {
  std::u16string returnText;
  // A formula return value leaves returnText empty, so the arrow appears only where a value is
  // returned. The property text brings its own leading spaces.
  if (is<yReturnValue::returnvalue>(returnValue))
    returnText = u" -> " + _yFormalArgument2Message(as<yReturnValue::returnvalue>(returnValue).argument);
  return u"(" + _yFormalArgumentList2Message(arguments) + returnText + _yPredicateProperty2Message(property) +
         u")";
}

std::u16string _yFormalArgumentList2Message(yList<yFormalArgument> arguments) {
  std::u16string text;
  bool first = true;
  for (const yFormalArgument* argument : arguments) {
    if (!first) text += u", ";
    first = false;
    text += _yFormalArgument2Message(argument);
  }
  return text;
}

std::u16string _yFormalArgument2Message(const yFormalArgument* argument) {
  // Attributes are left out of the text; type and parameter name are what a message shows, as in
  // integer X.
  if (is<yFormalArgument::ellipsisarg>(argument)) return u"...";
  const auto& a = as<yFormalArgument::argument>(argument);
  std::u16string text = _yTypeExpression2Message(a.type);
  if (is<yParameterName::parametername>(a.parameterName))
    text += u" " + _yParameterName2Message(a.parameterName);
  return text;
}

std::u16string _yPredicateProperty2Message(const yPredicateProperty* property) {
  // Each part present adds one space before itself, so absent parts leave no gap. The order is
  // mode, calling convention, link name; flow patterns are not shown.
  std::u16string text;
  if (is<yModeWithCursor::mode>(property->mode))
    text += u" " + basicTypes::_predicateMode2String(as<yModeWithCursor::mode>(property->mode).value);
  if (is<yCallingConvention::callconvention>(property->callingConvention)) {
    text += u" ";
    text += as<yCallingConvention::callconvention>(property->callingConvention).text;
  }
  const yTerm* link = property->linkName;
  // The link name is a general term, and only a string literal is shown. The literal test must
  // come first, since the second test views the term as a literal.
  if (is<yTerm::literal>(link) && is<yLiteral::string>(as<yTerm::literal>(link).value)) {
    text += u" ";
    text += as<yLiteral::string>(as<yTerm::literal>(link).value).text;
  }
  return text;
}

std::u16string _yParameterName2Message(const yParameterName* parameterName) {
  if (is<yParameterName::parametername>(parameterName))
    return std::u16string(as<yParameterName::parametername>(parameterName).text);
  return {};
}

std::u16string _yScopeKind2Message(const yScopeKind* kind, bool showMonitor) {
  switch (kind->kind) {
  case yScopeKind::Kind::interfacekind:
    // The monitor word needs both the caller's wish and the flag on the node. An implement kind
    // carries no such flag, so showMonitor has no effect on it.
    return showMonitor && as<yScopeKind::interfacekind>(kind).monitor ? u"monitor interface" : u"interface";
  case yScopeKind::Kind::classkind:
    return showMonitor && as<yScopeKind::classkind>(kind).monitor ? u"monitor class" : u"class";
  case yScopeKind::Kind::implementkind:
    return u"implement";
  }
  return {};
}

std::u16string _ySectionQualifier2Message(const ySectionQualifier* qualifier) {
  // No qualifier gives an empty text, which the caller can append as it is.
  return is<ySectionQualifier::classsectionqualifier>(qualifier) ? u"class" : u"";
}

} // namespace cvx::compiler::yTools
