// The explicit-stack type rewrite over shapes that fit its inline buffers and shapes that outgrow
// them: deep nests (more open frames), wide applications (more children than the buffers hold),
// and both at once. Each rewrite replaces one type variable; every other leaf must come back as
// the same node, in its own place.
#include "cvxc/eTree/eTools/eTools.h"
#include "eTreeTestSupport.h"
#include "typeWorld.h"

#include <functional>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

class typeRewriteTest : public entityTest {};

// `depth` boxes around an application of `width` parameters, each parameter `innerDepth` boxes
// around a leaf; `leaf(i)` gives the i-th leaf from the left.
const eTypeExpression* shape(typeWorld& w, std::uint32_t depth, std::uint32_t width, std::uint32_t innerDepth,
                             const std::function<const eTypeExpression*(std::uint32_t)>& leaf) {
  std::vector<const eTypeExpression*> parameters;
  for (std::uint32_t i = 0; i < width; ++i) {
    const eTypeExpression* parameter = leaf(i);
    for (std::uint32_t d = 0; d < innerDepth; ++d) parameter = w.box(parameter);
    parameters.push_back(parameter);
  }
  const eTypeExpression* type =
      mkTypeExpression::typeapplication(w.typeName(u"tuple"), mkList<eTypeExpression>(parameters));
  for (std::uint32_t d = 0; d < depth; ++d) type = w.box(type);
  return type;
}

// Equal shapes with the very same leaves.
bool sameTree(const eTypeExpression* a, const eTypeExpression* b) {
  if (a->kind != b->kind) return false;
  if (is<eTypeExpression::boxtype>(a))
    return sameTree(as<eTypeExpression::boxtype>(a).type, as<eTypeExpression::boxtype>(b).type);
  if (is<eTypeExpression::typeapplication>(a)) {
    const eList<eTypeExpression> pa = as<eTypeExpression::typeapplication>(a).parameters;
    const eList<eTypeExpression> pb = as<eTypeExpression::typeapplication>(b).parameters;
    if (pa.size() != pb.size()) return false;
    for (std::uint32_t i = 0; i < pa.size(); ++i)
      if (!sameTree(pa[i], pb[i])) return false;
    return true;
  }
  return a == b;
}

TEST_F(typeRewriteTest, rewritesShapesWithinAndBeyondTheInlineBuffers) {
  regionGuard guard(fileRegion());
  typeWorld w(fileRegion());
  const eTypeExpression* t = w.fx.typeVariable(u"T");
  const eTypeExpression* u = w.fx.typeVariable(u"U");
  const eTypeExpression* integer = w.type(u"integer");
  const eTypeVariable* tVariable = as<eTypeExpression::typevariable>(t).variable;
  struct row {
    const char* what;
    std::uint32_t depth, width, innerDepth;
  };
  const row rows[] = {
      {"a shallow application", 1, 3, 0},
      {"a nest deeper than the inline frames", 40, 3, 0},
      {"an application wider than the inline children", 0, 40, 0},
      {"a wide application of deep parameters", 12, 30, 12},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Every third leaf is T, the rest U: a result put in the wrong slot changes the tree.
    const eTypeExpression* before =
        shape(w, r.depth, r.width, r.innerDepth, [&](std::uint32_t i) { return i % 3 == 0 ? t : u; });
    const eTypeExpression* expected =
        shape(w, r.depth, r.width, r.innerDepth, [&](std::uint32_t i) { return i % 3 == 0 ? integer : u; });
    const eTypeExpression* after = eTools::_substituteTypeVariables(
        mkList<eTypeExpression>({integer}), mkList<eTypeVariable>({tVariable}), before);
    EXPECT_TRUE(sameTree(after, expected));
  }
}

} // namespace
} // namespace cvx::compiler::eTree::testing
