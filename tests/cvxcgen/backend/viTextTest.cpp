// The text form of VI programs: every program under vi/ dumps back to its own instruction lines
// (through the writers and the buffer), the writers' special cases leave the records the compiler
// expects, the buffer grows by doubling, and bad programs are refused with their line.
#include "cvxcgen/backend/viText.h"

#include "backendTestSupport.h"
#include "cvxcgen/backend/basisType.h"
#include "cvxcgen/backend/compilerOptions_interface.h"
#include "cvxcgen/backend/generatorSettings.h"
#include "cvxcgen/backend/viBuffer.h"
#include "cvxcgen/backend/viCode.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace cvx::cgen::testing {
namespace {

// Checks the VI text form from both ends. Whole programs go through viProgramBuilder and their
// buffered records are dumped back to text, while the viWriters tests call the writer functions
// directly and read the records those leave. The writers append to one shared buffer and take
// their line-number behaviour from the settings last given to GEN_Initiate. The order of calls
// therefore fixes each record's index, and a test that changes the settings has to put the
// defaults back. The builder tests drop the current object file after each program, accepted or
// refused, before the next one is built.
const std::filesystem::path programs = CVX_VI_PROGRAM_DIR;

// The instruction lines of each predicate, comments and spacing removed.
std::vector<std::string> predicateBodies(const std::string& text) {
  std::vector<std::string> bodies;
  std::istringstream lines(text);
  std::string line;
  bool inside = false;
  while (std::getline(lines, line)) {
    // Without a ';' find returns npos, and substr(0, npos) keeps the whole line.
    line = line.substr(0, line.find(';'));
    std::istringstream words(line);
    std::string word, normal;
    while (words >> word) normal += (normal.empty() ? "" : " ") + word;
    if (normal.empty()) continue;
    if (normal.rfind("predicate ", 0) == 0) {
      inside = true;
      // The entry is made at the header, so a predicate without instructions still counts and must
      // match an empty dump.
      bodies.emplace_back();
    } else if (normal == "end") {
      inside = false;
    } else if (inside) {
      bodies.back() += normal + "\n";
    }
  }
  return bodies;
}

TEST(viText, everyProgramDumpsBackToItsInstructions) {
  for (const auto& file : std::filesystem::directory_iterator(programs)) {
    if (file.path().extension() != ".vi") continue;
    std::string text = readFile(file.path());
    std::vector<std::string> expected = predicateBodies(text);
    std::vector<std::string> dumped;
    viProgramBuilder builder;
    // The dump is taken inside the callback, while the buffer holds the predicate just parsed. The
    // comparison below needs one call per predicate, in source order.
    builder.onParsed = [&](std::string_view) { dumped.push_back(viDumpBuffer(&builder)); };
    builder.build(text);
    EXPECT_EQ(dumped, expected) << file.path();
    dropCurrentObjectFile();
  }
}

struct badProgram {
  const char* text;
  uint32_t line;
  // Only a part of what() has to match, so the exception may add more text around it.
  const char* message;
};

TEST(viText, badProgramsAreRefusedWithTheirLine) {
  const badProgram cases[] = {
      {"predicate @p\n  bogus 1\nend\n", 2, "unknown instruction 'bogus'"},
      {"predicate @p\n  jmp\nend\n", 2, "jmp takes 1 operands"},
      {"predicate @p\n  constant int99:1\nend\n", 2, "unknown basis type 'int99'"},
      {"predicate @p\n  constant int32:x1\nend\n", 2, "a number was expected, not 'x1'"},
      {"predicate @p\n  variable int32 %nope\nend\n", 2, "unknown variable '%nope'"},
      {"predicate @p\n  return maybe false\nend\n", 2, "true or false was expected, not 'maybe'"},
      {"predicate @p\n  predentry false 0 false\n", 3, "predicate without end"},
      {"data @d elsewhere d32 1\n", 1, "data goes into rdata or data"},
      {"predicate @p\n  machineinstruction hex:9\nend\n", 2, "literal bytes hex:... were expected"},
      {"predicate @p\n  profilename \"open\nend\n", 2, "unterminated text"},
  };
  for (const badProgram& bad : cases) {
    viProgramBuilder builder;
    try {
      builder.build(bad.text);
      // Reached only when build returns normally. An exception of another type is not caught here
      // and fails the test through the framework.
      ADD_FAILURE() << "accepted: " << bad.text;
    } catch (const viTextError& error) {
      EXPECT_EQ(error.line, bad.line) << bad.text;
      EXPECT_NE(std::string(error.what()).find(bad.message), std::string::npos) << error.what();
    }
    dropCurrentObjectFile();
  }
}

class viWriters : public objectFileFixture {
protected:
  void SetUp() override {
    objectFileFixture::SetUp();
    // The base fixture is set up first. Clearing the buffer makes the first record of each test
    // index 0, which the index checks below rely on.
    VI_Clear();
  }
  // A member initializer, so the type is created while the fixture is constructed, before SetUp
  // runs.
  const basisType_interface* int32 =
      GEN_CreateBasisType(basisType::registersKind::integerregister, basisType::size::bit_32_size,
                          basicTypes::unifyOperationKind::unifyas_signed);
};

TEST_F(viWriters, specialCasesOfTheWriters) {
  generatorSettings settings;
  GEN_Initiate(settings); // line numbers off
  // Adjusting by zero leaves no record, which the index check proves. The frame-offset form that
  // follows does write one even for zero, because the offset is not the final adjustment.
  VI_Code_AdjustESP_AbsoluteValue(0);
  EXPECT_EQ(VI_GetCurrentIndex(), 0u);
  VI_Code_AdjustESP_FrameOffset(0);
  VI_Code_ProgramCounter(nullptr, eAddressRange::startOrEndKind::startkind);
  VI_Code_Constant_cursor(VI_MkCVal_Integer(1), 42 << 12);
  VI_Code_LineNo(7);
  VI_Code_CallRunTime(nullptr);
  VI_Code_VirtCall(8, eTree::eCallingConvention::cc_stdcall, 0);
  VI_Code_VirtCall(8, eTree::eCallingConvention::cc_ravave, 0);
  std::span<virtualInstructionRecord> records = viBufferedRecords();
  // Seven calls follow the index check but only six records exist: ProgramCounter writes nothing
  // while line numbers are off.
  ASSERT_EQ(records.size(), 6u);
  EXPECT_EQ(records[0].opcode, viOpcode::adjustesp);
  EXPECT_EQ(records[1].line, viNoLine); // no line without line-number information
  EXPECT_EQ(records[2].line, 7u);       // LineNo's line is stored as given
  EXPECT_EQ(records[3].kind<virType::saveRegistersMode>(2), virType::saveRegistersMode::srm_exceptsavedbyc);
  // The two virtual calls differ only in calling convention, so flag 2 must come from it: set for
  // cc_stdcall, clear for cc_ravave.
  EXPECT_TRUE(records[4].flag(2));
  EXPECT_FALSE(records[5].flag(2));
  const virType::virCVal* erroneous = VI_MkCVal_ErroneousValue();
  EXPECT_EQ(erroneous->content->value, 0xCCCCCCCCu);
  EXPECT_EQ(erroneous->basisType->getName(), u"uint32");
}

TEST_F(viWriters, linesComeFromCursorsWhenLineNumbersAreOn) {
  // Only the line-number switch answers true, so the records seen below depend on no other option.
  class lineOptions final : public compilerOptions_interface {
  public:
    bool get_IsCheckCCCC() const override { return false; }
    bool get_IsDebugFull() const override { return false; }
    bool get_IsDebugLineNo() const override { return true; }
    bool get_IsOptimizeBackTracking() const override { return false; }
    bool get_IsOptimizeSize() const override { return false; }
    bool get_CoffExtension() const override { return false; }
  } options;
  generatorSettings settings;
  // The settings keep a pointer to the local object, so it has to live until other settings are
  // installed.
  settings.options = &options;
  GEN_Initiate(settings);
  // The low 12 bits must not disturb the line: (42 << 12 | 7) >> 12 is 42 again.
  VI_Code_Constant_cursor(VI_MkCVal_Integer(1), 42 << 12 | 7);
  // All 20 line bits set stand for a cursor without a line, so the record gets viNoLine and not
  // 1048575.
  VI_Code_Constant_cursor(VI_MkCVal_Integer(1), 0xFFFFFu << 12);
  VI_Code_Constant(VI_MkCVal_Integer(1));
  VI_Code_ProgramCounter(nullptr, eAddressRange::startOrEndKind::endkind);
  std::span<virtualInstructionRecord> records = viBufferedRecords();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].line, 42u);
  EXPECT_EQ(records[1].line, viNoLine);
  EXPECT_EQ(records[2].line, viNoLine);
  EXPECT_EQ(records[3].opcode, viOpcode::programcounter);
  // Puts the default settings back before the local options object is destroyed.
  GEN_Initiate(generatorSettings{});
}

