// The effective type of a type: bound meta-variables and formal names are looked through, and a
// box stays only around what needs one (an unbound meta-variable, a type variable, a number wider
// than 32 bits); a box around anything else disappears and a box of a box is one box.
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeConstructors.h"
#include "cvxc/eTree/eUndoSource.h"
#include "eTreeTestSupport.h"
#include "printedTerms.h"
#include "typeWorld.h"

#include <functional>
#include <string>

namespace cvx::compiler::eTree::testing {
namespace {

class effectiveTypeTest : public entityTest {};

// The shape of a type: "box " before a box's content, then the kind of what is inside.
std::string shape(const eTypeExpression* type) {
  if (is<eTypeExpression::boxtype>(type)) return "box " + shape(as<eTypeExpression::boxtype>(type).type);
  if (is<eTypeExpression::typename_>(type))
    return "name " + utf8(as<eTypeExpression::typename_>(type).name->name.text);
  if (is<eTypeExpression::arrowtype>(type)) return "arrow";
  if (is<eTypeExpression::typemetavariable>(type)) return "meta";
  if (is<eTypeExpression::typevariable>(type)) return "variable";
  return "other";
}

TEST_F(effectiveTypeTest, ABoxStaysOnlyWhereTheContentNeedsOne) {
  regionGuard guard(fileRegion());
  typeWorld w(fileRegion());
  eUndoSource kept;
  // A meta-variable bound to the given type.
  const auto bound = [&](const eTypeExpression* type) {
    const eTypeExpression* meta = eTools::_mk_eTypeMetaVariable(u"B");
    EXPECT_TRUE(as<eTypeExpression::typemetavariable>(meta).info->trySetType(kept, type));
    return meta;
  };
  const eTypeExpression* integer = w.type(u"integer");
  const eTypeExpression* integer64 = w.type(u"integer64");
  const eTypeExpression* arrow = w.fx.predicateType({integer}, integer);
  struct row {
    const char* name;
    const eTypeExpression* type;
    std::string expected;
  };
  const row rows[] = {
      {"a plain type", integer, "name integer"},
      {"a box around a 32-bit number", w.box(integer), "name integer"},
      {"a box around a 64-bit number", w.box(integer64), "box name integer64"},
      {"a box around a box", w.box(w.box(integer64)), "box name integer64"},
      {"a box around a predicate type", w.box(arrow), "arrow"},
      {"a box around a meta-variable bound to a predicate type", w.box(bound(arrow)), "arrow"},
      {"a box around a meta-variable bound to a box", w.box(bound(w.box(integer))), "name integer"},
      {"a box around an unbound meta-variable", w.box(eTools::_mk_eTypeMetaVariable(u"U")), "box meta"},
      {"a box around a type variable", w.box(w.fx.typeVariable(u"T")), "box variable"},
      {"a meta-variable bound to a boxed type variable", bound(w.box(w.fx.typeVariable(u"T"))),
       "box variable"},
  };
  for (const row& r : rows) EXPECT_EQ(shape(eTools::_getEffectiveType(r.type)), r.expected) << r.name;
}

} // namespace
} // namespace cvx::compiler::eTree::testing
