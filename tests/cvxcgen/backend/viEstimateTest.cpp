// The size estimates of the opcode table are upper bounds: random well-formed VI programs (operand
// stacks kept consistent, jumps only where the stack is empty) are translated, and for every step
// of the translation the bytes emitted are at most the estimates of the records the step covered.
// Every forward jump the programs make is therefore safe in its short form when chosen so.
#include "backendTestSupport.h"
#include "cvxcgen/backend/translationDriver.h"
#include "cvxcgen/backend/viBuffer.h"
#include "cvxcgen/backend/viOpcodeTable.h"
#include "cvxcgen/backend/viText.h"

#include <random>
#include <sstream>

namespace cvx::cgen::testing {
namespace {

struct violation {
  size_t first, last;
  uint32_t bytes, estimate;
  std::string what;
};
std::vector<violation> violations;

void checkStep(size_t first, size_t last, uint32_t bytes) {
  std::span<virtualInstructionRecord> records = viBufferedRecords();
  uint32_t estimate = 0;
  for (size_t i = first; i <= last && i < records.size(); ++i) estimate += viSizeEstimate(records[i]);
  if (bytes > estimate) {
    std::string what;
    for (size_t i = first; i <= last && i < records.size(); ++i)
      what += std::string(i > first ? " " : "") + std::string(viOpcodeInfo(records[i].opcode).name);
    violations.push_back({first, last, bytes, estimate, what});
  }
}

// A random program: the operand stack is modelled by the kinds of its entries.
std::string randomProgram(std::mt19937& random, int predicates) {
  std::ostringstream out;
  out << "data @text rdata text \"abc\"\ndata @empty rdata text \"\"\ndata @table rdata d32 0\n";
  out << "variable %a stack -4\nvariable %b stack -8\nvariable %q stack -16\nvariable %once stack -12 uses "
         "1\n";
  out << "variable %g memory @table 0\nvariable %r register 3\n";
  auto pick = [&](int n) { return static_cast<int>(random() % n); };
  const char* ints[] = {"int32", "uint32", "int8", "uint16"};
  const char* kinds[] = {"eqcomp", "necomp", "ltcomp", "lecomp", "gtcomp", "gecomp"};
  const char* ops[] = {"plus", "minus", "mult", "intdiv", "intmod", "intquot", "intrem"};
  for (int p = 0; p < predicates; ++p) {
    out << "predicate @p" << p << " frame " << (pick(3) * 8) << " fp yes\n";
    out << "  predentry " << (pick(2) ? "true" : "false") << " 8 false\n";
    std::vector<char> stack; // 'i' integer, 'w' 64-bit, 'r' real, 's' text
    int labels = 0;
    std::vector<int> pending;
    for (int step = 0; step < 60; ++step) {
      int choice = pick(20);
      if (stack.size() > 4) choice = 10; // keep the stack shallow
      switch (choice) {
      case 0:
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
        if (stack.size() >= 2 && stack[stack.size() - 1] == 'i' && stack[stack.size() - 2] == 'i') {
          out << "  operation " << ops[pick(7)] << " " << (pick(2) ? "int32" : "uint32") << " "
              << (pick(2) ? "true" : "false") << "\n";
          stack.pop_back();
        }
        break;
      case 7:
        if (stack.size() >= 2 && stack[stack.size() - 1] == stack[stack.size() - 2] && stack.back() != 'r') {
          const char* type = stack.back() == 'w' ? "int64" : stack.back() == 's' ? "string" : "int32";
          int label = labels++;
          out << "  comp L" << label << " " << kinds[pick(6)] << " " << type << "\n";
          stack.pop_back();
          stack.pop_back();
          if (stack.empty())
            pending.push_back(label);
          else
            out << "  lbldef L" << label << "\n";
        }
        break;
      case 8:
        if (!stack.empty() && stack.back() == 'i') {
          int label = labels++;
          out << "  test_then T" << label << " int32:" << pick(300) << " " << kinds[pick(6)] << " false\n";
          stack.pop_back();
          out << "  lbldef T" << label << "\n";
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
        if (stack.empty() && !pending.empty()) {
          out << "  lbldef L" << pending.back() << "\n";
          pending.pop_back();
        }
        break;
      case 12:
        if (stack.empty()) {
          int label = labels++;
          out << "  jmp J" << label << "\n  machineinstruction hex:90\n  lbldef J" << label << "\n";
        }
        break;
      case 13:
        out << "  adjustesp abs " << 4 * pick(40) << "\n";
        break;
      case 14:
        if (!stack.empty() && stack.back() == 'i') {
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
        out << "  varaddr %a\n  fillmemory uint32:" << (pick(3) == 0 ? 4000 : pick(2)) << " " << pick(40)
            << "\n  cleartop\n";
        break;
      default:
        if (stack.size() >= 2 && stack[stack.size() - 1] == 'r' && stack[stack.size() - 2] == 'r') {
          out << "  operation " << (pick(2) ? "plus" : "realdiv") << " real64 false\n";
          stack.pop_back();
        }
        break;
      }
    }
    while (!stack.empty()) {
      out << (stack.back() == 'w' ? "  assignvar int64 %q\n" : "  cleartop\n");
      stack.pop_back();
    }
    for (int label : pending) out << "  lbldef L" << label << "\n";
    out << "  return true false\nend\n";
  }
  return out.str();
}

TEST(viEstimates, everyStepEmitsAtMostItsEstimate) {
  setTranslationObserver(&checkStep);
  std::mt19937 random(2026);
  for (int round = 0; round < 40; ++round) {
    std::string program = randomProgram(random, 5);
    violations.clear();
    viProgramBuilder builder;
    try {
      builder.build(program);
    } catch (const std::exception& error) {
      ADD_FAILURE() << error.what() << "\n" << program;
    }
    for (const violation& v : violations)
      ADD_FAILURE() << "records " << v.first << ".." << v.last << " (" << v.what << ") emitted " << v.bytes
                    << " bytes, estimated " << v.estimate;
    if (!violations.empty()) ADD_FAILURE() << program;
    dropCurrentObjectFile();
    if (HasFailure()) break;
  }
  setTranslationObserver(nullptr);
}

} // namespace
} // namespace cvx::cgen::testing
