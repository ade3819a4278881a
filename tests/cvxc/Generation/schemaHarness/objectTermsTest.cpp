// Terms on objects: the child-This reference read after the object's virtual-table pointers, and
// predicates selected on an object as object predicate values around that object.
#include "cvxc/Generation/ObjectClassStructures/objectClassData.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "schemaHarness.h"

namespace cvx::compiler::Generation::testing {
namespace {

using cc = eCallingConvention;
using pm = basicTypes::predicateMode;

class objectTerms : public schemaHarness {
protected:
  const eTypeExpression* word() { return f.integral(u"int32", 32, true); }
  // A class implementation of objects whose header holds `images` virtual-table pointers.
  eClassImplementationScope* objectClass(std::uint32_t images) {
    regionGuard guard(eTree::fileRegion());
    auto scopeOf = [&](std::u16string_view name) {
      return mk_eScopeExpr(eScopeInfo::_new(f.at(1)), {}, mkName(name), {});
    };
    auto* construction = eInterfaceDefinitionScope::_new(scopeOf(u"shape"), f.at(2));
    auto* declaration = eClassDeclarationScope::_new(scopeOf(u"circle"), mkScopeExprOpt::noscope(), f.at(3));
    auto* own = eClassImplementationScope::_new(scopeOf(u"circle"), f.at(4));
    own->setClassDeclaration(declaration);
    if (images == 0) return own;
    auto* data = eTree::fileRegion().make<objectClassData>(
        *own, *declaration, *construction, eTree::fileRegion(), std::pmr::get_default_resource());
    auto& table = const_cast<vTableImageTable&>(data->objectVTableImageTable());
    for (std::uint32_t i = 0; i < images; ++i)
      table.addVTableImageEntry(
          eTree::fileRegion().make<vTableImageEntry>(nullptr, std::pmr::get_default_resource()));
    own->objectClassDataOpt(data);
    return own;
  }
  const eTerm* childThis(const eTerm* object) {
    regionGuard guard(eTree::fileRegion());
    return mkTerm::childthis(eTermInfo::_new(f.at(30), word(), word()), as<eTerm::location>(object).where);
  }
  const eTerm* selected(const eTerm* object, const eMemberDeclaration* member, const eTypeExpression* type) {
    regionGuard guard(eTree::fileRegion());
    eNamedTermInfo* selector = eNamedTermInfo::_new(f.at(31));
    selector->setMemberDeclaration(member);
    return mkTerm::objectselectorapplication(eTermInfo::_new(f.at(31), type, type), object,
                                             mk_eSelector(selector, mkName(member->name->name.text)));
  }
  const eMemberDeclaration* objectPredicate(std::u16string_view name) {
    regionGuard guard(eTree::fileRegion());
    ePredicateInfo* info = ePredicateInfo::_new(f.at(5), 0, eTree::fileRegion().copyText(name), &f.scope(),
                                                f.arrow({}, cc::cc_ravave));
    return mkMemberDeclaration::predicate(info, mk_eMemberName(mkName(name)), eMemberKind::objectmember,
                                          mkTerm::noterm());
  }
  // child(O, C): input O, output C.
  const eMemberDeclaration* procedure(std::u16string_view name, const eTypeExpression* second) {
    return f.predicateOf(
        name, f.arrow({{word()}, {second, true}}, cc::cc_ravave, false, nullptr, pm::pm_procedure), name);
  }
};

// The child-This reference lies right after the virtual-table pointers: at 12 with three images.
TEST_F(objectTerms, childThisIsReadAfterTheVirtualTablePointers) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  for (std::uint32_t images : {1u, 3u}) {
    implementation = objectClass(images);
    f.beginClauseOf(procedure(u"child", word()), 20);
    const eTerm* object = f.argument(0);
    const eTerm* child = f.argument(1);
    std::string name = "child" + std::to_string(images);
    ASSERT_TRUE(writeCase(name, {f.clauseOf({object, child}, bind(child, childThis(object)))}))
        << recordedMessageTexts() << lastException;
    std::string text = narrow(listing);
    EXPECT_NE(text.find("indexcontent(uint32," + std::to_string(4 * images) + ")"), std::string::npos)
        << text;
  }
  // A class without object data has no child-This reference.
  implementation = objectClass(0);
  f.beginClauseOf(procedure(u"orphan", word()), 20);
  const eTerm* object = f.argument(0);
  const eTerm* child = f.argument(1);
  EXPECT_FALSE(writeCase("orphan", {f.clauseOf({object, child}, bind(child, childThis(object)))}));
  EXPECT_NE(recordedMessageTexts().find("code_ChildThis: no match of core::some(ObjectClassData)"),
            std::string::npos)
      << recordedMessageTexts();
  implementation = nullptr;
}

// O:draw is the heap block {draw's entry, O}: the object is stored in the second word after the
// allocation (a run-time call), the entry address was kept in a temporary before it.
TEST_F(objectTerms, aPredicateSelectedOnAnObjectIsAValueAroundThatObject) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eTypeExpression* valueType = f.arrow({}, cc::cc_ravave);
  const eMemberDeclaration* draw = objectPredicate(u"draw");
  f.beginClauseOf(procedure(u"drawOf", valueType), 20);
  const eTerm* object = f.argument(0);
  const eTerm* value = f.argument(1);
  ASSERT_TRUE(
      writeCase("drawOf", {f.clauseOf({object, value}, bind(value, selected(object, draw, valueType)))}))
      << recordedMessageTexts() << lastException;
  std::string text = narrow(listing);
  std::size_t allocation = text.find("AllocHeap"), code = text.find("indexassign(uint32,0)"),
              objectStored = text.find("indexassign(uint32,4)");
  ASSERT_NE(objectStored, std::string::npos) << text;
  EXPECT_TRUE(allocation < code && code < objectStored) << text;
  // The object argument is read between the two stores.
  std::size_t read = text.find("variable(int32", code);
  EXPECT_TRUE(read < objectStored) << text;
}

// Only a predicate, a constructor or a fact variable on the clause's own This may be selected: a
// domain may not.
TEST_F(objectTerms, anyOtherSelectionIsAnInternalError) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  word();
  const eMemberDeclaration* area = f.typeDeclaration(u"int32");
  f.beginClauseOf(procedure(u"areaOf", word()), 20);
  const eTerm* object = f.argument(0);
  const eTerm* value = f.argument(1);
  EXPECT_FALSE(
      writeCase("areaOf", {f.clauseOf({object, value}, bind(value, selected(object, area, word())))}));
  EXPECT_NE(
      recordedMessageTexts().find("code_ObjectSelectorApplication: Illegal object qualified name usage '"),
      std::string::npos)
      << recordedMessageTexts();
}

} // namespace
} // namespace cvx::compiler::Generation::testing
