// The phase driver of code generation.
#include "cvxc/Generation/generation.h"

#include "cvxc/Generation/CodesGeneration/genTools.h"
#include "cvxc/Generation/clauseGeneration.h"
#include "cvxc/Generation/generationError.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/fileRoutines/fileRoutines.h"
#include "cvxc/Support/messageMgr/backendMessageSink.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eClauseReadAhead.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeAnswers.h"
#include "cvxc/eTree/objectFileSymbols.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/objectFileWriter.h"
#include "platform/paths.h"

#include <ctime>
#include <exception>
#include <optional>
#include <string>

namespace cvx::compiler::Generation::generation {

using namespace eTree;

namespace {
// Opens the object file (the run over the declarations, or a single call over given clauses).
void initiate() {
  cCodesGenerator::gen_CreateObjectFile();
  runTimeData().clearSegments();
  cCodesGenerator::initiatePhysicalCodesGenerator();
  genTools::initiate();
  runTimeData().initiate();
}

std::string narrow(const std::u16string& text) {
  std::string result;
  for (char16_t unit : text) result += unit < 0x80 ? static_cast<char>(unit) : '?';
  return result;
}

// Any exception escaping a clause goes on with the clause's text and the family's position.
// Each clause's memory is asked for, in steps, while the one before it is coded: the schemas walk a
// clause's nodes one by one, each found only through its parent, and memory written long before
// lies outside the caches. `following` is the clause coded after the family, if known, and
// `afterFollowing` the one after that (whose node is asked for two clauses ahead).
void generate_eClauseFamily_trapped(eClauseFamily family, eClassImplementation* implementation,
                                    const eClause* following = nullptr,
                                    const eClause* afterFollowing = nullptr) {
  eTree::clauseReadAhead next;
  auto ahead = [&](std::uint32_t i) -> const eClause* {
    if (i < family.size()) return family[i];
    if (i == family.size()) return following;
    return i == family.size() + 1 && following ? afterFollowing : nullptr;
  };
  for (std::uint32_t i = 0; i < family.size(); ++i) {
    const eClause* clause = family[i];
    next.start(ahead(i + 1), ahead(i + 2));
    next.step();
    try {
      clauseGeneration::generateClause(clause, implementation, next);
      next.finish();
    } catch (...) {
      std::throw_with_nested(clauseGenerationException(
          "generate_eClauseFamily_trapped: " + narrow(eTools::_clause2Message(clause)) + " in " +
          narrow(eTools::_cursor2Message(eTools::_getCursor_eClauseFamily(family)))));
    }
  }
}

bool isImportedClass(eClassImplementation* implementation) {
  auto* scope = dynamic_cast<eClassImplementationScope*>(implementation);
  eClassDeclarationScope* declaration = scope ? scope->_tryGetClassDeclaration() : nullptr;
  return declaration &&
         declaration->exportImportFlag() == eClassDeclarationScope::exportImport::importedclass;
}

void generate_Code(eCompilationUnit* unit) {
  // The program's types are settled before code is made: the answers of the type queries, asked
  // again and again for every operand, are remembered meanwhile.
  typeAnswers::freeze typesAreSettled;
  unit->_getClassImplementation_nd([](eClassImplementation* implementation) {
    if (isImportedClass(implementation)) return true;
    // Each family is coded once the next one is known, so that its last clause reads the next
    // family's first clause ahead (and asks for the node of its second).
    std::optional<eClauseFamily> pending;
    implementation->_getClauseFamily_nd([&](eClauseFamily family) {
      if (pending)
        generate_eClauseFamily_trapped(*pending, implementation, family.empty() ? nullptr : family[0],
                                       family.size() > 1 ? family[1] : nullptr);
      pending = family;
      return true;
    });
    if (pending) generate_eClauseFamily_trapped(*pending, implementation);
    return true;
  });
}

// A "nul" object directory writes nothing and says nothing; a file that cannot be written is
// error c025 and the run goes on with the next source file. The name has the compiler's form
// (backslashes, drive letters); the file is written at its path on this host.
bool safeWriteObjectFile(std::u16string_view objectFileName) {
  if (!compilerState::options().isGoodObjectDirectory()) return false;
  backendMessageSink messages;
  const std::optional<std::string> hostPath = platform::hostPath(objectFileName);
  if (!hostPath || hostPath->empty()) {
    cgen::dropCurrentObjectFile();
    messages.fileError(objectFileName, u"writeObjFile", u"The file name cannot be used on this system");
    return false;
  }
  platform::newEntryNote note(*hostPath);
  const bool measuring = backEndTime().measuring;
  const std::clock_t start = measuring ? std::clock() : 0;
  bool written = cgen::writeObjectFile(objectFileName, *hostPath, messages);
  if (written) note.created();
  if (measuring) backEndTime().writingSeconds += double(std::clock() - start) / CLOCKS_PER_SEC;
  return written;
}
} // namespace

void generate(eCompilationUnit* unit, bool implementationsRun) {
  if (implementationsRun) {
    generateImplementations(unit);
    finishUnit(unit);
    return;
  }
  initiate();
  runTimeData().calculate(unit, false);
  if (!messageMgr::toBeContinue()) cleanup();
}

void generateImplementations(eCompilationUnit* unit) {
  runTimeData().calculate(unit, true);
  generate_Code(unit);
}

void finishUnit(eCompilationUnit* unit) {
  if (unit->_tryGetGoalInfo()) runTimeData().generateSpecialSegments();
  if (compilerState::isDebugFull()) runTimeData().generateExtraDebugInfo();
  runTimeData().generateCompilationUnitData(unit);
  if (messageMgr::toBeContinue()) safeWriteObjectFile(fileRoutines::_getObjectFileName());
  cleanup();
}

bool generateClauses(std::span<const eClause* const> clauses, eClassImplementation* implementation,
                     bool isGoalUnit, std::u16string_view objectFileName) {
  initiate();
  try {
    typeAnswers::freeze typesAreSettled;
    for (std::size_t i = 0; i < clauses.size(); ++i) {
      eClause const* one[] = {clauses[i]};
      generate_eClauseFamily_trapped(eClauseFamily{one, 1}, implementation,
                                     i + 1 < clauses.size() ? clauses[i + 1] : nullptr,
                                     i + 2 < clauses.size() ? clauses[i + 2] : nullptr);
    }
    if (isGoalUnit) runTimeData().generateSpecialSegments();
    if (compilerState::isDebugFull()) runTimeData().generateExtraDebugInfo();
  } catch (...) {
    cleanup();
    throw;
  }
  bool written = messageMgr::toBeContinue() && safeWriteObjectFile(objectFileName);
  cleanup();
  return written;
}

backEndTimes& backEndTime() {
  static backEndTimes times;
  return times;
}

void startMeasuringBackEndTime() {
  backEndTime() = {};
  backEndTime().measuring = true;
}

void cleanup() {
  cgen::GEN_Terminate();
  runTimeData().clearStructures();
  runTimeData().clearConstants();
  runTimeData().clearReferedEntities();
  runTimeData().clearSegments();
  clauseGeneration::clear();
  eTree::forgetObjectFileSymbols();
  // An object file that was not written is dropped with everything that points into it.
  if (cgen::hasCurrentObjectFile()) cgen::dropCurrentObjectFile();
}

} // namespace cvx::compiler::Generation::generation
