// Broken contracts of the compiler are refused by the translator with a backendError that names
// the predicate (a table of small programs, each with its message); and a programcounter in dead
// code still reports its offset; the label pre-pass rewrites the records as the listing shows them.
#include "backendTestSupport.h"
#include "cvxcgen/backend/backendError.h"
#include "cvxcgen/backend/viText.h"

namespace cvx::cgen::testing {
namespace {

struct brokenContract {
  const char* body;
  const char* message;
  const char* frame = "fp yes";
};

TEST(viContracts, eachBrokenContractIsRefusedNamingThePredicate) {
  const brokenContract cases[] = {
      {"  predentry false 0 false\n  jmp Nowhere\n  return false false\n",
       "a label jumped to is never defined"},
      {"  predentry false 0 false\n  constant int32:1\n  setorgettls tls_gettraptop\n",
       "eax must be free to read a chain top"},
      {"  predentry false 0 false\n  constant int32:1\n  callruntime @f srm_exceptsavedbyc\n",
       "a run-time call clobbers eax, ecx and edx"},
      {"  predentry false 0 false\n  constant int32:1\n  test_then L int32:0 eqcomp true\n  cleartop\n  "
       "lbldef L\n",
       "inconsistent operand stack at a label"},
      {"  predentry false 0 false\n  cleartop\n", "operand stack is empty"},
      {"  predentry true 0 false\n  constant int32:1\n  stacktrap H @t\n  lbldef H\n",
       "eax must be free for a trap"},
      {"  predentry false 0 false\n  variable int64 %w\n  variable int64 %w\n  operation mult int64 false\n",
       "64-bit multiplication and division go through run-time routines"},
      {"  predentry false 0 false\n  operation plus int32 false\n",
       "operand stack holds fewer entries than the instruction needs"},
      {"  predentry false 4 false\n  variable int32 %w\n  mkreturnval int32\n  return false false\n",
       "a predicate without a frame pointer cannot have a frame", "frame 8 fp no"},
  };
  for (const brokenContract& broken : cases) {
    std::string program =
        std::string("variable %w stack -8\npredicate @p ") + broken.frame + "\n" + broken.body + "end\n";
    viProgramBuilder builder;
    try {
      builder.build(program);
      ADD_FAILURE() << "accepted:\n" << program;
    } catch (const backendError& error) {
      EXPECT_EQ(std::string(error.what()), std::string("predicate p: ") + broken.message) << program;
    }
    dropCurrentObjectFile();
  }
}

TEST(viContracts, programCounterInDeadCodeStillReports) {
  viProgramBuilder builder;
  builder.build("options linenumbers\nrange &r\npredicate @p fp no\n  predentry false 0 false\n"
                "  fail @f\n  constant int32:1\n  programcounter &r endkind\n  mkreturnval int32\n"
                "  lbldef L\n  return false false\nend\n");
  // push ebx, esi, edi (3 bytes) and the call of the failure routine (5 bytes); nothing after it.
  using calls = std::vector<std::pair<uint32_t, uint32_t>>;
  EXPECT_EQ(builder.rangeCalls().at("&r"), (calls{{8, 2}}));
  EXPECT_EQ(hexBytes(segmentBytes(*builder.textSegment())), "53 56 57 E8 00 00 00 00 5F 5E 5B C3");
  dropCurrentObjectFile();
}

} // namespace
} // namespace cvx::cgen::testing

namespace cvx::cgen::testing {
namespace {

TEST(viPrePass, aLabelBeforeAJumpIsReplacedByTheJumpsTarget) {
  viProgramBuilder builder;
  std::string translated;
  builder.onPredicate = [&](std::string_view) { translated = viDumpBuffer(&builder); };
  builder.build("predicate @p fp no\n  predentry false 0 false\n  jmp A\n  lbldef A\n  jmp B\n  jmp A\n"
                "  lbldef B\n  return false false\nend\n");
  EXPECT_EQ(translated, "predentry false 0 false\njmp B\nnop\njmp B\njmp B\nlbldef B\nreturn false false\n");
  dropCurrentObjectFile();
}

} // namespace
} // namespace cvx::cgen::testing
