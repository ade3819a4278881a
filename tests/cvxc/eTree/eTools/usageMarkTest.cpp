// Usage marks: which declarations a term or type marks (parts that are not walked mark nothing),
// marking a declaration marks what its type and link name name, and recursive domains, deep terms
// and term references inside their own term end.
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eTools/eUsageMarks.h"
#include "eTreeTestSupport.h"
#include "memberKinds.h"

#include <functional>
#include <set>

namespace cvx::compiler::eTree::testing {
namespace {

// Runs the marking functions of eTools over hand-made terms and types and then looks at which
// declarations are flagged as used. The first test gives a row's action a new world and compares
// the complete set of watched names, so an extra mark fails it just as a missing one does. The
// second builds structures that refer back to themselves or nest very deeply and checks that
// marking returns with the right marks. Marks sit on the declarations, so rows do not share a
// world.
class usageMarkTest : public entityTest {};

struct world {
  typeWorld w;
  memberKinds m;
  // m is built from w, so w has to stay the member declared first.
  explicit world() : w(fileRegion()), m(w) { w.fx.beginClause(1); }

  const eTerm* name(const eMemberDeclaration* d) { return w.nameOf(d); }
  // The declaration is bound through the info, since a name without one is unresolved and marks
  // nothing.
  const eFunctor* functor(const eMemberDeclaration* d) {
    eNamedTermInfo* info = eNamedTermInfo::_new(w.fx.at(2));
    info->setMemberDeclaration(d);
    return mk_eFunctor(info, mkName(d->name->name.text));
  }
  const eLocation* component(const eMemberDeclaration* f) {
    return mkLocation::functorcomponent(eVariableInfo::_new(w.fx.at(2)),
                                        as<eTerm::location>(w.fx.var(u"X")).where, functor(f), 1);
  }
  // The scope name is bound to no declaration, so marks can come from the type arguments alone.
  const eScopeExprOpt* scopeWith(std::initializer_list<const eTypeExpression*> arguments) {
    return mkScopeExprOpt::scope(mk_eScopeExpr(eScopeInfo::_new(w.fx.at(2)), {}, mkName(u"other"),
                                               mkList<eTypeExpression>(arguments)));
  }
  // The names among the watched declarations that are marked as used.
  std::set<std::string> marked() {
    // A mark on a declaration missing from this list goes unnoticed, so add a declaration here
    // before a row relies on it.
    const std::pair<const char*, const eMemberDeclaration*> watched[] = {
        {"constant", m.constant},
        {"predicate", m.predicate},
        {"fact", m.fact},
        {"functor", m.plainFunctor},
        {"property", m.property},
        {"int8", w.declaration(u"int8")},
        {"word16", w.declaration(u"word16")},
        {"integer", w.declaration(u"integer")},
        {"string", w.declaration(u"string")},
        {"small", w.declaration(u"small")}};
    std::set<std::string> out;
    for (const auto& [text, d] : watched)
      if (d->info->_getUsed() == eMemberInfo::isUsedState::usedstate) out.insert(text);
    return out;
  }
};

struct row {
  const char* name;
  std::function<void(world&)> mark;
  std::set<std::string> marked;
};

TEST_F(usageMarkTest, whatEachPartMarks) {
  // integer comes along with constant, predicate, fact and property because marking a declaration
  // marks its type as well; functor can appear alone. Rows about a skipped fact location or
  // argument list put a watched declaration into that part and leave it out of the expected set.
  const row rows[] = {
      {"a name of a predicate marks it and its type",
       [](world& x) { eTools::markAsUsed_eTerm(x.name(x.m.predicate)); },
       {"predicate", "integer"}},
      {"an unresolved name marks nothing",
       [](world& x) { eTools::markAsUsed_eTerm(x.w.fx.name(u"none")); },
       {}},
      {"a type used as a term",
       [](world& x) {
         eTools::markAsUsed_eTerm(
             mkTerm::typeexpressionterm(eBaseInfo::_new(x.w.fx.at(3)), x.w.type(u"int8")));
       },
       {"int8"}},
      {"a conversion marks its type, then its term",
       [](world& x) {
         eTools::markAsUsed_eTerm(mkTerm::conversionoperation(eConversionInfo::_new_Convert(x.w.fx.at(3)),
                                                              x.w.type(u"word16"), x.name(x.m.constant)));
       },
       {"word16", "constant", "integer"}},
      {"a fact operation does not walk its fact location",
       [](world& x) {
         // The functor sits in the fact location as a probe: walking that part would add functor
         // to the set.
         eTools::markAsUsed_eTerm(
             mkTerm::factoperation(eTermInfo::_new(x.w.fx.at(3)), x.name(x.m.fact),
                                   mkFactLocation::location(x.component(x.m.plainFunctor)), mkTerm::noterm(),
                                   eFactOperationKind::factcall));
       },
       {"fact", "integer"}},
      {"an anonymous predicate does not walk its argument list",
       [](world& x) {
         // The term takes a pointer to its list, so the list is made in the region to live as long
         // as the term. The functor in it must stay unmarked.
         const auto* arguments =
             currentRegion().make<eList<eTerm>>(mkList<eTerm>({x.name(x.m.plainFunctor)}));
         eTools::markAsUsed_eTerm(
             mkTerm::anonymouspredicateterm(eAnonymousPredicateTermInfo::_new(x.w.fx.at(3), u"anon"),
                                            arguments, x.name(x.m.constant), mkTerm::noterm()));
       },
       {"constant", "integer"}},
      {"a functor component of a location",
       [](world& x) {
         eTools::markAsUsed_eTerm(
             mkTerm::location(eTermInfo::_new(x.w.fx.at(3)), x.component(x.m.plainFunctor)));
       },
       {"functor"}},
      {"an application marks the applied term and each argument",
       [](world& x) {
         eTools::markAsUsed_eTerm(x.w.fx.apply(x.name(x.m.plainFunctor), {x.name(x.m.constant)}));
       },
       {"functor", "constant", "integer"}},
      {"an arrow type with an open argument list marks only its result",
       [](world& x) {
         // An open list holds no types to mark, so int8 can come from the result alone.
         eArrowTypeInfo* info = eArrowTypeInfo::_new(x.w.fx.at(4), basicTypes::predicateMode::pm_procedure,
                                                     eCallingConvention::cc_ravave);
         eTools::markAsUsed_eTypeExpression(
             mkTypeExpression::arrowtype(info, eTypeExpressionList::_free(), mkEllipsisType::noellipsis(),
                                         x.w.type(u"int8"), mkFlowPattern::flowpattern({})));
       },
       {"int8"}},
      {"a fixed argument list is marked",
       [](world& x) {
         eTools::markAsUsed_eTypeExpression(x.w.fx.predicateType({x.w.type(u"word16")}, x.w.type(u"int8")));
       },
       {"int8", "word16"}},
      {"an undeclared type name still marks its scope's type arguments",
       [](world& x) {
         // The info gets no declaration, so nothing is marked for unknown itself; int8 is reached
         // through the scope.
         eTools::markAsUsed_eTypeExpression(mkTypeExpression::typename_(mk_eTypeName(
             eTypeNameInfo::_new(x.w.fx.at(5)), x.scopeWith({x.w.type(u"int8")}), mkName(u"unknown"))));
       },
       {"int8"}},
      {"an object type marks its type arguments, not its scope",
       [](world& x) {
         eTools::markAsUsed_eTypeExpression(
             mkTypeExpression::objecttype(&x.w.fx.scope(), mkList<eTypeExpression>({x.w.type(u"string")})));
       },
       {"string"}},
      {"a synonym marks the domain it stands for",
       [](world& x) { eTools::markAsUsed_eTypeExpression(x.w.type(u"myInt")); },
       {"integer"}},
      {"a property marks its type",
       [](world& x) { eTools::markAsUsed_eSelector(as<eTerm::namedterm>(x.name(x.m.property)).selector); },
       {"property", "integer"}},
      {"a literal other than a predicate marks nothing",
       [](world& x) { eTools::markAsUsed_eLiteral(as<eTerm::constant>(x.w.fx.integer(1)).literal); },
       {}},
      {"a range marks both bounds",
       [](world& x) { eTools::markAsUsed_eRange(mk_eRange(x.name(x.m.constant), x.name(x.m.plainFunctor))); },
       {"constant", "functor", "integer"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Empties the region before the guard and the world of this row are made. The previous world
    // is gone by then, and the rows survive because they hold functions and strings, not nodes.
    fileRegion().release();
    regionGuard guard(fileRegion());
    world x;
    r.mark(x);
    EXPECT_EQ(x.marked(), r.marked);
  }
}

TEST_F(usageMarkTest, markingEndsOnRecursionDepthAndCycles) {
  regionGuard guard(fileRegion());
  world x;
  auto& fx = x.w.fx;
  // A domain whose functor's argument names the domain itself.
  eDomainInfo* treeInfo =
      eDomainInfo::_new(fx.at(20), 0, u"tree", &fx.scope(), mkTypeExpression::notypeexpression());
  const eMemberDeclaration* tree = fx.declareDomain(treeInfo, u"tree");
  const eMemberDeclaration* node = mkMemberDeclaration::functor(
      eFunctorInfo::_new(fx.at(21), 1, u"node", &fx.scope(), fx.typeName(u"tree")),
      mk_eMemberName(mkName(u"node")));
  // The type is set last because the functor needs the declared name tree first; this closes the
  // circle from tree to node and back to tree.
  treeInfo->setType(mkTypeExpression::compoundtype(mkList<eMemberDeclaration>({node}), mkTerm::noterm()));
  // Returning at all is half of the check: an endless descent would not reach the next line.
  eTools::markAsUsed_eTypeExpression(fx.typeName(u"tree"));
  EXPECT_EQ(tree->info->_getUsed(), eMemberInfo::isUsedState::usedstate);
  // A predicate's link name is marked with it.
  const eMemberDeclaration* linked = fx.predicate(u"linked", fx.predicateType({}));
  static_cast<ePredicateInfo*>(linked->info)->setLinkName(x.name(x.m.constant));
  eTools::markAsUsed_eTerm(x.name(linked));
  // Nothing earlier in this test refers to the constant, so its mark comes from the link name.
  EXPECT_TRUE(x.marked().count("constant"));
  // A term reference inside its own term, under a deep term.
  const eTerm* cyclic = eTermReferenceInfo::_mk_termReference(fx.name(u"a"));
  // The reference starts out holding a plain name, as the conjunction that it is to hold must
  // itself contain the reference.
  as<eTerm::termreference>(cyclic).info->term(fx.conj(x.name(x.m.predicate), cyclic));
  const eTerm* deep = cyclic;
  // With 100000 nested calls, a walk that recursed for each level could exhaust the stack. The
  // predicate lies at the bottom, so its mark shows that the whole depth was walked.
  for (int i = 0; i < 100000; ++i) deep = fx.call(u"f", {deep});
  eTools::markAsUsed_eTerm(deep);
  EXPECT_TRUE(x.marked().count("predicate"));
}

} // namespace
} // namespace cvx::compiler::eTree::testing
