// Stand-in for the control schema family until it exists: it hands the calls of the specially
// handled operators to the operation schemas, codes the calls of first programs (class
// predicates, in the compiled convention and the foreign ones, with input arguments only and
// without a result) and records c998 for every other term, so that no object file is written and
// never wrong code.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/operationCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaFamilies.h"
#include "cvxc/Generation/CodesGeneration/genTools.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/viCode.h"

namespace cvx::compiler::Generation {

namespace {

using namespace eTree;
using cgen::TReferedEntity;

void notImplemented(const eTerm* term, std::u16string_view what) {
  notImplementedSchema(term, what);
}

bool isIntegralConstant(const eTerm* term) {
  return is<eTerm::constant>(term) && is<eLiteral::integral>(as<eTerm::constant>(term).literal);
}
bool isArgumentLocation(const eTerm* term) {
  return is<eTerm::location>(term) && is<eLocation::argument>(as<eTerm::location>(term).where);
}

// Loads an integral constant or an argument location of the type onto the operand stack; any
// other argument through the core's schemas (compound terms, variables).
void loadValue(const eTerm* value, const eTypeExpression* type, schemaParameter& parameter) {
  const genTools::basisType* basis = genTools::_getBasisType_eTypeExpression(type);
  if (isIntegralConstant(value))
    cgen::VI_Code_Constant(virType::_mk_CVal_CompileTimeInt(
        as<eLiteral::integral>(as<eTerm::constant>(value).literal).value.value, basis));
  else if (isArgumentLocation(value))
    virType::code_Variable(basis, as<eTerm::location>(value).where);
  else
    basicCodeSchemas::_code_Term(value, parameter);
}

// A call of a class predicate with input arguments that are integral constants or argument
// locations; false (with c998 recorded) for any other call.
bool codeCall(const eTerm* term, schemaParameter& parameter) {
  const auto& application = as<eTerm::termapplication>(term);
  const eMemberDeclaration* member = eTools::_tryGetMemberDeclaration_eTerm(application.applied);
  if (!member || !is<eMemberDeclaration::predicate>(member) ||
      as<eMemberDeclaration::predicate>(member).memberKind != eMemberKind::classmember) {
    notImplemented(term, u"call of other than a class predicate");
    return false;
  }
  genTools::calledTypeProperties properties =
      genTools::_getCalledTypeProperties(eTools::_getPredicateInfo(member)->_getMayBeNormalizedType());
  if (properties.hasEllipsis() || !is<eTypeExpression::notypeexpression>(properties.returnType) ||
      application.arguments.size() != properties.argumentTypes.size()) {
    notImplemented(term, u"call with varying arguments or a result");
    return false;
  }
  for (std::uint32_t i = 0; i < application.arguments.size(); ++i)
    if (!is<eFlow::input>(properties.flows[i])) {
      notImplemented(term, u"call with an output argument");
      return false;
    }
  eCallingConvention convention = properties.callingConvention();
  cgen::viCursor at = virType::viCursorOf(eTools::_getCursor_eTerm(term));
  cgen::LocalLabel* returnPoint = nullptr;
  if (convention == eCallingConvention::cc_ravave) {
    returnPoint = cgen::GEN_CreateLocalLabel();
    cgen::VI_Code_StartCall(returnPoint, at);
  }
  std::uint32_t count = application.arguments.size();
  bool reversed = genTools::language_with_reverse_args(convention);
  for (std::uint32_t k = 0; k < count; ++k) {
    std::uint32_t i = reversed ? count - 1 - k : k;
    loadValue(application.arguments[i], properties.argumentTypes[i], parameter);
    cgen::VI_Code_PusParm(genTools::_getBasisType_eTypeExpression(properties.argumentTypes[i]));
  }
  // A compiled predicate is entered by a jump and comes back to the return point; a foreign one is
  // called and keeps the registers that C functions keep.
  TReferedEntity* callee = eTools::_getPredicateInfo(member)->gen_GetReferedEntity();
  if (returnPoint) {
    cgen::VI_Code_Call(callee, at);
    cgen::VI_Code_LabelDef(returnPoint);
  } else {
    cgen::VI_Code_CallRunTimeExtended_cursor(callee, cgen::virType::saveRegistersMode::srm_exceptsavedbyc,
                                             at);
  }
  if (genTools::language_with_adjust_esp(convention))
    cgen::VI_Code_AdjustESP_AbsoluteValue(genTools::_getArgumentsSizeInStack(properties));
  return true;
}

class controlStandIn final : public schemaFamily {
public:
  basicTypes::continuedMode code_Term(const eTerm* term, schemaParameter& parameter) override {
    if (operationCodeSchemas::_tryCode_OperatorCall(term, parameter))
      return basicTypes::continuedMode::cm_continued;
    if (is<eTerm::termapplication>(term))
      codeCall(term, parameter);
    else
      notImplementedSchema(term);
    return basicTypes::continuedMode::cm_continued;
  }
};

} // namespace

schemaFamily& controlSchemasStandIn() {
  static controlStandIn instance;
  return instance;
}

} // namespace cvx::compiler::Generation
