// Conversion terms (not coded yet: each reports c998 at its position).
#include "cvxc/Generation/CodesGeneration/CodeSchemas/conversionCodeSchemas.h"

#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaFamilies.h"
#include "cvxcgen/backend/viCode.h"

namespace cvx::compiler::Generation::conversionCodeSchemas {

void code_ConvertToUnsigned(const eTree::eTerm* term, schemaParameter&) {
  notImplementedSchema(term, u"checked conversion to unsigned");
  cgen::VI_Code_Constant(cgen::VI_MkCVal_DWord(0)); // keeps the value stack balanced
}

void code_ConversionOperation(const eTree::eTerm* term, schemaParameter&) {
  notImplementedSchema(term);
}

} // namespace cvx::compiler::Generation::conversionCodeSchemas
