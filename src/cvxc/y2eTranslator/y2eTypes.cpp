// Type expressions, type names, formal arguments, arrow types, calling conventions, modes and
// member names. The translation is structural: no name is resolved and no bound or size is
// evaluated; each node that later phases annotate gets a new information object at its cursor.
#include "cvxc/Support/message/message.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/y2eTranslator/y2eTranslator.h"
#include "cvxc/y2eTranslator/y2eTranslatorParts.h"
#include "cvxc/yTree/yTools.h"

#include <vector>

namespace cvx::compiler::y2eTranslator {

using namespace eTree::mkTypeExpression;
using eTree::eTypeExpression;

namespace {

// Interned symbols compare with ==, which is how the tests for "_" and "::" below work.
eTree::eSymbol symbolOf(std::u16string_view text) {
  return runtime::InsertSymbol(text);
}

template <class T> eTree::eList<T> listOf(const std::vector<const T*>& items) {
  return eTree::mkList<T>(std::span<const T* const>(items));
}
template <class T> eTree::eList<T> listOf(const eTree::smallVector<const T*>& items) {
  return eTree::mkList<T>(std::span<const T* const>(items.begin(), items.size()));
}

// Translates one level only. Nested types go back through _translateTypeExpression, by way of the
// formal arguments or the scope arguments, so each level passes the stack check there. Calling
// this function directly for a nested type would skip that check.
const eTypeExpression* translateTypeExpressionHere(const yTypeExpression* type) {
  switch (type->kind) {
  case yTypeExpression::Kind::nonetypeexpression:
    return notypeexpression();
  case yTypeExpression::Kind::typename_:
    return typename_(_translateTypeName(as<yTypeExpression::typename_>(type).name));
  case yTypeExpression::Kind::typevariableexpression: {
    const auto& variable = as<yTypeExpression::typevariableexpression>(type);
    return typevariable(_translateTypeVariableName(variable.name, variable.global));
  }
  case yTypeExpression::Kind::typeapplication: {
    const auto& application = as<yTypeExpression::typeapplication>(type);
    // The head of an application has to be a plain type name; _translateTypeNameExpr reports a
    // syntax error for any other kind of expression.
    const eTree::eTypeName* head = _translateTypeNameExpr(application.applied);
    eTree::smallVector<const eTypeExpression*> arguments;
    for (const yFormalArgument* argument : application.arguments)
      arguments.push_back(_translateFormalArgument(argument));
    return typeapplication(head, listOf(arguments));
  }
  case yTypeExpression::Kind::arrowtype: {
    const auto& arrow = as<yTypeExpression::arrowtype>(type);
    return _translateArrowType(arrow.cursor, arrow.arguments, arrow.returnValue, arrow.property);
  }
  case yTypeExpression::Kind::integraltype: {
    const auto& integral = as<yTypeExpression::integraltype>(type);
    eTree::eIntegralTypeInfo* info = eTree::eIntegralTypeInfo::_new(integral.cursor);
    // Null when the type names no base; the null is handed on to integraltype as it is.
    const eTree::eTypeName* base = _translateTypeNameOpt(integral.base);
    // The range has a statement of its own, so its bounds are translated before the size. As
    // arguments of one call, the two could be evaluated in either order.
    const eTree::eRange* range = _translateRange(integral.property->range);
    return integraltype(info, base, range, _translateTerm(integral.property->size));
  }
  case yTypeExpression::Kind::floattype: {
    const auto& floating = as<yTypeExpression::floattype>(type);
    eTree::eFloatTypeInfo* info = eTree::eFloatTypeInfo::_new(floating.cursor);
    // The same steps as for an integral type: a possibly null base, then the range, then the size.
    const eTree::eTypeName* base = _translateTypeNameOpt(floating.base);
    const eTree::eRange* range = _translateRange(floating.property->range);
    return floattype(info, base, range, _translateTerm(floating.property->size));
  }
  }
  // Every kind listed above returns, so this is reached only by a kind without a case.
  return notypeexpression();
}

} // namespace

// Types nest through their arguments (list types, applications) as deep as the parser allows, so
// each level may continue on a fresh stack segment.
const eTypeExpression* _translateTypeExpression(const yTypeExpression* type) {
  // The lambda may run on another stack segment but writes through a reference into this frame, so
  // the result is read only after the call has come back.
  const eTypeExpression* result = nullptr;
  eTree::deepStack::call([&] { result = translateTypeExpressionHere(type); });
  return result;
}

eTree::eList<eTypeExpression> _translateTypeExpression_list(yList<yTypeExpression> types) {
  eTree::smallVector<const eTypeExpression*> translated;
  for (const yTypeExpression* type : types) translated.push_back(_translateTypeExpression(type));
  return listOf(translated);
}

const eTypeExpression* _translateTypeExpression_placeHolder(const yTypeExpression* type) {
  // A type that was left out becomes a metavariable named CT here, where _translateTypeExpression
  // would give notypeexpression. Types that were written are translated alike by both.
  if (is<yTypeExpression::nonetypeexpression>(type)) return eTree::eTools::_mk_eTypeMetaVariable(u"CT");
  return _translateTypeExpression(type);
}

const eTree::eTypeName* _translateTypeNameOpt(const yTypeName* name) {
  return name ? _translateTypeName(name) : nullptr;
}

const eTree::eTypeName* _translateTypeName(const yTypeName* name) {
  // The symbol of the resulting name includes the namespace path, while its text is taken from the
  // name alone: path a, b with name t gives the symbol a\b\t.
  if (is<yTypeName::simpletypename>(name)) {
    const auto& simple = as<yTypeName::simpletypename>(name);
    return eTree::mk_eTypeName(
        eTree::eTypeNameInfo::_new(simple.name->cursor), eTree::mkScopeExprOpt::noscope(),
        eTree::eName{_mk_TypeName(simple.nameSpace, simple.name->symbol), simple.name->text});
  }
  const auto& qualified = as<yTypeName::qualifiedtypename>(name);
  // A scope qualifier must stand directly before a simple name. The cast below depends on that, so
  // a qualified name inside another is reported as a syntax error first.
  if (!is<yTypeName::simpletypename>(qualified.name))
    messageMgr::systemErrorWithCursor(yTools::_getCursor_yTypeName(name), message::syntaxerror());
  const auto& simple = as<yTypeName::simpletypename>(qualified.name);
  // The information object is placed at the name's cursor, not at the qualifier's, and is made
  // before the scope is translated.
  eTree::eTypeNameInfo* info = eTree::eTypeNameInfo::_new(simple.name->cursor);
  const eTree::eScopeExprOpt* scope = eTree::mkScopeExprOpt::scope(_translateScopeExpr(qualified.scope));
  return eTree::mk_eTypeName(
      info, scope, eTree::eName{_mk_TypeName(simple.nameSpace, simple.name->symbol), simple.name->text});
}

const eTree::eTypeName* _translateTypeNameExpr(const yTypeExpression* type) {
  if (!is<yTypeExpression::typename_>(type))
    messageMgr::systemErrorWithCursor(yTools::_getCursor_yTypeExpression(type), message::syntaxerror());
  return _translateTypeName(as<yTypeExpression::typename_>(type).name);
}

eTree::eSymbol _mk_TypeName(yList<yName> path, eTree::eSymbol name) {
  // Without a path the symbol is returned unchanged, with no text built and no new look-up in the
  // symbol table.
  if (path.empty()) return name;
  std::u16string text;
  bool first = true;
  for (const yName* component : path) {
    // The root's own symbol is already a backslash, so adding it and then a separator would double
    // it. A root in first place gives one backslash and a later one gives nothing. With name t,
    // the path \, a, b gives \a\b\t, the path a, b gives a\b\t, and the root alone gives \t.
    if (component->symbol == rootNamespaceSymbol()) {
      if (first) text += u'\\';
    } else {
      text += component->symbol;
      text += u'\\';
    }
    // Set after every component, so only a root in the very first position counts as leading.
    first = false;
  }
  text += name;
  return symbolOf(text);
}

const eTree::eTypeVariable* _translateTypeVariableName(const yName* name, bool global) {
  // "_" becomes an anonymous variable with its own information object. Marking it global is an
  // error, but translation continues and the flag is dropped.
  if (name->symbol == symbolOf(u"_")) {
    if (global) messageMgr::errorAndContinue(name->cursor, message::syntaxerror());
    return eTree::mkTypeVariable::anonymous(eTree::eAnonymousTypeVariableInfo::_new(name->cursor));
  }
  return eTree::mkTypeVariable::name(eTree::eTypeVariableInfo::_new(name->cursor),
                                     eTree::eName{name->symbol, name->text}, global);
}

const eTree::eRange* _translateRange(const yRange* range) {
  // A missing range becomes a range with noterm for both bounds, so callers get a range node and
  // not a null pointer.
  if (is<yRange::nonerange>(range)) return eTree::mk_eRange(eTree::mkTerm::noterm(), eTree::mkTerm::noterm());
  const auto& bounds = as<yRange::range>(range);
  // Translated in its own statement so that the lower bound comes before the upper one.
  const eTree::eTerm* lower = _translateTerm(bounds.lower);
  return eTree::mk_eRange(lower, _translateTerm(bounds.upper));
}

const eTypeExpression* _translateFormalArgument(const yFormalArgument* argument) {
  // _translateFormalArguments takes a final ellipsis itself, so one that arrives here is
  // misplaced: before the end of a list, among the arguments of a type application, or as a return
  // value. After the error it yields notypeexpression, which keeps its position in the list.
  if (is<yFormalArgument::ellipsisarg>(argument)) {
    messageMgr::errorAndContinue(as<yFormalArgument::ellipsisarg>(argument).cursor,
                                 message::illegaluseofellipsis());
    return notypeexpression();
  }
  const auto& written = as<yFormalArgument::argument>(argument);
  const eTypeExpression* type = _translateTypeExpression(written.type);
  // A named argument wraps its type together with the name's text; an unnamed one is the bare
  // type.
  if (is<yParameterName::parametername>(written.parameterName))
    return formallynamedtype(type, as<yParameterName::parametername>(written.parameterName).text);
  return type;
}

// A final lone ellipsis is the declaration's ellipsis; anywhere else it is c279 and one argument.
formalArguments _translateFormalArguments(yList<yFormalArgument> arguments) {
  eTree::smallVector<const eTypeExpression*> types;
  const eTree::eEllipsisType* ellipsis = eTree::mkEllipsisType::noellipsis();
  // The loop walks the remaining list and not the single elements, because only the rest shows
  // whether an argument is the last. For (A, ...) the result is one type, an ellipsis and arity 1.
  // For (A, ..., B) it is three types, no ellipsis, arity 3 and one error.
  for (yList<yFormalArgument> rest = arguments; !rest.empty(); rest = rest.rest()) {
    const yFormalArgument* argument = rest.front();
    if (rest.rest().empty() && is<yFormalArgument::ellipsisarg>(argument)) {
      ellipsis = eTree::mkEllipsisType::ellipsis(
          eTree::eBaseInfo::_new(as<yFormalArgument::ellipsisarg>(argument).cursor));
      break;
    }
    types.push_back(_translateFormalArgument(argument));
  }
  // Counted from the translated types, so a final ellipsis is left out and a misplaced one is
  // included.
  const auto arity = static_cast<std::uint32_t>(types.size());
  return {listOf(types), ellipsis, arity};
}

const eTypeExpression* _translateReturnValue(const yReturnValue* returnValue) {
  // A formula has no return type, which is shown by notypeexpression. A real return value goes
  // through the formal argument path, so it may carry a name, and an ellipsis there is an error.
  if (is<yReturnValue::formula>(returnValue)) return notypeexpression();
  return _translateFormalArgument(as<yReturnValue::returnvalue>(returnValue).argument);
}

const eTypeExpression* _translateArrowType(const cursor& at, yList<yFormalArgument> arguments,
                                           const yReturnValue* returnValue,
                                           const yPredicateProperty* property) {
  // There are two ways to the flow pattern. A written one is translated and then checked against
  // the argument attributes; without one, the flows are derived from those attributes. Both ways
  // end in _mk_ArrowTypeExpression.
  if (!property->flowPatterns.empty()) {
    const basicTypes::predicateMode mode = _translatePredicateMode(property->mode);
    // Here the calling convention is translated before the arguments, and in the path below after
    // them and the return type. An illegal convention is therefore reported at a different point
    // among the other errors.
    const eTree::eCallingConvention convention = _translateCallingConvention(property->callingConvention);
    // The arguments must be translated before the pattern, which needs their arity and ellipsis.
    const formalArguments formal = _translateFormalArguments(arguments);
    const std::vector<argumentAttribute*> attributes = y2e_argumentAttributesAll_withCheck(1, arguments);
    const eTree::eFlowPattern* pattern =
        _translateFlowPatternItem(property->flowPatterns.front(), formal.arity, formal.ellipsis, false);
    checkFlowAttributes(pattern, attributes);
    const eTypeExpression* returnType = _translateReturnValue(returnValue);
    return _mk_ArrowTypeExpression(at, formal.types, formal.ellipsis, returnType, mode, pattern, convention,
                                   attributes);
  }
  const formalArguments formal = _translateFormalArguments(arguments);
  const std::vector<argumentAttribute*> attributes = y2e_argumentAttributesAll_withCheck(1, arguments);
  // One pattern is built from the attributes: the flows come from the arity and attributes, and
  // the ellipsis is joined to them by _mk_FlowPattern below.
  const eTree::eList<eTree::eFlow> flows =
      _mk_Flows_byArgumentAttributes(at, static_cast<std::int32_t>(formal.arity), attributes);
  const eTypeExpression* returnType = _translateReturnValue(returnValue);
  const basicTypes::predicateMode mode = _translatePredicateMode(property->mode);
  const eTree::eFlowPattern* pattern = _mk_FlowPattern(flows, formal.ellipsis);
  const eTree::eCallingConvention convention = _translateCallingConvention(property->callingConvention);
  return _mk_ArrowTypeExpression(at, formal.types, formal.ellipsis, returnType, mode, pattern, convention,
                                 attributes);
}

eTree::eArrowTypeInfo* _mk_ArrowTypeInfo(const cursor& at, eTree::eList<eTypeExpression> types,
                                         basicTypes::predicateMode mode, eTree::eCallingConvention convention,
                                         const std::vector<argumentAttribute*>& attributes) {
  eTree::eArrowTypeInfo* info = eTree::eArrowTypeInfo::_new(at, mode, convention);
  info->argumentAttributeList(toArgumentAttributeList(attributes));
  // The number of types before any later change to the list, without a final ellipsis: (A, B, ...)
  // records 2.
  info->originalArity(types.size());
  return info;
}

const eTypeExpression* _mk_ArrowTypeExpression(
    const cursor& at, eTree::eList<eTypeExpression> types, const eTree::eEllipsisType* ellipsis,
    const eTypeExpression* returnType, basicTypes::predicateMode mode, const eTree::eFlowPattern* flowPattern,
    eTree::eCallingConvention convention, const std::vector<argumentAttribute*>& attributes) {
  // The information object and the fixed type list are made from the same types, so the recorded
  // original arity agrees with the arguments of the new arrow type.
  eTree::eArrowTypeInfo* info = _mk_ArrowTypeInfo(at, types, mode, convention, attributes);
  return arrowtype(info, eTree::eTypeExpressionList::_fixed(types), ellipsis, returnType, flowPattern);
}

eTree::eCallingConvention _translateCallingConvention(const yCallingConvention* convention) {
  using eTree::eCallingConvention;
  // No written convention means cc_ravave, the same value that an unknown name falls back to
  // below.
  if (is<yCallingConvention::defaultcallingconvention>(convention)) return eCallingConvention::cc_ravave;
  const auto& written = as<yCallingConvention::callconvention>(convention);
  static const struct {
    std::u16string_view name;
    eCallingConvention convention;
  } known[] = {{u"ravave", eCallingConvention::cc_ravave},
               {u"c", eCallingConvention::cc_c},
               {u"stdcall", eCallingConvention::cc_stdcall},
               {u"apicall", eCallingConvention::cc_apicall}};
  // The name must match a row exactly. An unknown one is reported with its text as an error that
  // lets translation continue, so callers always receive a usable convention.
  for (const auto& row : known)
    if (std::u16string_view(written.name) == row.name) return row.convention;
  messageMgr::errorAndContinue(written.cursor,
                               message::illegalcallingconvention(std::u16string(written.text)));
  return eCallingConvention::cc_ravave;
}

basicTypes::predicateMode _translatePredicateMode(const yModeWithCursor* mode) {
  // A written mode is taken as it is; without one the mode is pm_procedure. Facts have a different
  // default and use the function below.
  if (is<yModeWithCursor::mode>(mode)) return as<yModeWithCursor::mode>(mode).value;
  return basicTypes::predicateMode::pm_procedure;
}

basicTypes::predicateMode _translatePredicateMode_forFacts(const yModeWithCursor* mode) {
  // Differs from _translatePredicateMode only in the default, which is pm_nondeterm for facts.
  if (is<yModeWithCursor::mode>(mode)) return as<yModeWithCursor::mode>(mode).value;
  return basicTypes::predicateMode::pm_nondeterm;
}

const eTree::eMemberName* _yName2MemberName(const yName* name) {
  // The symbol is taken as it stands, with no namespace put in front of it as _mk_TypeName does
  // for types.
  return eTree::mk_eMemberName(eTree::eName{name->symbol, name->text});
}

eTree::eMemberKind _translateSectionQualifier(const ySectionQualifier* qualifier, eScope* scope) {
  // In a class declaration every section gives class members, whatever its qualifier. The scope is
  // asked only when the qualifier is not the class one, so it must be a valid pointer then.
  if (is<ySectionQualifier::classsectionqualifier>(qualifier) || scope->_isClassDeclaration())
    return eTree::eMemberKind::classmember;
  return eTree::eMemberKind::objectmember;
}

// --- Scope expressions -----------------------------------------------------------------------------

const eTree::eScopeExpr* _translateScopeExpr(const yScopeExpr* scope) {
  eTree::eScopeInfo* info = eTree::eScopeInfo::_new(scope->name->cursor);
  // A "::" without a namespace stands for the global scope. It gets the symbol _global, an empty
  // text, and an empty path and argument list. With a namespace in front, it is translated like
  // any other name.
  if (scope->name->symbol == symbolOf(u"::") && scope->nameSpace.empty())
    return eTree::mk_eScopeExpr(info, {}, eTree::eName{symbolOf(u"_global"), u""}, {});
  // The path stays a separate part of the scope expression and is not folded into the symbol,
  // unlike the path of a type name.
  const namespacePath path = _translateNamespace(scope->nameSpace);
  return eTree::mk_eScopeExpr(info, path, eTree::eName{scope->name->symbol, scope->name->text},
                              _translateTypeExpression_list(scope->arguments));
}

std::vector<const eTree::eScopeExpr*> _translateScopeExprList(yList<yScopeExpr> scopes) {
  std::vector<const eTree::eScopeExpr*> translated;
  // The order of the source is kept. Each scope may have type arguments, which lead back into
  // _translateTypeExpression.
  for (const yScopeExpr* scope : scopes) translated.push_back(_translateScopeExpr(scope));
  return translated;
}

namespacePath _translateNamespace(yList<yName> names) {
  std::vector<const eTree::eNamespaceName*> path;
  // Each component keeps its own cursor, symbol and text, and a root component is kept as an
  // ordinary element. An empty list gives an empty path.
  for (const yName* name : names) path.push_back(_translateNamespaceName(name));
  return listOf(path);
}

const eTree::eNamespaceName* _translateNamespaceName(const yName* name) {
  return eTree::mk_eNamespaceName(name->cursor, eTree::eName{name->symbol, name->text});
}

const eTree::eScopeExprOpt* _translateConstructionInterface(const yScopeExprOpt* construction) {
  // The absence of a construction interface is an explicit noscope node, not a null pointer.
  if (is<yScopeExprOpt::noscopeexpr>(construction)) return eTree::mkScopeExprOpt::noscope();
  return eTree::mkScopeExprOpt::scope(
      _translateScopeExpr(as<yScopeExprOpt::definedscopeexpr>(construction).scope));
}

} // namespace cvx::compiler::y2eTranslator
