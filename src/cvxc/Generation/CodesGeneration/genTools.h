// genTools: the questions that clause generation and the code schemas ask about values and calls.
// Basis types: the machine form (a row of the back end's basis-type table) of a type, a term, a
// literal or a location, and eight fixed rows kept ready for the phase. Calls: the properties of
// the five calling conventions, the called-type properties of an arrow type, the size of the
// arguments on the stack and the offset at which a thunk finds THIS. Nothing here emits code.
#pragma once

#include "cvxc/Generation/backendTypes.h"
#include "cvxc/eTree/eTools/eTypeAnswers.h"
#include "cvxc/eTree/eTree.h"
#include "cvxcgen/backend/basisType.h"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace cvx::compiler::Generation::genTools {

using basisType = cgen::basisType_interface;

// --- Basis types -----------------------------------------------------------------------------
// Fills the cached rows; called at the start of every code-generation phase.
void initiate();
// The cached rows: null until `initiate` has run.
const basisType* _getBasisType_Float8();
const basisType* _getBasisType_Real4();
const basisType* _getBasisType_Int64();
const basisType* _getBasisType_Address();
const basisType* _getBasisType_DWord();
const basisType* _getBasisType_Word();
const basisType* _getBasisType_Byte();
const basisType* _getBasisType_Functor();
const basisType* _getBasisType_ErroneousValue();
// Asked anew on every call.
const basisType* _getBasisType_Binary();

// Rows by their properties: an integral row of 8, 16, 32 or 64 bits, a real row of 32 or 64
// bits; any other size is an internal error.
const basisType* _createBasisType__Integral(std::uint32_t bits, bool isSigned);
const basisType* _createBasisType__Real(std::uint32_t bits);
const basisType* _createBasisType__Char();
const basisType* _createBasisType__String();
const basisType* _createBasisType__String8();

// The basis type of a type expression; one without a machine form (notypeexpression, an
// integral type whose size or lower bound is not a constant) is an internal error at its cursor.
// Asked for nearly every operand coded: a remembered answer is found inline.
namespace detail {
extern eTree::typeAnswers::memo<const basisType*> basisTypesOfTypes;
const basisType* computeBasisType_eTypeExpression(const eTree::eTypeExpression* type);
} // namespace detail
inline const basisType* _getBasisType_eTypeExpression(const eTree::eTypeExpression* type) {
  return detail::basisTypesOfTypes(type, [type] { return detail::computeBasisType_eTypeExpression(type); });
}
const basisType* _getBasisType_typeName(const eTree::eTypeName* name);
const basisType* _getBasisType_tdKind(runtime::TypeKind kind);
const basisType* _getBasisType_eTerm(const eTree::eTerm* term);
const basisType* _getBasisType_eLiteral(eTree::eTermInfo* info, const eTree::eLiteral* literal);
const basisType* _getBasisType_eLocation(const eTree::eLocation* location);

// --- Calling conventions and call shapes ------------------------------------------------------
// Arguments pushed last to first: cc_c, cc_stdcall, cc_apicall.
bool language_with_reverse_args(eTree::eCallingConvention convention);
// The caller removes the arguments: cc_c.
bool language_with_adjust_esp(eTree::eCallingConvention convention);
// The callee removes its arguments on return: cc_stdcall, cc_apicall.
bool language_with_adjust_stackOnReturn(eTree::eCallingConvention convention);
// Varying arguments may travel in an ellipsis block: cc_ravave, cc_stdcall, cc_apicall.
bool is_LanguageSupportsEllipsisBlock(eTree::eCallingConvention convention);
// True for the foreign conventions, whose by-value parameters are passed by value.
bool _getByValueCheckFlag(eTree::eCallingConvention convention);

// The shape of a called arrow type.
struct calledTypeProperties {
  eTree::eList<eTree::eTypeExpression> argumentTypes;
  const eTree::eEllipsisType* ellipsis;
  const eTree::eTypeExpression* returnType; // notypeexpression for a predicate
  eTree::eList<eTree::eFlow> flows;
  eTree::eArrowTypeInfo* arrowTypeInfo;

  eTree::eCallingConvention callingConvention() const;
  bool hasEllipsis() const;
};
// The type must be an arrow type; anything else is an internal error at its cursor.
calledTypeProperties _getCalledTypeProperties(const eTree::eTypeExpression* type);
// Bytes of the parameters on the machine stack, plus one address for the ellipsis block pointer.
std::uint32_t _getArgumentsSizeInStack(const calledTypeProperties& properties);
// The displacement from esp at a thunk's entry of the word that holds THIS.
std::int32_t _getThisFrameOffsetForThunk(eTree::ePredicateInfo* predicate);

