// Named constants where a program uses their names: a value that can lie in read-only data is laid
// there once per unit and used through its address (loaded from it when the type is held by
// value); any other value is coded as if it were written at the place of use.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsConstants.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/termCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/genTools.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eTypeTools.h"

namespace cvx::compiler::Generation::termCodeSchemas {

using namespace eTree;

void verifyLiteralType_AsValueOfConstant(eTermInfo* literalInfo, const eTypeExpression* type) {
  if (!literalInfo->_tryGetType()) literalInfo->resetTypeAndContextType(type);
}

void code_ConstantValue_ReadOnlyData(eConstantInfo* constant, const eTypeExpression* type,
                                     const eTerm* value) {
  cgen::VI_Code_Constant(cgen::VI_MkCVal_ReferedEntityWithBasisType(
      runTimeData()._createConstant(constant, type, value), genTools::_getBasisType_Address()));
  if (eTypeTools::is_TypeRepresentedByValue(type))
    cgen::VI_Code_IndexContent(genTools::_getBasisType_eTypeExpression(type), 0);
}

void code_ConstantValue(eConstantInfo* constant, const eTypeExpression* type, const eTerm* value,
                        schemaParameter& parameter) {
  if (csTools::is_OkForReadOnlyData_eTerm(value))
    return code_ConstantValue_ReadOnlyData(constant, type, value);
  if (is<eTerm::constant>(value)) {
    verifyLiteralType_AsValueOfConstant(as<eTerm::constant>(value).info, type);
    return code_Literal(value, parameter);
  }
  basicCodeSchemas::_code_Term(value, parameter);
}

} // namespace cvx::compiler::Generation::termCodeSchemas
