// Call parameters and the small tools beside them: continued modes of composite constructs,
// structures pushed by value (highest part first, a 3-byte tail through the memory move), output
// places, the argument offsets of compound terms, and the copy of an ellipsis block to the heap.
// The pushes are checked as instruction listings: their order is the contract with the callee.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csTools.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsParameters.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaFamilies.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/termCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "schemaHarness.h"

#include <functional>
#include <regex>
#include <set>

namespace cvx::compiler::Generation::testing {
namespace {

using cc = eCallingConvention;
using cm = basicTypes::continuedMode;
using pm = basicTypes::predicateMode;

// Each row's result is computed while the table is built, so the loop below only compares, and one
// wrong row does not hide the others. The arguments stand in source order, left part or body
// first. The order matters most for "or" when neither branch continues: a failing left with an
// erroneous right must give the right's mode.
TEST(continuedModeCombinations, compositeConstructsCombineTheirPartsModes) {
  struct row {
    const char* what;
    cm got, expected;
  } rows[] = {
      {"and: a failing left decides", csTools::_continuedMode_AND(cm::cm_failurecall, cm::cm_continued),
       cm::cm_failurecall},
      {"and: a continuing left gives the right",
       csTools::_continuedMode_AND(cm::cm_continued, cm::cm_tailcall), cm::cm_tailcall},
      {"or: one continuing branch", csTools::_continuedMode_OR(cm::cm_failurecall, cm::cm_continued),
       cm::cm_continued},
      {"or: neither continues, the right decides",
       csTools::_continuedMode_OR(cm::cm_failurecall, cm::cm_erroneouscall), cm::cm_erroneouscall},
      {"not of a failure continues", csTools::_continuedMode_NOT(cm::cm_failurecall), cm::cm_continued},
      {"not of an error stays an error", csTools::_continuedMode_NOT(cm::cm_erroneouscall),
       cm::cm_erroneouscall},
      {"finally: an erroneous try part is ignored",
       csTools::_continuedMode_FINALLY(cm::cm_erroneouscall, cm::cm_continued), cm::cm_continued},
      {"finally: a failing finally part decides",
       csTools::_continuedMode_FINALLY(cm::cm_continued, cm::cm_failurecall), cm::cm_failurecall},
      {"trap: an error is caught", csTools::_continuedMode_TRAP(cm::cm_erroneouscall, cm::cm_continued),
       cm::cm_continued},
      {"trap: a failing body and a raising handler",
       csTools::_continuedMode_TRAP(cm::cm_failurecall, cm::cm_erroneouscall), cm::cm_failurecall},
      {"trap: a failing body and a continuing handler",
       csTools::_continuedMode_TRAP(cm::cm_failurecall, cm::cm_continued), cm::cm_continued},
      {"failure mode", csTools::_predicateMode_2_ContinuedMode(pm::pm_failure), cm::cm_failurecall},
      {"erroneous mode", csTools::_predicateMode_2_ContinuedMode(pm::pm_erroneous), cm::cm_erroneouscall},
      {"nondeterm mode", csTools::_predicateMode_2_ContinuedMode(pm::pm_nondeterm), cm::cm_continued},
  };
  for (const row& r : rows) EXPECT_EQ(r.got, r.expected) << r.what;
  // The two modes without a return are compared with the other four. A determ or nondeterm
  // predicate may fail but can also return, so it must answer false here. The message prints the
  // mode as its number.
  for (pm mode :
       {pm::pm_erroneous, pm::pm_failure, pm::pm_procedure, pm::pm_determ, pm::pm_multi, pm::pm_nondeterm})
    EXPECT_EQ(csTools::isModeWithoutReturn(mode), mode == pm::pm_erroneous || mode == pm::pm_failure)
        << static_cast<int>(mode);
}

// Lets a test call the parameter tools in the middle of a real generation: the script takes the
// place of the operations family, and the instruction listing that results is then read back. A
// test must begin its clause on `f` and make the argument terms before it calls writeScripted,
// which closes that clause with the scripted body.
class parameterSchemas : public schemaHarness {
protected:
  const eTypeExpression* word() { return f.integral(u"int32", 32, true); }

