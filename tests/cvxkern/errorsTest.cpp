// Run-time errors: errors from processor exceptions inside traps, kernel and module texts, the
// hook, errors that leave without a trap, errors raised while handlers run, and the error texts.
#include "kernelTestSupport.h"
#include "platform/i386/structuredExceptions.h"
#include "platform/processServices.h"
#include "platform/textEncoding.h"
#include "platform/wideFormat.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <malloc.h>
#include <string>
#include <thread>

extern "C" {
void fault_nullRead();
void fault_nullWrite();
void fault_divideByZero();
void fault_divideOverflow();
void fault_into();
void fault_breakpoint();
void fault_illegal();
void fault_privileged();
std::uint32_t fault_readFact(std::uint32_t address);
std::uint32_t fault_readFactEdi(std::uint32_t address);
void fault_nullReadWithBrokenThreadSegment();
void fault_divideThreeDeep();
void fault_x87DivideByZero();
void fault_x87Invalid();
void fault_x87Overflow();
void fault_x87StackOverflow();
extern const char fault_deepDivide[], fault_afterInnerCall[], fault_afterMiddleCall[];
void check_x87DivideByZero(void (*check)());
void check_x87Invalid(void (*check)());
extern const char check_afterDivideByZero[];
std::uint32_t check_maskedDivide(double* result, void (*check)());
void check_goalDivide(const double* operands, double* quotient, void (*check)());
}

namespace cvx::kernel::test {
namespace {

// A null text becomes a printable word, because building a std::string from a null pointer is
// undefined; a test that expects a text then fails with a readable difference.
std::string text(const char16_t* t) {
  return t ? platform::utf16ToUtf8(t) : std::string("(null)");
}

// Returns the error that body raised, or null when body returns. The function pointer itself
// travels as the callback's data, so a body takes no argument and cannot be a capturing lambda;
// tests that need data use statics or call RunInTrap directly.
trapInfo_interface* trapped(void (*body)()) {
  return RunInTrap([](void* f) { reinterpret_cast<void (*)()>(f)(); }, reinterpret_cast<void*>(body));
}

struct FaultCase {
  const char* name;
  void (*body)();
  std::uint32_t exceptionCode;
  const char* description;
};

class ProcessorFaults : public ::testing::TestWithParam<FaultCase> {};

// The rows share error code 1, so the kind of fault shows in the exception code and the text. The
// trap head must be back at its old value, or the next error would jump into a finished frame.
TEST_P(ProcessorFaults, BecomeErrorOneAtTheTrap) {
  const FaultCase& c = GetParam();
  auto before = GetTrapTop();
  trapInfo_interface* error = trapped(c.body);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->getErrorCode(), 1u);
  EXPECT_TRUE(error->hasExceptionRecord());
  EXPECT_EQ(error->getExceptionCode(), c.exceptionCode);
  EXPECT_EQ(text(error->getDescription()), c.description);
  EXPECT_EQ(GetTrapTop(), before);
}

// The divide and quotient rows expect 0xC0000094 and 0xC0000095, although an x86 processor raises
// the same divide error for a zero divisor and for a quotient too large for its register. The into
// row shares the second code but comes from a different processor exception.
INSTANTIATE_TEST_SUITE_P(
    Kernel, ProcessorFaults,
    ::testing::Values(
        FaultCase{"nullRead", fault_nullRead, 0xC0000005, "Exception C0000005: Access violation"},
        FaultCase{"nullWrite", fault_nullWrite, 0xC0000005, "Exception C0000005: Access violation"},
        FaultCase{"divide", fault_divideByZero, 0xC0000094, "Exception C0000094: Integral divide by zero"},
        FaultCase{"quotient", fault_divideOverflow, 0xC0000095, "Exception C0000095: Integral overflow"},
        FaultCase{"into", fault_into, 0xC0000095, "Exception C0000095: Integral overflow"},
        FaultCase{"int3", fault_breakpoint, 0x80000003, "Exception 80000003: User breakpoint"},
        FaultCase{"ud2", fault_illegal, 0xC000001D, "Exception C000001D: Illegal instruction"},
        FaultCase{"hlt", fault_privileged, 0xC0000096, "Exception C0000096: Privileged instruction"}),
    [](const auto& info) { return std::string(info.param.name); });

// The fault handler must not use the C library's thread data before it has repaired %gs, and the
// thread must come back with its own segment.
TEST(Errors, AFaultWhileTheThreadSegmentIsBrokenIsCaughtAndTheSegmentRepaired) {
  const std::thread::id self = std::this_thread::get_id();
  trapInfo_interface* error = trapped(fault_nullReadWithBrokenThreadSegment);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->getExceptionCode(), 0xC0000005u);
  // The C library finds its per-thread data through %gs on 32-bit Linux, so the thread id and the
  // errno round trip would both go wrong if the segment were not back.
  EXPECT_EQ(std::this_thread::get_id(), self);
  errno = 4321;
  EXPECT_EQ(errno, 4321);
}