// The writers that bind or use a variable tell its keeper at the index of their instruction, both
// for a keeper of a final class (called directly) and through the interface.
TEST_F(viWriters, keepersHearOfTheirBindingsAndUsesAtTheInstructionsIndex) {
  struct recordingKeeper final : placeKeeper_interface {
    std::vector<std::pair<char, uint32_t>> heard; // 'b' binding, 'u' use
    recordingKeeper() : placeKeeper_interface(placeKeeper::stack{-4}) {}
    [[noreturn]] void placeMissing() const override { std::abort(); }
    uint32_t gen_GetUseCount() const override { return 0; }
    std::u16string gen_GetName() const override { return u"V"; }
    void gen_SetRegisterPlace(uint32_t) override {}
    void gen_SetEndVisibilityPC(uint32_t) override {}
    void storeBinding(uint32_t index) override { heard.push_back({'b', index}); }
    void storeUsage(uint32_t index) override { heard.push_back({'u', index}); }
  } own, viaInterface;
  placeKeeper_interface* base = &viaInterface;
  // Takes index 0, so the variable instructions run from 1 to 6 and a keeper wrongly told 0 would
  // show up.
  VI_Code_EffAddr(0);
  VI_Code_AssignVar(int32, &own, 0);
  VI_Code_AssignVar(int32, base, 0);
  VI_Code_Variable(int32, &own);
  VI_Code_Variable_cursor(int32, base, 0);
  VI_Code_VarAddr(&own);
  VI_Code_SaveESP(base);
  using heardList = std::vector<std::pair<char, uint32_t>>;
  // The object passed by its own type is bound by AssignVar at 1 and used by Variable at 3 and
  // VarAddr at 5. The one passed through the interface gets 2, 4 and 6, where SaveESP counts as a
  // binding.
  EXPECT_EQ(own.heard, (heardList{{'b', 1}, {'u', 3}, {'u', 5}}));
  EXPECT_EQ(viaInterface.heard, (heardList{{'b', 2}, {'u', 4}, {'b', 6}}));
  std::span<virtualInstructionRecord> records = viBufferedRecords();
  ASSERT_EQ(records.size(), 7u);
  const std::pair<viOpcode, placeKeeper_interface*> expected[] = {
      {viOpcode::assignvar, &own}, {viOpcode::assignvar, base}, {viOpcode::variable, &own},
      {viOpcode::variable, base},  {viOpcode::varaddr, &own},   {viOpcode::saveesp, base}};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(records[i + 1].opcode, expected[i].first) << i;
    // assignvar and variable carry the basis type as operand 1, which moves the keeper to operand
    // 2. The other two have the keeper as operand 1.
    int n = expected[i].first == viOpcode::assignvar || expected[i].first == viOpcode::variable ? 2 : 1;
    EXPECT_EQ(records[i + 1].variable(n), expected[i].second) << i;
  }
}

TEST_F(viWriters, theBufferDoublesAndKeepsItsRecords) {
  uint32_t capacity = VI_GetCapacity();
  // The bound is inclusive, so one record more than fits is written and the buffer has to grow
  // exactly once. Each record holds its own index, which exposes a record lost or moved by the
  // growth.
  for (uint32_t i = 0; i <= capacity; ++i) VI_Code_EffAddr(static_cast<int32_t>(i));
  EXPECT_EQ(VI_GetCapacity(), 2 * capacity);
  std::span<virtualInstructionRecord> records = viBufferedRecords();
  ASSERT_EQ(records.size(), capacity + 1);
  for (uint32_t i = 0; i <= capacity; ++i) ASSERT_EQ(records[i].integer(1), static_cast<int32_t>(i));
  std::vector<uint32_t> seen;
  VI_DumpAll([&](const virtualInstructionRecord& copy, uint32_t) { seen.push_back(copy.unsignedValue(1)); });
  EXPECT_EQ(seen.size(), capacity + 1);
  VI_ClearIndex();
  EXPECT_EQ(VI_GetCurrentIndex(), 0u);
}

} // namespace
} // namespace cvx::cgen::testing
