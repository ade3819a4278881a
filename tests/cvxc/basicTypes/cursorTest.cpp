// Tests of cursors: packing, ordering, joining two ranges, containment, the predefined cursor, and
// the internal error for joining ranges of two files.
#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "runtimeCore/symbolTable.h"

#include <gtest/gtest.h>

namespace cvx::compiler::basicTypes {
namespace {

using cvx::runtime::packCursor;

// A source file that is nothing but a name. The name shown in error messages is the same string,
// so the text of an internal error can be checked word for word.
class namedFile : public sourceFile {
public:
  explicit namedFile(std::u16string name) : name_(std::move(name)) {}
  std::u16string _getFileName() const override { return name_; }
  std::u16string _getFileNameForErrorMessage() const override { return name_; }

private:
  std::u16string name_;
};

// Cursors hold the address of their file, so these objects live at namespace scope and outlast
// every cursor the tests build from them.
const namedFile fileA(u"a.cvx");
const namedFile fileB(u"b.cvx");
const namedFile fileAagain(u"a.cvx"); // same name, another object: another file

// Takes line and column of the start, then of the end. Nothing here checks that the start comes
// first, so a caller must pass the two positions in order.
cursor range(const sourceFile* file, std::uint32_t l1, std::uint32_t c1, std::uint32_t l2, std::uint32_t c2) {
  return cursor{file, packCursor(l1, c1), packCursor(l2, c2)};
}

TEST(PackedCursor, LineAndColumn) {
  // The line sits above twelve bits of column: 3 * 4096 + 7 = 12295.
  EXPECT_EQ(packCursor(3, 7), 12295u);
  EXPECT_EQ(_compare_packedCursor(packCursor(2, 1), packCursor(1, 4095)), compareResult::greater);
  EXPECT_EQ(_compare_packedCursor(packCursor(1, 4095), packCursor(2, 1)), compareResult::less);
  EXPECT_EQ(_compare_packedCursor(packCursor(5, 5), packCursor(5, 5)), compareResult::equal);
  EXPECT_EQ(_compare_packedCursor(packCursor(5, 4), packCursor(5, 5)), compareResult::less);
}

TEST(PredefinedCursor, IsRecognisedByItsStartWordOnly) {
  const cursor& p = _createPredefinedCursor();
  // Each call must hand out the same object, hence the comparison of addresses and not of values.
  EXPECT_EQ(&p, &_createPredefinedCursor());
  EXPECT_EQ(p.file, nullptr);
  EXPECT_EQ(p.start, 0xFFFFF000u);
  EXPECT_EQ(p.end, 0xFFFFF000u);
  EXPECT_TRUE(isPredefinedCursor(p));
  // A file and an ordinary end do not matter as long as the start word matches; the next case has
  // that word only as its end and is refused.
  EXPECT_TRUE(isPredefinedCursor(cursor{&fileA, 0xFFFFF000u, packCursor(2, 2)}));
  EXPECT_FALSE(isPredefinedCursor(cursor{nullptr, packCursor(2, 2), 0xFFFFF000u}));
}

struct joinCase {
  cursor from;
  cursor to;
  cursor expected;
};

class FromToCursor : public ::testing::TestWithParam<joinCase> {};

TEST_P(FromToCursor, CoversBothRanges) {
  const joinCase& c = GetParam();
  EXPECT_EQ(_fromToCursor(c.from, c.to), c.expected);
}

// P and C serve both the join cases and the containment cases below.
const cursor P = _createPredefinedCursor();
const cursor C = range(&fileA, 4, 2, 4, 8);

// The predefined cursor gives way to the other operand on either side. Otherwise the result takes
// the smaller start and the larger end, whichever range is passed first: 5:1-5:9 with 2:4-3:2
// gives 2:4-5:9, including the gap between them. A range that already contains the other comes
// back unchanged.
INSTANTIATE_TEST_SUITE_P(Joins, FromToCursor,
                         ::testing::Values(joinCase{P, C, C}, joinCase{C, P, C}, joinCase{P, P, P},
                                           joinCase{range(&fileA, 5, 1, 5, 9), range(&fileA, 2, 4, 3, 2),
                                                    range(&fileA, 2, 4, 5, 9)},
                                           joinCase{range(&fileA, 2, 4, 3, 2), range(&fileA, 5, 1, 5, 9),
                                                    range(&fileA, 2, 4, 5, 9)},
                                           joinCase{range(&fileA, 1, 1, 9, 9), range(&fileA, 2, 2, 3, 3),
                                                    range(&fileA, 1, 1, 9, 9)}));

TEST(FromToCursorFiles, TwoFilesAreAnInternalErrorNamingBoth) {
  // Recorded messages outlive a single test, so the list is emptied first; otherwise the count of
  // one below could include earlier messages.
  messageMgr::reset();
  EXPECT_THROW(_fromToCursor(range(&fileA, 1, 1, 1, 2), range(&fileB, 1, 1, 1, 2)),
               messageMgr::fatalException);
  const auto recorded = messageMgr::recordedMessages();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].level, message::severity::fatalerror);
  EXPECT_EQ(recorded[0].code, 98u);
  EXPECT_EQ(recorded[0].text,
            u"Internal error: fromToCursor: FROM cursor file 'a.cvx' differs from TO cursor file "
            u"'b.cvx'");
  // Two objects with one name are still two files.
  EXPECT_THROW(_fromToCursor(range(&fileA, 1, 1, 1, 2), range(&fileAagain, 1, 1, 1, 2)),
               messageMgr::fatalException);
  // Leaves no fatal error behind for the tests that follow.
  messageMgr::reset();
}