// Both errors are caught before either is examined, so the second fault must not overwrite the
// first one's record. Parameter 0 is 0 for a read and 1 for a write; parameter 1 is the address
// touched, here 8.
TEST(Errors, AccessViolationRecordsReadOrWriteAndAddress) {
  trapInfo_interface* read = trapped(fault_nullRead);
  trapInfo_interface* write = trapped(fault_nullWrite);
  auto* r = static_cast<const platform::ExceptionRecord*>(read->getExceptionRecord());
  auto* w = static_cast<const platform::ExceptionRecord*>(write->getExceptionRecord());
  EXPECT_EQ(r->parameters[0], 0u);
  EXPECT_EQ(r->parameters[1], 8u);
  EXPECT_EQ(w->parameters[0], 1u);
  EXPECT_EQ(read->getErrorAddress(), reinterpret_cast<const void*>(r->address));
}

// Both 0 and 0xCCCCCCCC count as a fact that was not set, and both read routines must report 207
// for them. The addresses are static because the bodies are lambdas without captures.
TEST(Errors, ReadingAnUninitializedFactIsError207) {
  for (std::uint32_t value : {0u, 0xCCCCCCCCu}) {
    static std::uint32_t address;
    address = value;
    trapInfo_interface* first = trapped([] { fault_readFact(address); });
    trapInfo_interface* second = trapped([] { fault_readFactEdi(address); });
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getErrorCode(), 207u);
    EXPECT_EQ(second->getErrorCode(), 207u);
    EXPECT_EQ(text(first->getDescription()), "Access to non-initialized fact");
  }
  static std::uint32_t other = 16;
  trapInfo_interface* plain = trapped([] { fault_readFact(other); });
  EXPECT_EQ(plain->getErrorCode(), 1u) << "other addresses stay access violations";
}

TEST(Errors, HeapExhaustedTextAndNoCallStack) {
  trapInfo_interface* error = trapped([] { RunTimeError(206, 100, 100); });
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->getErrorCode(), 206u);
  EXPECT_EQ(text(error->getDescription()), "Heap exhausted. Request=100 (0x00000064)");
  // 4 is a marker in place of a pointer and means that no call stack was taken, so code that reads
  // the stack has to test for it first, as the next test does.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(error->getCallStack()), 4u);
  EXPECT_FALSE(error->hasExceptionRecord());
}

TEST(Errors, OtherErrorsCaptureTheCallStack) {
  trapInfo_interface* error = trapped([] { RunTimeError(17); });
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(text(error->getDescription()), "Stack is corrupted");
  auto* stack = static_cast<const std::uint32_t*>(error->getCallStack());
  ASSERT_NE(reinterpret_cast<std::uintptr_t>(stack), 4u);
  // The entries start inside their block, so index -1 is readable and must hold 124; the assertion
  // above keeps the marker 4 from being followed.
  EXPECT_EQ(stack[-1], 124u);
  EXPECT_NE(stack[0], 0u);
}

struct X87Case {
  const char* name;
  void (*body)();
  std::uint32_t exceptionCode;
};

class X87Faults : public ::testing::TestWithParam<X87Case> {};

