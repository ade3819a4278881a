// Literals: numbers and characters as constants (with their source position while cursors are on),
// strings and symbols as read-only constants (copied to the heap, or interned, each time they are
// evaluated under READONLYTERM), and binaries with computed elements built on the heap:
//   an atomic block of n + 4 bytes; word 0 = n + 4; the binary is the block's address + 4;
//   element i stored as one byte at offset i.
// Native binaries are read-only constants; a predicate literal is a read-only class predicate value,
// a foreign predicate's entry address, or an object predicate value around its object (This when it
// names none).
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsConstants.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/namedTermCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/termCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/termPool.h"

#include <span>

namespace cvx::compiler::Generation::termCodeSchemas {

namespace {

using namespace eTree;
using rtf = runTimeFunctionKind;

// The context kind the kernel's memory profiler calls "Binary".
constexpr std::uint32_t binaryContextKind = 11;

// Looks only at the term's own kind: a character literal or an expression that would compute to a
// number is not integral here and makes code_BinaryLiteral build the whole binary on the heap.
bool isIntegralLiteral(const eTerm* term) {
  return is<eTerm::constant>(term) && is<eLiteral::integral>(as<eTerm::constant>(term).literal);
}

// The type expected by the context wins over the literal's own type, which is used only when there
// is no context type. The same text can therefore be coded as a symbol in one place and as a
// string in another.
bool isSymbolLiteral(eTermInfo* info) {
  const eTypeExpression* type = info->_tryGetContextType();
  return eTypeTools::is_SymbolType(eTools::_getEffectiveType(type ? type : info->_getType()));
}

void loadAddressOf(cgen::TReferedEntity* entity, const genTools::basisType* basis) {
  cgen::VI_Code_Constant(cgen::VI_MkCVal_ReferedEntityWithBasisType(entity, basis));
}

} // namespace

void stringInReadOnlyDataRE_2_StackTop(std::u16string_view text) {
  loadAddressOf(runTimeData()._createString(text), genTools::_createBasisType__String());
}

void code_StringInPersistentStorage(std::u16string_view text, bool isSymbol) {
  // The argument is handed over as a function that codes it, so the string's address is pushed as
  // part of coding the call and not before it.
  const std::function<void()> parameters[] = {[text] { stringInReadOnlyDataRE_2_StackTop(text); }};
  csTools::code_CallRoutine(isSymbol ? rtf::rtf_insertsymbol : rtf::rtf_copystringpersistentstorage,
                            parameters);
  // The basis type has to fit the routine chosen above and also what code_String gives without
  // READONLYTERM: Address for a symbol, String otherwise. Code that uses the value then sees the
  // same kind of word either way.
  cgen::VI_Code_GetReturnVal(isSymbol ? genTools::_getBasisType_Address()
                                      : genTools::_createBasisType__String());
}

void code_String(std::u16string_view text, bool isSymbol) {
  // This test comes before the symbol test because under READONLYTERM symbols too must go through
  // a run-time routine instead of a read-only constant.
  if (compilerState::isReadOnlyTerm()) return code_StringInPersistentStorage(text, isSymbol);
  if (isSymbol) return loadAddressOf(runTimeData()._createSymbol(text), genTools::_getBasisType_Address());
  stringInReadOnlyDataRE_2_StackTop(text);
}

// For 3 elements the block has 7 bytes: word 0 holds 7, and the returned variable ends up at block
// + 4, so the elements lie at bytes 4, 5 and 6 of the block. With no elements the block is just
// the size word, holding 4.
const eLocation* _mk_Binary(std::uint32_t bytes) {
  std::uint32_t size = bytes + 4;
  const eLocation* binary =
      _code_AllocateAtomicMemory(nullptr, size, binaryContextKind, cgen::VI_MkCVal_DWord(0));
  // The size is stored while the variable still holds the start of the block. After the shift
  // below, offset 0 would be the first element instead.
  cgen::VI_Code_Constant(cgen::VI_MkCVal_DWord(size));
  virType::code_Variable(genTools::_getBasisType_Address(), binary);
  cgen::VI_Code_IndexAssign(genTools::_getBasisType_DWord(), 0);
  virType::code_Variable(genTools::_getBasisType_Address(), binary);
  cgen::VI_Code_EffAddr(4);
  // The variable is overwritten with its own value plus 4. From here on it means the binary's
  // data, which is why mk_BinaryElements can count its offsets from 0.
  virType::code_AssignVar_withoutCursor(genTools::_getBasisType_Address(), binary);
  return binary;
}

void mk_BinaryElements(const eLocation* binary, std::int32_t offset, const genTools::basisType* basis,
                       eList<eTerm> elements, schemaParameter& parameter) {
  for (const eTerm* element : elements) {
    // Elements are coded from left to right, and each is stored before the next is evaluated. The
    // element's value goes on the stack before the address, as the indexed store takes them in
    // that order.
    basicCodeSchemas::_code_Term(element, parameter);
    virType::code_Variable(genTools::_getBasisType_Address(), binary);
    // The offset grows by one for each element whatever the basis type is, which fits the Byte
    // basis passed by createBinary_InPersistentStorage.
    cgen::VI_Code_IndexAssign(basis, offset++);
  }
}

void createBinary_InPersistentStorage(eList<eTerm> elements, schemaParameter& parameter) {
  const eLocation* binary = _mk_Binary(static_cast<std::uint32_t>(elements.size()));
  {
    // Cursors are off only while the elements are coded, so numbers among them are emitted without
    // source positions. The inner braces end the guard before the result is loaded.
    schemaParameter::cursorGuard noCursors(parameter, false);
    mk_BinaryElements(binary, 0, genTools::_getBasisType_Byte(), elements, parameter);
  }
  // Loaded as Binary and not as Address, so that the result has the same basis type as a binary
  // from read-only data.
  virType::code_Variable(genTools::_getBasisType_Binary(), binary);
}

// A binary in read-only data (the entity is at its data); under read-only terms the clause gets a
// copy of its own.
void createBinary_InReadOnlyData_internal(cgen::TReferedEntity* binary) {
  loadAddressOf(binary, genTools::_getBasisType_Binary());
  if (!compilerState::isReadOnlyTerm()) return;
  // The constant's address, already on the stack, becomes the argument, and the routine's result
  // takes its place. Both paths thus leave exactly one Binary value.
  cgen::VI_Code_PusParm(genTools::_getBasisType_Binary());
  cgen::VI_Code_CallRunTime(runTimeData()._getRunTimeFunctionRE(rtf::rtf_copybinarytopersistantstorage));
  cgen::VI_Code_GetReturnVal(genTools::_getBasisType_Binary());
}

void code_BinaryLiteral(const eTerm* term, eList<eTerm> elements, schemaParameter& parameter) {
  // One element that is not an integral literal is enough to send the whole binary to the heap. An
  // empty list leaves this true, so an empty binary comes from read-only data.
  bool constant = true;
  for (const eTerm* element : elements) constant = constant && isIntegralLiteral(element);
  if (!constant) return createBinary_InPersistentStorage(elements, parameter);
  createBinary_InReadOnlyData_internal(runTimeData()._createTerm(term, eTools::_getContextType(term)));
}

// The bytes as a read-only binary: the size word (data size + 4), then the data.
void code_NativeBinaryLiteral(eBinary binary) {
  cgen::readOnlyDataAllocator_interface* block = runTimeData()._createROAllocatorRE(
      runTimeData()._getReadOnlyDataSegment(), cgen::GEN_CreateUmNamedReferedEntity());
  block->setAlign(true);
  // The size word counts itself, as in _mk_Binary: 3 bytes of data give 7. It has to be put before
  // the data, since the puts follow each other in the block.
  block->putDword(binary.size + 4);
  block->putBinary(std::as_bytes(std::span(binary.bytes, binary.size)));
  // finish() gives the start of the block, and the entity based 4 bytes further skips the size
  // word. That is the form createBinary_InReadOnlyData_internal expects.
  createBinary_InReadOnlyData_internal(cgen::GEN_CreateReferedEntityBasedFromRE(block->finish(), 4));
}

void code_ClassPredicateLiteral(const eMemberDeclaration* member) {
  cgen::TReferedEntity* entry = eTools::_getPredicateInfo(member)->gen_GetReferedEntity();
  // Only the cc_ravave convention gets a predicate value around the entry; a predicate of another
  // convention is represented by its bare entry address.
  if (eTools::_getCallingConvention_eMemberDeclaration(member) == eCallingConvention::cc_ravave)
    return namedTermCodeSchemas::code_RavaveClassPredicateValue(entry);
  namedTermCodeSchemas::code_DirectPredicateAddress(entry);
}

void code_PredicateLiteral(const eTerm* term, schemaParameter& parameter) {
  const auto& literal = as<eLiteral::predicate>(as<eTerm::constant>(term).literal);
  eTermInfo* info = as<eTerm::constant>(term).info;
  const eMemberDeclaration* member = eTools::_tryGetMemberDeclaration_eSelector(literal.selector);
  // The null test has to come first, as the selector may name no member. Everything after this
  // point relies on a member that is a predicate or constructor.
  if (!member || !eTools::is_PredicateOrConstructor(member))
    messageMgr::internalError(info->_getCursor(), u"code_PredicateLiteral", u": Illegal predicate literal '",
                              std::u16string_view(literal.selector->name.text), u"'");
  // A named object decides before the member's kind is looked at, so the class predicate path
  // below is reached only when the literal names no object.
  if (!is<eTerm::noterm>(literal.object))
    return namedTermCodeSchemas::code_ObjectPredicateValue_OnObject(info, member, literal.object, parameter);
  if (is<eMemberDeclaration::predicate>(member) &&
      as<eMemberDeclaration::predicate>(member).memberKind == eMemberKind::classmember)
    return code_ClassPredicateLiteral(member);
  // What remains is a member that is no class predicate and has no object named, so the clause's
  // own This supplies the object.
  namedTermCodeSchemas::code_ObjectPredicateValue_This(term, member, true, parameter);
}

void code_Literal(const eTerm* term, schemaParameter& parameter) {
  const auto& constant = as<eTerm::constant>(term);
  eTermInfo* info = constant.info;
  const eLiteral* literal = constant.literal;
  const basicTypes::cursor& position = eTools::_getCursor_eTerm(term);
  switch (static_cast<eLiteral::Kind>(literal->kind)) {
  case eLiteral::Kind::integral:
    // The basis type is taken from the term, and _getBasisType_eLiteral answers that with the
    // context type: a 5 used where a 64-bit number is expected becomes a 64-bit constant. Real and
    // character literals below use the literal's own type instead.
    return csTools::code_ConstantValue(
        virType::_mk_CVal_CompileTimeInt(as<eLiteral::integral>(literal).value.value,
                                         genTools::_getBasisType_eTerm(term)),
        position, parameter);
  case eLiteral::Kind::float_:
    return csTools::code_ConstantValue(
        cgen::VI_MkCVal_Float8(as<eLiteral::float_>(literal).value,
                               genTools::_getBasisType_eTypeExpression(info->_getType())),
        position, parameter);
  case eLiteral::Kind::character:
    return csTools::code_ConstantValue(
        cgen::VI_MkCVal_Char(as<eLiteral::character>(literal).value,
                             genTools::_getBasisType_eTypeExpression(info->_getType())),
        position, parameter);
  case eLiteral::Kind::string:
    return code_String(as<eLiteral::string>(literal).value, isSymbolLiteral(info));
  case eLiteral::Kind::binary:
    return code_BinaryLiteral(term, as<eLiteral::binary>(literal).bytes, parameter);
  case eLiteral::Kind::nativebinary:
    return code_NativeBinaryLiteral(as<eLiteral::nativebinary>(literal).value);
  case eLiteral::Kind::predicate:
    return code_PredicateLiteral(term, parameter);
  }
  // Each case above returns, so this is reached only by a kind value outside the enumeration.
  messageMgr::internalError(position, u"code_Literal", u": Unknown literal kind");
}

} // namespace cvx::compiler::Generation::termCodeSchemas