struct insideCase {
  cursor inner;
  cursor outer;
  bool inside;
};

class InsideCursor : public ::testing::TestWithParam<insideCase> {};

TEST_P(InsideCursor, Decides) {
  const insideCase& c = GetParam();
  EXPECT_EQ(isInsideCursor(c.inner, c.outer), c.inside);
}

// Both borders belong to the outer range, so a cursor is inside itself. The last two file cases
// have positions that would fit within C and fail on the file alone, which is compared as an
// object and not by name.
INSTANTIATE_TEST_SUITE_P(
    Cases, InsideCursor,
    ::testing::Values(insideCase{C, C, true}, insideCase{range(&fileA, 4, 3, 4, 7), C, true},
                      insideCase{range(&fileA, 4, 1, 4, 7), C, false}, // starts one before
                      insideCase{range(&fileA, 4, 3, 4, 9), C, false}, // ends one after
                      insideCase{range(&fileB, 4, 3, 4, 7), C, false}, // another file
                      insideCase{range(&fileAagain, 4, 3, 4, 7), C, false}, insideCase{P, P, true}));

// Pins the numeric values at chosen points, so that renumbering an enumeration, for example by a
// member put in before one of these, fails here.
TEST(BasicTypes, EnumerationsCountFromOne) {
  EXPECT_EQ(static_cast<int>(predicateMode::pm_erroneous), 1);
  EXPECT_EQ(static_cast<int>(predicateMode::pm_nondeterm), 6);
  EXPECT_EQ(static_cast<int>(continuedMode::cm_finalcallkeepframe), 6);
  EXPECT_EQ(static_cast<int>(unifyOperationKind::unifyas_real), 6);
  EXPECT_EQ(static_cast<int>(factRepresentationKind::representfactas_nondeterm), 4);
  EXPECT_EQ(static_cast<int>(speciallyHandledPredicates::mustunifypredicate), 28);
  EXPECT_EQ(static_cast<int>(speciallyHandledPredicates::tostringpredicate), 19);
}

TEST(BasicTypes, ModeWords) {
  const std::pair<predicateMode, std::u16string> words[] = {
      {predicateMode::pm_erroneous, u"erroneous"}, {predicateMode::pm_failure, u"failure"},
      {predicateMode::pm_procedure, u"procedure"}, {predicateMode::pm_determ, u"determ"},
      {predicateMode::pm_multi, u"multi"},         {predicateMode::pm_nondeterm, u"nondeterm"}};
  for (const auto& [mode, word] : words) EXPECT_EQ(_predicateMode2String(mode), word);
}

// The match is on the whole name and respects case: a capital letter or one more character is
// enough to refuse it. Names are entered in the symbol table first, as the check takes a symbol.
TEST(EmbeddedNames, OnlyObjectIsThePredefinedInterface) {
  EXPECT_TRUE(embeddedNames::isNameOfPredefinedInterface(cvx::runtime::InsertSymbol(u"object")));
  EXPECT_FALSE(embeddedNames::isNameOfPredefinedInterface(cvx::runtime::InsertSymbol(u"Object")));
  EXPECT_FALSE(embeddedNames::isNameOfPredefinedInterface(cvx::runtime::InsertSymbol(u"objects")));
}

} // namespace
} // namespace cvx::compiler::basicTypes