TEST_P(X87Faults, BecomeErrorOneAtTheTrapWithTheFpuUsableAgain) {
  if (!x87ExceptionsAreRaised()) GTEST_SKIP() << kNoX87Faults;
  const X87Case& c = GetParam();
  auto before = GetTrapTop();
  trapInfo_interface* error = trapped(c.body);
  std::uint16_t controlWord = 0;
  // Reinitialises the FPU before the test does arithmetic of its own, so that no leftover flag or
  // unmasked exception can raise inside the checks.
  asm volatile("fnstcw %0\n\tfninit" : "=m"(controlWord));
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->getErrorCode(), 1u);
  EXPECT_EQ(error->getExceptionCode(), c.exceptionCode);
  EXPECT_EQ(GetTrapTop(), before);
  volatile double zero = 0.0;
  EXPECT_EQ(1.0 / (zero + 2.0), 0.5) << "the FPU computes again after the catch";
}

INSTANTIATE_TEST_SUITE_P(Kernel, X87Faults,
                         ::testing::Values(X87Case{"divideByZero", fault_x87DivideByZero, 0xC000008E},
                                           X87Case{"invalid", fault_x87Invalid, 0xC0000090},
                                           X87Case{"overflow", fault_x87Overflow, 0xC0000091},
                                           X87Case{"stackOverflow", fault_x87StackOverflow, 0xC0000092}),
                         [](const auto& info) { return std::string(info.param.name); });

// The check that follows a real division raises what the processor left pending, here and under
// the emulator alike, at the check's return address; the FPU computes again after the catch.
struct CheckedDivisionCase {
  const char* name;
  void (*body)();
  std::uint32_t exceptionCode;
  const char* description;
};

class CheckedDivisions : public ::testing::TestWithParam<CheckedDivisionCase> {};

// Unlike the x87 faults above, these rows are not skipped where the environment raises no x87
// exceptions: CheckRealStatus follows the division and raises the error itself.
TEST_P(CheckedDivisions, RaiseWhatTheProcessorLeftPending) {
  const CheckedDivisionCase& c = GetParam();
  trapInfo_interface* error = trapped(c.body);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->getErrorCode(), 1u);
  EXPECT_EQ(error->getExceptionCode(), c.exceptionCode);
  EXPECT_EQ(text(error->getDescription()), c.description);
  volatile double zero = 0.0;
  EXPECT_EQ(1.0 / (zero + 2.0), 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    Kernel, CheckedDivisions,
    ::testing::Values(CheckedDivisionCase{"divideByZero", [] { check_x87DivideByZero(CheckRealStatus); },
                                          0xC000008E, "Exception C000008E: Float divide by zero"},
                      CheckedDivisionCase{"invalid", [] { check_x87Invalid(CheckRealStatus); }, 0xC0000090,
                                          "Exception C0000090: Float invalid operation"}),
    [](const auto& info) { return std::string(info.param.name); });

// A quotient is an error when it does not fit the 8 bytes of a real, although it fits the x87
// register that holds it until the store: the check raises what the store would meet. Quotients
// that fit, denormal ones included, are stored; one below the smallest real is stored as zero.
struct GoalDivisionCase {
  const char* name;
  double operands[2];
  std::uint32_t exceptionCode; // 0: no error, the quotient is stored
  double quotient;
};

class GoalDivisions : public ::testing::TestWithParam<GoalDivisionCase> {};

// The result starts at -1.0, which no row expects as a quotient. After an error it must still be
// there, which shows that the raise came before the store.
TEST_P(GoalDivisions, RaiseWhenTheQuotientDoesNotFitAReal) {
  const GoalDivisionCase& c = GetParam();
  struct Division {
    const double* operands;
    double quotient;
  } division{c.operands, -1.0};
  trapInfo_interface* error = RunInTrap(
      [](void* d) {
        auto* division = static_cast<Division*>(d);
        check_goalDivide(division->operands, &division->quotient, CheckRealStatus);
      },
      &division);
  asm volatile("fninit");
  if (c.exceptionCode == 0) {
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(division.quotient, c.quotient);
    return;
  }
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->getExceptionCode(), c.exceptionCode);
  EXPECT_EQ(division.quotient, -1.0) << "nothing is stored";
}

