// The table of run-time routines, read against llvm's undecorator: every decorated name states the
// row's calling convention, parameters and result. Hand-worked rows check the stack bytes that
// calls push and remove. With CVX_GENERATION_OUTPUT set, the table's names are also written there
// as routines.txt ("<library> <name>" per line), which the i386 tree checks against the exports
// of cvxkern and cvxrun.
#include "cvxc/Generation/ObjectFile/runTimeRoutineTable.h"

#include "generationFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace cvx::compiler::Generation::testing {
namespace {

// Cuts each UTF-16 unit to one char, which is exact only for ASCII text such as the decorated
// names.
std::string narrow(std::u16string_view text) {
  return {text.begin(), text.end()};
}

// The rows stand in the order of their kinds, starting with kind 1 at index 0. The comparison with
// the undecorated lines relies on that order.
std::vector<const runTimeRoutine*> allRoutines() {
  std::vector<const runTimeRoutine*> rows;
  for (int kind = 1; kind <= runTimeFunctionKindCount; ++kind)
    rows.push_back(&runTimeRoutineOf(static_cast<runTimeFunctionKind>(kind)));
  return rows;
}

// What an undecorated signature says: "__cdecl"/"__stdcall", the parameter letters and the result.
struct signature {
  std::string convention;
  std::string parameters;
  // Stays none for a result that starts with void and is no pointer.
  routineResult result = routineResult::none;
};

// The pointer test comes first because a pointer to __int64 is one word, not a 64-bit value.
// Whatever is neither a pointer, 64-bit nor real also counts as one word.
char letterOf(const std::string& type) {
  if (type.find('*') != std::string::npos) return 'w';
  if (type.find("__int64") != std::string::npos) return 'q';
  if (type == "double") return 'd';
  if (type == "float") return 'f';
  return 'w';
}

// Splits the text at the calling convention: the result type stands before it, the parameter list
// starts at the first parenthesis after it.
signature readSignature(const std::string& text) {
  signature read;
  // Only a convention directly followed by " CVX::" is the routine's own; one inside a function
  // pointer type such as "(__cdecl*)" does not match. If neither is found, the position is npos
  // and substr throws.
  std::size_t call = text.find("__cdecl CVX::") != std::string::npos ? text.find("__cdecl CVX::")
                                                                     : text.rfind("__stdcall CVX::");
  read.convention = text.substr(call, text.find(' ', call) - call);
  std::string resultText = text.substr(0, call);
  // Pointers are recognized before the other types. "void *" would otherwise be read as no result
  // and "__int64 *" as a 64-bit one.
  if (resultText.find('(') != std::string::npos || resultText.find('*') != std::string::npos)
    read.result = routineResult::word;
  else if (resultText.find("__int64") != std::string::npos)
    read.result = routineResult::integer64;
  else if (resultText.rfind("double", 0) == 0)
    read.result = routineResult::real64;
  else if (resultText.rfind("float", 0) == 0)
    read.result = routineResult::real32;
  else if (resultText.rfind("void", 0) != 0)
    read.result = routineResult::word;
  std::size_t open = text.find('(', call);
  int depth = 0;
  std::string type;
  // Commas separate parameters only at depth 0, so those inside a function pointer or template
  // type do not split it. "(int,void (__cdecl*)(int,int),double)" gives "wwd": the inner comma is
  // met at depth 1 and stays part of the second type.
  for (std::size_t at = open + 1; at < text.size(); ++at) {
    char c = text[at];
    if ((c == ')' && depth == 0) || (c == ',' && depth == 0)) {
      while (!type.empty() && type.front() == ' ') type.erase(0, 1);
      // A list of just "void" means no parameters, while "void *" is not equal to it and gives
      // 'w'.
      if (type != "void" && !type.empty()) read.parameters += letterOf(type);
      type.clear();
      if (c == ')') break;
      continue;
    }
    if (c == '(' || c == '<') ++depth;
    if (c == ')' || c == '>') --depth;
    type += c;
  }
  return read;
}

TEST(runTimeRoutineTable, everyRowAgreesWithItsDecoratedName) {
  // The process number keeps test processes that run at the same time from sharing the file.
  std::filesystem::path names =
      std::filesystem::temp_directory_path() / ("cvxRoutines" + std::to_string(::getpid()) + ".txt");
  {
    // The inner block closes the stream, so the names are flushed before the undecorator reads the
    // file.
    std::ofstream out(names);
    for (const runTimeRoutine* row : allRoutines()) out << narrow(row->linkName) << "\n";
  }
  std::istringstream undecorated(commandOutput(std::string(CVX_LLVM_UNDNAME) + " < " + names.string()));
  std::filesystem::remove(names);
  std::vector<std::string> lines;
  // The tool's output also repeats the decorated names, which start with '?'. Dropping them and
  // the empty lines leaves one signature per routine; the count is asserted next because the lines
  // are then found by position.
  for (std::string line; std::getline(undecorated, line);)
    if (!line.empty() && line[0] != '?') lines.push_back(line);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(runTimeFunctionKindCount));
  for (const runTimeRoutine* row : allRoutines()) {
    // Kinds count from 1, lines from 0.
    const std::string& text = lines[static_cast<std::size_t>(row->kind) - 1];
    SCOPED_TRACE(text);
    signature read = readSignature(text);
    EXPECT_EQ(read.convention,
              row->convention == routineConvention::cdeclConvention ? "__cdecl" : "__stdcall");
    EXPECT_EQ(read.parameters, row->parameters);
    EXPECT_EQ(read.result, row->result);
    std::string library = row->library == runTimeLibrary::cvxkern ? "CVX::Kernel::" : "CVX::RunTime::";
    EXPECT_NE(text.find(library), std::string::npos);
  }
}

