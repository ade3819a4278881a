// The size estimates of the opcode table are upper bounds: random well-formed VI programs (operand
// stacks kept consistent, jumps also with values on the stack) are translated, and for every step
// of the translation the bytes emitted are at most the estimates of the records the step covered,
// plus the allowance for joining a label's layout where the step joins one with a non-empty stack.
// Every forward jump the programs make is therefore safe in its short form when chosen so (an
// 8-bit displacement out of reach would fail the build).
#include "backendTestSupport.h"
#include "cvxcgen/backend/translationDriver.h"
#include "cvxcgen/backend/viBuffer.h"
#include "cvxcgen/backend/viOpcodeTable.h"
#include "cvxcgen/backend/viText.h"

#include <filesystem>
#include <random>
#include <sstream>

namespace cvx::cgen::testing {
namespace {

// One step whose code came out larger than estimated: the inclusive range of its records, both
// sizes, and the opcode names for the failure message.
struct violation {
  size_t first, last;
  uint32_t bytes, estimate;
  std::string what;
};
// Shared between checkStep, which the translator calls while a program is being built, and the
// tests, which read the list after the build. It must be cleared before each build, or an earlier
// program's entries would be reported again.
std::vector<violation> violations;

// Runs once per translation step, with the records first to last inclusive that the step covered,
// the bytes it emitted and the operand stack depth before it. It only collects; the tests turn the
// entries into failures once the build has returned.
void checkStep(size_t first, size_t last, uint32_t bytes, size_t depthBefore) {
  std::span<virtualInstructionRecord> records = viBufferedRecords();
  uint32_t estimate = 0;
  // The second condition keeps the sum inside the buffer even if last lies past its end.
  for (size_t i = first; i <= last && i < records.size(); ++i) estimate += viSizeEstimate(records[i]);
  // Only the step's first record decides whether the joining allowance applies, and its size
  // follows from the depth before the step.
  if (first < records.size() && viJoinsLabel(records[first].opcode))
    estimate += translationDriver::joinAllowance(depthBefore);
  // Emitting exactly the estimate passes: with 7 estimated, 7 bytes are accepted and 8 are
  // recorded.
  if (bytes > estimate) {
    std::string what;
    for (size_t i = first; i <= last && i < records.size(); ++i)
      what += std::string(i > first ? " " : "") + std::string(viOpcodeInfo(records[i].opcode).name);
    // The names are stored as text, so reporting a violation later does not need the record buffer
    // again.
    violations.push_back({first, last, bytes, estimate, what});
  }
}

// A random program: the operand stack is modelled by the kinds of its entries.
std::string randomProgram(std::mt19937& random, int predicates) {
  // Each emitted instruction must be mirrored in the stack model below; if the two drift apart,
  // later guards let through operands of the wrong kind and the build refuses the program.
  std::ostringstream out;
  out << "data @text rdata text \"abc\"\ndata @empty rdata text \"\"\ndata @table rdata d32 0\n";
  out << "variable %a stack -4\nvariable %b stack -8\nvariable %q stack -16\nvariable %once stack -12 uses "
         "1\n";
  out << "variable %g memory @table 0\nvariable %r register 3\nvariable %ptr stack -20\n";
  // Gives 0 to n - 1, so n must be positive. All choices draw from the caller's generator, so
  // adding or removing a draw changes everything generated after it.
  auto pick = [&](int n) { return static_cast<int>(random() % n); };
  const char* ints[] = {"int32", "uint32", "int8", "uint16"};
  const char* kinds[] = {"eqcomp", "necomp", "ltcomp", "lecomp", "gtcomp", "gecomp"};
  const char* ops[] = {"plus", "minus", "mult", "intdiv", "intmod", "intquot", "intrem"};
  for (int p = 0; p < predicates; ++p) {
    // The frame is 0, 8 or 16; the frame pointer is needed because a predicate without one cannot
    // have a frame.
    out << "predicate @p" << p << " frame " << (pick(3) * 8) << " fp yes\n";
    out << "  predentry " << (pick(2) ? "true" : "false") << " 8 false\n";
    // The top of the stack is the back of the vector.
    std::vector<char> stack; // 'i' integer, 'w' 64-bit, 'r' real, 's' text
    int labels = 0;
    // The stack is copied as it stands after the jump has taken its operands, since that is what
    // the label must find on every path.
    std::vector<std::pair<int, std::vector<char>>> pending; // labels jumped to, with the stack they expect
    for (int step = 0; step < 60; ++step) {
      int choice = pick(24);
      // Five entries force case 10, which removes one, so the model never holds more than five
      // between steps.
      if (stack.size() > 4) choice = 10; // keep the stack shallow
      switch (choice) {
      case 0:
        // The cast comes before the subtraction, so the range is -1000 to 1999 instead of wrapping
        // round in unsigned arithmetic.
        out << "  constant int32:" << static_cast<int32_t>(random() % 3000) - 1000 << "\n";
        stack.push_back('i');
        break;
      case 1:
        out << "  variable " << ints[pick(4)] << " %" << (pick(2) ? "a" : "b") << "\n";
        stack.push_back('i');
        break;
      case 2:
        out << "  variable int64 %q\n";
        stack.push_back('w');
        break;
      case 3:
        out << "  constant real64:" << (pick(3) == 0 ? "0.0" : "2.5") << "\n";
        stack.push_back('r');
        break;
      case 4:
        out << "  varaddr %a\n";
        stack.push_back('i');
        break;
      case 5:
        out << "  constant string:@" << (pick(2) ? "text" : "empty") << "\n";
        stack.push_back('s');
        break;
      case 6:
        // Two integers go in and one comes out, so a single pop keeps the model right.
        if (stack.size() >= 2 && stack[stack.size() - 1] == 'i' && stack[stack.size() - 2] == 'i') {
          out << "  operation " << ops[pick(7)] << " " << (pick(2) ? "int32" : "uint32") << " "
              << (pick(2) ? "true" : "false") << "\n";
          stack.pop_back();
        }
        break;
      case 7:
        // Both operands must be of one kind, as the instruction names a single type for them.
        // Reals are left out here.
        if (stack.size() >= 2 && stack[stack.size() - 1] == stack[stack.size() - 2] && stack.back() != 'r') {
          const char* type = stack.back() == 'w' ? "int64" : stack.back() == 's' ? "string" : "int32";
          int label = labels++;
          out << "  comp L" << label << " " << kinds[pick(6)] << " " << type << "\n";
          stack.pop_back();
          stack.pop_back();
          // About one label in three follows its comparison at once, giving a jump over nothing;
          // the others wait for case 11 or for the end of the predicate.
          if (pick(3) == 0)
            out << "  lbldef L" << label << "\n";
          else
            pending.push_back({label, stack});
        }
        break;
      case 8:
        if (!stack.empty() && stack.back() == 'i') {
          int label = labels++;
          bool keep = pick(2) == 0;
          out << "  test_then L" << label << " int32:" << pick(300) << " " << kinds[pick(6)] << " "
              << (keep ? "true" : "false") << "\n";
          // The pop must come before the copy into pending: with true the tested value stays on
          // both paths, with false it is gone from both.
          if (!keep) stack.pop_back();
          pending.push_back({label, stack});
        }
        break;
      case 9:
        if (!stack.empty() && stack.back() == 'i') {
          out << "  numericconvert int8 int32\n";
        }
        break;
      case 10:
        if (!stack.empty()) {
          char top = stack.back();
          if (top == 'r')
            out << "  cleartop\n";
          else if (top == 'w')
            out << "  assignvar int64 %q\n";
          else if (top == 's')
            out << "  cleartop\n";
          else
            out << (pick(2) ? "  assignvar int32 %a\n" : "  pushparm int32\n");
          stack.pop_back();
        }
        break;
      case 11:
        // Defines the first waiting label whose kinds match the present stack in number and order.
        // With L2 expecting "i" and L5 expecting "ii", a stack of "ii" defines L5. The loop ends
        // right after the erase, which shifts the later indexes.
        for (size_t i = 0; i < pending.size(); ++i)
          if (pending[i].second == stack) {
            out << "  lbldef L" << pending[i].first << "\n";
            pending.erase(pending.begin() + static_cast<long>(i));
            break;
          }
        break;
      case 12:
        if (stack.size() < 3) {
          int label = labels++;
          // The jump and its label are written together with the same stack, so this label never
          // enters pending.
          out << "  jmp J" << label << "\n  machineinstruction hex:90\n  lbldef J" << label << "\n";
        }
        break;
      case 13:
        out << "  adjustesp abs " << 4 * pick(40) << "\n";
        break;
      case 14:
        if (!stack.empty() && stack.back() == 'i') {
          // The integer serves as an address and is replaced by the integer loaded through it, so
          // the model does not change.
          out << "  effaddr " << pick(400) << "\n  indexcontent int32 0\n";
        }
        break;
      case 15:
        if (stack.size() >= 2 && stack[stack.size() - 1] == 'i' && stack[stack.size() - 2] == 'i') {
          out << "  indexassign int32 " << 4 * pick(50) << "\n";
          stack.pop_back();
          stack.pop_back();
        }
        break;
      case 16:
        if (!stack.empty() && stack.back() == 'i')
          out << "  constant int32:" << pick(9) << "\n  operation " << (pick(2) ? "plus" : "mult")
              << " int32 false\n";
        break;
      case 17:
        if (stack.empty()) out << "  constant int32:" << pick(1000) << "\n  transferparameter int32 -8\n";
        break;
      case 18:
        // The address pushed here is cleared again at the end, leaving the model as it was.
        out << "  varaddr %a\n  fillmemory uint32:" << (pick(3) == 0 ? 4000 : pick(2)) << " " << pick(40)
            << "\n  cleartop\n";
        break;
      case 19: // operands taken from memory where they lie
        if (!stack.empty() && stack.back() == 'i')
          out << (pick(2) ? "  variable int32 %a\n" : "  varaddr %b\n  indexcontent int32 0\n")
              << "  operation " << (pick(2) ? "plus" : "minus") << " int32 " << (pick(2) ? "true" : "false")
              << "\n";
        else if (!stack.empty() && stack.back() == 'w')
          out << "  variable int64 %q\n  operation plus int64 false\n";
        else if (!stack.empty() && stack.back() == 'r')
          out << "  variable real64 %q\n  operation " << (pick(2) ? "mult" : "realdiv") << " real64 false\n";
        break;
      case 20: { // stores through an address variable
        // Chosen once and used twice, so that the type of the store agrees with the type of the
        // value pushed.
        bool constant = pick(2) == 0;
        out << (constant ? "  constant int32:7\n" : "  variable int64 %q\n") << "  variable uint32 %ptr\n";
        out << "  indexassign " << (constant ? "int32" : "int64") << " " << 4 * pick(10) << "\n";
        break;
      }
      case 21: // copies and pushes from memory
        out << (pick(2) ? "  variable int64 %q\n  assignvar int64 %q\n"
                        : "  variable int64 %q\n  pushparm int64\n");
        break;
      case 22: // a cut with values kept across it
        if (stack.empty()) {
          // Both values are computed before the cut and added after it, so they have to survive
          // it; only their sum stays in the model.
          out << "  constant int32:" << pick(100)
              << "\n  variable int32 %a\n  cut @?Cut_Ravave@Kernel@CVX@@YAXXZ\n";
          out << "  operation plus int32 false\n";
          stack.push_back('i');
        }
        break;
      default:
        if (stack.size() >= 2 && stack[stack.size() - 1] == 'r' && stack[stack.size() - 2] == 'r') {
          out << "  operation " << (pick(2) ? "plus" : "realdiv") << " real64 false\n";
          stack.pop_back();
        }
        break;
      }
    }
    // Empties the real stack and the model together; a 64-bit entry is stored into %q, the others
    // are dropped.
    auto clear = [&] {
      while (!stack.empty()) {
        out << (stack.back() == 'w' ? "  assignvar int64 %q\n" : "  cleartop\n");
        stack.pop_back();
      }
    };
    clear();
    // Labels still waiting have to be defined, or the build fails on a jump to an undefined label.
    // Each round starts with an empty stack and pushes constants of the expected kinds, bottom
    // first. For "iw" that is an int32 and an int64, then the label, then both are removed again,
    // so the next label also starts from empty.
    for (const auto& [label, expected] : pending) { // the fall-through path brings the same kinds
      for (char kind : expected) {
        out << (kind == 'i'   ? "  constant int32:1\n"
                : kind == 'w' ? "  constant int64:4294967296\n"
                : kind == 'r' ? "  constant real64:2.5\n"
                              : "  constant string:@text\n");
        stack.push_back(kind);
      }
      out << "  lbldef L" << label << "\n";
      clear();
    }
    out << "  return true false\nend\n";
  }
  return out.str();
}

// The programs written to show the joins and the memory operands, under the same check.
TEST(viEstimates, theJoinAndMemoryOperandProgramsStayWithinTheirEstimates) {
  // The observer stays installed across both programs and is taken out at the end, so that later
  // tests in this process are not measured.
  setTranslationObserver(&checkStep);
  for (const char* name : {"joins", "memoryOperands"}) {
    violations.clear();
    viProgramBuilder builder;
    builder.build(readFile(std::filesystem::path(CVX_VI_PROGRAM_DIR) / (std::string(name) + ".vi")));
    for (const violation& v : violations)
      ADD_FAILURE() << name << ": records " << v.first << ".." << v.last << " (" << v.what << ") emitted "
                    << v.bytes << " bytes, estimated " << v.estimate;
    dropCurrentObjectFile();
  }
  setTranslationObserver(nullptr);
}

TEST(viEstimates, everyStepEmitsAtMostItsEstimate) {
  setTranslationObserver(&checkStep);
  // The fixed seed makes a failing run repeatable. The generator is shared by all rounds, so each
  // of the 40 programs of five predicates differs in its draws.
  std::mt19937 random(2026);
  for (int round = 0; round < 40; ++round) {
    std::string program = randomProgram(random, 5);
    violations.clear();
    viProgramBuilder builder;
    try {
      builder.build(program);
    } catch (const std::exception& error) {
      // A refused program is a failure too, because the generator is meant to write only
      // well-formed ones; violations recorded before the exception are still reported below.
      ADD_FAILURE() << error.what() << "\n" << program;
    }
    for (const violation& v : violations)
      ADD_FAILURE() << "records " << v.first << ".." << v.last << " (" << v.what << ") emitted " << v.bytes
                    << " bytes, estimated " << v.estimate;
    if (!violations.empty()) ADD_FAILURE() << program;
    // Done after a failed build as well, so the next round starts with a new object file.
    dropCurrentObjectFile();
    // Stops at the first failing round, so the output shows one program and not dozens.
    if (HasFailure()) break;
  }
  setTranslationObserver(nullptr);
}

} // namespace
} // namespace cvx::cgen::testing