constexpr double kLargestReal = std::numeric_limits<double>::max();
// This is 2 to the power -1074; numeric_limits min would be the smallest normal value, 2 to the
// power -1022.
constexpr double kSmallestReal = std::numeric_limits<double>::denorm_min();

// 1.0e308 / 1.0e-10 is 1.0e318, which an x87 register holds but a double, ending near 1.8e308,
// does not. 2^1023 / 0.5 is 2^1024, the first power of two too large, while 2^1000 / 2^-23 is
// 2^1023 and fits. 2^-1000 / 2^40 is 2^-1040, a denormal; a quarter of the smallest real is
// 2^-1076 and rounds to zero at the store.
INSTANTIATE_TEST_SUITE_P(
    Kernel, GoalDivisions,
    ::testing::Values(GoalDivisionCase{"overflowAtTheStore", {1.0e308, 1.0e-10}, 0xC0000091, 0},
                      GoalDivisionCase{"negativeOverflowAtTheStore", {-1.0e308, 1.0e-10}, 0xC0000091, 0},
                      GoalDivisionCase{"powerOfTwoAboveTheLargestReal", {0x1p1023, 0.5}, 0xC0000091, 0},
                      GoalDivisionCase{"divideByZero", {1.0, 0.0}, 0xC000008E, 0},
                      GoalDivisionCase{"invalid", {0.0, 0.0}, 0xC0000090, 0},
                      GoalDivisionCase{"theLargestReal", {kLargestReal, 1.0}, 0, kLargestReal},
                      GoalDivisionCase{"large", {0x1p1000, 0x1p-23}, 0, 0x1p1023},
                      GoalDivisionCase{"denormal", {0x1p-1000, 0x1p40}, 0, 0x1p-1040},
                      GoalDivisionCase{"belowTheSmallestReal", {kSmallestReal, 4.0}, 0, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Errors, ARealDivisionsCheckRaisesAtItsReturnAddress) {
  trapInfo_interface* error = trapped([] { check_x87DivideByZero(CheckRealStatus); });
  ASSERT_NE(error, nullptr);
  auto* stack = static_cast<const std::uint32_t*>(error->getCallStack());
  ASSERT_NE(reinterpret_cast<std::uintptr_t>(stack), 4u);
  // The first stack entry must be the place right after the call of the check, which leads a
  // reader to the division and not into the check itself.
  EXPECT_EQ(stack[0], static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(check_afterDivideByZero)));
}

// With the zero-divide exception masked the processor delivers infinity and sets a flag, and the
// check must let that pass. The return value is a set of bits for what changed, so 5 would mean
// EAX and EDX, and 0 means that all four were kept.
TEST(Errors, AMaskedDivisionPassesTheCheckWithRegistersAndResultKept) {
  double quotient = 0;
  EXPECT_EQ(check_maskedDivide(&quotient, CheckRealStatus), 0u) << "1 EAX, 2 ECX, 4 EDX, 8 the status word";
  EXPECT_EQ(quotient, std::numeric_limits<double>::infinity());
}

TEST(Errors, AFaultKeepsTheFaultingFramesInItsCallStack) {
  trapInfo_interface* error = trapped(fault_divideThreeDeep);
  ASSERT_NE(error, nullptr);
  auto* stack = static_cast<const std::uint32_t*>(error->getCallStack());
  ASSERT_NE(reinterpret_cast<std::uintptr_t>(stack), 4u);
  auto at = [](const char* label) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(label));
  };
  EXPECT_EQ(stack[0], at(fault_deepDivide)) << "the fault address first";
  EXPECT_EQ(stack[1], at(fault_afterInnerCall));
  EXPECT_EQ(stack[2], at(fault_afterMiddleCall));
  // The outermost routine returns into compiled C++ code, which has no label to compare with, so a
  // non-zero address is enough.
  EXPECT_NE(stack[3], 0u) << "the caller of the outermost routine";
}