// One fixed parameter of a call.
struct parameterDescr {
  const eTree::eTerm* argument;
  const eTree::eTypeExpression* type;
  const eTree::eFlow* flow;
};
// The varying parameters of a call, in push order; `present` is false when the called type has no
// ellipsis. With an ellipsis block the type-library terms of the values are given as well.
struct varyingParametersDescr {
  bool present = false;
  std::vector<const eTree::eTerm*> values;
  std::vector<const eTree::eTypeExpression*> types;
  std::vector<const eTree::eTerm*> typeLibraries;
};
struct call_Attributes {
  eTree::eArrowTypeInfo* arrowTypeInfo;
  const eTree::eTypeExpression* returnType;
  std::vector<parameterDescr> fixedParameters; // in push order
  varyingParametersDescr varyingParameters;
};
// The call of `calledType` (an arrow type) with the argument terms; an actual return type of
// notypeexpression falls back to the declared one.
call_Attributes _mk_CallAttributes(const eTree::eTypeExpression* calledType,
                                   eTree::eList<eTree::eTerm> arguments,
                                   const eTree::eTypeExpression* actualReturnType);
call_Attributes _mk_CallAttributesByProperties(const calledTypeProperties& properties,
                                               eTree::eList<eTree::eTerm> arguments,
                                               const eTree::eTypeExpression* actualReturnType);
const eTree::eTypeExpression* _getActualReturnType(const eTree::eTypeExpression* declared,
                                                   const eTree::eTypeExpression* actual);
// Declaration order, reversed for the conventions that push last to first; lists out of step are
// an internal error naming the first surplus argument or type.
std::vector<parameterDescr> _mk_FixedParameters(eTree::eArrowTypeInfo* arrowTypeInfo,
                                                std::span<const eTree::eTerm* const> arguments,
                                                eTree::eList<eTree::eTypeExpression> types,
                                                eTree::eList<eTree::eFlow> flows);
varyingParametersDescr _mk_VaryingParametersDescr(eTree::eCallingConvention convention,
                                                  std::span<const eTree::eTerm* const> varying);
// Values and their type-library terms from (library, value, library, value, ...), the order in
// which the normalisation of calls puts each varying argument's library before it; an odd count
// is an internal error.
std::pair<std::vector<const eTree::eTerm*>, std::vector<const eTree::eTerm*>>
separateVaryingParameters(std::span<const eTree::eTerm* const> terms);
// A location that is the ellipsis, or a variable of the ellipsis type.
bool is_EllipsisTerm(const eTree::eTerm* term);
// False exactly for one single ellipsis term (the caller passes its own ellipsis on).
bool is_ParametersViaEllipsisBlock(std::span<const eTree::eTerm* const> varying);
bool is_UsingOfEllipsisBlock(eTree::eCallingConvention convention,
                             std::span<const eTree::eTerm* const> varying);
// Exactly one of the two is cc_ravave.
bool is_IncomparableCallingConventionsForMatch(eTree::eCallingConvention a, eTree::eCallingConvention b);

// --- Predicate values and virtual calls --------------------------------------------------------
// A predicate value named by a literal: a predicate or constructor, or a fact variable that holds
// a predicate value; `object` is the literal's object part (noterm when none).
struct ppDescr {
  eTree::eTermInfo* info = nullptr;
  const eTree::eTerm* object = nullptr;
  const eTree::eMemberDeclaration* predicate = nullptr; // a predicate or constructor, or null
  eTree::eFactInfo* factVariable = nullptr;             // when the value is a fact variable's
};

// The object a virtual call goes through and the table entry it uses.
struct virtCall_Attributes {
  const eTree::eTerm* object; // null: This of the clause
  std::int32_t tableOffset;   // byte offset in the object of the virtual table's address
  std::uint32_t slot;         // entry in the table, from 0
};

// The code a direct call of the member reaches from a clause of `implementation`: an interface
// predicate's implementation in the class, or the free thunk into the inherited class that
// provides it (also for a constructor of an inherited class); otherwise the member's own entry.
cgen::TReferedEntity* _getCalledEntityActualRE(const eTree::eMemberDeclaration* member,
                                               const eTree::eTerm* called,
                                               eTree::eClassImplementation* implementation);

// The predicate whose code a clause of the member is: the class's own copy of an interface
// predicate it implements (named after the class, the name its virtual tables refer to), otherwise
// the member's.
eTree::ePredicateInfo* _getActualPredicateInfoForClause(const eTree::eMemberDeclaration* member,
                                                        eTree::eClassImplementation* implementation);

// The table entry a call of the member goes through; nullopt for a direct call. A call through
// the class's own table is c998 for a class without object data (no table is laid out for it).
std::optional<virtCall_Attributes> _tryGetVirtCallAttributes(const eTree::eMemberDeclaration* member,
                                                             const eTree::eTerm* called,
                                                             eTree::eClassImplementation* implementation);
// The same for the member selected on the object term (`info` is the selection's).
std::optional<virtCall_Attributes>
_tryGetVirtCallAttributes_OnObject(const eTree::eMemberDeclaration* member, const eTree::eTermInfo* info,
                                   const eTree::eTerm* object, eTree::eClassImplementation* implementation);

} // namespace cvx::compiler::Generation::genTools
