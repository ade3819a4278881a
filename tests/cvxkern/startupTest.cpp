// Goals and their exit codes, the fatal report of errors that escape a goal, unit start-up, the
// exception log, and calling compiled event handlers.
#include "exceptionLogDirectory.h"
#include "kernelTestSupport.h"
#include "platform/paths.h"
#include "platform/processServices.h"
#include "platform/settings.h"
#include "platform/textEncoding.h"
#include "platform/wideFormat.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

extern "C" {
void fault_divideByZero();
// Used here by address alone: CallEventHandler7 receives it as a void pointer, so this void()
// signature does not describe the arguments the handler takes.
void handler_classLevel();
void handler_objectLevel();
}

namespace cvx::kernel::test {
namespace {

std::uint32_t CVX_STDCALL returnsFive() {
  return 5;
}
// Returns 0, so the exit code 3 expected for this goal has to come from SetApplicationExitCode.
std::uint32_t CVX_STDCALL setsThree() {
  SetApplicationExitCode(3);
  return 0;
}
std::uint32_t CVX_STDCALL raises1049() {
  RunTimeError(1049);
}
std::uint32_t CVX_STDCALL dividesByZero() {
  fault_divideByZero();
  return 0;
}
std::uint32_t CVX_STDCALL failsWithoutPoint() {
  Run_Fail();
}

// Runs the goal and returns its result; the fatal report (standard error) goes to *report.
std::uint32_t runGoalReporting(Goal goal, std::string* report) {
  ::testing::internal::CaptureStderr();
  // A goal may end through a processor fault, so the x87 control word is saved here and put back
  // afterwards. fnclex must precede fldcw: a pending exception that the reloaded word unmasks
  // would trap at a later x87 instruction.
  std::uint16_t controlWord;
  asm volatile("fnstcw %0" : "=m"(controlWord));
  std::uint32_t code = RunGoal(goal);
  asm volatile("fnclex\n\tfldcw %0" ::"m"(controlWord));
  *report = ::testing::internal::GetCapturedStderr();
  return code;
}

// Keeps what follows the last slash or backslash. Without a separator find_last_of gives npos, and
// npos + 1 wraps to 0, so the whole name is returned.
std::string programName() {
  std::string path = platform::utf16ToUtf8(platform::runningExecutableName());
  return path.substr(path.find_last_of("/\\") + 1);
}

struct GoalCase {
  const char* name;
  Goal goal;
  std::uint32_t exitCode;
  const char* reportTail; // empty: no report
};

class Goals : public ::testing::TestWithParam<GoalCase> {};

TEST_P(Goals, ExitCodeAndReport) {
  const GoalCase& c = GetParam();
  std::string report;
  EXPECT_EQ(runGoalReporting(c.goal, &report), c.exitCode);
  if (*c.reportTail == 0) {
    EXPECT_EQ(report, "");
  } else {
    std::string expected = "\r\nException in module: " + programName() + "\r\n" + c.reportTail + "\r\n";
    EXPECT_EQ(report, expected);
  }
  // Errors and failures leave a goal early; no backtrack point may remain on those paths either.
  EXPECT_EQ(GetBackTrackPoints(), 0u);
}

// The number in a report is the exit code padded to three digits: 1 gives r001, 17 gives r017,
// 1049 stays r1049. A processor fault ends with 1, and its own code C0000094 appears just in the
// text.
INSTANTIATE_TEST_SUITE_P(
    Kernel, Goals,
    ::testing::Values(
        GoalCase{"returnValueIgnored", returnsFive, 0, ""}, GoalCase{"exitCodeSet", setsThree, 3, ""},
        GoalCase{"uncaughtError", raises1049, 1049, "error r1049: Profile contexts recursion"},
        GoalCase{"divideByZero", dividesByZero, 1, "error r001: Exception C0000094: Integral divide by zero"},
        GoalCase{"failureWithoutPoint", failsWithoutPoint, 17, "error r017: Stack is corrupted"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Startup, ExitCodeIsResetWhenAGoalStarts) {
  SetApplicationExitCode(9);
  std::string report;
  EXPECT_EQ(runGoalReporting(returnsFive, &report), 0u);
  EXPECT_EQ(GetExitCode(), 0u);
}

TEST(Startup, InitializationRunsOnceAndReturnsZero) {
  EXPECT_EQ(ExeInitialization(), 0u);
  EXPECT_EQ(ExeInitialization(), 0u);
  EXPECT_EQ(KernelUnitInitialization(nullptr), 0u);
  EXPECT_EQ(KernelUnitInitialization2(nullptr, true), 0u);
  // The flag follows the latest call: the argument true above sets it, and the plain
  // KernelUnitInitialization below clears it.
  EXPECT_TRUE(LastKernelUnitIsDynamic());
  EXPECT_EQ(KernelUnitInitialization(nullptr), 0u);
  EXPECT_FALSE(LastKernelUnitIsDynamic());
}

TEST(StartupDeathTest, DivisionByZeroOutsideAnyTrapEndsTheProgramWithCodeOne) {
  // The fast style forks and runs the statement directly in the child, so the test program itself
  // survives the exit.
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(ExeTermination(RunGoal(dividesByZero)), ::testing::ExitedWithCode(1),
              "Integral divide by zero");
}

TEST(Startup, FatalReportOfACodeWithoutPosition) {
  trapInfo_interface* error = CVX_ErrorExitCreate(7);
  std::string report;
  ::testing::internal::CaptureStderr();
  std::uint32_t code = RunGoal([]() CVX_STDCALL -> std::uint32_t { CVX_ErrorExit(7); });
  report = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(report, "\r\nException in module: " + programName() + "\r\nerror r007\r\n");
  EXPECT_EQ(error->getErrorCode(), 7u);
}

TEST(Startup, FatalReportNamesTheSourcePositionOfACursor) {
  // The line number sits above the low 12 bits: 41 << 12 is 167936, plus 3 makes 167939, and the
  // report shows 41. The cursor is static so that the lambda needs no capture and still converts
  // to a plain function pointer.
  static const TFullCursor cursor{(41u << 12) | 3u, u"main.cvx"};
  std::string report;
  ::testing::internal::CaptureStderr();
  RunGoal([]() CVX_STDCALL -> std::uint32_t {
    RunTimeErrorWithCursorFromModule(KernelModule(), 206, &cursor, 1, 1);
  });
  report = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("main.cvx(41) : error r206: Heap exhausted. Request=1 (0x00000001)"),
            std::string::npos)
      << report;
}

TEST(Startup, CallEventHandlerPassesTheArgumentsAndKeepsRegisters) {
  EXPECT_EQ(CallEventHandler7(reinterpret_cast<void*>(&handler_classLevel), nullptr, 20,
                              reinterpret_cast<void*>(2)),
            42);
  EXPECT_EQ(CallEventHandler7(reinterpret_cast<void*>(&handler_objectLevel), reinterpret_cast<void*>(5), 20,
                              reinterpret_cast<void*>(2)),
            1047);
}

class ExceptionLog : public ::testing::Test {
protected:
  void SetUp() override { directory_.enter(); }
  void TearDown() override { directory_.leave(); }
  static std::string logText() { return ExceptionLogDirectory::logText(); }
  ExceptionLogDirectory directory_;
};

TEST_F(ExceptionLog, LevelsDecideWhatIsWritten) {
  // With the limit at 5, cvxLogPrintf writes levels below it, so 4 appears and 5 does not, while
  // CVXLog still accepts 5 itself. CVXLog and CVXLogW end the line themselves; cvxLogPrintf needs
  // its own line end.
  SetExceptionLogLevel(5);
  cvxLogPrintf(5, "printf %d\n", 1);
  CVXLog(5, "ansi line");
  cvxLogPrintf(4, "printf %d\n", 2);
  CVXLogW(6, u"too detailed");
  CVXLogW(1, u"wide line");
  EXPECT_EQ(logText(), "ansi line\nprintf 2\nwide line\n");
}

TEST(Settings, ExceptionLogLevelComesFromTheEnvironment) {
  struct Case {
    const char* value;
    std::uint32_t level;
  } cases[] = {{"5", 5}, {"0x10", 16}, {"", 0}, {"x5", 0}, {nullptr, 0}};
  for (const Case& c : cases) {
    if (c.value)
      setenv("ExceptionLog", c.value, 1);
    else
      unsetenv("ExceptionLog");
    EXPECT_EQ(platform::readExceptionLogLevel(), c.level) << (c.value ? c.value : "(unset)");
  }
  unsetenv("ExceptionLog");
}

TEST_F(ExceptionLog, LevelZeroWritesNothing) {
  SetExceptionLogLevel(0);
  // Level 0 equals the limit, which CVXLog accepts at limit 5, yet nothing is written: a limit of
  // 0 turns the log off altogether.
  CVXLog(0, "nothing");
  cvxLogPrintf(0, "nothing\n");
  EXPECT_EQ(logText(), "");
}

} // namespace
} // namespace cvx::kernel::test