  // Generates one clause of `member` whose body is one term of the operations family, coded by
  // the script; true when the object was written.
  bool writeScripted(const std::string& name, const std::vector<const eTerm*>& arguments,
                     std::function<void(schemaParameter&)> script) {
    // The family is a local object installed by its address, so it has to stay alive through
    // writeCase and be taken out again before the method returns.
    scriptFamily operations;
    operations.script = std::move(script);
    installSchemaFamily(schemaFamilyKind::operations, &operations);
    // The unification 1 = 1 only gives the generator a term to hand to the operations family. Its
    // values do not matter, because the script decides what is emitted for it.
    const eTerm* one = f.constant(1, word());
    const eTerm* body = f.unify(one, one);
    const eClause* clause = f.clauseOf(arguments, body);
    bool written = writeCase(name, {clause});
    // The outcome is kept in `written` so that the family is uninstalled after a failed generation
    // too. Otherwise the next case would reach a script that no longer exists.
    installSchemaFamily(schemaFamilyKind::operations, nullptr);
    return written;
  }
  // The listing's instructions from the first `from` on, each with its operands as listed.
  std::vector<std::string> listedFrom(const std::string& from) const {
    // The result stays empty when no instruction begins with `from`, so a caller has to check the
    // size before it indexes.
    std::vector<std::string> lines;
    std::istringstream text(narrow(listing));
    bool started = false;
    for (std::string line; std::getline(text, line);) {
      // Only lines with this marker are instructions. The marker is six characters long, a tab,
      // "===>" and a space, which is where the 6 in the next line comes from.
      if (line.rfind("\t===> ", 0) != 0) continue;
      // The text runs up to the next tab. When there is no further tab the count becomes huge and
      // substr clips it to the end of the line.
      std::string instruction = line.substr(6, line.find('\t', 6) - 6);
      // Once set, the flag stays set: the prefix selects the starting point and does not filter
      // what follows.
      started = started || instruction.rfind(from, 0) == 0;
      if (started) lines.push_back(instruction);
    }
    return lines;
  }
};

// The stack grows downwards, so pushing the highest part first leaves the structure in its normal
// memory order for the callee. The bytes beyond the last full word go first: 6 bytes give a 2-byte
// part at offset 4 and then the word at 0, while 11 bytes give a 3-byte tail at offset 8 and then
// the words at 4 and 0.
TEST_F(parameterSchemas, structuresByValueArePushedHighestPartFirst) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  struct row {
    std::uint32_t size;
    std::vector<std::string> pushes; // the parts pushed, in order: "<basis>,<offset>" or "move"
  } rows[] = {
      {1, {"uint8,0"}},
      {3, {"move"}},
      {5, {"uint8,4", "uint32,0"}},
      {6, {"uint16,4", "uint32,0"}},
      {8, {"uint32,4", "uint32,0"}},
      {11, {"move", "uint32,4", "uint32,0"}},
      {12, {"uint32,8", "uint32,4", "uint32,0"}},
  };
  for (const row& r : rows) {
    // The size is part of the name, as in "byValue5", so that the types, predicates and cases made
    // in one run stay apart.
    std::string name = "byValue" + std::to_string(r.size);
    const eTypeExpression* structure = f.byValueType(widen(name), r.size);
    // A compiled predicate gets the structure's address; it pushes the structure for a foreign call.
    f.beginClauseOf(f.predicateOf(widen(name), f.arrow({{structure}}, cc::cc_ravave)), 20);
    const eTerm* s = f.argument(0);
    ASSERT_TRUE(writeScripted(
        name, {s},
        [&](schemaParameter& parameter) {
          const eFlow* input = nullptr;
          {
            // The flow node is made while the file region is open. The guard ends with the inner
            // block, so the parameter code below is generated without it.
            regionGuard guard(eTree::fileRegion());
            input = mkFlow::input(eBaseInfo::_new(f.at(21)));
          }
          const genTools::parameterDescr descriptor{s, structure, input};
          // By value, the size is rounded up to whole 4-byte words: 1 gives 4, 5 gives 8 and 11
          // gives 12. With the flag false only an address is counted, which is 4 bytes for every
          // size in the table.
          EXPECT_EQ(csTools::_getFixedParametersSize({&descriptor, 1}, true), (r.size + 3) / 4 * 4) << r.size;
          EXPECT_EQ(csTools::_getFixedParametersSize({&descriptor, 1}, false), 4u) << r.size;
          csTools::code_ParameterList({&descriptor, 1}, true, parameter);
          EXPECT_TRUE(parameter.cursorOn()) << "the cursor switch is restored";
          // No call follows that would remove the pushed structure, so the script removes it
          // itself, by the same rounded size, to leave the stack balanced at the end of the
          // clause.
          cgen::VI_Code_AdjustESP_AbsoluteValue((r.size + 3) / 4 * 4);
        }))
        << recordedMessageTexts() << lastException;
    std::vector<std::string> pushed;
    // Starting at the first "variable" leaves out the instructions before it, which do not belong
    // to the pushes.
    std::vector<std::string> listed = listedFrom("variable");
    for (std::size_t i = 0; i < listed.size(); ++i) {
      std::smatch part;
      // A load counts as a pushed part only when the push follows it directly, so loads made for
      // another purpose are left out. For example, "indexcontent(uint32,4)" followed by "pushparm"
      // is recorded as "uint32,4". For size 3 the list must be "move" alone, so the later push of
      // the temporary's word must not appear as a part.
      if (std::regex_search(listed[i], part, std::regex(R"(^indexcontent\((\w+),(-?\d+)\))")) &&
          i + 1 < listed.size() && listed[i + 1].rfind("pushparm", 0) == 0)
        pushed.push_back(part[1].str() + "," + part[2].str());
      if (listed[i].rfind("callruntime", 0) == 0 && listed[i].find("MoveMemory") != std::string::npos)
        pushed.push_back("move");
    }
    EXPECT_EQ(pushed, r.pushes) << r.size << "\n" << narrow(listing);
    if (r.size % 4 == 3) {
      // The byte count, the source at the tail's offset, the temporary's address; the routine's
      // three parameters removed after it; then the temporary's word pushed.
      std::string text = narrow(listing);
      // The removal is searched from the move onwards, because only one that comes after the call
      // counts. Its 12 bytes are three parameters of 4 bytes each. A missing constant yields npos,
      // which is never below `move`, so the comparison fails for it as well.
      std::size_t three = text.find("constant(intg(3))"), move = text.find("MoveMemory"),
                  adjust = text.find("adjustesp(abs 12)", move);
      EXPECT_TRUE(three < move && move != std::string::npos && adjust != std::string::npos) << text;
      // For size 3 the tail begins at offset 0 and no offset has to be added to the address. For
      // size 11 it begins at 8, behind the two full words.
      if (r.size > 4) {
        EXPECT_NE(text.find("effaddr(8)"), std::string::npos) << text;
      }
    }
  }
}

// Counterpart of the test above with the other calling convention: how the clause itself received
// the argument decides how its address is found, while the pushes stay the same.
TEST_F(parameterSchemas, aByValueArgumentOfTheClauseIsForwardedByItsAddress) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  // A C predicate receives the 8-byte structure itself in its argument area: forwarding it must
  // copy from the argument's address, never read its first word as a pointer.
  const eTypeExpression* structure = f.byValueType(u"pair8", 8);
  f.beginClauseOf(f.predicateOf(u"forward", f.arrow({{structure}}, cc::cc_c)), 20);
  const eTerm* s = f.argument(0);
  ASSERT_TRUE(writeScripted("forward", {s},
                            [&](schemaParameter& parameter) {
                              const eFlow* input = nullptr;
                              {
                                regionGuard guard(eTree::fileRegion());
                                input = mkFlow::input(eBaseInfo::_new(f.at(21)));
                              }
                              const genTools::parameterDescr descriptor{s, structure, input};
                              csTools::code_ParameterList({&descriptor, 1}, true, parameter);
                              cgen::VI_Code_AdjustESP_AbsoluteValue(8);
                            }))
      << recordedMessageTexts() << lastException;
  std::vector<std::string> names = instructions();
  // "varaddr" shows that the address of the argument area is taken. The address is then kept in a
  // variable, and both words of the pair are loaded through it and pushed.
  auto first = std::find(names.begin(), names.end(), "varaddr");
  ASSERT_NE(first, names.end()) << narrow(listing);
  EXPECT_EQ(std::vector<std::string>(first, first + 8),
            (std::vector<std::string>{"varaddr", "assignvar", "variable", "indexcontent", "pushparm",
                                      "variable", "indexcontent", "pushparm"}))
      << narrow(listing);
}

