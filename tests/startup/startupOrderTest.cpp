// The start-up object's logic, built from its own source against stand-ins for the kernel, the run
// time, the system and the program: the order of the calls, the early exit of a failing step,
// and the DLL entry with and without a hook.
#include <csetjmp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Drives the start-up code through doubles that append their names to one shared list, which the
// tests then compare with the expected order. Initialisation doubles can be told to fail, and the
// goal's double returns a code the test has chosen. The two doubles that end the process never
// return, so they store the exit code and jump back to startUp, which must have set the jump
// target first. The DLL entry returns normally and is called directly. Because this state is
// global, the fixture resets it before each test.
#define STDCALL __attribute__((stdcall))

namespace {

std::vector<std::string> calls;
unsigned failingStep = 0; // 1..4: that initialisation step returns 7
unsigned goalCode = 0;
// Valid only while startUp is active; a jump after it has returned would be undefined behaviour.
std::jmp_buf leave;
unsigned exitCode = 0;

// The name is recorded before the result is chosen, so a failing step still appears in the list.
// With failingStep 2, step 1 returns 0 and step 2 returns 7.
unsigned step(const char* name, unsigned number) {
  calls.emplace_back(name);
  return failingStep == number ? 7 : 0;
}

struct Hook {
  void* function;
  void* context;
};

} // namespace

extern "C" {
char test_CVXStartOfDictionary[8];
unsigned test_RAVAVE_Goal() {
  return 5;
}
unsigned STDCALL test_KernelUnitInitialization(void* module) {
  EXPECT_EQ(module, nullptr);
  return step("KernelUnitInitialization", 1);
}
unsigned STDCALL test_RunUnitInitialization(void*) {
  return step("RunUnitInitialization", 2);
}
unsigned STDCALL test_InitializationDictionaries(void* dictionary) {
  EXPECT_EQ(dictionary, test_CVXStartOfDictionary);
  return step("InitializationDictionaries", 3);
}
unsigned STDCALL test_ExeInitialization() {
  return step("ExeInitialization", 4);
}
unsigned STDCALL test_KernelUnitInitialization2(void*, unsigned char dynamic) {
  // Shares number 1 with the executable's kernel step. The flag goes into the recorded name, so a
  // test can see which value the DLL entry passed.
  return step(dynamic ? "KernelUnitInitialization2(dynamic)" : "KernelUnitInitialization2(static)", 1);
}
// Checks the goal's address but does not call it; the result is goalCode, so the 5 from
// test_RAVAVE_Goal does not reach the tests.
unsigned STDCALL test_RunGoal(unsigned (*goal)()) {
  EXPECT_EQ(goal, &test_RAVAVE_Goal);
  calls.emplace_back("RunGoal");
  return goalCode;
}
void STDCALL test_RunUnitTermination(void*) {
  calls.emplace_back("RunUnitTermination");
}
void STDCALL test_KernelUnitTermination(void*) {
  calls.emplace_back("KernelUnitTermination");
}
[[noreturn]] void STDCALL test_ExeTermination(unsigned code) {
  calls.emplace_back("ExeTermination");
  exitCode = code;
  std::longjmp(leave, 1);
}
[[noreturn]] void STDCALL test_ExitProcess(unsigned code) {
  calls.emplace_back("ExitProcess");
  exitCode = code;
  std::longjmp(leave, 1);
}
void STDCALL test_CVXStartUp();
int STDCALL test_CVXDllMain(void* module, unsigned reason, void* reserved);
void STDCALL test_CVXSetDllHook(const Hook* hook);
void* STDCALL test_CVXDllGetHandleModule();
}

