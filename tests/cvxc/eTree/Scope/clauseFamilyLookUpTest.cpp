// The look-up of an implementation's clause family by its properties: the first non-empty family
// of the name, arity, ellipsis and kind, also after a family is put in front, deleted or the
// families are rewritten (the look-up keeps an index that these changes must keep right).
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "scopeFixture.h"

#include <gtest/gtest.h>

namespace cvx::compiler::eTree::testing {
namespace {

using properties = eClassImplementationScope::clauseProperties;
using basicTypes::predicateOrFunction;

class clauseFamilyLookUpTest : public scopeTest {
protected:
  // A one-clause family p(X...) with `arity` arguments, the last an ellipsis when asked, and a
  // result when `function`.
  eClauseFamily family(std::u16string_view name, std::uint32_t arity, bool ellipsis = false,
                       bool function = false) {
    std::vector<const eTerm*> arguments;
    for (std::uint32_t i = 0; i < arity; ++i) {
      const eLocation* where = ellipsis && i + 1 == arity
                                   ? mkLocation::ellipsis(eVariableInfo::_new(at(2, 1)))
                                   : mkLocation::variablename(eVariableInfo::_new(at(2, 1)), mkName(u"X"));
      arguments.push_back(mkTerm::location(eTermInfo::_new(at(2, 1)), where));
    }
    const eTerm* result = function
                              ? mkTerm::constant(eTermInfo::_new(at(2, 2)), mkLiteral::integral({1, true}))
                              : mkTerm::noterm();
    return mkList<eClause>({mk_eClause(
        eClauseInfo::_new(at(++line_, 1)), mk_eClauseName(eBaseInfo::_new(at(line_, 1)), mkName(name)),
        mkList<eTerm>(std::span<const eTerm* const>(arguments)), result, mkTerm::noterm())});
  }
  static properties key(std::u16string_view name, std::uint32_t arity, bool ellipsis = false,
                        bool function = false) {
    return {runtime::InsertSymbol(name), arity, ellipsis ? eEllipsis::ellipsis : eEllipsis::noellipsis,
            function ? predicateOrFunction::functionkind : predicateOrFunction::predicatekind};
  }
  // The line of the family found, or 0 for none.
  static std::uint32_t found(const eClassImplementationScope& scope, const properties& p) {
    const auto f = scope._lookUp_ClauseFamily(p);
    return f ? (*f)[0]->info->_getCursor().start >> 12 : 0;
  }
};

TEST_F(clauseFamilyLookUpTest, TheFirstFamilyOfExactlyTheseProperties) {
  eClassImplementationScope* impl = implementation(u"c");
  line_ = 100;
  const eClauseFamily p1 = family(u"p", 1); // line 101
  impl->addClauseFamily(p1);
  impl->addClauseFamily(family(u"p", 2));              // 102
  impl->addClauseFamily(family(u"p", 2, true));        // 103: p(X, ...), arity 1 with the ellipsis
  impl->addClauseFamily(family(u"p", 1, false, true)); // 104: a function
  impl->addClauseFamily(family(u"p", 1));              // 105: a second family of p/1
  impl->addClauseFamily({});                           // an empty family is never found
  struct row {
    const char* what;
    properties key;
    std::uint32_t line;
  };
  const row rows[] = {
      {"the first of two", key(u"p", 1), 101},
      {"another arity", key(u"p", 2), 102},
      {"the ellipsis counts apart from the arity", key(u"p", 1, true), 103},
      {"a function", key(u"p", 1, false, true), 104},
      {"another name", key(u"q", 1), 0},
      {"an arity never added", key(u"p", 3), 0},
  };
  for (const row& r : rows) EXPECT_EQ(found(*impl, r.key), r.line) << r.what;

  // Put in front, it is the first; deleted, the next one is.
  const eClauseFamily front = family(u"p", 1); // 106
  impl->addClauseFamily_assertA(front);
  EXPECT_EQ(found(*impl, key(u"p", 1)), 106u);
  impl->delClauseFamily(front);
  EXPECT_EQ(found(*impl, key(u"p", 1)), 101u);
  impl->delClauseFamily(p1);
  EXPECT_EQ(found(*impl, key(u"p", 1)), 105u);
  impl->addClauseFamily(family(u"q", 0)); // 107, added after a deletion
  EXPECT_EQ(found(*impl, key(u"q", 0)), 107u);
  // A rewrite that renames every p into r.
  impl->rewriteClauseFamily(
      [](void*, eClauseFamily f) {
        if (f.empty() || f[0]->name->name.text != u"p") return f;
        const eClause* c = f[0];
        return mkList<eClause>({mk_eClause(c->info, mk_eClauseName(c->name->info, mkName(u"r")), c->arguments,
                                           c->result, c->body)});
      },
      nullptr);
  EXPECT_EQ(found(*impl, key(u"p", 2)), 0u);
  EXPECT_EQ(found(*impl, key(u"r", 2)), 102u);
  EXPECT_EQ(found(*impl, key(u"q", 0)), 107u);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