const ErrorText kModuleTexts[] = {{500, u"Bad value %d in '%s'"}};
// Its address is what matters: it is the key under which the module's texts are registered and
// looked up.
char moduleTag;

TEST(Errors, ModuleTextsAreFormattedWithTheArguments) {
  RegisterErrorTexts(&moduleTag, kModuleTexts, 1);
  trapInfo_interface* error = trapped([] { RunTimeErrorFromModule(&moduleTag, 500, -3, u"xy"); });
  EXPECT_EQ(text(error->getDescription()), "Bad value -3 in 'xy'");
  // A code missing from the table keeps its number, while its text falls back to a fixed one that
  // shows none of the arguments.
  trapInfo_interface* unknown = trapped([] { RunTimeErrorFromModule(&moduleTag, 501, 1, 2); });
  EXPECT_EQ(unknown->getErrorCode(), 501u);
  EXPECT_EQ(text(unknown->getDescription()), "Unknown Error");
  // The error hands back the very pointer it was given, so the cursor must live as long as the
  // error is used; static also lets the lambda reach it without a capture.
  static const TFullCursor cursor{(12u << 12) | 5u, u"prog.cvx"};
  trapInfo_interface* positioned =
      trapped([] { RunTimeErrorWithCursorFromModule(&moduleTag, 500, &cursor, 1, u"a"); });
  EXPECT_EQ(positioned->getCursor(), &cursor);
  EXPECT_EQ(positioned->getErrorAddress(), nullptr);
}

// The counter is static because the callback has no captures. A tag of its own keeps this source
// apart from the table under moduleTag, which has the same code 500. The returned table must stay
// valid after the callback, since the second lookup works without asking again.
TEST(Errors, ATextSourceIsAskedOnceWhenItsFirstTextIsLookedUp) {
  static int asked = 0;
  static char sourceTag;
  RegisterErrorTextSource(&sourceTag, [](std::uint32_t* count) {
    ++asked;
    *count = 1;
    return kModuleTexts;
  });
  EXPECT_EQ(asked, 0) << "asked before a text was needed";
  trapInfo_interface* first = trapped([] { RunTimeErrorFromModule(&sourceTag, 500, 7, u"z"); });
  EXPECT_EQ(text(first->getDescription()), "Bad value 7 in 'z'");
  trapInfo_interface* second = trapped([] { RunTimeErrorFromModule(&sourceTag, 500, 8, u"w"); });
  EXPECT_EQ(text(second->getDescription()), "Bad value 8 in 'w'");
  EXPECT_EQ(asked, 1);
}

TEST(Errors, SystemApiErrorNamesTheCallAndCode) {
  trapInfo_interface* error = trapped([] {
    // Set directly before the call that reports it, as another system call in between could
    // replace the last error.
    platform::setLastSystemError(2);
    SystemAPIError("CreateFile");
  });
  EXPECT_EQ(error->getErrorCode(), 13u);
  EXPECT_EQ(text(error->getDescription()), "API call 'CreateFile' terminated with error 2 (0x00000002)");
}

TEST(Errors, InternalErrorRaisesInsteadOfReturning) {
  trapInfo_interface* error = trapped([] { InternalError(u"state %d lost", 4); });
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->getErrorCode(), 203u);
  EXPECT_EQ(text(error->getDescription()), "Internal error: state 4 lost");
}

TEST(Errors, InternalErrorKeepsNoHostMemory) {
  // A text too long for a string's inline buffer: its host copy must be gone before the raise.
  auto raiseOnce = [] { InternalError(u"state %d lost while the whole table was rebuilt", 4); };
  // One raise that is not counted lets one-time allocations happen before the baseline is read.
  trapped(raiseOnce);
  const std::size_t before = mallinfo2().uordblks;
  for (int i = 0; i < 2000; ++i) trapped(raiseOnce);
  // Signed, because the heap in use may have shrunk and an unsigned difference would wrap to a
  // huge number.
  const auto kept = static_cast<long long>(mallinfo2().uordblks) - static_cast<long long>(before);
  // The finished text has 46 characters, so 2000 kept copies would come to at least 92000 bytes.
  // The limit leaves room for unrelated allocations but not for a leak at each raise.
  EXPECT_LT(kept, 16384) << "host bytes kept by 2000 internal errors";
}

