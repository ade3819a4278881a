// The information object base: cursors with and without the override cursor, the predefined
// object, creation numbers, and the two field errors.
#include "cvxc/eTree/eBaseInfo.h"

#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "eTreeTestSupport.h"
#include "runtimeCore/packedCursor.h"

#include <stdexcept>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

// Checks how information objects get their cursor, creation number and region, and how two kinds
// of field answer wrong use. The tests mostly make objects through the static _new functions and
// compare what _getCursor reads back with the cursor given, often row by row from a table. They
// work on run-wide state: the stored override cursor, the current region, the creation counter and
// the file numbers. An override left stored would replace the cursor of later objects and make the
// next setOverrideCursor raise an error, so a test that stores one also sees it removed before it
// ends.
class baseInfoTest : public entityTest {};

TEST_F(baseInfoTest, constructorsTakeTheOverrideCursorWhileOneIsStored) {
  // Three different cursors, so a wrong result tells which source it came from: the argument, the
  // copied object or the override.
  const cursor own = at(3, 4), other = at(7, 1), override = at(20, 2);
  // Both sources are made before an override is stored, so they carry the cursor at(7, 1) that the
  // copying rows expect without one.
  eBaseInfo* source = eBaseInfo::_new(other);
  eTypeVariableInfo* variable = eTypeVariableInfo::_new(other);
  struct row {
    const char* what;
    bool withOverride;
    // The object is made through a function, because the call has to run after the row's override
    // is stored and not while the table is built.
    std::function<eBaseInfo*()> make;
    cursor expected;
  };
  const row rows[] = {
      {"_new without override", false, [&] { return eBaseInfo::_new(own); }, own},
      {"_new_info without override", false, [&] { return eBaseInfo::_new_info(*source); }, other},
      {"_new with override", true, [&] { return eBaseInfo::_new(own); }, override},
      {"_new_info with override", true, [&] { return eBaseInfo::_new_info(*source); }, override},
      {"derived class with override", true, [&] { return eTypeVariableInfo::_new(own); }, override},
      {"copy without override", false, [&] { return eTypeVariableInfo::_new_info(*variable); }, other},
      {"copy with override", true, [&] { return eTypeVariableInfo::_new_info(*variable); }, override},
  };
  for (const row& r : rows) {
    if (r.withOverride) eBaseInfo::setOverrideCursor(override);
    EXPECT_EQ(r.make()->_getCursor(), r.expected) << r.what;
    // Runs for every row, also where nothing was stored. Without it the second row with an
    // override would fail with error 311 in setOverrideCursor.
    eBaseInfo::resetOverrideCursor();
  }
}

TEST_F(baseInfoTest, secondOverrideIsError311AndTheFirstStays) {
  eBaseInfo::setOverrideCursor(at(1, 1));
  // The refused call must leave the stored cursor alone: the object made next still reads at(1,
  // 1), not at(2, 2).
  auto [code, arguments] = caughtCoreError([] { eBaseInfo::setOverrideCursor(at(2, 2)); });
  EXPECT_EQ(code, runtime::ErrorCode::determFactAsserted);
  EXPECT_EQ(arguments, (std::vector<std::string>{"overridecursor", "tree/eBaseInfo"}));
  EXPECT_EQ(eBaseInfo::_new(at(9, 9))->_getCursor(), at(1, 1));
  eBaseInfo::resetOverrideCursor();
  eBaseInfo::resetOverrideCursor(); // nothing stored: nothing happens
  EXPECT_EQ(eBaseInfo::_new(at(9, 9))->_getCursor(), at(9, 9));
}

TEST_F(baseInfoTest, predefinedObjectIsSharedAndNeverTakesAnOverride) {
  // The override is in force during the first call below, so a predefined object that took it
  // would read at(5, 5) and fail the check for a predefined cursor.
  eBaseInfo::setOverrideCursor(at(5, 5));
  eBaseInfo* first = eBaseInfo::_getPredefined();
  eBaseInfo::resetOverrideCursor();
  EXPECT_TRUE(basicTypes::isPredefinedCursor(first->_getCursor()));
  EXPECT_EQ(eBaseInfo::_getPredefined(), first);
}

