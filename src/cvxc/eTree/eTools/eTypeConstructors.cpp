// Constructors of type expressions.
#include "cvxc/eTree/eTools/eTypeConstructors.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eBaseInfo.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "runtimeCore/symbolTable.h"

#include <vector>

namespace cvx::compiler::eTree::eTools {

const eTypeExpression* _mk_boxType(const eTypeExpression* type) {
  // Bound meta-variables are followed in a loop; a chain longer than any analysis makes ends.
  for (std::uint32_t step = 0; step < 1000000 && is<eTypeExpression::typemetavariable>(type); ++step) {
    // The soft accessor is needed here: an unbound meta-variable is an expected case and is boxed
    // as it stands, since nothing yet tells how wide its values are.
    const eTypeExpression* bound = as<eTypeExpression::typemetavariable>(type).info->_tryGetType();
    if (!bound) return mkTypeExpression::boxtype(type);
    type = bound;
  }
  if (is<eTypeExpression::typevariable>(type)) return mkTypeExpression::boxtype(type);
  // The box test comes first so that a box is never put around a box. An 8-byte number gets a box,
  // while a 4-byte one is returned as the same node.
  if (!is<eTypeExpression::boxtype>(type) && eTypeTools::isNumericType_withSizeGreaterThanDWORD(type))
    return mkTypeExpression::boxtype(type);
  return type;
}

const eTypeExpression* _removeBoxType(const eTypeExpression* type) {
  // One layer is removed; a box directly inside another would stay.
  return is<eTypeExpression::boxtype>(type) ? as<eTypeExpression::boxtype>(type).type : type;
}

eList<eFlow> _mk_inputFlow(const eCursorInfo& info, eList<eTypeExpression> types) {
  // The types serve only for their count: two argument types give two input flows, and no types
  // give an empty list.
  std::vector<const eFlow*> flows;
  flows.reserve(types.size());
  for (std::uint32_t i = 0; i < types.size(); ++i) flows.push_back(mkFlow::input(eBaseInfo::_new_info(info)));
  return mkList<eFlow>(std::span<const eFlow* const>(flows));
}

const eTypeExpression* _mk_arrowType(const cursor& position, eList<eTypeExpression> arguments,
                                     const eTypeExpression* returnType, basicTypes::predicateMode mode,
                                     eCallingConvention convention, bool withEllipsis) {
  // The information is made before the flows because _mk_inputFlow and the ellipsis take their
  // position from it.
  eArrowTypeInfo* info = eArrowTypeInfo::_new(position, mode, convention);
  // The ellipsis is not counted: two arguments followed by an ellipsis have the original arity 2.
  info->originalArity(arguments.size());
  const eList<eFlow> flows = _mk_inputFlow(*info, arguments);
  // The ellipsis has to appear both as the ellipsis type and in the flow pattern. Type equality
  // compares the two separately, so setting just one would make this type differ from a properly
  // built one.
  if (withEllipsis)
    return mkTypeExpression::arrowtype(info, eTypeExpressionList::_fixed(arguments),
                                       mkEllipsisType::ellipsis(eBaseInfo::_new_info(*info)), returnType,
                                       mkFlowPattern::flowpatternwithellipsis(flows));
  return mkTypeExpression::arrowtype(info, eTypeExpressionList::_fixed(arguments),
                                     mkEllipsisType::noellipsis(), returnType,
                                     mkFlowPattern::flowpattern(flows));
}

const eTypeExpression* _mk_typeName(const eMemberDeclaration* domain, const cursor& position) {
  // This test must precede the access to the domain's parameters below, which holds for a domain
  // declaration only.
  if (!is<eMemberDeclaration::domain>(domain))
    messageMgr::internalErrorf(position, u"%s: Expected domain: %s", u"mk_typeName", _member2Message(domain));
  eTypeNameInfo* info = eTypeNameInfo::_new(position);
  // A declaration without a name gives an empty name instead of a null access; the binding to the
  // declaration is made all the same.
  const eTypeName* name =
      mk_eTypeName(info, mkScopeExprOpt::noscope(), domain->name ? domain->name->name : eName{});
  const eList<eTypeVariable> parameters = as<eMemberDeclaration::domain>(domain).parameters;
  // A domain with parameters is applied to its own variables in declared order, so a domain t with
  // the variables A and B becomes t{A,B}, not the bare name t.
  const eTypeExpression* type = parameters.empty()
                                    ? mkTypeExpression::typename_(name)
                                    : mkTypeExpression::typeapplication(name, _mk_typeVariables(parameters));
  // The name node already holds this information object, so binding it now also binds the type
  // built above.
  info->setDeclaration(domain);
  return type;
}

const eTypeExpression* _mk_listType(const cursor& position, const eTypeExpression* element) {
  // The symbol is entered once, on the first call, and used again for every later list type.
  static const eSymbol star = runtime::InsertSymbol(u"*");
  eTypeNameInfo* info = eTypeNameInfo::_new(position);
  const eTypeExpression* type = mkTypeExpression::typeapplication(
      mk_eTypeName(info, mkScopeExprOpt::noscope(), eName{star, u"*"}), mkList<eTypeExpression>({element}));
  // Two declared names with the same symbol are compared by their domain, so list types made by
  // separate calls agree in name whatever their positions.
  info->setDeclaration(builtIn::embeddedScopesBuilder::declarations().listDeclaration);
  return type;
}

eList<eTypeExpression> _mk_typeVariables(eList<eTypeVariable> variables) {
  std::vector<const eTypeExpression*> types;
  types.reserve(variables.size());
  for (const eTypeVariable* variable : variables) types.push_back(mkTypeExpression::typevariable(variable));
  return mkList<eTypeExpression>(std::span<const eTypeExpression* const>(types));
}

eList<eTypeExpression> _substituteTypeVariables_list(eList<eTypeExpression> values,
                                                     eList<eTypeVariable> variables,
                                                     eList<eTypeExpression> types) {
  std::vector<const eTypeExpression*> substituted;
  substituted.reserve(types.size());
  // Order and length are kept, so the result still lines up with the parameters that the original
  // list belonged to.
  for (const eTypeExpression* type : types)
    substituted.push_back(_substituteTypeVariables(values, variables, type));
  return mkList<eTypeExpression>(std::span<const eTypeExpression* const>(substituted));
}

const eTypeExpression* _doSubstitution(eList<eTypeExpression> values, eList<eTypeVariable> variables,
                                       const eTypeVariable* variable) {
  if (is<eTypeVariable::name>(variable)) {
    const auto& wanted = as<eTypeVariable::name>(variable);
    // Values and variables pair up by position, and the first match wins. With the values
    // {integer, string} for {A, B}, B gives string, while C falls through to the end. Entries
    // beyond the shorter list are ignored.
    for (std::uint32_t i = 0; i < values.size() && i < variables.size(); ++i) {
      if (!is<eTypeVariable::name>(variables[i])) continue;
      const auto& candidate = as<eTypeVariable::name>(variables[i]);
      // The symbol alone is not enough: a scope parameter A and another variable A are different
      // variables and must not take each other's value.
      if (candidate.variable.symbol == wanted.variable.symbol &&
          candidate.isScopeParameter == wanted.isScopeParameter)
        return values[i];
    }
  }
  return mkTypeExpression::typevariable(variable);
}

const eTypeExpression* _mk_DefaultConstantType() {
  return _mk_eTypeMetaVariable(u"CT");
}

bool isDefaultConstantType(const eTypeExpression* type) {
  // The name is the only mark of the placeholder, so this text must stay the same as in
  // _mk_DefaultConstantType. Bindings are not followed: a meta-variable CT counts even once it is
  // bound.
  return is<eTypeExpression::typemetavariable>(type) &&
         as<eTypeExpression::typemetavariable>(type).name() == u"CT";
}

} // namespace cvx::compiler::eTree::eTools
