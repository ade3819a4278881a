// The conversion schemas: a conversion term chooses its schema by its kind and its source and
// target types. Numeric conversions are checked by the run time's conversion routines, which read
// the bounds of both domains from their type descriptors and raise the range error r302; where the
// source's range lies within the target's, no code is needed. Each schema leaves the converted
// value on the value stack.
#pragma once

#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsRoutines.h"
#include "cvxc/Generation/ObjectFile/runTimeRoutineTable.h"
#include "cvxc/eTree/eTree.h"

#include <cstdint>
#include <optional>

namespace cvx::compiler::Generation {
class schemaParameter;
}

namespace cvx::compiler::Generation::conversionCodeSchemas {

// A conversion term.
void code_ConversionOperation(const eTree::eTerm* term, schemaParameter& parameter);

// --- Numbers ------------------------------------------------------------------------------------
void code_NumericConvert(const eTree::eConversionInfo* info, const eTree::eTypeExpression* target,
                         const eTree::eTypeExpression* source, const eTree::eTerm* operand,
                         schemaParameter& parameter);
// The operand and a call of the typed run-time conversion of the two numeric types.
// A checked integral conversion coded inline (no check, or inline range tests); false with
// nothing emitted where it needs the run time's conversion.
bool tryCodeInlineNumericConvert(const eTree::eConversionInfo* info, const eTree::eTypeExpression* target,
                                 const eTree::eTypeExpression* source, const eTree::eTerm* operand,
                                 schemaParameter& parameter);
// Checked and unchecked conversions with an inline type on either side.
void code_ConvertToOrFromInlineType(const eTree::eTypeExpression* target,
                                    const eTree::eTypeExpression* source, const eTree::eTerm* operand,
                                    schemaParameter& parameter);
void code_UncheckedConvertInlineType(const eTree::eTypeExpression* target,
                                     const eTree::eTypeExpression* source, const eTree::eTerm* operand,
                                     schemaParameter& parameter);
void code_RunTimeNumericConversionCall(const basicTypes::cursor& position,
                                       const eTree::eTypeExpression* target,
                                       const eTree::eTypeExpression* source, const eTree::eTerm* operand,
                                       schemaParameter& parameter);
// One call of the run time's universal conversion, which checks the value against the target's
// range and raises r302 outside it: `resultAddress` pushes where the result goes, `value` the
// source's value.
void code_UniversalNumericConvertCall(const basicTypes::cursor& position,
                                      const eTree::eTypeExpression* target,
                                      const eTree::eTypeExpression* source,
                                      const csTools::routineArgument& resultAddress,
                                      const csTools::routineArgument& value);
// The value of a signed integral term converted to `unsigned` with the range check, on the stack
// top (the exponent of an integral power).
void code_ConvertToUnsigned(const eTree::eTerm* term, schemaParameter& parameter);
// The address of the type descriptor of the type's base domain, on the stack top.
void code_PushTypeDescriptorValue(const eTree::eTypeExpression* type);
// 4 or 8: the bytes of a temporary that receives a value of the type.
std::uint32_t _getTempVariableAlignedSize(const eTree::eTypeExpression* type);
// The typed conversion routine of a source and a target kind; none for a pair without one.
std::optional<runTimeFunctionKind> numericConversionRoutineOf(bool sourceIsReal, bool sourceIsSigned,
                                                              bool targetIsReal, bool targetIsSigned);

// The checked conversion of a value that is neither polymorphic nor of the universal type.
void code_Convert(const eTree::eConversionInfo* info, const eTree::eTypeExpression* target,
                  const eTree::eTypeExpression* source, const eTree::eTerm* operand,
                  schemaParameter& parameter);

// --- Objects (conversionCodeSchemasObjects.cpp) ---------------------------------------------------
// An object reference of the source scope's object type converted to the target interface.
void code_ObjectConvert(const eTree::eConversionInfo* info, eTree::eInterfaceDefinition* target,
                        eTree::eScope* source, const eTree::eTerm* operand, schemaParameter& parameter);
// A written conversion to a super-interface that the implicit one makes superfluous: the
// reference of the target's view (the operand alone for an interface on the source's first branch).
void code_SuperfluousObjectConvert(const eTree::eConversionInfo* info, eTree::eInterfaceDefinition* target,
                                   eTree::eScope* source, const eTree::eTerm* operand,
                                   schemaParameter& parameter);
// Through the run time: the first-branch, checked or try routine.
void code_ConvertInterface2Interface(const eTree::eConversionInfo* info, eTree::eInterfaceDefinition* target,
                                     eTree::eInterfaceDefinition* source, const eTree::eTerm* operand,
                                     schemaParameter& parameter);
runTimeFunctionKind _getObjectConversionRoutineKind(eTree::eInterfaceDefinition* target,
                                                    eTree::eInterfaceDefinition* source,
                                                    const eTree::eConversionInfo* info);
// An object conversion of a polymorphic type whose outcome does not depend on its type arguments;
// false, with nothing emitted, for one that does.
bool tryCodeObjectConversion_asNotPolymorphic(const eTree::eConversionInfo* info,
                                              eTree::eInterfaceDefinition* target,
                                              const eTree::eTypeExpression* targetType, eTree::eScope* source,
                                              const eTree::eTypeExpression* sourceType,
                                              const eTree::eTerm* operand, schemaParameter& parameter);

// --- Polymorphic types (conversionCodeSchemasGeneral.cpp) -----------------------------------------
void code_ConversionOperation_polymorphicTypes(const eTree::eConversionInfo* info,
                                               const eTree::eTypeExpression* target,
                                               const eTree::eTypeExpression* source,
                                               const eTree::eTerm* operand, schemaParameter& parameter);
// One call of the run time's general conversion with both type libraries; an unboxed source wider
// than a word is passed by the address of a copy.
void code_GeneralConvert(const eTree::eConversionInfo* info, const eTree::eTypeExpression* target,
                         const eTree::eTypeExpression* source, const eTree::eTerm* operand,
                         schemaParameter& parameter);
// A type variable or a box: its values are references.
bool _get_isBoxedType(const eTree::eTypeExpression* type);
// 1: the result is a reference; 2: the result is a value; 3: both the value and the result are references.
std::uint32_t _getBoxingMode_generalConvert(bool targetBoxed, bool sourceBoxed);

// --- Try, unchecked and the rest ------------------------------------------------------------------
// A try-conversion: fails where the checked conversion would raise its error.
void code_TryConvert(const eTree::eConversionInfo* info, const eTree::eTypeExpression* target,
                     const eTree::eTypeExpression* source, const eTree::eTerm* operand,
                     schemaParameter& parameter);
void code_UncheckedConvert(const eTree::eConversionInfo* info, const eTree::eTypeExpression* target,
                           const eTree::eTypeExpression* source, const eTree::eTerm* operand,
                           schemaParameter& parameter);
void code_NoConversion(const eTree::eTerm* operand, schemaParameter& parameter);
// The is-error flag of the conversion's kind: 2 (raise) when checked, 1 (fail) otherwise.
void code_IsErrorFlagValue(const eTree::eConversionInfo* info);

} // namespace cvx::compiler::Generation::conversionCodeSchemas
