// Literal and functor matches.
//   <value>; testthen(K, Equal); jmp Fail | fail | error 333; Equal:
// A functor match tests the functor number (the word at offset 0 of a compound term, the value
// itself in an enumeration). A must-unify never jumps: its failure is the error, whose routine
// receives the type library, the value found and the expected value (the run time names the value
// found first). Predicate literals, texts, binaries and symbols are not matched here yet (c998).
#include "cvxc/Generation/CodesGeneration/CodeSchemas/matchCodeSchemas.h"

#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsDebug.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsInline.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsRoutines.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/termCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/compiler/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxcgen/backend/generation.h"

#include <functional>

namespace cvx::compiler::Generation::matchCodeSchemas {

namespace {

using namespace eTree;
constexpr std::u16string_view className = u"Generation/CodesGeneration/CodeSchemas/matchCodeSchemas";

// The label of the enclosing inline region when the match is one of its tests (never for a
// must-unify); null otherwise.
cgen::LocalLabel* _getFailLabelOpt_forMatch(const eUnifyTermInfo* info, const schemaParameter& parameter) {
  if (info->isMustUnify()) return nullptr;
  return csTools::_getFailCallKind(info, parameter);
}

// The literal as a constant of the basis type; null for the literals not matched here.
const cgen::virType::virCVal* constantOf(const eLiteral* literal, const genTools::basisType* basis) {
  if (is<eLiteral::integral>(literal))
    return virType::_mk_CVal_CompileTimeInt(as<eLiteral::integral>(literal).value.value, basis);
  if (is<eLiteral::character>(literal))
    return cgen::VI_MkCVal_Char(static_cast<char16_t>(as<eLiteral::character>(literal).value), basis);
  return nullptr;
}

// Run-time error 333: (type library, the value found, the expected value).
void code_ErrorTermsCannotBeMatched(const eUnifyTermInfo* info, const std::function<void()>& found,
                                    const std::function<void()>& expected, schemaParameter& parameter) {
  const std::function<void()> arguments[] = {
      [&] { termCodeSchemas::code_TypeLibrary_withCheck(info, parameter); }, found, expected};
  csTools::code_CallRoutine_cursor(runTimeFunctionKind::rtf_errortermscannotbematched, arguments,
                                   info->_getCursor());
}

// The way out of a failed test: error, jump or failure.
void code_NotMatched(const eUnifyTermInfo* info, cgen::LocalLabel* failLabel,
                     const std::function<void()>& found, const std::function<void()>& expected,
                     schemaParameter& parameter) {
  if (info->isMustUnify())
    code_ErrorTermsCannotBeMatched(info, found, expected, parameter);
  else
    csTools::code_DoFail(failLabel);
}

} // namespace

void code_LiteralMatch(eUnifyTermInfo* info, const eLocation* location, const eLiteral* literal,
                       schemaParameter& parameter) {
  const genTools::basisType* basis = genTools::_getBasisType_eLocation(location);
  const cgen::virType::virCVal* constant = constantOf(literal, basis);
  if (!constant || basis->getSize() > cgen::basisType::size::bit_32_size) {
    messageMgr::notImplemented(className, u"code_LiteralMatch", info->_getCursor(),
                               u"literal '" + eTools::_literal2Message(literal) + u"'");
    return;
  }
  cgen::LocalLabel* failLabel = _getFailLabelOpt_forMatch(info, parameter);
  csTools::code_StartCursor_eBaseInfo(info);
  basicCodeSchemas::code_Location(location, parameter);
  cgen::LocalLabel* equal = cgen::GEN_CreateLocalLabel();
  virType::code_TestThen(constant, equal);
  code_NotMatched(
      info, failLabel, [&] { basicCodeSchemas::code_Location_WithBasisType(location, basis, parameter); },
      [&] { cgen::VI_Code_Constant(constant); }, parameter);
  cgen::VI_Code_LabelDef(equal);
}

void code_FunctorMatch(eUnifyTermInfo* info, const eLocation* location, const eFunctor* functor,
                       schemaParameter& parameter) {
  const auto* functorInfo = static_cast<const eFunctorInfo*>(functor->info->_getMemberDeclaration()->info);
  cgen::LocalLabel* failLabel = _getFailLabelOpt_forMatch(info, parameter);
  basicCodeSchemas::code_Location(location, parameter);
  csTools::code_StartCursor_eBaseInfo(info);
  basicCodeSchemas::code_FunctorValue2StackTop(functorInfo);
  cgen::LocalLabel* equal = cgen::GEN_CreateLocalLabel();
  virType::code_TestThen(cgen::VI_MkCVal_DWord(static_cast<std::uint32_t>(functorInfo->functorValue())),
                         equal);
  if (info->isMustUnify()) {
    // The expected side is shown as the functor's text: (type library, the term found, the text).
    const std::function<void()> arguments[] = {
        [&] { termCodeSchemas::code_TypeLibrary_withCheck(info, parameter); },
        [&] {
          basicCodeSchemas::code_Location_WithBasisType(location, genTools::_getBasisType_Address(),
                                                        parameter);
        },
        [&] {
          cgen::VI_Code_Constant(cgen::VI_MkCVal_ReferedEntity(
              runTimeData()._createString(eTools::_member2Message(functor->info->_getMemberDeclaration()))));
        }};
    csTools::code_CallRoutine_cursor(runTimeFunctionKind::rtf_errortermscannotbematched_2, arguments,
                                     info->_getCursor());
  } else {
    csTools::code_DoFail(failLabel);
  }
  cgen::VI_Code_LabelDef(equal);
}

} // namespace cvx::compiler::Generation::matchCodeSchemas
