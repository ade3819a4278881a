// The walk beneath a type's wrappers: formal names and bound meta-variables are always stepped
// over, boxes and type-library types only when asked, and an unbound meta-variable ends the walk
// (or raises when the binding is required).
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eUndoSource.h"
#include "cvxc/eTree/entityException.h"
#include "eTreeTestSupport.h"
#include "typeWorld.h"

#include <string>

namespace cvx::compiler::eTree::testing {
namespace {

// Tests the walk that strips wrappers from a type and returns what lies beneath. Small lambdas
// nest formal names, bound meta-variables, boxes and type-library types around integer, and a
// table pairs each nesting with the wrapper flags and the node where the walk must end. A second
// test covers the flag that turns an unbound meta-variable from an end point into an exception.
class beneathWrappersTest : public entityTest {};

using eTypeTools::typeWrappers;

TEST_F(beneathWrappersTest, EachWrapperIsSteppedOverWhereTheWalkIsAskedTo) {
  regionGuard guard(fileRegion());
  typeWorld w(fileRegion());
  eUndoSource undo;
  const eTypeExpression* integer = w.type(u"integer");
  const auto named = [&](const eTypeExpression* inner) {
    return mkTypeExpression::formallynamedtype(inner, eNameText(u"N"));
  };
  // Makes a fresh meta-variable per call and binds it at once. The check on trySetType matters: if
  // binding failed, the rows would exercise an unbound variable instead.
  const auto bound = [&](const eTypeExpression* type) {
    const eTypeExpression* meta = eTools::_mk_eTypeMetaVariable(u"B");
    EXPECT_TRUE(as<eTypeExpression::typemetavariable>(meta).info->trySetType(undo, type));
    return meta;
  };
  const eTypeExpression* unbound = eTools::_mk_eTypeMetaVariable(u"U");
  const eTypeExpression* boxed = w.box(integer);
  const eTypeExpression* library = mkTypeExpression::typelibtype(integer);
  // From outside in this is name, box, bound meta-variable, library type, integer, so integer is
  // reached only with both flags set.
  const eTypeExpression* namedLibraryInBox = named(w.box(bound(library)));
  struct row {
    const char* name;
    const eTypeExpression* type;
    // An empty value leaves every optional wrapper in place.
    typeWrappers also;
    // Compared by pointer: the walk must return the existing node, not an equal copy.
    const eTypeExpression* expected;
  };
  // The flags are independent. With only boxes set, the bound library type loses its meta-variable
  // but stays a library type.
  const row rows[] = {
      {"a plain type", integer, {}, integer},
      {"formal names and bound meta-variables", named(bound(named(integer))), {}, integer},
      {"a box is kept by default", named(boxed), {}, boxed},
      {"a box is stepped over when asked", named(boxed), {.boxes = true}, integer},
      {"a type-library type is kept by default", bound(library), {.boxes = true}, library},
      {"a type-library type is stepped over when asked", bound(library), {.typeLibrary = true}, integer},
      {"all of them", namedLibraryInBox, {.boxes = true, .typeLibrary = true}, integer},
      {"an unbound meta-variable ends the walk", named(w.box(unbound)), {.boxes = true}, unbound},
  };
  for (const row& r : rows) EXPECT_EQ(eTypeTools::_beneathWrappers(r.type, r.also), r.expected) << r.name;
}

TEST_F(beneathWrappersTest, AnUnboundMetaVariableRaisesWhereTheBindingIsRequired) {
  regionGuard guard(fileRegion());
  typeWorld w(fileRegion());
  const eTypeExpression* unbound = eTools::_mk_eTypeMetaVariable(u"U");
  const eTypeExpression* type = mkTypeExpression::formallynamedtype(unbound, eNameText(u"N"));
  // The formal name is stepped over first, so the exception comes from the variable beneath it.
  // The same type without the flag returns that variable.
  EXPECT_THROW(eTypeTools::_beneathWrappers(type, {.mustBeBound = true}), entityException);
  EXPECT_EQ(eTypeTools::_beneathWrappers(type), unbound);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
