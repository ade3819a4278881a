// Literal and functor matches.
//   <value>; testthen(K, Equal); jmp Fail | fail | error 333; Equal:
// A functor match tests the functor number (the word at offset 0 of a compound term, the value
// itself in an enumeration). A literal whose value is built at run time (a binary, a symbol
// interned at run time) or a predicate value is compared with `comp` instead. A must-unify never
// jumps: its failure is the error, whose routine receives the type library, the value found and
// the expected value (the run time names the value found first). A failed literal match inside a
// compound term reports the whole term, as a failed functor match does.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/matchCodeSchemas.h"

#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/callCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsDebug.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsInline.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsRoutines.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/namedTermCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaFamilies.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/termCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxcgen/backend/generation.h"

#include <functional>

namespace cvx::compiler::Generation::matchCodeSchemas {

namespace {

using namespace eTree;
using rtf = runTimeFunctionKind;
using callCodeSchemas::predicateValueObjectFieldOffset;

// Used wherever a value is handled as one plain word, whatever its declared type, as in
// comparisons by address and in the arguments of the error routine.
const genTools::basisType* address() {
  return genTools::_getBasisType_Address();
}

// The label of the enclosing inline region when the match is one of its tests (never for a
// must-unify); null otherwise.
cgen::LocalLabel* _getFailLabelOpt_forMatch(const eUnifyTermInfo* info, const schemaParameter& parameter) {
  if (info->isMustUnify()) return nullptr;
  return csTools::_getFailCallKind(info, parameter);
}

// Decides between the two forms of a string literal: a constant when the location holds text, a
// run-time value when it holds a symbol. _mk_CVal_eLiteral and _tryGetRunTimeLiteralValue must
// both split on this test, or some string literal would end up with neither form.
bool isUnifiedAsText(const genTools::basisType* basis) {
  auto kind = basis->getUnifyOperationKind();
  return kind == cgen::basicTypes::unifyOperationKind::unifyas_string ||
         kind == cgen::basicTypes::unifyOperationKind::unifyas_string8;
}

// A compound state is bound when all its components are, at any depth; one without components
// counts as bound. For a compound of a bound part and a nested compound with one part that is not
// bound, the inner call returns false and so does the outer.
bool isBindingStateBefore_allBound(const eBindingState* state) {
  if (is<eBindingState::boundbs>(state)) return true;
  if (!is<eBindingState::compoundbs>(state)) return false;
  for (const eBindingState* component : as<eBindingState::compoundbs>(state).components)
    if (!isBindingStateBefore_allBound(component)) return false;
  return true;
}

// The variable's value can be shown as a term: bound before the match and bound throughout.
bool isNotMatchedLocationBound(const eVariableInfo* variable) {
  // Any transition other than boundtobound rules the variable out, and so does a compound state
  // before the match that has an unbound part, since showing the term would then read a component
  // without a value.
  auto transition = variable->_tryGetBindingTransition();
  return transition == eVariableInfo::bindingTransition::boundtobound &&
         isBindingStateBefore_allBound(variable->_getBindingStateBefore());
}

// Climbs from parent to parent: for a component of a component of X it returns X. A location that
// is no component comes back unchanged.
const eLocation* _getRootLocation_functorComponent(const eLocation* location) {
  while (is<eLocation::functorcomponent>(location))
    location = as<eLocation::functorcomponent>(location).parent;
  return location;
}

// The location whose value the error shows; null when it has none.
const eLocation* _tryGetNotMatchedLocationToCode(const eLocation* location) {
  // Only a variable or an argument qualifies once the components are stripped. For any other root
  // the caller describes the expected value by a text instead.
  location = _getRootLocation_functorComponent(location);
  if (is<eLocation::variablename>(location) || is<eLocation::argument>(location)) return location;
  return nullptr;
}

// Run-time error 333: (type library, the value found, the expected value).
void code_ErrorTermsCannotBeMatched(const eUnifyTermInfo* info, rtf kind, const std::function<void()>& found,
                                    const std::function<void()>& expected, schemaParameter& parameter) {
  // Each entry is a piece of code generation, not a value: running it codes the instructions for
  // that argument. The positions in the array are the order of the routine's parameters, so found
  // and expected must not be swapped.
  const std::function<void()> arguments[] = {
      [&] { termCodeSchemas::code_TypeLibrary_withCheck(info, parameter); }, found, expected};
  csTools::code_CallRoutine_cursor(kind, arguments, info->_getCursor());
}

void code_Error_FunctorMatchFails(const eUnifyTermInfo* info, const eLocation* location,
                                  const eFunctor* functor, schemaParameter& parameter) {
  // This may be null. The expected value then is the name of the functor's member, which is always
  // at hand.
  const eTerm* other = info->matchTermOpt();
  const eLocation* shown = nullptr;
  // The other side is shown as a value only if it is a location whose variable is fully bound.
  // Otherwise shown stays null and the message uses the text of the term.
  if (other && is<eTerm::location>(other) &&
      isNotMatchedLocationBound(eTools::_getEVariableInfo(as<eTerm::location>(other).where)))
    shown = _tryGetNotMatchedLocationToCode(as<eTerm::location>(other).where);
  std::function<void()> expected;
  if (shown) {
    expected = [&] { basicCodeSchemas::code_Location_WithBasisType(shown, address(), parameter); };
  } else {
    std::u16string text = other ? eTools::_term2Message(other)
                                : eTools::_member2Message(functor->info->_getMemberDeclaration());
    // The text is captured by value because it is local to this block, while the callable runs
    // after the block has ended. A capture by reference would dangle.
    expected = [text] { termCodeSchemas::code_String(text, false); };
  }
  // The routine and the form of the last argument go together: the first kind is passed a term,
  // the second a text. Whoever changes the choice of expected must keep this test in step.
  code_ErrorTermsCannotBeMatched(
      info, shown ? rtf::rtf_errortermscannotbematched : rtf::rtf_errortermscannotbematched_2,
      [&] {
        basicCodeSchemas::code_Location_WithBasisType(_getRootLocation_functorComponent(location), address(),
                                                      parameter);
      },
      expected, parameter);
}

// The error of a failed must-unify literal match; inside a compound term it reports the term.
void code_Error_LiteralMatchFails(const eUnifyTermInfo* info, const eLocation* location,
                                  const std::function<void()>& expected, const genTools::basisType* basis,
                                  schemaParameter& parameter) {
  // The literal and its basis type are dropped here, because they describe one component and not
  // the term reported. The functor comes from the component's location and names the expected term
  // if the match has no other term.
  if (is<eLocation::functorcomponent>(location))
    return code_Error_FunctorMatchFails(info, location, as<eLocation::functorcomponent>(location).functor,
                                        parameter);
  code_ErrorTermsCannotBeMatched(
      info, rtf::rtf_errortermscannotbematched,
      [&] { basicCodeSchemas::code_Location_WithBasisType(location, basis, parameter); }, expected,
      parameter);
}

// The way out of a failed test: error, jump or failure.
void code_NotMatched(const eUnifyTermInfo* info, const eLocation* location, cgen::LocalLabel* failLabel,
                     const std::function<void()>& expected, const genTools::basisType* basis,
                     schemaParameter& parameter) {
  // Runs only on a mismatch: callers put this code straight after their test and define the label
  // for equality behind it. A null failLabel gives a plain failure.
  if (info->isMustUnify())
    code_Error_LiteralMatchFails(info, location, expected, basis, parameter);
  else
    csTools::code_DoFail(failLabel);
}

eCallingConvention conventionOf(const genTools::ppDescr& value) {
  // Relies on _mk_ppDescr having set exactly one of the two members, so a null predicate means
  // that factVariable can be read.
  if (value.predicate) return eTools::_getCallingConvention_eMemberDeclaration(value.predicate);
  return eTools::_getCallingConvention_arrowType(value.factVariable->_getMayBeNormalizedType());
}

void code_PredicateLiteralMatch(eUnifyTermInfo* info, const eLocation* location,
                                const genTools::ppDescr& value, schemaParameter& parameter) {
  // Codes the literal a second time, for the error message. The copy pushed for the test has been
  // used up by the comparison.
  auto expected = [&] { basicCodeSchemas::code_ppValue2StackTop(value, parameter); };
  cgen::LocalLabel* equal = cgen::GEN_CreateLocalLabel();
  code_PredicateValueTest(location, value, equal, parameter);
  // With the null label, a mismatch that is no must-unify becomes a plain failure and not a jump.
  code_NotMatched(info, location, nullptr, expected, address(), parameter);
  cgen::VI_Code_LabelDef(equal);
}

// The literal's value, built at run time, is on the stack top: compare two loaded values.
void code_OthersLiteralMatch_valueIsOnStackTop(eUnifyTermInfo* info, const eLocation* location,
                                               const std::function<void()>& literalValue,
                                               cgen::LocalLabel* failLabel, const genTools::basisType* basis,
                                               schemaParameter& parameter) {
  basicCodeSchemas::code_Location(location, parameter);
  // The label of a comparison is taken when the named relation does not hold. With eqcomp,
  // different values go to failLabel and equal ones fall through, so this one instruction is the
  // whole match.
  if (!info->isMustUnify() && failLabel)
    return cgen::VI_Code_Comp(cgen::virType::virCompKind::eqcomp, basis, failLabel,
                              virType::viCursorOf(info->_getCursor()));
  cgen::LocalLabel* equal = cgen::GEN_CreateLocalLabel();
  // The opposite relation: equal values break necomp and jump over the error or failure code,
  // while different values fall into it.
  cgen::VI_Code_Comp(cgen::virType::virCompKind::necomp, basis, equal,
                     virType::viCursorOf(info->_getCursor()));
  // Only a must-unify or a match without a label gets this far, so passing null loses nothing. For
  // the error, literalValue builds the value once more.
  code_NotMatched(info, location, nullptr, literalValue, basis, parameter);
  cgen::VI_Code_LabelDef(equal);
}

void code_OthersLiteralMatch_commonCase(eUnifyTermInfo* info, const eLocation* location,
                                        const cgen::virType::virCVal* constant, cgen::LocalLabel* failLabel,
                                        const genTools::basisType* basis, schemaParameter& parameter) {
  basicCodeSchemas::code_Location(location, parameter);
  cgen::LocalLabel* equal = cgen::GEN_CreateLocalLabel();
  // Only the location's value is on the stack, as the constant is an operand of the test. A match
  // jumps to equal and a mismatch falls through, so the way out must be coded between the test and
  // the label.
  virType::code_TestThen(constant, equal);
  code_NotMatched(
      info, location, failLabel, [&] { cgen::VI_Code_Constant(constant); }, basis, parameter);
  cgen::VI_Code_LabelDef(equal);
}

void code_OthersLiteralMatch(eUnifyTermInfo* info, const eLocation* location, const eLiteral* literal,
                             cgen::LocalLabel* failLabel, schemaParameter& parameter) {
  const genTools::basisType* basis = genTools::_getBasisType_eLocation(location);
  // An empty load means that the literal has no run-time form and a constant is used. Otherwise
  // the basis type delivered with the value replaces the location's own, since a symbol, for
  // instance, is compared as an address.
  if (runTimeLiteral value = _tryGetRunTimeLiteralValue(location, literal, info->_getCursor(), parameter);
      value.load) {
    // The literal goes on the stack before the location. The same callable is passed on, so that a
    // must-unify can code the value again for its error.
    value.load();
    return code_OthersLiteralMatch_valueIsOnStackTop(info, location, value.load, failLabel, value.basis,
                                                     parameter);
  }
  // Every literal but a predicate (matched before) has a constant or a run-time form.
  const cgen::virType::virCVal* constant = _mk_CVal_eLiteral(literal, basis);
  if (!constant)
    messageMgr::internalErrorf(info->_getCursor(), u"%s: No constant for the literal '%s'",
                               u"code_LiteralMatch", eTools::_literal2Message(literal));
  code_OthersLiteralMatch_commonCase(info, location, constant, failLabel, basis, parameter);
}

} // namespace

// The basis type of the location, not the kind of literal alone, decides the form of the constant.
// The result is null for predicates, binaries and strings that are not matched as text, so callers
// have to check it.
const cgen::virType::virCVal* _mk_CVal_eLiteral(const eLiteral* literal, const genTools::basisType* basis) {
  bool real = basis->getUnifyOperationKind() == cgen::basicTypes::unifyOperationKind::unifyas_real;
  if (is<eLiteral::integral>(literal)) {
    const basicTypes::compileTimeInt_ex& value = as<eLiteral::integral>(literal).value;
    // An integer literal matched against a real needs a floating-point constant: 1 becomes 1.0.
    // Without the detour through the unsigned type, a large unsigned value stored with its top bit
    // set would turn negative: stored as -1 with isSigned false, it has to give about 1.8e19, not
    // -1.0.
    if (real)
      return cgen::VI_MkCVal_Float8(value.isSigned
                                        ? static_cast<double>(value.value)
                                        : static_cast<double>(static_cast<std::uint64_t>(value.value)),
                                    basis);
    return virType::_mk_CVal_CompileTimeInt(value.value, basis);
  }
  if (is<eLiteral::float_>(literal))
    return cgen::VI_MkCVal_Float8(as<eLiteral::float_>(literal).value, basis);
  if (is<eLiteral::character>(literal))
    return cgen::VI_MkCVal_Char(static_cast<char16_t>(as<eLiteral::character>(literal).value), basis);
  if (is<eLiteral::string>(literal) && isUnifiedAsText(basis)) {
    std::u16string_view text = as<eLiteral::string>(literal).value;
    // Narrow and wide text are stored differently, so the constant has to be made in the form the
    // location holds.
    bool narrow = basis->getUnifyOperationKind() == cgen::basicTypes::unifyOperationKind::unifyas_string8;
    return cgen::VI_MkCVal_ReferedEntityWithBasisType(
        narrow ? runTimeData()._createString8(text) : runTimeData()._createString(text), basis);
  }
  return nullptr;
}

// Sets either predicate or factVariable and leaves the other null, which conventionOf depends on.
// A member of any other kind ends in an internal error.
genTools::ppDescr _mk_ppDescr(eNamedTermInfo* selector, const eTerm* object) {
  const eMemberDeclaration* member = selector->_getMemberDeclaration();
  genTools::ppDescr value{selector, object, nullptr, nullptr};
  if (eTools::is_PredicateOrConstructor(member))
    value.predicate = member;
  else if (is<eMemberDeclaration::factvariable>(member))
    value.factVariable = static_cast<eFactInfo*>(member->info);
  else
    messageMgr::internalErrorf(selector->_getCursor(), u"%s: Illegal member for predicate literal '%s'",
                               u"matchCodeSchemas::mk_ppValue", eTools::_member2Message(member));
  return value;
}

// True when exactly one side is a record, that is, has the convention cc_ravave. A record and a
// plain value are represented differently, so comparing their words would mean nothing. Two
// records or two plain values give false.
bool is_IncomparablePredicateValuesForMatch(const eLocation* location, const genTools::ppDescr& value) {
  bool locationIsRecord = eTools::_getCallingConvention_arrowType(eTools::_getType_eLocation(location)) ==
                          eCallingConvention::cc_ravave;
  bool literalIsRecord = conventionOf(value) == eCallingConvention::cc_ravave;
  return locationIsRecord != literalIsRecord;
}

// Jumps to equal when the values are the same and falls through when they differ. The caller
// defines the label and puts its code for a mismatch directly after this test.
void code_PredicateValueTest(const eLocation* location, const genTools::ppDescr& value,
                             cgen::LocalLabel* equal, schemaParameter& parameter) {
  // Nothing is coded for values that can never be equal, so control runs straight into the
  // caller's mismatch code.
  if (is_IncomparablePredicateValuesForMatch(location, value)) return;
  basicTypes::cursor position = value.info->_getCursor();
  if (eTools::_getCallingConvention_arrowType(eTools::_getType_eLocation(location)) ==
      eCallingConvention::cc_ravave) {
    // Two records {code, object}: equal when both words are.
    const eLocation* literal = variables()._createAddressTempVariable();
    // The literal is kept in a temporary because the loop reads two words of it, and coding it
    // again for the second word would build the value twice.
    basicCodeSchemas::code_ppValue2StackTop(value, parameter);
    virType::code_AssignVar_withoutCursor(address(), literal);
    cgen::LocalLabel* different = cgen::GEN_CreateLocalLabel();
    // The first round compares the code words and leaves for different if they differ. The second
    // compares the objects and jumps to equal if they agree. For {p, a} against {p, b} the first
    // round falls through, the second does not jump, and control arrives at different.
    for (std::int32_t offset : {0, predicateValueObjectFieldOffset}) {
      virType::code_Variable(address(), literal);
      cgen::VI_Code_IndexContent(address(), offset);
      basicCodeSchemas::code_Location_WithBasisType(location, address(), parameter);
      cgen::VI_Code_IndexContent(address(), offset);
      if (offset == 0)
        cgen::VI_Code_Comp(cgen::virType::virCompKind::eqcomp, address(), different,
                           virType::viCursorOf(position));
      else
        cgen::VI_Code_Comp(cgen::virType::virCompKind::necomp, address(), equal,
                           virType::viCursorOf(position));
    }
    // Both kinds of mismatch meet here and go on into the caller's code.
    cgen::VI_Code_LabelDef(different);
    variables().releaseTempVariable(literal);
    return;
  }
  // Outside the record convention a predicate value is handled as a single word, so one comparison
  // settles the match.
  basicCodeSchemas::code_Location(location, parameter);
  basicCodeSchemas::code_ppValue2StackTop(value, parameter);
  cgen::VI_Code_Comp(cgen::virType::virCompKind::necomp, address(), equal, virType::viCursorOf(position));
}

// Returns a callable and codes nothing itself, so the caller can run load once for the test and
// again for an error. For a binary, load holds a reference to parameter and must not outlive it.
runTimeLiteral _tryGetRunTimeLiteralValue(const eLocation* location, const eLiteral* literal,
                                          const basicTypes::cursor& position, schemaParameter& parameter) {
  if (is<eLiteral::binary>(literal)) {
    // The binary is built, or found in read-only data, by the term schemas from a term of it.
    const eTerm* binary = nullptr;
    {
      // The guard covers only the making of the term. The callable keeps a pointer to that term
      // and runs after the guard has ended, hence the file region.
      regionGuard guard(eTree::fileRegion());
      const eTypeExpression* type = eTools::_getType_eLocation(location);
      binary = mkTerm::constant(eTermInfo::_new(position, type, type), literal);
    }
    eList<eTerm> bytes = as<eLiteral::binary>(literal).bytes;
    return {[binary, bytes, &parameter] { termCodeSchemas::code_BinaryLiteral(binary, bytes, parameter); },
            genTools::_getBasisType_Binary()};
  }
  if (is<eLiteral::nativebinary>(literal)) {
    eBinary bytes = as<eLiteral::nativebinary>(literal).value;
    return {[bytes] { termCodeSchemas::code_NativeBinaryLiteral(bytes); }, genTools::_getBasisType_Binary()};
  }
  if (is<eLiteral::string>(literal) && !isUnifiedAsText(genTools::_getBasisType_eLocation(location))) {
    // A symbol compares by address: the pooled constant, or the one interned at run time under
    // read-only terms.
    std::u16string text(as<eLiteral::string>(literal).value);
    // The callable owns a copy of the text, because it runs after this function has returned.
    return {[text] { termCodeSchemas::code_String(text, true); }, address()};
  }
  // The empty result sends the caller on to the constant form.
  return {};
}

void code_LiteralMatch(eUnifyTermInfo* info, const eLocation* location, const eLiteral* literal,
                       schemaParameter& parameter) {
  // Predicates must be split off here, since code_OthersLiteralMatch has neither a run-time value
  // nor a constant for them and would end in an internal error.
  if (is<eLiteral::predicate>(literal)) {
    csTools::code_StartCursor_eBaseInfo(info);
    const auto& predicate = as<eLiteral::predicate>(literal);
    auto* selector = static_cast<eNamedTermInfo*>(predicate.selector->info);
    return code_PredicateLiteralMatch(info, location, _mk_ppDescr(selector, predicate.object), parameter);
  }
  cgen::LocalLabel* failLabel = _getFailLabelOpt_forMatch(info, parameter);
  csTools::code_StartCursor_eBaseInfo(info);
  code_OthersLiteralMatch(info, location, literal, failLabel, parameter);
}

void code_FunctorMatch(eUnifyTermInfo* info, const eLocation* location, const eFunctor* functor,
                       schemaParameter& parameter) {
  const auto* functorInfo = static_cast<const eFunctorInfo*>(functor->info->_getMemberDeclaration()->info);
  cgen::LocalLabel* failLabel = _getFailLabelOpt_forMatch(info, parameter);
  basicCodeSchemas::code_Location(location, parameter);
  csTools::code_StartCursor_eBaseInfo(info);
  // Turns the value just loaded into its functor number, which is what the test below compares.
  basicCodeSchemas::code_FunctorValue2StackTop(functorInfo);
  cgen::LocalLabel* equal = cgen::GEN_CreateLocalLabel();
  // The number is compared as an unsigned 32-bit constant. For a functor numbered 3, a term
  // carrying 3 jumps to equal and one carrying any other number falls into the error or failure
  // code.
  virType::code_TestThen(cgen::VI_MkCVal_DWord(static_cast<std::uint32_t>(functorInfo->functorValue())),
                         equal);
  if (info->isMustUnify())
    code_Error_FunctorMatchFails(info, location, functor, parameter);
  else
    csTools::code_DoFail(failLabel);
  cgen::VI_Code_LabelDef(equal);
  // Comes after the label, so that the component variables open only where the functor is known to
  // match. Any earlier, their range would include the error or failure code, where the term may
  // have been made with another functor.
  parameter.registerFunctorSubTermsBinding_byMatch(location, functor);
}

} // namespace cvx::compiler::Generation::matchCodeSchemas