// Stack bytes worked out by hand from the routines' parameter lists.
TEST(runTimeRoutineTable, pushAndCleanUpFollowTheConvention) {
  using rtf = runTimeFunctionKind;
  // The number pins the value of the enumerator itself, so that inserting or moving a kind is
  // noticed. callerCleanUp equals parameterBytes for cdecl and is 0 for stdcall, where the routine
  // removes its own parameters.
  struct caseRow {
    rtf kind;
    int number;
    std::uint32_t parameterBytes;
    std::uint32_t callerCleanUp;
  };
  // Words and floats take 4 bytes, doubles and 64-bit integers 8. Kind 43, for example, has one
  // 64-bit value and three words: 8 + 3 * 4 = 20.
  const caseRow cases[] = {
      {rtf::rtf_gettraptop, 1, 0, 0},
      {rtf::rtf_stkback_2, 5, 0, 0},
      {rtf::rtf_localcut, 8, 4, 4},   // cdecl
      {rtf::rtf_errorexit, 10, 4, 0}, // stdcall
      {rtf::rtf_allocatepersistentstorage_withcontext, 47, 12, 0},
      {rtf::rtf_universalnumericconvert_8, 43, 20, 0}, // a 64-bit value among words
      {rtf::rtf_convertnumeric_rr, 39, 16, 0},         // a double
      {rtf::rtf_power_rrr_32, 56, 8, 0},               // two floats
      {rtf::rtf_addinteger64, 78, 16, 0},
      {rtf::rtf_allocheapwcts, 77, 16, 0},
      {rtf::rtf_movememory, 95, 12, 12},
      {rtf::rtf_zeromemory, 96, 8, 8},
      {rtf::rtf_copystring2inline, 98, 16, 0},
      {rtf::rtf_errordetermfactisalreadyasserted, 19, 8, 8},
      {rtf::rtf_setgenericfactarity1value, 104, 16, 0},
      {rtf::rtf_checkrealstatus, 105, 0, 0},
  };
  for (const caseRow& c : cases) {
    const runTimeRoutine& row = runTimeRoutineOf(c.kind);
    SCOPED_TRACE(narrow(row.linkName));
    EXPECT_EQ(static_cast<int>(c.kind), c.number);
    EXPECT_EQ(row.parameterBytes(), c.parameterBytes);
    EXPECT_EQ(row.callerCleanUpBytes(), c.callerCleanUp);
  }
  // OSMoveMemory(destination, source, count): the count is pushed first, the destination last.
  const runTimeRoutine& move = runTimeRoutineOf(rtf::rtf_movememory);
  // The argument is the position in push order, the result the index in the declared list: with
  // three parameters, push 0 takes index 2 and push 2 takes index 0.
  EXPECT_EQ(move.pushedParameter(0), 2u);
  EXPECT_EQ(move.pushedParameter(2), 0u);
  EXPECT_EQ(_getRunTimeFunctionName(rtf::rtf_fail), u"?Run_Fail@Kernel@CVX@@YAXXZ");
  // Two overloads of one routine stay two names.
  EXPECT_NE(_getRunTimeFunctionName(rtf::rtf_comparison), _getRunTimeFunctionName(rtf::rtf_compareobjects));
}

TEST(runTimeRoutineTable, aValueOutsideTheEnumerationIsAnInternalError) {
  // The values just outside the range on either side: kinds run from 1 to 105.
  EXPECT_THROW(runTimeRoutineOf(static_cast<runTimeFunctionKind>(0)), messageMgr::fatalException);
  EXPECT_THROW(runTimeRoutineOf(static_cast<runTimeFunctionKind>(106)), messageMgr::fatalException);
}

TEST(runTimeRoutineTable, writesTheNamesForTheExportCheck) {
  const char* keep = std::getenv("CVX_GENERATION_OUTPUT");
  if (!keep) GTEST_SKIP() << "CVX_GENERATION_OUTPUT is not set";
  std::filesystem::create_directories(keep);
  std::ofstream out(std::filesystem::path(keep) / "routines.txt");
  for (const runTimeRoutine* row : allRoutines())
    out << runTimeLibraryName(row->library) << " " << narrow(row->linkName) << "\n";
}

} // namespace
} // namespace cvx::compiler::Generation::testing