TEST_F(baseInfoTest, overrideIsRemovedOnEveryWayOutAndAtTheStartOfAFile) {
  try {
    // The throw leaves the block before any explicit reset could run, so it is the scope's
    // destructor, run while the stack unwinds, that has to remove the override.
    overrideCursorScope scope(at(4, 4));
    throw std::runtime_error("copy failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(eBaseInfo::_new(at(1, 2))->_getCursor(), at(1, 2));
  eBaseInfo::setOverrideCursor(at(4, 4)); // left behind by a caller without the scope
  // Starting a file must drop the leftover override. Otherwise the object below would read at(4,
  // 4), and the later setOverrideCursor would raise an error.
  beginSourceFile();
  EXPECT_EQ(eBaseInfo::_new(at(1, 2))->_getCursor(), at(1, 2));
  eBaseInfo::setOverrideCursor(at(6, 6)); // the next file can set one again
  eBaseInfo::resetOverrideCursor();
}

TEST_F(baseInfoTest, creationNumbersCountUpAcrossClassesAndRegions) {
  eBaseInfo* a = eBaseInfo::_new(at(1, 1));
  eBaseInfo* b;
  {
    // The guard makes the file region current until the block ends, so b lands there while a and c
    // are made outside it. The counter is common to both regions, hence b is a + 1 and c is b + 1.
    regionGuard guard(fileRegion());
    b = eBaseInfo::_new(at(1, 1));
  }
  eFloatTypeInfo* c = eFloatTypeInfo::_new(at(1, 1));
  // The differences are exactly one, so no other information object may be created between a, b
  // and c when this test is changed.
  EXPECT_EQ(b->creationNumber(), a->creationNumber() + 1);
  EXPECT_EQ(c->creationNumber(), b->creationNumber() + 1);
  EXPECT_EQ(a->region(), regionKind::run);
  EXPECT_EQ(b->region(), regionKind::file);
  // The count starts again at 1 after the reset, so the comparisons among a, b and c have to come
  // before it.
  resetRunContext();
  EXPECT_EQ(eBaseInfo::_new(at(1, 1))->creationNumber(), 1u);
}

// A file that only its address identifies (cursors compare files by address).
struct namedOnlyFile : basicTypes::sourceFile {
  // All these files return the same names, so nothing but the address can tell two of them apart.
  std::u16string _getFileName() const override { return u"f.cvx"; }
  std::u16string _getFileNameForErrorMessage() const override { return u"f.cvx"; }
};

// Files numbered up to past 2^14, so that the numbers on both sides of the packing's limit occur.
// File numbers are run-wide and never reused: the tests share these.
struct numberedFiles {
  // The vector gets its full size of 32768 at once and does not grow afterwards, because an
  // element that moved would change its address and with it the file's identity.
  std::vector<namedOnlyFile> files = std::vector<namedOnlyFile>(1u << 15);
  std::vector<const basicTypes::sourceFile*> byNumber = std::vector<const basicTypes::sourceFile*>(1u << 15);
};
const numberedFiles& manyFiles() {
  // The initializer of the static runs once, on the first call. The object is not deleted, so the
  // file addresses stay valid for every later test in the process.
  static const numberedFiles* made = [] {
    auto* numbered = new numberedFiles;
    for (namedOnlyFile& f : numbered->files) {
      const std::uint32_t number = sourceFileNumber(&f);
      // Numbers may have been given out before this loop, so a file's number need not equal its
      // index, and the last files can lie past the end of the table. Such numbers are skipped.
      if (number < numbered->byNumber.size()) numbered->byNumber[number] = &f;
    }
    return numbered;
  }();
  return *made;
}

// The cursor is kept packed, with what does not fit the packing held apart: every cursor must
// read back as it was given, in both regions and through a copy, on either side of each limit.
TEST_F(baseInfoTest, everyCursorReadsBackAsGiven) {
  const std::vector<const basicTypes::sourceFile*>& byNumber = manyFiles().byNumber;
  const basicTypes::sourceFile* low = &manyFiles().files.front();
  // A position holds the column in the low 12 bits and the line above them, so the largest column
  // is 4095. For example, pos(3, 4) is 3 * 4096 + 4 = 12292.
  const auto pos = [](std::uint32_t line, std::uint32_t column) { return (line << 12) | column; };
  // The first line past the largest one that packs. The rows use the lines on both sides of this
  // limit.
  const std::uint32_t noLine = runtime::maxPackedLine + 1;
  struct row {
    const char* what;
    cursor given;
  };
  const row rows[] = {
      {"no file, no position", cursor{}},
      {"one line", cursor{low, pos(3, 4), pos(3, 9)}},
      {"ends before it starts on its line", cursor{low, pos(3, 9), pos(3, 4)}},
      {"ends 15 lines and 4095 columns later", cursor{low, pos(3, 0), pos(18, 4095)}},
      {"ends 16 lines later", cursor{low, pos(3, 0), pos(19, 0)}},
      {"ends a line before", cursor{low, pos(3, 1), pos(2, 7)}},
      {"the last real line", cursor{low, pos(runtime::maxPackedLine, 1), pos(noLine - 1, 4095)}},
      {"the line of no position", cursor{low, pos(noLine, 0), pos(noLine, 0)}},
      {"from the first line to the last", cursor{low, pos(1, 1), pos(runtime::maxPackedLine, 2)}},
      {"file numbered 2^14 - 2", cursor{byNumber[(1u << 14) - 2], pos(5, 1), pos(6, 2)}},
      {"file numbered 2^14 - 1", cursor{byNumber[(1u << 14) - 1], pos(5, 1), pos(6, 2)}},
      {"file numbered 2^14", cursor{byNumber[1u << 14], pos(5, 1), pos(30, 2)}},
  };
  for (eRegion* region : {&runRegion(), &fileRegion()}) {
    regionGuard guard(*region);
    for (const row& r : rows) {
      // The first row alone is meant to have no file. A null file in a later row means that
      // byNumber holds no file under that number, and the row would not test its limit.
      ASSERT_TRUE(r.given.file || &r == rows) << r.what;
      eBaseInfo* made = eBaseInfo::_new(r.given);
      eTypeNameInfo* derived = eTypeNameInfo::_new(r.given);
      // The flag is set after the cursor is stored and read after the cursor checks, which shows
      // that neither disturbs the other in the derived object.
      derived->isByValue(true);
      EXPECT_EQ(made->_getCursor(), r.given) << r.what;
      EXPECT_EQ(eBaseInfo::_new_info(*made)->_getCursor(), r.given) << r.what;
      EXPECT_EQ(derived->_getCursor(), r.given) << r.what;
      EXPECT_EQ(eTypeNameInfo::_new_info(*derived)->_getCursor(), r.given) << r.what;
      EXPECT_TRUE(derived->isByValue()) << r.what;
      EXPECT_EQ(made->region(), region->kind()) << r.what;
    }
  }
}

// A formula over two parts spans from the earlier start to the later end of theirs, as
// _fromToCursor joins the two cursors read back, whether the parts' cursors are packed or held
// apart, and an override cursor replaces the join.
TEST_F(baseInfoTest, formulaOverTwoPartsSpansThemAsTheirCursorsJoin) {
  const basicTypes::sourceFile* low = &manyFiles().files.front();
  const basicTypes::sourceFile* other = &manyFiles().files[1];
  const basicTypes::sourceFile* widest = manyFiles().byNumber[(1u << 14) - 1];
  const auto pos = [](std::uint32_t line, std::uint32_t column) { return (line << 12) | column; };
  const auto span = [](const basicTypes::sourceFile* f, std::uint32_t from, std::uint32_t to) {
    return cursor{f, from, to};
  };
  struct row {
    const char* what;
    cursor from, to;
    bool withOverride = false;
  };
  const row rows[] = {
      {"second after the first", span(low, pos(3, 4), pos(3, 9)), span(low, pos(4, 1), pos(5, 2))},
      {"second before the first", span(low, pos(8, 4), pos(9, 9)), span(low, pos(2, 1), pos(2, 7))},
      {"first inside the second", span(low, pos(3, 4), pos(3, 9)), span(low, pos(2, 1), pos(6, 2))},
      {"second inside the first", span(low, pos(2, 1), pos(6, 2)), span(low, pos(3, 4), pos(3, 9))},
      {"same start, later end first", span(low, pos(3, 1), pos(3, 9)), span(low, pos(3, 1), pos(3, 5))},
      {"join of 15 lines and 4095 columns", span(low, pos(3, 0), pos(3, 2)),
       span(low, pos(18, 0), pos(18, 4095))},
      {"join of 16 lines", span(low, pos(3, 0), pos(3, 2)), span(low, pos(19, 0), pos(19, 0))},
      {"a part ending 16 lines later", span(low, pos(3, 0), pos(19, 1)), span(low, pos(4, 0), pos(4, 2))},
      {"a part ending before it starts", span(low, pos(5, 9), pos(5, 2)), span(low, pos(5, 3), pos(5, 4))},
      {"both in the file numbered 2^14 - 1", span(widest, pos(5, 1), pos(5, 2)),
       span(widest, pos(6, 1), pos(6, 2))},
      {"first without a file", cursor{}, span(low, pos(6, 1), pos(6, 2))},
      {"second without a file", span(low, pos(6, 1), pos(6, 2)), cursor{}},
      {"override stored", span(low, pos(3, 4), pos(3, 9)), span(low, pos(4, 1), pos(5, 2)), true},
  };
  // The override lies in another file than the rows' parts, so it cannot be mistaken for a join of
  // them.
  const cursor override = span(other, pos(40, 1), pos(40, 3));
  for (const row& r : rows) {
    const eBaseInfo* from = eBaseInfo::_new(r.from);
    const eBaseInfo* to = eBaseInfo::_new(r.to);
    // Stored after both parts are made, so that they keep their own cursors and the override meets
    // the joining call alone.
    if (r.withOverride) eBaseInfo::setOverrideCursor(override);
    // The cursor is read into a local, so that the override can be removed before the check.
    const cursor joined = eFormulaInfo::_new_spanning(*from, *to)->_getCursor();
    eBaseInfo::resetOverrideCursor();
    EXPECT_EQ(joined, r.withOverride ? override : basicTypes::_fromToCursor(r.from, r.to)) << r.what;
  }
  // Parts of two files cannot be joined.
  const eBaseInfo* here = eBaseInfo::_new(span(low, pos(1, 1), pos(1, 2)));
  const eBaseInfo* there = eBaseInfo::_new(span(other, pos(1, 1), pos(1, 2)));
  // The two files differ by address but report one name, which is why the expected text shows
  // 'f.cvx' on both sides.
  EXPECT_NE(caughtInternalError([&] {
              eFormulaInfo::_new_spanning(*here, *there);
            }).find(u"FROM cursor file 'f.cvx' differs from TO cursor file 'f.cvx'"),
            std::u16string::npos);
}

// A minimal class with one field of each kind. Its className is what the field errors give as
// their second argument, here "tree/holder".
struct holder : eBaseInfo {
  explicit holder() : eBaseInfo(cursor{}) {}
  std::u16string_view className() const override { return u"tree/holder"; }
  void dumpFields(eInfoDump&) const override {}
  requiredField<int> required;
  atMostOneField<int> single;
};

TEST_F(baseInfoTest, requiredAndAtMostOneFieldsRaise329And311) {
  holder* h = runRegion().make<holder>();
  // Reading the field before any set raises the error. The field receives its owner and its own
  // name with each call, and the two error arguments come from these.
  auto [unsetCode, unsetArguments] = caughtCoreError([&] { (void)h->required.get(*h, "value"); });
  EXPECT_EQ(unsetCode, runtime::ErrorCode::singleFactHasNoValue);
  EXPECT_EQ(unsetArguments, (std::vector<std::string>{"value", "tree/holder"}));
  EXPECT_EQ(runtime::fillErrorTemplate(runtime::errorTemplate(unsetCode), unsetArguments),
            "Single fact 'value' from internal database 'tree/holder' has no value");
  h->required.set(*h, 3, "value");
  h->required.set(*h, 4, "value"); // a required field may be set again
  EXPECT_EQ(h->required.get(*h, "value"), 4);

  EXPECT_EQ(h->single.tryGet(), nullptr);
  h->single.set(*h, 1, "once");
  // The refused second value must not replace the first: the field still holds 1 afterwards.
  auto [twiceCode, twiceArguments] = caughtCoreError([&] { h->single.set(*h, 2, "once"); });
  EXPECT_EQ(twiceCode, runtime::ErrorCode::determFactAsserted);
  EXPECT_EQ(twiceArguments, (std::vector<std::string>{"once", "tree/holder"}));
  EXPECT_EQ(*h->single.tryGet(), 1);
  // Unlike set, reset accepts a field that already has a value and replaces it, here 1 by 5.
  h->single.reset(*h, 5, "once");
  EXPECT_EQ(*h->single.tryGet(), 5);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