TEST_F(parameterSchemas, outputPlacesAndTheirErrors) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  // An output argument of the clause passes the caller's address on.
  f.beginClauseOf(f.predicateOf(u"passOn", f.arrow({{word(), true}}, cc::cc_ravave)), 20);
  const eTerm* x = f.argument(0);
  ASSERT_TRUE(writeScripted("passOn", {x},
                            [&](schemaParameter& parameter) {
                              // The caller's address is left as the top entry of the generator's
                              // stack. No call consumes it here, so the script drops it with
                              // ClearTop.
                              csTools::code_Out_ParameterLocation(as<eTerm::location>(x).where, parameter);
                              cgen::VI_Code_ClearTop();
                            }))
      << recordedMessageTexts() << lastException;
  // The drop must come directly after the plain variable: the argument already holds an address,
  // so any load or address instruction between the two would pass on the wrong thing. The size
  // test comes first because it guards the index.
  EXPECT_EQ(listedFrom("variable").size() >= 2 && listedFrom("variable")[1].rfind("cleartop", 0) == 0, true)
      << narrow(listing);

  // The result location is no output place.
  messageMgr::reset();
  f.beginClauseOf(f.predicateOf(u"noPlace", f.arrow({}, cc::cc_ravave)), 30);
  const eTypeExpression* type = word();
  const eLocation* result = nullptr;
  {
    regionGuard guard(eTree::fileRegion());
    result = f.clauseInfo()->_mk_resultLocation(type, eVariableInfo::_new(f.at(31)));
  }
  EXPECT_FALSE(writeScripted("noPlace", {}, [&](schemaParameter& parameter) {
    csTools::code_Out_ParameterLocation(result, parameter);
  }));
  // The error may arrive as a recorded message or as an exception text, so both are searched
  // together.
  EXPECT_NE((recordedMessageTexts() + lastException).find("Unexpected location"), std::string::npos)
      << recordedMessageTexts() << lastException;
}

