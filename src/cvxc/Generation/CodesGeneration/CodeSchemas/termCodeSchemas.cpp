// Heap blocks and compound terms.
//
// An allocation pushes the routine's parameters as the routine table orders them (context value
// first, size or descriptor last), calls it and keeps the block's address in a location:
//   constant 0; pushparm; constant 3; pushparm; constant 12; pushparm;
//   callruntime AllocHeapWithContext; getreturnval; assignvar T
// A compound term is then filled through that location: the functor word at offset 0 when the
// domain stores one, each argument at its offset.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/termCodeSchemas.h"

#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csTools.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsConstants.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

namespace cvx::compiler::Generation::termCodeSchemas {

namespace {

using namespace eTree;
using rtf = runTimeFunctionKind;
using parameterPush = std::function<void()>;

// Builds a deferred push: nothing is emitted here, and the constant appears in the generated code
// when the returned function is called. The value is captured by copy, so the push does not depend
// on the caller's variable.
parameterPush constantWord(std::uint32_t value) {
  return [value] { cgen::VI_Code_Constant(cgen::VI_MkCVal_DWord(value)); };
}
// The same deferral for a constant that is already built. The pointer is captured, not the
// constant, so the constant must still exist when the push runs.
parameterPush constantValue(const cgen::virType::virCVal* value) {
  return [value] { cgen::VI_Code_Constant(value); };
}

// The routine's result into the result location.
const eLocation* _code_GetAllocatedMemoryAddress(targetLocation target, const schemaParameter* parameter) {
  // The location is settled before the result is fetched, so that the result goes from the stack
  // top straight into it.
  const eLocation* location = csTools::_getAddressTargetLocation(target);
  // Has to follow the routine call directly: a further call in between would replace the return
  // value.
  cgen::VI_Code_GetReturnVal(genTools::_getBasisType_Address());
  if (parameter && (csTools::isOutputArgumentLocation(location, *parameter) ||
                    csTools::isVariableSameAsOutputArgument(location, *parameter))) {
    virType::code_Variable(genTools::_getBasisType_Address(), location);
    cgen::VI_Code_IndexAssign(genTools::_getBasisType_Address(), 0);
  } else {
    virType::code_AssignVar_withoutCursor(genTools::_getBasisType_Address(), location);
  }
  return location;
}

// Shared by the ordinary and atomic allocators, which differ in the routine kind alone. The size
// must be known at compile time, because it is pushed as a constant.
const eLocation* allocate(rtf kind, targetLocation target, std::uint32_t size, std::uint32_t contextKind,
                          const cgen::virType::virCVal* contextValue) {
  // The list starts with the size, although the generated code pushes the context value first. For
  // a 12-byte term block with context value 0 the list reads 12, 3, 0 and the pushes come out as
  // 0, 3, 12.
  const parameterPush parameters[] = {constantWord(size), constantWord(contextKind),
                                      constantValue(contextValue)};
  csTools::code_CallRoutine(kind, parameters);
  return _code_GetAllocatedMemoryAddress(target, nullptr);
}

// Stores the stack-top value of the basis type at the offset of the block the location holds.
void storeAt(const eLocation* block, const genTools::basisType* basis, std::int32_t offset) {
  // The block's address goes on top of the value already waiting on the stack. The indexed
  // assignment expects this order, value below and address above, so callers must code the value
  // before they call this.
  virType::code_Variable(genTools::_getBasisType_Address(), block);
  cgen::VI_Code_IndexAssign(basis, offset);
}

// The address of the place at `offset` inside the term the location holds.
parameterPush inlinePlace(const eLocation* term, std::int32_t offset, const schemaParameter& parameter) {
  // The location and offset are captured by copy but the schema parameter by reference, so the
  // push must run while the caller's parameter is alive. Both uses hand it to a routine call
  // within the same function.
  return [term, offset, &parameter] {
    basicCodeSchemas::code_Location_WithBasisType(term, genTools::_getBasisType_Address(), parameter);
    // At offset 0 the block's address is already the wanted place, so no address arithmetic is
    // emitted.
    if (offset != 0) cgen::VI_Code_EffAddr(offset);
  };
}

// What an inline argument's data is copied from. A checked conversion of a text that is not
// inline into an inline text is left out: the copy into the term checks the length itself.
const eTerm* inlineSource(const eTerm* argument) {
  // In each case that does not match, the argument comes back unchanged and its conversion, if it
  // has one, is coded as usual.
  if (!is<eTerm::conversionoperation>(argument)) return argument;
  const auto& conversion = as<eTerm::conversionoperation>(argument);
  if (conversion.info->getConversionKind() != conversionKind::ck_checked) return argument;
  const eTypeExpression* from = eTools::_getType(conversion.term);
  // Looks at the type being converted from. A source that is not a text keeps its conversion,
  // since the string copy could not read its data.
  if (!eTypeTools::inlineTypeMustHaveExplicitSize(eTypeTools::_getEffectiveType(from))) return argument;
  return conversion.term;
}

} // namespace

// Copies the data an inline argument points to into the term. The source is evaluated into a
// temporary, then either the string copy or a plain memory move is called with the destination,
// the source and the extent.
void code_CompoundTermInlineArgument(const eLocation* term, std::int32_t offset, const eTerm* argument,
                                     const eTypeExpression* element, std::uint32_t count,
                                     schemaParameter& parameter) {
  // The source's address goes to a temporary first, so that no routine parameter is pending while
  // the source is coded.
  basicCodeSchemas::_code_Term(inlineSource(argument), parameter);
  // Holds the source address that coding the argument left on the stack top. It is read again when
  // the parameters are pushed, which is why it is released after the call and not sooner.
  const eLocation* source = variables()._createAddressTempVariable();
  virType::code_AssignVar_withoutCursor(genTools::_getBasisType_Address(), source);
  const parameterPush from = [source] { virType::code_Variable(genTools::_getBasisType_Address(), source); };
  if (eTypeTools::inlineTypeMustHaveExplicitSize(element)) {
    // The string copy receives the element count and the element size separately, so it can
    // measure the text against the field in elements.
    const parameterPush parameters[] = {inlinePlace(term, offset, parameter), from, constantWord(count),
                                        constantWord(eTypeTools::_getSizeOfTypeElement(element))};
    csTools::code_CallRoutine(rtf::rtf_copystring2inline, parameters);
  } else {
    // Here the extent is a single byte count, the in-memory size of the whole inline field. The
    // move reads that many bytes whatever the source holds, so the source must be at least that
    // large.
    const parameterPush parameters[] = {
        inlinePlace(term, offset, parameter), from,
        constantWord(eTypeTools::_getTypeSize_InMemory_inlinedType(element, count))};
    csTools::code_CallRoutine(rtf::rtf_movememory, parameters);
  }
  variables().releaseTempVariable(source);
}

namespace {

// `uncleared`: the block comes from an allocator that does not clear it (atomic blocks, list cells
// with an unscanned head); an anonymous argument is then stored as 0, never left as stale data (an
// inline argument as zeros over its whole size).
void code_CompoundTermArgument_offset(const eLocation* block, std::int32_t offset, const eTerm* argument,
                                      bool uncleared, schemaParameter& parameter) {
  // Worked out before the anonymous test because both paths need it: one to know how many bytes to
  // zero, the other to choose a copy over a plain store.
  std::optional<eTypeTools::inlinedTypeInfo> inlined =
      eTypeTools::tryGetInlinedTypeInfo(eTools::_getContextType(argument));
  if (is<eTerm::location>(argument) && is<eLocation::anonymous>(as<eTerm::location>(argument).where)) {
    // No value is ever stored in an anonymous variable here, so it is marked as needing no
    // storage. The lookup may give null, in which case there is nothing to mark.
    if (variableInfo* variable = eTools::_getVariableInfo(as<eTerm::location>(argument).where))
      variable->needsNoAllocation = true;
    // In a cleared block neither branch is taken and no code is emitted, because the zeros from
    // the allocator already stand in the field.
    if (uncleared && inlined) {
      const parameterPush parameters[] = {
          inlinePlace(block, offset, parameter),
          constantWord(eTypeTools::_getTypeSize_InMemory_inlinedType(inlined->elementType, inlined->count))};
      csTools::code_CallRoutine(rtf::rtf_zeromemory, parameters);
    } else if (uncleared) {
      // The zero is made in the argument's own basis type, so the store covers the field's width
      // and does not touch the neighbouring fields.
      const genTools::basisType* basis = genTools::_getBasisType_eTerm(argument);
      cgen::VI_Code_Constant(virType::_mk_CVal_CompileTimeInt(0, basis));
      storeAt(block, basis, offset);
    }
    return;
  }
  // An inline argument's value is an address. The plain store below would put that address into
  // the field in place of the data.
  if (inlined)
    return code_CompoundTermInlineArgument(block, offset, argument, inlined->elementType, inlined->count,
                                           parameter);
  // The argument is evaluated completely before the block's address is pushed, as the store
  // requires. Any allocation made by the argument happens while this block is held in its
  // location, not on the stack.
  basicCodeSchemas::_code_Term(argument, parameter);
  storeAt(block, genTools::_getBasisType_eTerm(argument), offset);
}

// Builds one list cell: allocates it, saves its address, then fills the head and the tail. A tail
// that builds further cells does so after this cell's address has been saved.
void code_ListTerm(targetLocation target, eList<eTerm> arguments, schemaParameter& parameter) {
  if (arguments.size() != 2)
    messageMgr::internalErrorf(parameter.clauseInfo()->_getCursor(),
                               u"%s: Illegal list functor arguments '%s'", u"termCodeSchemas::code_ListTerm",
                               eTools::_termList2Message(arguments));
  const eLocation* cell = csTools::_getAddressTargetLocation(target);
  // The cell's head is scanned when the element type may hold pointers.
  rtf kind = eTypeTools::isFunctorArgumentTreatedAsPointer(eTools::_getContextType(arguments[0]), true)
                 ? rtf::rtf_alloclistelementwithcontext
                 : rtf::rtf_alloclistelement_wca;
  // The cell routines take no parameters, neither size nor context.
  csTools::code_CallRoutine(kind, {});
  cgen::VI_Code_GetReturnVal(genTools::_getBasisType_Address());
  virType::code_AssignVar_withoutCursor(genTools::_getBasisType_Address(), cell);
  const auto& machine = compilerState::target();
  // Applies to both fields: with the unscanned-head allocator an anonymous tail is also written as
  // 0, not just an anonymous head.
  bool uncleared = kind == rtf::rtf_alloclistelement_wca;
  code_CompoundTermArgument_offset(cell, machine.list_termFieldOffset(), arguments[0], uncleared, parameter);
  code_CompoundTermArgument_offset(cell, machine.list_nextFieldOffset(), arguments[1], uncleared, parameter);
  // The cell's address is handed over last, once both fields are stored and no argument remains to
  // be coded.
  csTools::code_TargetLocation_maybeWithRelease(target, genTools::_getBasisType_Address(), cell);
}

// The empty list: a word holding the nil functor's value in read-only data; when constant terms
// may not lie there, the kernel's shared empty list.
void code_NilTerm(const eFunctorInfo* functor) {
  // The query's name reads the opposite way: true is the state in which constant terms are kept
  // out of read-only data.
  if (compilerState::isReadOnlyTerm()) {
    csTools::code_CallRoutine(rtf::rtf_allocnil, {});
    cgen::VI_Code_GetReturnVal(genTools::_getBasisType_Address());
    return;
  }
  // What lands on the stack top is the address of the word, not the functor value inside it.
  cgen::VI_Code_Constant(cgen::VI_MkCVal_ReferedEntityWithBasisType(
      runTimeData()._createFunctorValue(functor->functorValue()), genTools::_getBasisType_Address()));
}

} // namespace

const eLocation* _code_AllocateMemory(targetLocation target, std::uint32_t size, std::uint32_t contextKind,
                                      const cgen::virType::virCVal* contextValue) {
  return allocate(rtf::rtf_allocatepersistentstorage_withcontext, target, size, contextKind, contextValue);
}

// The block is not cleared, so the caller must write each field, including those whose argument is
// anonymous.
const eLocation* _code_AllocateAtomicMemory(targetLocation target, std::uint32_t size,
                                            std::uint32_t contextKind,
                                            const cgen::virType::virCVal* contextValue) {
  return allocate(rtf::rtf_allocateatomicpersistentstorage_withcontext, target, size, contextKind,
                  contextValue);
}

// Differs from the constant-size form in its first push, which reads the variable when the call is
// coded. The variable must therefore be assigned beforehand, and it remains the caller's to
// release.
const eLocation* _code_AllocateMemory_sizeInVariable(targetLocation target, const eLocation* size,
                                                     std::uint32_t contextKind,
                                                     const cgen::virType::virCVal* contextValue) {
  const parameterPush parameters[] = {
      [size] { virType::code_Variable(genTools::_getBasisType_DWord(), size); }, constantWord(contextKind),
      constantValue(contextValue)};
  csTools::code_CallRoutine(rtf::rtf_allocatepersistentstorage_withcontext, parameters);
  return _code_GetAllocatedMemoryAddress(target, nullptr);
}

const eLocation* _code_AllocateMemoryWCTS(std::uint16_t descriptor, targetLocation target, std::uint32_t size,
                                          std::uint32_t contextKind,
                                          const cgen::virType::virCVal* contextValue) {
  // The descriptor leads the list and is thus pushed last, after the size. It is widened from 16
  // bits to a dword constant like the other parameters.
  const parameterPush parameters[] = {constantWord(descriptor), constantWord(size), constantWord(contextKind),
                                      constantValue(contextValue)};
  csTools::code_CallRoutine(rtf::rtf_allocheapwcts, parameters);
  return _code_GetAllocatedMemoryAddress(target, nullptr);
}

const eLocation* _code_AllocateFunctorTerm_internal(targetLocation target, const eFunctorInfo* functor,
                                                    std::uint16_t descriptor,
                                                    const cgen::virType::virCVal* contextValue) {
  std::uint32_t size = functor->_gen_GetSizeInBytesForMemoryAllocation();
  const eLocation* block = nullptr;
  // The two special values are matched exactly, and the rest must fit the typed range: 5 gives a
  // typed block, while 200 ends in the internal error.
  if (descriptor == 0)
    block = _code_AllocateAtomicMemory(target, size, termContextKind, contextValue);
  else if (descriptor == 0xFFFF)
    block = _code_AllocateMemory(target, size, termContextKind, contextValue);
  else if (descriptor <= 127)
    block = _code_AllocateMemoryWCTS(descriptor, target, size, termContextKind, contextValue);
  else
    messageMgr::internalErrorf(compilerState::programTreeCursor(),
                               u"%s: allocation descriptor %d out of range",
                               u"_code_AllocateFunctorTerm_internal", static_cast<int>(descriptor));
  // Zeroing goes through the saved address and covers the full allocated size. It comes before the
  // functor word and the arguments are stored; later it would erase them.
  if (functor->isUnionComponent()) csTools::code_Call2ZeroMemory(block, size);
  return block;
}

// Does not check whether the type is already a box; that is left to the checking variant. The type
// sets the block's size while the term sets the width of the store, so the two must agree.
void code_BoxedTerm(targetLocation target, const eTerm* term, const eTypeExpression* type,
                    schemaParameter& parameter) {
  // A value known at compile time is boxed once, in read-only data.
  if (csTools::is_OkForReadOnlyData_eTerm(term)) {
    cgen::VI_Code_Constant(cgen::VI_MkCVal_ReferedEntityWithBasisType(runTimeData()._createTerm(term, type),
                                                                      genTools::_getBasisType_Address()));
    // Moves the address into the target when there is one; otherwise it stays on the stack top as
    // the result.
    return csTools::stackTop2targetLocation_IfAny(target);
  }
  // The block is allocated before the term is coded, so the term's value can go from the stack top
  // directly into it. The context value is 0, where a compound term passes its domain's type
  // descriptor.
  const eLocation* block = _code_AllocateAtomicMemory(target, eTypeTools::_getTypeSize_InMemory(type),
                                                      termContextKind, cgen::VI_MkCVal_DWord(0));
  basicCodeSchemas::_code_Term(term, parameter);
  storeAt(block, genTools::_getBasisType_eTerm(term), 0);
  csTools::code_TargetLocation_maybeWithRelease(target, genTools::_getBasisType_Address(), block);
}

void code_BoxedTerm_WithCheck(targetLocation target, const eTerm* term, schemaParameter& parameter) {
  const eTypeExpression* type = eTools::_getContextType(term);
  if (eTypeTools::is_BoxedType(type))
    messageMgr::internalError(eTools::_getCursor_eTerm(term), u"code_BoxedTerm_WithCheck",
                              u": Twice boxing for term '", eTools::_term2Message(term), u"'");
  code_BoxedTerm(target, term, type, parameter);
}

// Tries the forms that need no new block first, from cheapest on, and allocates when none fits.
// The order of the tests matters, since a functor without arguments can satisfy several of them.
void code_CompoundTerm(targetLocation target, const eFunctorInfo* functor, eList<eTerm> arguments,
                       schemaParameter& parameter, const eTerm* application) {
  eDomainInfo* domain = eTools::_getDomainInfo(functor->_getDomain());
  // The functor value itself is the term here: value 2 yields the dword 2, with no memory behind
  // it.
  if (arguments.size() == 0 && domain->isEnumeric()) {
    cgen::VI_Code_Constant(cgen::VI_MkCVal_DWord(functor->functorValue()));
    return csTools::stackTop2targetLocation_IfAny(target);
  }
  // Has to precede the list case, which accepts exactly two arguments and would report an empty
  // list as an internal error.
  if (arguments.size() == 0 && functor->isNilFunctor()) {
    code_NilTerm(functor);
    return csTools::stackTop2targetLocation_IfAny(target);
  }
  // Without an application there is no term to lay down and no type to read, so the test is
  // skipped even for constant arguments. When given, the application must be a functor
  // application, because its type is taken from that form.
  if (application && csTools::is_OkForReadOnlyData_eTerm_list(arguments)) {
    const eTypeExpression* type = as<eTerm::termapplication>(application).info->_getType();
    cgen::VI_Code_Constant(cgen::VI_MkCVal_ReferedEntityWithBasisType(
        runTimeData()._createTerm(application, type), genTools::_getBasisType_Address()));
    return csTools::stackTop2targetLocation_IfAny(target);
  }
  // Stays in force until this function returns, so the arguments of list cells and of ordinary
  // blocks are coded under it. The cases above code no arguments.
  schemaParameter::cursorGuard noCursors(parameter, false);
  if (functor->isListFunctor()) return code_ListTerm(target, arguments, parameter);
  // The routine receives a byte offset, not the value: with 4-byte functors, value 5 is passed as
  // 20. A value such as 256 falls through and gets a block of its own.
  if (arguments.size() == 0 && functor->functorValue() <= 255) {
    // The kernel's shared one-word record of the value.
    const parameterPush parameters[] = {
        constantWord(functor->functorValue() * compilerState::target().functorSizeInBytes())};
    csTools::code_CallRoutine(rtf::rtf_allocnullaryfunctor, parameters);
    cgen::VI_Code_GetReturnVal(genTools::_getBasisType_Address());
    return csTools::stackTop2targetLocation_IfAny(target);
  }
  eDomainInfo* base = eTools::_getBaseDomainInfo(functor->_getDomain());
  // When the base domain has parameters, whether the block holds pointers can depend on the actual
  // arguments, so they take part in choosing the descriptor. Otherwise the functor alone decides.
  std::uint16_t descriptor =
      base->getArity() > 0 ? functor->_gen_maybeUpdateAllocationDescriptorForPolymorphicContext(arguments)
                           : functor->_gen_GetAllocationDescriptor(true);
  const eLocation* block = _code_AllocateFunctorTerm_internal(
      target, functor, descriptor,
      cgen::VI_MkCVal_ReferedEntity(base->_gen_GetTypeDescriptorReferedEntity()));
  // A functor without a stored value gets no word at offset 0. The argument offsets come from the
  // functor, so the loop below needs no adjustment for either layout.
  if (functor->hasFunctorValue()) {
    cgen::VI_Code_Constant(cgen::VI_MkCVal_DWord(functor->functorValue()));
    storeAt(block, genTools::_getBasisType_Functor(), 0);
  }
  // Offsets are numbered from 1 and the list from 0, so argument 1 reads element 0. Descriptor 0
  // means an atomic, uncleared block: for p(_, 7) in such a block the first field is explicitly
  // set to 0.
  for (std::uint32_t number = 1; number <= arguments.size(); ++number)
    code_CompoundTermArgument_offset(block, functor->_gen_GetArgumentOffset(number), arguments[number - 1],
                                     descriptor == 0, parameter);
  csTools::code_TargetLocation_maybeWithRelease(target, genTools::_getBasisType_Address(), block);
}

} // namespace cvx::compiler::Generation::termCodeSchemas
