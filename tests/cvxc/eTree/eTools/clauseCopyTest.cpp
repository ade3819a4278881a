// Copies of clauses, clause families and members: both clause informations marked cloned, heads
// and bodies copied with their references; predicate and property members with their types copied
// (also types that hold range types and meta-variables), the position of the _withCursor forms,
// and the internal error for other members.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTools/eCopy.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeMake.h"
#include "eTreeTestSupport.h"
#include "entityFixture.h"

namespace cvx::compiler::eTree::testing {
namespace {

// Checks which parts of a copied clause or member are new nodes and which stay shared with the
// source. Sources are built through the fixture, copied, and compared mostly by pointer, with
// symbols and values compared where the node itself must differ. Clauses and clause families come
// first, then predicate and property members with their types, and last a member kind that cannot
// be copied. The _withCursor forms are held to the same rules, except that the copy takes the
// given position.
class clauseCopyTest : public entityTest {
public:
  entityFixture fx{fileRegion()};
  regionGuard guard{fileRegion()};
};

TEST_F(clauseCopyTest, aClauseCopyIsMarkedClonedWithItsSource) {
  fx.beginClause(3);
  // Kept in a variable so that the copied body can be compared with this exact node.
  const eTerm* reference = eTermReferenceInfo::_mk_termReference(fx.call(u"shared", {}));
  const eClause* source = fx.clause(u"p", {fx.var(u"X"), fx.integer(1)}, fx.var(u"Y"),
                                    fx.conj(fx.unify(fx.var(u"Y"), fx.var(u"X")), reference));
  const eClause* copy = eTools::_copyClause(source);
  EXPECT_TRUE(copy->info->isCloned());
  // Copying also changes the source: its info is marked cloned, although the clause is otherwise
  // left as it was.
  EXPECT_TRUE(source->info->isCloned());
  EXPECT_NE(copy->info, source->info);
  EXPECT_NE(copy->name, source->name);
  EXPECT_NE(copy->name->info, source->name->info);
  // The name gets a new info at the old position, so messages about the copy still point to the
  // source text.
  EXPECT_EQ(copy->name->info->_getCursor(), source->name->info->_getCursor());
  EXPECT_EQ(copy->name->name.symbol, source->name->name.symbol);
  ASSERT_EQ(copy->arguments.size(), 2u);
  EXPECT_NE(copy->arguments[0], source->arguments[0]);
  EXPECT_NE(copy->result, source->result);
  EXPECT_NE(copy->body, source->body);
  // Term references in the body are copied deeply.
  EXPECT_NE(as<eTerm::andterm>(copy->body).right, reference);

  // Has no result, unlike the first clause, so the family covers both shapes.
  const eClause* second = fx.clause(u"p", {fx.var(u"Z"), fx.integer(2)}, nullptr, fx.call(u"q", {}));
  const eList<eClause> family = mkList<eClause>({source, second});
  const eList<eClause> copies = eTools::_copyClauseFamily(family);
  ASSERT_EQ(copies.size(), 2u);
  // A missing result is the noterm node in the copy too, equal by pointer, and not null.
  EXPECT_EQ(copies[1]->result, mkTerm::noterm());
  EXPECT_NE(copies[1]->body, second->body);
  // The second clause has 2 where the first has 1, which shows that the family keeps its order.
  EXPECT_EQ(as<eLiteral::integral>(as<eTerm::constant>(copies[1]->arguments[1]).literal).value.value, 2);
  EXPECT_TRUE(eTools::_copyClauseFamily({}).empty());
}

TEST_F(clauseCopyTest, predicateMembersCopyTheirTypeAndLinkName) {
  // A range type with bounds 0 and 9 is used because its bounds are terms inside a type, a case
  // that a type copy must get through without loss.
  const eTypeExpression* range = mkTypeExpression::integraltype(
      eIntegralTypeInfo::_new(fx.at(7)), nullptr, mk_eRange(fx.integer(0), fx.integer(9)), mkTerm::noterm());
  const eTypeExpression* meta =
      mkTypeExpression::typemetavariable(eTypeMetaVariableInfo::_new(u"T", 1), u"T", 1);
  const eTypeExpression* type = fx.predicateType({range, meta}, fx.typeName(u"integer"));
  const eMemberDeclaration* source = fx.predicate(u"p", type);
  const eMemberDeclaration* copy = eTools::_copyMember(source);
  ASSERT_TRUE(is<eMemberDeclaration::predicate>(copy));
  EXPECT_NE(copy->info, source->info);
  // The member's name node is shared, whereas a clause copy gets a new name node.
  EXPECT_EQ(copy->name, source->name);
  EXPECT_EQ(copy->info->_getCursor(), source->info->_getCursor());
  const eTypeExpression* copiedType = copy->info->_getType();
  EXPECT_NE(copiedType, type);
  // The arrow type has its own info after copying, so a change to the copy's info does not reach
  // the source type.
  EXPECT_NE(as<eTypeExpression::arrowtype>(copiedType).info, as<eTypeExpression::arrowtype>(type).info);
  // The range type is shared and the meta-variable kept: nothing erased, nothing reported.
  const eList<eTypeExpression> arguments = as<eTypeExpression::arrowtype>(copiedType).arguments->list();
  EXPECT_EQ(arguments[0], range);
  // Both types refer to one meta-variable info, so they still speak of the same variable.
  EXPECT_EQ(as<eTypeExpression::typemetavariable>(arguments[1]).info,
            as<eTypeExpression::typemetavariable>(meta).info);
  // Flushed first, so that messages still held back would show up in the recorded list.
  messageMgr::flush();
  EXPECT_TRUE(messageMgr::recordedMessages().empty());
  EXPECT_EQ(source->info->_getType(), type);

  const eMemberDeclaration* moved = eTools::_copyMember_withCursor(source, fx.at(40));
  EXPECT_EQ(moved->info->_getCursor(), fx.at(40));
  // Moving applies to the copy alone; the source stays at position 5.
  EXPECT_EQ(source->info->_getCursor(), fx.at(5));
  const declSubst* substituted = mk_declSubst(source, typeSubstitution::null());
  const declSubst* movedSubst = eTools::_copyDeclSubst_withCursor(substituted, fx.at(41));
  // Only the declaration is copied and moved. The substitution is carried over as the same object.
  EXPECT_EQ(movedSubst->substitution, substituted->substitution);
  EXPECT_NE(movedSubst->declaration, source);
  EXPECT_EQ(movedSubst->declaration->info->_getCursor(), fx.at(41));
}

TEST_F(clauseCopyTest, propertyMembersCopyTheirInformationAndType) {
  const eTypeExpression* type = fx.typeName(u"integer");
  ePropertyInfo* info =
      ePropertyInfo::_new(fx.at(9), u"size", &fx.scope(), type, mkFlow::output(eBaseInfo::_new(fx.at(9))));
  const eMemberDeclaration* source =
      mkMemberDeclaration::property(info, mk_eMemberName(mkName(u"size")), eMemberKind::objectmember);
  // Unlike the predicate's, this info is a ePropertyInfo, which holds the type and a flow, so its
  // derived parts need checking as well.
  const eMemberDeclaration* copy = eTools::_copyMember(source);
  ASSERT_TRUE(is<eMemberDeclaration::property>(copy));
  EXPECT_EQ(as<eMemberDeclaration::property>(copy).memberKind, eMemberKind::objectmember);
  EXPECT_NE(copy->info, info);
  EXPECT_NE(copy->info->_getType(), type);
  // The type node is new, but its name has the same symbol, so it still names integer.
  EXPECT_EQ(as<eTypeExpression::typename_>(copy->info->_getType()).name->name.symbol,
            as<eTypeExpression::typename_>(type).name->name.symbol);
  // The property's predicate arrow type must also be separate from the source's, not only its
  // plain type.
  EXPECT_NE(static_cast<ePropertyInfo*>(copy->info)->_getPredicateArrowType(),
            info->_getPredicateArrowType());
  EXPECT_EQ(eTools::_copyMember_withCursor(source, fx.at(50))->info->_getCursor(), fx.at(50));
}

TEST_F(clauseCopyTest, otherMembersAreInternalErrors) {
  // Borrows the info of a freshly made predicate; that is enough here, since the copy is refused
  // because of the member's kind.
  const eMemberDeclaration* functor = mkMemberDeclaration::functor(
      as<eMemberDeclaration::predicate>(fx.predicate(u"f", fx.predicateType({}))).info,
      mk_eMemberName(mkName(u"f")));
  const std::u16string text = eTools::_member2Message(functor);
  EXPECT_EQ(caughtInternalError([&] { eTools::_copyMember(functor); }),
            u"copyMember: Unexpected member: " + text);
  // The error names the form that was called, so the _withCursor form must report under its own
  // name and not under copyMember.
  EXPECT_EQ(caughtInternalError([&] { eTools::_copyMember_withCursor(functor, fx.at(60)); }),
            u"copyMember_withCursor: Unexpected member: " + text);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