struct HookLog {
  int calls = 0;
  std::uint32_t lastCode = 0;
};

void CVX_CDECL recordingHook(void* context, const trapInfo_interface* error) {
  auto* log = static_cast<HookLog*>(context);
  ++log->calls;
  log->lastCode = error->getErrorCode();
}

// Puts a hook in place for one test and restores the former one afterwards. A test has to call
// install exactly once: a second call would save the test's own hook as the former one, and
// without a call TearDown would install the null pair from saved_.
class HookTest : public ::testing::Test {
protected:
  // The saved pair is copied at once: this fixture lives in memory that the collector does not
  // scan, so the heap block that SetRavaveExceptionPredicate returns may not be kept here.
  void install(void* callback, void* context) {
    RRavaveExceptionPredicateStruct hook{callback, context};
    RRavaveExceptionPredicateStruct* saved = nullptr;
    SetRavaveExceptionPredicate(&hook, &saved);
    saved_ = *saved;
  }
  void TearDown() override {
    RRavaveExceptionPredicateStruct* ignored;
    SetRavaveExceptionPredicate(&saved_, &ignored);
  }
  RRavaveExceptionPredicateStruct saved_{};
};

TEST_F(HookTest, LibraryErrorsCallTheHookButErrorExitDoesNot) {
  static HookLog log;
  log = {};
  install(reinterpret_cast<void*>(&recordingHook), &log);
  EXPECT_EQ(trapped([] { RunTimeError(206, 1, 1); })->getErrorCode(), 206u);
  EXPECT_EQ(log.calls, 1);
  EXPECT_EQ(log.lastCode, 206u);
  // This error reaches the trap too, but the count stays at 1; the processor fault below then
  // takes it to 2.
  trapped([] { CVX_ErrorExit(5); });
  EXPECT_EQ(log.calls, 1);
  trapped(fault_divideByZero);
  EXPECT_EQ(log.calls, 2) << "errors from processor exceptions go through the hook";
}

// Hooks that do not return normally: each counts its calls first.
int misbehavingHookCalls = 0;
// This hook and the next two are installed with a null context and take the error as their one
// parameter, unlike recordingHook. The 207 raised here must not replace the error being handled.
void CVX_CDECL raisingHook(const trapInfo_interface*) {
  ++misbehavingHookCalls;
  RunTimeError(207);
}
void CVX_CDECL faultingHook(const trapInfo_interface*) {
  ++misbehavingHookCalls;
  fault_nullWrite();
}
void CVX_CDECL failingHook(const trapInfo_interface*) {
  ++misbehavingHookCalls;
  Run_Fail();
}

struct MisbehavingHookCase {
  const char* name;
  void (*hook)(const trapInfo_interface*);
};

class MisbehavingHooks : public HookTest, public ::testing::WithParamInterface<MisbehavingHookCase> {};

// Whatever the hook does, it runs once and the trap receives the error that was being raised, both
// for a library error and for one from a processor exception; a backtrack point made before the
// trap is not resumed by a failing hook.
TEST_P(MisbehavingHooks, RunOnceAndTheTrapGetsTheOriginalError) {
  install(reinterpret_cast<void*>(GetParam().hook), nullptr);
  struct Outcome {
    trapInfo_interface* library = nullptr;
    trapInfo_interface* processor = nullptr;
    int hookCallsAfterLibrary = 0;
  } outcome;
  misbehavingHookCalls = 0;
  trapInfo_interface* outer = nullptr;
  // outer receives an error that escapes the two inner traps; null shows that neither an original
  // error nor one made by the hook got past them.
  bool pointResumed = resumedAroundBody(
      [](void* o) {
        auto* out = static_cast<Outcome*>(o);
        out->library = trapped([] { RunTimeError(206, 1, 1); });
        out->hookCallsAfterLibrary = misbehavingHookCalls;
        out->processor = trapped(fault_divideByZero);
      },
      &outcome, &outer);
  EXPECT_EQ(outer, nullptr);
  EXPECT_FALSE(pointResumed);
  ASSERT_NE(outcome.library, nullptr);
  EXPECT_EQ(outcome.library->getErrorCode(), 206u);
  EXPECT_FALSE(outcome.library->hasExceptionRecord());
  EXPECT_EQ(outcome.hookCallsAfterLibrary, 1);
  ASSERT_NE(outcome.processor, nullptr);
  EXPECT_EQ(outcome.processor->getErrorCode(), 1u);
  EXPECT_EQ(outcome.processor->getExceptionCode(), 0xC0000094u);
  EXPECT_EQ(misbehavingHookCalls, 2);
}

