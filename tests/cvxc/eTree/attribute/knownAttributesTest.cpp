// The known attributes and the decision of creation, one row per written attribute: a known name
// in its place makes its kind, in another place is refused, with another number of arguments (or
// an unknown name) makes a user attribute. Names arrive lowered by the lexer, so "In" and "IN"
// are the same symbol as "in".
#include "cvxc/eTree/attribute/knownAttributes.h"

#include <gtest/gtest.h>

namespace cvx::compiler::eTree::attributes {
namespace {

using C = attribute::attributeContext;
using K = attribute::attributeKind;

struct creationCase {
  const char16_t* name;
  std::uint32_t arity;
  attributeContext context;
  bool refused;
  attributeKind kind;
};

TEST(KnownAttributes, CreationDecisions) {
  const creationCase cases[] = {
      {u"in", 0, C::actx_argument, false, K::ak_input},
      {u"out", 0, C::actx_argument, false, K::ak_output},
      {u"formatstring", 0, C::actx_argument, false, K::ak_formatstring},
      {u"inline", 0, C::actx_argument, false, K::ak_inline},
      {u"inline", 1, C::actx_argument, false, K::ak_inline},
      {u"inline", 2, C::actx_argument, false, K::ak_user},
      {u"byval", 0, C::actx_argument, false, K::ak_byvalue},
      {u"deprecated", 1, C::actx_memberdeclaration, false, K::ak_deprecated},
      {u"deprecated", 0, C::actx_memberdeclaration, false, K::ak_user},
      {u"retired", 1, C::actx_memberdeclaration, false, K::ak_retired},
      {u"union", 0, C::actx_memberdeclaration, false, K::ak_union},
      {u"union", 1, C::actx_memberdeclaration, false, K::ak_user},
      {u"used", 0, C::actx_memberdeclaration, false, K::ak_used},
      {u"nodefaultconstructor", 0, C::actx_scopedeclaration, false, K::ak_nodefaultconstructor},
      {u"in", 0, C::actx_memberdeclaration, true, K::ak_input},
      {u"in", 1, C::actx_argument, false, K::ak_user},
      {u"in", 1, C::actx_memberdeclaration, false, K::ak_user},
      {u"used", 0, C::actx_argument, true, K::ak_used},
      {u"deprecated", 1, C::actx_scopedeclaration, true, K::ak_deprecated},
      {u"nodefaultconstructor", 0, C::actx_memberdeclaration, true, K::ak_nodefaultconstructor},
      {u"formatstring", 0, C::actx_others, true, K::ak_formatstring},
      {u"foo", 0, C::actx_argument, false, K::ak_user},
      {u"foo", 3, C::actx_scopedeclaration, false, K::ak_user},
      {u"In", 0, C::actx_argument, false, K::ak_user}, // an unlowered text is another symbol
  };
  for (const creationCase& c : cases) {
    const creationDecision d = decideCreation(runtime::InsertSymbol(c.name), c.arity, c.context);
    EXPECT_EQ(d.refused, c.refused) << static_cast<int>(c.arity);
    EXPECT_EQ(d.kind, c.kind) << static_cast<int>(c.arity);
  }
}

TEST(KnownAttributes, NamesAreComparedAsSymbols) {
  // A text equal to a known name but not interned is not that name.
  const char16_t notInterned[] = u"byval";
  EXPECT_FALSE(known_attribute(notInterned).has_value());
  EXPECT_TRUE(known_attribute(runtime::InsertSymbol(u"byval")).has_value());
  EXPECT_EQ(kindName(K::ak_nodefaultconstructor), std::u16string(u"nodefaultconstructor"));
  EXPECT_EQ(kindName(K::ak_user), std::u16string(u""));
}

} // namespace
} // namespace cvx::compiler::eTree::attributes
