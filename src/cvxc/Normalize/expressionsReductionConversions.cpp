// Conversions in the reducer. A conversion that changes nothing is dropped: an explicit one that
// the writer could have left out is c656, once; a typed constant that fits, or a conversion
// between integer and the native integer of the target when the two are the same there, goes
// silently. A boxed source is never dropped. An unchecked conversion of an integral constant is
// evaluated at compile time; one of a boxed variable of a functorless domain is the variable.
#include "cvxc/Normalize/expressionsReduction.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/calculate/calculate.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eConversions.h"
#include "cvxc/eTree/eTools/eLiteralRanges.h"
#include "cvxc/eTree/eTools/eSharedReports.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeAnswers.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eTools/eTypeKinds.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxc/eTree/eTreeMake.h"

#include <array>
#include <cstdint>

namespace cvx::compiler {

namespace {

using eTypeTools::typeKind;
using numericProperties = eDomainInfo::numericProperties;

struct noEffect {
  bool holds;
  bool report;
};

// Conversions between the native integers and the fixed-size ones that are the same type on the
// target: integer and the native integer where those are of one size, integer64 where not.
bool conversionHasNoEffect_byKind(typeKind target, typeKind source, bool nativeIsInteger) {
  auto pair = [&](typeKind a, typeKind b) {
    return (target == a && source == b) || (target == b && source == a);
  };
  if (pair(typeKind::integernativekind, typeKind::integerkind) ||
      pair(typeKind::unsignednativekind, typeKind::unsignedkind))
    return nativeIsInteger;
  if (pair(typeKind::integernativekind, typeKind::integer64kind) ||
      pair(typeKind::unsignednativekind, typeKind::unsigned64kind))
    return !nativeIsInteger;
  return false;
}

bool isBaseRealOrReal32Type(const eTypeExpression* type) {
  const std::optional<typeKind> kind = eTypeTools::_isBasicType(type);
  return kind == typeKind::realkind || kind == typeKind::real32kind;
}

noEffect conversionHasNoEffect_eLiteral(const eTypeExpression* target, const eTypeExpression* source,
                                        const eLiteral* literal) {
  const auto numeric = eTypeTools::tryGetNumericTypeProperties(target);
  if (!numeric) return {false, false};
  const numericProperties& properties = *numeric->properties;
  if (!eTypeTools::isInRange_NumericProperties(numeric->unifyKind, properties, literal))
    return {false, false};
  if (is<eLiteral::integral>(literal)) {
    if (properties.kind != numericProperties::Kind::integralproperties) return {false, false};
    return {true, eTypeTools::is_AnyIntegerUnsignedLiteral(source)};
  }
  if (is<eLiteral::float_>(literal)) {
    if (properties.kind != numericProperties::Kind::floatproperties) return {false, false};
    if (properties.sizeInBytes == 4 && eTypeTools::isFloatType_withSizeGreaterThanDWORD(source))
      return {true, false};
    return {true, isBaseRealOrReal32Type(source)};
  }
  return {false, false};
}

noEffect conversionHasNoEffect_eTerm(const eTypeExpression* target, const eTypeExpression* source,
                                     const eTerm* operand) {
  if (eTypeTools::is_BoxedType(source)) return {false, false};
  if (eTypeTools::isSuperfluousConversion(source, target, operand)) return {true, true};
  if (is<eTerm::constant>(operand))
    return conversionHasNoEffect_eLiteral(target, source, as<eTerm::constant>(operand).literal);
  if (eTypeTools::_getTypeSize_InMemory(source) != eTypeTools::_getTypeSize_InMemory(target))
    return {false, false};
  return {conversionHasNoEffect_byKind(eTypeTools::_getTypeKind(target), eTypeTools::_getTypeKind(source),
                                       compilerState::target().isNativeIntegerSameAsInteger()),
          false};
}

// Two types that give a constant the same answers: one node, or two names resolved to one domain
// (each written name is a node of its own, and the type queries read a name's domain only).
bool sameForConstants(const eTypeExpression* a, const eTypeExpression* b) {
  if (a == b) return true;
  if (!a || !is<eTypeExpression::typename_>(a) || !is<eTypeExpression::typename_>(b)) return false;
  const eTypeNameInfo* x = as<eTypeExpression::typename_>(a).name->info;
  const eTypeNameInfo* y = as<eTypeExpression::typename_>(b).name->info;
  return x && y && x->isDeclared() && y->isDeclared() && x->domainInfo() == y->domainInfo();
}

// The variable that an unchecked conversion can stand for: the operand is an application to one
// argument, a boxed variable read in an unboxed context, and the source is a functorless domain
// (its values are their own representation). nullptr when the rule does not apply.
const eTerm* unboxedVariableOfFunctorlessDomain(const eTypeExpression* source, const eTerm* operand) {
  const eDomainInfo* domain = eTypeTools::_tryGetTypeBaseDomainInfo(source);
  if (!domain || !domain->isFunctorless() || !is<eTerm::termapplication>(operand)) return nullptr;
  const eList<eTerm> arguments = as<eTerm::termapplication>(operand).arguments;
  if (arguments.size() != 1 || !is<eTerm::location>(arguments[0])) return nullptr;
  const auto& argument = as<eTerm::location>(arguments[0]);
  const eTypeExpression* type = argument.info->_tryGetType();
  const eTypeExpression* context = argument.info->_tryGetContextType();
  if (!type || !eTypeTools::is_BoxedType(type) || (context && eTypeTools::is_BoxedType(context)) ||
      !eTools::is_VariableLocation(argument.where))
    return nullptr;
  return arguments[0];
}

} // namespace

// A constant that would need an implicit conversion is made in its context type when it fits.
const eTerm* expressionsReduction::_visit_constant(eTermInfo* info, const eLiteral* literal) {
  const eTerm* rebuilt = eTermRewriterSupport::_visit_constant(info, literal);
  if (!is<eTerm::constant>(rebuilt)) return rebuilt;
  eTermInfo* constantInfo = as<eTerm::constant>(rebuilt).info;
  const eTypeExpression* type = constantInfo->_tryGetType();
  const eTypeExpression* context = constantInfo->_tryGetContextType();
  if (!type || !context) return rebuilt;
  const eTypeExpression* effective = eTools::_getEffectiveType(context);
  const constantTyping& typing = constantTypingOf(type, effective);
  if (typing.boxed || !typing.conversionNeeded) return rebuilt;
  // The conversion is superfluous when the literal fits the numeric context, or when either type
  // is an inline type.
  const bool superfluous = typing.numeric ? eTypeTools::isInRange_IfSameNumericProperties(
                                                typing.numeric->unifyKind, *typing.numeric->properties,
                                                as<eTerm::constant>(rebuilt).literal)
                                          : typing.inlined;
  if (superfluous)
    constantInfo->resetType(typing.unboxes ? eTypeTools::_tryGetOriginalBoxedType(effective) : effective);
  return rebuilt;
}

namespace {

// What a type is to a constant: the domain a declared name resolves to (marked, so that it is never
// taken for a type node), or the type itself. Two types are sameForConstants when these agree.
std::uintptr_t identityForConstants(const eTypeExpression* type) {
  if (type && is<eTypeExpression::typename_>(type)) {
    const eTypeNameInfo* info = as<eTypeExpression::typename_>(type).name->info;
    if (info && info->isDeclared()) return reinterpret_cast<std::uintptr_t>(info->domainInfo()) | 1u;
  }
  return reinterpret_cast<std::uintptr_t>(type);
}

} // namespace

// The typings of the pairs met in the clauses before: a program's constants come in few pairs.
// They hold while the types stay as they are (the generation of the type queries' answers; nothing
// is kept while it is 0).
struct expressionsReduction::rememberedTyping {
  std::uintptr_t type = 0;
  std::uintptr_t context = 0;
  std::uint64_t generation = 0;
  constantTyping typing;
};

expressionsReduction::rememberedTyping& expressionsReduction::rememberedTypingOf(std::uintptr_t type,
                                                                                 std::uintptr_t context) {
  static std::array<rememberedTyping, 64> remembered;
  const std::uint64_t mixed = (type ^ context * 0x9e3779b97f4a7c15ull) * 0x9e3779b97f4a7c15ull;
  return remembered[mixed >> 58];
}

// Constants of a clause come in few pairs of type and context type, mostly one after the other:
// the answers for the pair asked last are kept (types do not change while a clause is reduced),
// and those of the pairs of the clauses before while the types are settled.
const expressionsReduction::constantTyping&
expressionsReduction::constantTypingOf(const eTypeExpression* type, const eTypeExpression* context) {
  if (sameForConstants(lastconstanttyping_.type, type) &&
      sameForConstants(lastconstanttyping_.context, context))
    return lastconstanttyping_;
  const std::uint64_t generation = typeAnswers::currentGeneration();
  const std::uintptr_t typeIdentity = identityForConstants(type);
  const std::uintptr_t contextIdentity = identityForConstants(context);
  rememberedTyping& remembered = rememberedTypingOf(typeIdentity, contextIdentity);
  if (generation && remembered.generation == generation && remembered.type == typeIdentity &&
      remembered.context == contextIdentity) {
    lastconstanttyping_ = remembered.typing;
    lastconstanttyping_.type = type;
    lastconstanttyping_.context = context;
    return lastconstanttyping_;
  }
  constantTyping typing;
  typing.type = type;
  typing.context = context;
  typing.boxed = eTypeTools::is_BoxedType(type);
  if (!typing.boxed) {
    const eTypeExpression* unboxed = eTypeTools::_tryGetOriginalBoxedType(context);
    const eTypeExpression* target = unboxed ? unboxed : context;
    typing.unboxes = unboxed != nullptr;
    typing.conversionNeeded = eTypeTools::isConversionNeeded(type, target);
    if (typing.conversionNeeded) {
      typing.numeric = eTypeTools::tryGetNumericTypeProperties(target);
      typing.inlined = !typing.numeric && (eTypeTools::tryGetInlinedTypeInfo(type).has_value() ||
                                           eTypeTools::tryGetInlinedTypeInfo(target).has_value());
    }
  }
  lastconstanttyping_ = typing;
  if (generation) remembered = {typeIdentity, contextIdentity, generation, typing};
  return lastconstanttyping_;
}

const eTerm* expressionsReduction::_visit_conversionOperation(eConversionInfo* info,
                                                              const eTypeExpression* type,
                                                              const eTerm* term) {
  checkOnUse_typeExpression(type);
  return _visit_conversionOperation_Calculate(
      eTermRewriterSupport::_visit_conversionOperation(info, type, term));
}

const eTerm* expressionsReduction::_visit_conversionOperation_Calculate(const eTerm* term) {
  if (!is<eTerm::conversionoperation>(term)) return term;
  const auto& conversion = as<eTerm::conversionoperation>(term);
  if (state_.currentreducemode == reduceMode::rm_simplification && !clause_.isCloned())
    checkSuspiciousConversion(*conversion.info, conversion.type, conversion.term);
  // A closure's parts keep their conversions: dropping one would give its operand, shared with the
  // lifted clause, the conversion's type there too.
  if (state_.closurepartsagain) return term;
  const eTypeExpression* context = conversion.info->_tryGetContextType();
  eFormulaInfo* operandInfo = eTools::_tryGetTermInfo(conversion.term);
  const eTypeExpression* operandContext = operandInfo ? operandInfo->_tryGetContextType() : nullptr;
  if (!context || !operandContext) return term;
  const eTypeExpression* source = eTools::_getEffectiveType(operandContext);
  const noEffect test = conversionHasNoEffect_eTerm(conversion.type, source, conversion.term);
  if (test.holds) {
    operandInfo->resetType(conversion.type);
    operandInfo->resetContextType(context);
    if (test.report && !clause_.isCloned() && state_.diagnostics_isenabled)
      eTools::reportSuperfluousConversion(*conversion.info, conversion.type, source);
    return conversion.term;
  }
  if (conversion.info->getConversionKind() != conversionKind::ck_unchecked) return term;
  if (const eTerm* variable = unboxedVariableOfFunctorlessDomain(source, conversion.term)) {
    eFormulaInfo* variableInfo = eTools::_tryGetTermInfo(variable);
    variableInfo->resetType(conversion.type);
    variableInfo->resetContextType(context);
    return variable;
  }
  // An unchecked conversion of an integral constant to a type that is not floating-point.
  if (!is<eTerm::constant>(conversion.term) ||
      !is<eLiteral::integral>(as<eTerm::constant>(conversion.term).literal) ||
      !eTypeTools::is_IntegralType(source) || eTypeTools::is_FloatingPointType(conversion.type))
    return term;
  const eTerm* result = conversion.term;
  if (eTypeTools::is_IntegralType(conversion.type)) {
    const calculate::termValue value = calculate::_calculateTerm_Silent(term);
    if (value.kind == calculate::termValue::Kind::value && is<eTerm::constant>(value.term))
      result = value.term;
  }
  if (eFormulaInfo* resultInfo = eTools::_tryGetTermInfo(result)) {
    resultInfo->convertedValueKindOpt(conversionKind::ck_unchecked);
    resultInfo->resetType(conversion.type);
    resultInfo->resetContextType(context);
  }
  return result;
}

} // namespace cvx::compiler