INSTANTIATE_TEST_SUITE_P(Errors, MisbehavingHooks,
                         ::testing::Values(MisbehavingHookCase{"raising", raisingHook},
                                           MisbehavingHookCase{"faulting", faultingHook},
                                           MisbehavingHookCase{"failing", failingHook}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HookTest, AHookOnDataThatCannotRunIsSkipped) {
  // 0xC3 is the x86 near return, so the bytes are valid code, but they lie in writable static
  // data, which is normally not executable. The missing exception record shows that the refused
  // hook did not turn the library error into an access violation.
  static unsigned char returnInstruction[4] = {0xC3};
  install(returnInstruction, nullptr);
  trapInfo_interface* error = trapped([] { RunTimeError(206, 1, 1); });
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->getErrorCode(), 206u);
  EXPECT_FALSE(error->hasExceptionRecord());
}

TEST_F(HookTest, AHookWithAnUnreadableContextIsNotCalled) {
  static HookLog log;
  log = {};
  // recordingHook would fault when it writes through 0x10, so a count of 0 together with an
  // unchanged 206 shows that the context is tested before the call.
  install(reinterpret_cast<void*>(&recordingHook), reinterpret_cast<void*>(0x10));
  EXPECT_EQ(trapped([] { RunTimeError(206, 1, 1); })->getErrorCode(), 206u);
  EXPECT_EQ(log.calls, 0);
}

// No trap is set, so the error leaves through the guard: runGuarded returns false and fills the
// record. Parameter 0 repeats the exception code and parameter 1 is the address of the error
// object. The clear flag sets this case apart from a failure without a backtrack point, which is
// non-continuable.
TEST(Errors, AnUncaughtErrorLeavesAsTheKernelException) {
  platform::ExceptionRecord caught{};
  bool returned = platform::runGuarded([](void*) { RunTimeError(206, 7, 7); }, nullptr, &caught);
  EXPECT_FALSE(returned);
  EXPECT_EQ(caught.code, 0xE0FA1104u);
  ASSERT_EQ(caught.parameterCount, 2u);
  EXPECT_EQ(caught.parameters[0], 0xE0FA1104u);
  auto* error = reinterpret_cast<const trapInfo_interface*>(caught.parameters[1]);
  EXPECT_EQ(error->getErrorCode(), 206u);
  EXPECT_EQ(caught.flags & platform::kExceptionNonContinuable, 0u);
}

TEST(ErrorsDeathTest, AnUnattachedThreadsErrorNeverReachesItsCreatorsTrap) {
  // The thread inherits nothing of its creator's chains: its error finds no trap of its own and
  // ends the process as unhandled, while the creator waits inside a trap.
  auto body = [] {
    trapInfo_interface* error = RunInTrap(
        [](void*) {
          std::thread raiser([] { RunTimeError(1049); });
          raiser.join();
        },
        nullptr);
    // Reached if the child process survives. The text and the exit status 0 then differ from what
    // the death test expects, and the text says which wrong outcome it was.
    std::fprintf(stderr, error ? "the creator's trap received the error\n" : "nothing was raised\n");
    std::_Exit(0);
  };
  // A process status keeps eight bits, so the exception code is cut to its low byte: 0xE0FA1104
  // leaves 4.
  EXPECT_EXIT(body(), ::testing::ExitedWithCode(kErrorExceptionCode & 0xFF),
              "Unhandled exception 0xE0FA1104");
}