// Whether a head argument is an output argument is known by the flow of its position, for every
// argument index: below 64 from the clause's table, beyond it by walking the head.
TEST_F(parameterSchemas, everyHeadArgumentIsKnownAsOutputOrNotByItsFlow) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  // The indexes lie around the limit of the table: 63 is the last one it covers, 64 the first that
  // needs the walk, and 69 the last argument of the head. 0 and 5 are ordinary cases inside the
  // table.
  const std::set<std::size_t> outputs = {0, 5, 63, 64, 69};
  std::vector<parameter> parameters;
  for (std::size_t i = 0; i < 70; ++i) parameters.push_back({word(), outputs.count(i) != 0});
  f.beginClauseOf(f.predicateOf(u"wide", f.arrow(parameters, cc::cc_ravave)), 20);
  std::vector<const eTerm*> heads;
  // The terms are collected in index order, so a position in `heads` is also the argument's index.
  for (std::int32_t i = 0; i < 70; ++i) heads.push_back(f.argument(i));
  std::vector<std::size_t> answeredOutput;
  ASSERT_TRUE(
      writeScripted("wide", heads,
                    [&](schemaParameter& parameter) {
                      for (std::size_t i = 0; i < heads.size(); ++i)
                        if (csTools::isOutputArgumentLocation(as<eTerm::location>(heads[i]).where, parameter))
                          answeredOutput.push_back(i);
                    }))
      << recordedMessageTexts() << lastException;
  // The answers are gathered in ascending order and the set is ordered the same way. Comparing the
  // whole lists therefore catches a missed output as well as an input wrongly taken for one.
  EXPECT_EQ(answeredOutput, std::vector<std::size_t>(outputs.begin(), outputs.end()));
}

