// The information object base: cursors with and without the override cursor, the predefined
// object, creation numbers, and the two field errors.
#include "cvxc/eTree/eBaseInfo.h"

#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "eTreeTestSupport.h"

#include <stdexcept>

namespace cvx::compiler::eTree::testing {
namespace {

class baseInfoTest : public entityTest {};

TEST_F(baseInfoTest, constructorsTakeTheOverrideCursorWhileOneIsStored) {
  const cursor own = at(3, 4), other = at(7, 1), override = at(20, 2);
  eBaseInfo* source = eBaseInfo::_new(other);
  struct row {
    const char* what;
    bool withOverride;
    std::function<eBaseInfo*()> make;
    cursor expected;
  };
  const row rows[] = {
      {"_new without override", false, [&] { return eBaseInfo::_new(own); }, own},
      {"_new_info without override", false, [&] { return eBaseInfo::_new_info(*source); }, other},
      {"_new with override", true, [&] { return eBaseInfo::_new(own); }, override},
      {"_new_info with override", true, [&] { return eBaseInfo::_new_info(*source); }, override},
      {"derived class with override", true, [&] { return eTypeVariableInfo::_new(own); }, override},
  };
  for (const row& r : rows) {
    if (r.withOverride) eBaseInfo::setOverrideCursor(override);
    EXPECT_EQ(r.make()->_getCursor(), r.expected) << r.what;
    eBaseInfo::resetOverrideCursor();
  }
}

TEST_F(baseInfoTest, secondOverrideIsError311AndTheFirstStays) {
  eBaseInfo::setOverrideCursor(at(1, 1));
  auto [code, arguments] = caughtCoreError([] { eBaseInfo::setOverrideCursor(at(2, 2)); });
  EXPECT_EQ(code, runtime::ErrorCode::determFactAsserted);
  EXPECT_EQ(arguments, (std::vector<std::string>{"overridecursor", "tree/eBaseInfo"}));
  EXPECT_EQ(eBaseInfo::_new(at(9, 9))->_getCursor(), at(1, 1));
  eBaseInfo::resetOverrideCursor();
  eBaseInfo::resetOverrideCursor(); // nothing stored: nothing happens
  EXPECT_EQ(eBaseInfo::_new(at(9, 9))->_getCursor(), at(9, 9));
}

TEST_F(baseInfoTest, predefinedObjectIsSharedAndNeverTakesAnOverride) {
  eBaseInfo::setOverrideCursor(at(5, 5));
  eBaseInfo* first = eBaseInfo::_getPredefined();
  eBaseInfo::resetOverrideCursor();
  EXPECT_TRUE(basicTypes::isPredefinedCursor(first->_getCursor()));
  EXPECT_EQ(eBaseInfo::_getPredefined(), first);
}

TEST_F(baseInfoTest, overrideIsRemovedOnEveryWayOutAndAtTheStartOfAFile) {
  try {
    overrideCursorScope scope(at(4, 4));
    throw std::runtime_error("copy failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(eBaseInfo::_new(at(1, 2))->_getCursor(), at(1, 2));
  eBaseInfo::setOverrideCursor(at(4, 4)); // left behind by a caller without the scope
  beginSourceFile();
  EXPECT_EQ(eBaseInfo::_new(at(1, 2))->_getCursor(), at(1, 2));
  eBaseInfo::setOverrideCursor(at(6, 6)); // the next file can set one again
  eBaseInfo::resetOverrideCursor();
}

TEST_F(baseInfoTest, creationNumbersCountUpAcrossClassesAndRegions) {
  eBaseInfo* a = eBaseInfo::_new(at(1, 1));
  eBaseInfo* b;
  {
    regionGuard guard(fileRegion());
    b = eBaseInfo::_new(at(1, 1));
  }
  eFloatTypeInfo* c = eFloatTypeInfo::_new(at(1, 1));
  EXPECT_EQ(b->creationNumber(), a->creationNumber() + 1);
  EXPECT_EQ(c->creationNumber(), b->creationNumber() + 1);
  EXPECT_EQ(a->region(), regionKind::run);
  EXPECT_EQ(b->region(), regionKind::file);
  resetRunContext();
  EXPECT_EQ(eBaseInfo::_new(at(1, 1))->creationNumber(), 1u);
}

struct holder : eBaseInfo {
  explicit holder() : eBaseInfo(cursor{}) {}
  std::u16string_view className() const override { return u"tree/holder"; }
  void dumpFields(eInfoDump&) const override {}
  requiredField<int> required;
  atMostOneField<int> single;
};

TEST_F(baseInfoTest, requiredAndAtMostOneFieldsRaise329And311) {
  holder* h = runRegion().make<holder>();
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
  auto [twiceCode, twiceArguments] = caughtCoreError([&] { h->single.set(*h, 2, "once"); });
  EXPECT_EQ(twiceCode, runtime::ErrorCode::determFactAsserted);
  EXPECT_EQ(twiceArguments, (std::vector<std::string>{"once", "tree/holder"}));
  EXPECT_EQ(*h->single.tryGet(), 1);
  h->single.reset(*h, 5, "once");
  EXPECT_EQ(*h->single.tryGet(), 5);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