namespace {

void startUp() {
  // setjmp gives 0 on the first pass and 1 after a jump, so the start-up runs once and the jump
  // simply ends this function.
  if (setjmp(leave) == 0) test_CVXStartUp();
}

class StartupObject : public ::testing::Test {
protected:
  void SetUp() override {
    calls.clear();
    failingStep = 0;
    goalCode = 0;
    // Differs from the codes the tests expect, 3 and 7, so an exit that was never reached cannot
    // pass as one.
    exitCode = 99;
    Hook none{nullptr, nullptr};
    test_CVXSetDllHook(&none);
  }
};

TEST_F(StartupObject, ExecutableRunsEveryStepInOrderAndEndsWithTheGoalsCode) {
  goalCode = 3;
  startUp();
  EXPECT_EQ(calls,
            (std::vector<std::string>{"KernelUnitInitialization", "RunUnitInitialization",
                                      "InitializationDictionaries", "ExeInitialization", "RunGoal",
                                      "RunUnitTermination", "KernelUnitTermination", "ExeTermination"}));
  EXPECT_EQ(exitCode, 3u);
}

TEST_F(StartupObject, AFailingStepEndsTheProcessWithItsCode) {
  for (unsigned failing = 1; failing <= 4; ++failing) {
    calls.clear();
    failingStep = failing;
    startUp();
    // The steps up to the failing one plus ExitProcess: failing at step 2 gives 3 entries. ASSERT
    // stops here on a mismatch, before back() could be used on an empty list.
    ASSERT_EQ(calls.size(), failing + 1u) << "step " << failing;
    EXPECT_EQ(calls.back(), "ExitProcess");
    EXPECT_EQ(exitCode, 7u);
  }
}

TEST_F(StartupObject, DllAttachRunsTheGoalAndRefusesOnFailure) {
  int module;
  EXPECT_EQ(test_CVXDllMain(&module, 1, nullptr), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"KernelUnitInitialization2(dynamic)", "RunUnitInitialization",
                                             "InitializationDictionaries", "RunGoal"}));
  EXPECT_EQ(test_CVXDllGetHandleModule(), &module);
  calls.clear();
  // A non-null third argument marks a static load, a null one a dynamic load.
  EXPECT_EQ(test_CVXDllMain(&module, 1, &module), 1);
  EXPECT_EQ(calls.front(), "KernelUnitInitialization2(static)");
  goalCode = 2;
  EXPECT_EQ(test_CVXDllMain(&module, 1, nullptr), 0) << "a goal ending with a non-zero code refuses the load";
  failingStep = 2;
  calls.clear();
  EXPECT_EQ(test_CVXDllMain(&module, 1, nullptr), 0);
  // goalCode is still 2 here, but only the two initialisation steps run, so the refusal comes from
  // step 2 and not from the goal.
  EXPECT_EQ(calls.size(), 2u);
}

std::vector<std::string> hookCalls;
// The hook's context selects the signature: null calls this three-argument form, non-null the form
// below with the context in front. The distinct results 11 and 12 show that the hook's answer is
// passed on.
int STDCALL hookWithoutContext(void*, unsigned reason, void*) {
  hookCalls.push_back("three:" + std::to_string(reason));
  return 11;
}
int STDCALL hookWithContext(void* context, void*, unsigned reason, void*) {
  hookCalls.push_back(std::string("four:") + static_cast<const char*>(context) + ":" +
                      std::to_string(reason));
  return 12;
}

TEST_F(StartupObject, DllNotificationsGoToTheHook) {
  int module;
  EXPECT_EQ(test_CVXDllMain(&module, 2, nullptr), 1) << "no hook: thread attach succeeds";
  EXPECT_EQ(test_CVXDllMain(&module, 3, nullptr), 1);
  EXPECT_EQ(test_CVXDllMain(&module, 0, nullptr), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"RunUnitTermination", "KernelUnitTermination"}));
  hookCalls.clear();
  Hook three{reinterpret_cast<void*>(&hookWithoutContext), nullptr};
  test_CVXSetDllHook(&three);
  EXPECT_EQ(test_CVXDllMain(&module, 2, nullptr), 11);
  static char context[] = "ctx";
  Hook four{reinterpret_cast<void*>(&hookWithContext), context};
  test_CVXSetDllHook(&four);
  EXPECT_EQ(test_CVXDllMain(&module, 3, nullptr), 12);
  // On detach both the hook and the terminations run. They are recorded in separate lists, so
  // their order relative to each other is not checked.
  calls.clear();
  EXPECT_EQ(test_CVXDllMain(&module, 0, nullptr), 12);
  EXPECT_EQ(hookCalls, (std::vector<std::string>{"three:2", "four:ctx:3", "four:ctx:0"}));
  EXPECT_EQ(calls, (std::vector<std::string>{"RunUnitTermination", "KernelUnitTermination"}));
  // The four-argument hook is still set, yet the answer is 1 and not its 12.
  EXPECT_EQ(test_CVXDllMain(&module, 9, nullptr), 1) << "other reasons succeed";
}

} // namespace