// The first word of a block points to its type record, so a plain byte copy would still refer to
// the record of the original. The copy's first word is therefore set to the place inside the new
// block behind its N + 1 leading words. With N = 2 that is R + 12, and with P[0] = 5 the block
// takes (5 + 1) * 4 = 24 bytes.
TEST_F(parameterSchemas, anEllipsisBlockIsCopiedWithItsOwnTypeRecord) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  f.beginClauseOf(f.predicateOf(u"capture", f.arrow({}, cc::cc_ravave, true)), 20);
  const eTerm* block = f.argument(0);
  ASSERT_TRUE(writeScripted("capture", {block},
                            [&](schemaParameter&) {
                              const eLocation* copy =
                                  termCodeSchemas::_code_CopyEllipsisBlock(as<eTerm::location>(block).where);
                              // The copy is returned in a temporary variable that the caller has
                              // to give back. The script does so at once, because it needs only
                              // the emitted code.
                              variables().releaseTempVariable(copy);
                            }))
      << recordedMessageTexts() << lastException;
  // P = block[0]; N = P[4]; S = (P[0] + 1) * 4; R = allocate(S); move(R, block, S);
  // R[0] = R + (N + 1) * 4.
  std::vector<std::string> expected = {
      "variable",     "indexcontent", "assignvar",                                                     // P
      "variable",     "indexcontent", "assignvar",                                                     // N
      "variable",     "indexcontent", "constant",   "operation", "constant", "operation", "assignvar", // S
      "constant",     "pushparm",     "constant",   "pushparm",  "variable", "pushparm",  "callruntime",
      "getreturnval",
      "assignvar", // R
      "variable",     "pushparm",     "variable",   "pushparm",  "variable", "pushparm",  "callruntime",
      "adjustesp",    "variable",     "constant",   "operation", "constant", "operation", "variable",
      "operation",    "assignvar", // Q
      "variable",     "variable",     "indexassign"};
  std::vector<std::string> names = instructions();
  ASSERT_GE(names.size(), expected.size() + 1) << narrow(listing);
  // The comparison skips the first listed instruction, which is why the size check above asks for
  // one more than expected. Instructions after the sequence are ignored.
  EXPECT_EQ(std::vector<std::string>(names.begin() + 1, names.begin() + 1 + expected.size()), expected)
      << narrow(listing);
  std::string text = narrow(listing);
  // The names compared above carry no operands, so these are looked up in the listing text: the
  // offset at which N is read, the two runtime routines, and the removal of the move's three
  // 4-byte parameters.
  for (const char* operand :
       {"indexcontent(uint32,4)", "AllocHeapWithContext", "MoveMemory", "adjustesp(abs 12)"})
    EXPECT_NE(text.find(operand), std::string::npos) << operand << "\n" << text;
}

} // namespace
} // namespace cvx::compiler::Generation::testing
