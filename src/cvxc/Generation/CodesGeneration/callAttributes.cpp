// The properties of the calling conventions and the shape of a called arrow type: which way the
// arguments are pushed, who removes them, how many bytes they take on the stack and where a thunk
// finds THIS.
#include "cvxc/Generation/CodesGeneration/genTools.h"
#include "cvxc/compiler/Support/messageMgr/messageMgr.h"
#include "cvxc/compiler/compilerState/compilerState.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeTools.h"

namespace cvx::compiler::Generation::genTools {

using namespace eTree;
using cc = eCallingConvention;

namespace {
// One row per convention, in the order of eCallingConvention.
struct conventionProperties {
  bool reverseArgs, adjustEsp, adjustStackOnReturn, ellipsisBlock;
};
constexpr conventionProperties conventionTable[] = {
    /* cc_ravave  */ {false, false, false, true},
    /* cc_c       */ {true, true, false, false},
    /* cc_stdcall */ {true, false, true, true},
    /* cc_apicall */ {true, false, true, true},
    /* cc_nocall  */ {false, false, false, false},
};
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
bool _getByValueCheckFlag(cc convention) {
  return eTools::isForeignLanguage(convention);
}

eCallingConvention calledTypeProperties::callingConvention() const {
  return arrowTypeInfo->_getCallingConvention();
}
bool calledTypeProperties::hasEllipsis() const {
  return is<eEllipsisType::ellipsis>(ellipsis);
}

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

std::uint32_t _getArgumentsSizeInStack(const calledTypeProperties& properties) {
  std::uint32_t size = eTypeTools::_getParametersSize(properties.argumentTypes, properties.flows,
                                                      _getByValueCheckFlag(properties.callingConvention()));
  if (properties.hasEllipsis()) size += compilerState::target().addressSizeInBytes();
  return size;
}

std::int32_t _getThisFrameOffsetForThunk(ePredicateInfo* predicate) {
  calledTypeProperties properties = _getCalledTypeProperties(predicate->_getMayBeNormalizedType());
  std::int32_t addressSize = static_cast<std::int32_t>(compilerState::target().addressSizeInBytes());
  if (properties.callingConvention() == cc::cc_ravave)
    return static_cast<std::int32_t>(_getArgumentsSizeInStack(properties)) - addressSize;
  return addressSize;
}

} // namespace cvx::compiler::Generation::genTools
