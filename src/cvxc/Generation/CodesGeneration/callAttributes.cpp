// The properties of the calling conventions and the shape of a called arrow type: which way the
// arguments are pushed, who removes them, how many bytes they take on the stack and where a thunk
// finds THIS.
#include "cvxc/Generation/CodesGeneration/genTools.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eTools/eTypeTools.h"

#include <algorithm>

namespace cvx::compiler::Generation::genTools {

using namespace eTree;
using cc = eCallingConvention;

namespace {
// One row per convention, in the order of eCallingConvention.
struct conventionProperties {
  // The first and last flags steer this file's own lists: reverseArgs turns the parameter order
  // round, and ellipsisBlock makes the varying arguments be read as pairs. No row sets both
  // adjustEsp and adjustStackOnReturn.
  bool reverseArgs, adjustEsp, adjustStackOnReturn, ellipsisBlock;
};
// Rows are found by position alone, so a convention inserted into the enumeration needs its row at
// the same place here.
constexpr conventionProperties conventionTable[] = {
    /* cc_ravave  */ {false, false, false, true},
    /* cc_c       */ {true, true, false, false},
    /* cc_stdcall */ {true, false, true, true},
    /* cc_apicall */ {true, false, true, true},
    /* cc_nocall  */ {false, false, false, false},
};
// The enumeration counts from 1 and the table from 0: value 1 reads row 0, value 5 the last row.
// The index is not checked, so the convention must be one of the five.
const conventionProperties& propertiesOf(cc convention) {
  return conventionTable[static_cast<int>(convention) - 1];
}
} // namespace

bool language_with_reverse_args(cc convention) {
  return propertiesOf(convention).reverseArgs;
}
bool language_with_adjust_esp(cc convention) {
  return propertiesOf(convention).adjustEsp;
}
bool language_with_adjust_stackOnReturn(cc convention) {
  return propertiesOf(convention).adjustStackOnReturn;
}
bool is_LanguageSupportsEllipsisBlock(cc convention) {
  return propertiesOf(convention).ellipsisBlock;
}
// Goes into the parameter size calculation, so the convention can influence the bytes counted for
// the same argument types.
bool _getByValueCheckFlag(cc convention) {
  return eTools::isForeignLanguage(convention);
}

eCallingConvention calledTypeProperties::callingConvention() const {
  return arrowTypeInfo->_getCallingConvention();
}
bool calledTypeProperties::hasEllipsis() const {
  return is<eEllipsisType::ellipsis>(ellipsis);
}

// Accepts an arrow type only, since the cast below depends on it; anything else is an internal
// error. The flows are worked out here once, from the argument types and the flow pattern, for
// sizes and parameter lists alike.
calledTypeProperties _getCalledTypeProperties(const eTypeExpression* type) {
  if (!is<eTypeExpression::arrowtype>(type))
    messageMgr::internalError(eTools::_getCursor_eTypeExpression(type), u"getCalledTypeProperties",
                              u": Arrow type expression is expected '", eTools::_typeExpression2Message(type),
                              u"'");
  const auto& arrow = as<eTypeExpression::arrowtype>(type);
  eList<eTypeExpression> arguments = arrow.arguments->list();
  return {arguments, arrow.ellipsis, arrow.returnType, eTools::_getFlow_list(arguments, arrow.flowPattern),
          arrow.info};
}

// An ellipsis adds one address, however many varying arguments a call passes: with 8 bytes of
// fixed arguments and 4-byte addresses the result is 12.
std::uint32_t _getArgumentsSizeInStack(const calledTypeProperties& properties) {
  std::uint32_t size = eTypeTools::_getParametersSize(properties.argumentTypes, properties.flows,
                                                      _getByValueCheckFlag(properties.callingConvention()));
  if (properties.hasEllipsis()) size += compilerState::target().addressSizeInBytes();
  return size;
}

std::int32_t _getThisFrameOffsetForThunk(ePredicateInfo* predicate) {
  calledTypeProperties properties = _getCalledTypeProperties(predicate->_getMayBeNormalizedType());
  std::int32_t addressSize = static_cast<std::int32_t>(compilerState::target().addressSizeInBytes());
  // With 12 bytes of arguments and 4-byte addresses this gives 8, while other conventions give 4
  // whatever their arguments. The size is made signed before the subtraction, so a size below one
  // address gives a negative offset instead of wrapping round.
  if (properties.callingConvention() == cc::cc_ravave)
    return static_cast<std::int32_t>(_getArgumentsSizeInStack(properties)) - addressSize;
  return addressSize;
}

const eTypeExpression* _getActualReturnType(const eTypeExpression* declared, const eTypeExpression* actual) {
  return is<eTypeExpression::notypeexpression>(actual) ? declared : actual;
}

// Joins argument, type and flow by index. Arguments and types must be equally many and flows at
// least as many; a mismatch is an internal error.
std::vector<parameterDescr> _mk_FixedParameters(eArrowTypeInfo* arrowTypeInfo,
                                                std::span<const eTerm* const> arguments,
                                                eList<eTypeExpression> types, eList<eFlow> flows) {
  std::vector<parameterDescr> result;
  for (std::uint32_t i = 0;; ++i) {
    bool typeLeft = i < types.size(), argumentLeft = i < arguments.size();
    if (!typeLeft && !argumentLeft) break; // flows left over are ignored
    // No type exists at this index, so the message can only show the surplus argument.
    if (!typeLeft)
      messageMgr::internalErrorf(
          eTools::_getCursor_eTerm(arguments[i]), u"%s::%s: Not synchronized lists for fixed parameters (%)",
          u"Generation/genTools", u"mk_FixedParameters2", eTools::_term2Message(arguments[i]));
    // Also catches a flow list that is too short, before flows[i] is read below.
    if (!argumentLeft || i >= flows.size())
      messageMgr::internalErrorf(eTools::_getCursor_eTypeExpression(types[i]),
                                 u"%s::%s: Not synchronized lists for fixed parameters (%)",
                                 u"Generation/genTools", u"mk_FixedParameters2",
                                 eTools::_typeExpression2Message(types[i]));
    result.push_back({arguments[i], types[i], flows[i]});
  }
  // Whole triples are reversed, after pairing, so each argument keeps its type and flow: a, b, c
  // becomes c, b, a.
  if (language_with_reverse_args(arrowTypeInfo->_getCallingConvention()))
    std::reverse(result.begin(), result.end());
  return result;
}

// The terms come as pairs, library before value, but the values are returned first: L1, v1, L2, v2
// gives (v1, v2) and (L1, L2).
std::pair<std::vector<const eTerm*>, std::vector<const eTerm*>>
separateVaryingParameters(std::span<const eTerm* const> terms) {
  // An odd count is at least one, so back() is valid in the message.
  if (terms.size() % 2 != 0)
    messageMgr::internalErrorf(compilerState::programTreeCursor(), u"%s: Illegal varying parameters: '%'",
                               u"separateVaryingParameters", eTools::_term2Message(terms.back()));
  std::pair<std::vector<const eTerm*>, std::vector<const eTerm*>> result;
  for (std::size_t i = 0; i < terms.size(); i += 2) {
    result.first.push_back(terms[i + 1]);
    result.second.push_back(terms[i]);
  }
  return result;
}

bool is_EllipsisTerm(const eTerm* term) {
  if (!is<eTerm::location>(term)) return false;
  const eLocation* where = as<eTerm::location>(term).where;
  // Answered before the variable's information is asked for; other locations count when their
  // variable has the ellipsis type.
  if (is<eLocation::ellipsis>(where)) return true;
  return eTypeTools::is_EllipsisType(eTools::_getEVariableInfo(where)->_getType());
}

// A lone ellipsis term is passed on as it is. An empty list still counts as using a block.
bool is_ParametersViaEllipsisBlock(std::span<const eTerm* const> varying) {
  return !(varying.size() == 1 && is_EllipsisTerm(varying[0]));
}

bool is_UsingOfEllipsisBlock(eCallingConvention convention, std::span<const eTerm* const> varying) {
  return is_LanguageSupportsEllipsisBlock(convention) && is_ParametersViaEllipsisBlock(varying);
}

varyingParametersDescr _mk_VaryingParametersDescr(eCallingConvention convention,
                                                  std::span<const eTerm* const> varying) {
  varyingParametersDescr result;
  result.present = true;
  // Both lists are reversed alike, even for cc_ravave, whose fixed parameters keep their order:
  // L1, v1, L2, v2 gives values v2, v1 and libraries L2, L1. The other two cases leave
  // typeLibraries empty and take every term as a value.
  if (is_UsingOfEllipsisBlock(convention, varying)) {
    auto [values, libraries] = separateVaryingParameters(varying);
    result.values.assign(values.rbegin(), values.rend());
    result.typeLibraries.assign(libraries.rbegin(), libraries.rend());
  } else if (language_with_reverse_args(convention)) {
    result.values.assign(varying.rbegin(), varying.rend());
  } else {
    result.values.assign(varying.begin(), varying.end());
  }
  // Runs after the ordering, so that types[i] belongs to values[i].
  for (const eTerm* value : result.values) result.types.push_back(eTools::_getType(value));
  return result;
}

call_Attributes _mk_CallAttributesByProperties(const calledTypeProperties& properties, eList<eTerm> arguments,
                                               const eTypeExpression* actualReturnType) {
  call_Attributes result{
      properties.arrowTypeInfo, _getActualReturnType(properties.returnType, actualReturnType), {}, {}};
  std::span<const eTerm* const> all(arguments.begin(), arguments.size());
  // Without an ellipsis every argument is treated as fixed, so a surplus one is reported there.
  if (!properties.hasEllipsis()) {
    result.fixedParameters =
        _mk_FixedParameters(properties.arrowTypeInfo, all, properties.argumentTypes, properties.flows);
    return result;
  }
  // The minimum keeps first() within the arguments. With two types and six arguments, two are
  // fixed and four varying; with one argument, the full type list makes _mk_FixedParameters report
  // the missing one.
  std::size_t fixed = std::min<std::size_t>(properties.argumentTypes.size(), all.size());
  result.fixedParameters = _mk_FixedParameters(properties.arrowTypeInfo, all.first(fixed),
                                               properties.argumentTypes, properties.flows);
  // Marked present even when no varying argument is left.
  result.varyingParameters = _mk_VaryingParametersDescr(properties.callingConvention(), all.subspan(fixed));
  return result;
}

call_Attributes _mk_CallAttributes(const eTypeExpression* calledType, eList<eTerm> arguments,
                                   const eTypeExpression* actualReturnType) {
  return _mk_CallAttributesByProperties(_getCalledTypeProperties(calledType), arguments, actualReturnType);
}

// Only cc_ravave against another convention is incomparable; cc_c and cc_stdcall match here
// although their stack flags differ.
bool is_IncomparableCallingConventionsForMatch(eCallingConvention a, eCallingConvention b) {
  return (a == cc::cc_ravave) != (b == cc::cc_ravave);
}

} // namespace cvx::compiler::Generation::genTools