TEST(ErrorsDeathTest, AnUnattachedThreadThatUsesTheEngineFaultsInsteadOfUsingItsCreatorsChains) {
  auto body = [] {
    RunInTrap(
        [](void*) {
          // Even an empty callback needs the chains, because RunInTrap has to link its trap before
          // it calls anything.
          std::thread user([] { RunInTrap([](void*) {}, nullptr); });
          user.join();
        },
        nullptr);
    std::fprintf(stderr, "the thread ran on its creator's chains\n");
    std::_Exit(0);
  };
  EXPECT_EXIT(body(), ::testing::KilledBySignal(SIGSEGV), "");
}

// With no point to resume, Run_Fail raises 17 marked as non-continuable. If the inner RunInTrap
// caught it, the guarded callback would return normally and runGuarded would give true.
TEST(Errors, FailureWithoutBacktrackPointIsNonContinuableAndSkipsTraps) {
  platform::ExceptionRecord caught{};
  // The trap inside the guard must not take error 17.
  bool returned =
      platform::runGuarded([](void*) { RunInTrap([](void*) { Run_Fail(); }, nullptr); }, nullptr, &caught);
  EXPECT_FALSE(returned);
  EXPECT_EQ(caught.code, 0xE0FA1104u);
  EXPECT_NE(caught.flags & platform::kExceptionNonContinuable, 0u);
  EXPECT_EQ(reinterpret_cast<const trapInfo_interface*>(caught.parameters[1])->getErrorCode(), 17u);
}

TEST(Errors, StackOverflowInsideATrapIsCaughtAgainAndAgain) {
  // A small stack keeps the recursion short: with at least 512 bytes a frame, 256 KB is gone
  // within 512 calls. The second round shows that overflow is still detected after the first
  // catch.
  runOnThread(256 * 1024, [] {
    for (int round = 0; round < 2; ++round) {
      trapInfo_interface* error = RunInTrap(
          [](void*) {
            static std::uint32_t limit = 0xFFFFFFFF; // unreachable: the stack ends first
            struct Recurse {
              static std::uint32_t deeper(std::uint32_t n) {
                volatile char pad[512];
                pad[0] = static_cast<char>(n);
                // Adding pad after the inner call keeps that call from becoming a jump, which
                // would use no further stack.
                return n >= limit ? 0 : deeper(n + 1) + pad[0];
              }
            };
            Recurse::deeper(0);
          },
          nullptr);
      ASSERT_NE(error, nullptr);
      EXPECT_EQ(error->getErrorCode(), 1u);
      EXPECT_EQ(error->getExceptionCode(), 0xC00000FDu);
      EXPECT_EQ(text(error->getDescription()), "Exception C00000FD: Stack overflow");
    }
  });
}

TEST(Errors, BinaryTextsForMessages) {
  const unsigned char three[] = {0x01, 0xA0, 0xFF};
  EXPECT_EQ(text(PrepareBinaryForErrorMessage(three, 3)), "$[01,A0,FF]");
  const unsigned char twelve[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  EXPECT_EQ(text(PrepareBinaryForErrorMessage(twelve, 12)), "$[01,02,03,04,05,06,07,08,09,0A ... ]");
  // An address that cannot be read gives a text instead of a fault, so that preparing a message
  // does not raise an error of its own.
  EXPECT_EQ(text(PrepareBinaryForErrorMessage(reinterpret_cast<const void*>(0x10), 4)), "Unreadable memory");
  // The word before the data is the size and counts itself: 6 is 4 for the word and 2 for the
  // bytes. On little-endian x86 0x0000BBAA begins with AA, then BB; the two zero bytes lie past
  // the size.
  const std::uint32_t binary[2] = {6, 0x0000BBAA};
  EXPECT_EQ(text(PrepareBinaryForErrorMessageB(&binary[1])), "$[AA,BB]");
}

} // namespace
} // namespace cvx::kernel::test
