// Arrow-type fields in their try and stopping forms, and the binding states that an arrow type's
// flow pattern gives its arguments (compound functors typed by their declaration).
#include "cvxc/eTree/DeclInfo/eAnyflowInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "eTreeTestSupport.h"
#include "memberKinds.h"

#include <functional>

namespace cvx::compiler::eTree::testing {
namespace {

// Checks how the parts of an arrow type are read and how its flow pattern turns into binding
// states. One helper builds the arrow types, so the tests differ only in pattern, result and
// ellipsis. The first test reads the fields of a predicate and a function type, then hands
// non-arrow types to the same accessors, where try forms report absence and stopping forms raise
// an internal error. The second test turns flows into states, including the types that this step
// writes into compound functors, and ends with the patterns that are refused.
class arrowTypeTest : public entityTest {};

// Null for result or ellipsis selects the explicit "none" node, so the default is a predicate type
// without ellipsis. The type has two integer arguments whatever the pattern holds; the number of
// flows need not match them.
const eTypeExpression* arrowOf(typeWorld& w, const eFlowPattern* pattern,
                               const eTypeExpression* result = nullptr,
                               const eEllipsisType* ellipsis = nullptr) {
  regionGuard guard(w.fx.region());
  eArrowTypeInfo* info = eArrowTypeInfo::_new(w.fx.at(30), basicTypes::predicateMode::pm_procedure,
                                              eCallingConvention::cc_stdcall);
  const eTypeExpression* integer = w.type(u"integer");
  return mkTypeExpression::arrowtype(info,
                                     eTypeExpressionList::_fixed(mkList<eTypeExpression>({integer, integer})),
                                     ellipsis ? ellipsis : mkEllipsisType::noellipsis(),
                                     result ? result : mkTypeExpression::notypeexpression(), pattern);
}

TEST_F(arrowTypeTest, fieldsOfArrowsAndUnexpectedTypes) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  const eTypeExpression* integer = w.type(u"integer");
  const eTypeExpression* predicate = arrowOf(w, mkFlowPattern::flowpattern({}));
  const eTypeExpression* function = arrowOf(w, mkFlowPattern::flowpattern({}), integer);
  // Absence shows up differently in the two forms: the first gives null for a predicate, while the
  // get form hands back the notypeexpression node. A null check on the get form would therefore
  // not detect a predicate.
  EXPECT_EQ(eTools::_isReturnType_arrowType(predicate), nullptr);
  EXPECT_TRUE(is<eTypeExpression::notypeexpression>(eTools::_getReturnType_arrowType(predicate)));
  EXPECT_EQ(eTools::_isReturnType_arrowType(function), integer);
  EXPECT_EQ(eTools::_getArguments_arrowType(predicate).size(), 2u);
  EXPECT_EQ(eTools::_getCallingConvention_arrowType(predicate), eCallingConvention::cc_stdcall);
  EXPECT_EQ(eTools::_tryGetCallingConvention_arrowType(predicate), eCallingConvention::cc_stdcall);
  EXPECT_TRUE(is<eEllipsisType::noellipsis>(eTools::_getEllipsisType_arrowType(predicate)));

  // Every try form fails for other types; every stopping form names itself.
  struct row {
    const char* name;
    // Reduces optional and pointer results to one bool, so that a single loop can check accessors
    // with different return types.
    std::function<bool(const eTypeExpression*)> tryForm;
    // The result is dropped because only the raised error matters here.
    std::function<void(const eTypeExpression*)> getForm;
    // The prefix expected in the error text, which is the accessor's name without its leading
    // underscore.
    std::u16string_view operation;
  };
  // Binding states have no try form in this table, so their row uses a constant false and only the
  // stopping half of the loop tests anything.
  const row rows[] = {
      {"arguments", [](auto t) { return eTools::_tryGetArguments_arrowType(t).has_value(); },
       [](auto t) { eTools::_getArguments_arrowType(t); }, u"getArguments_arrowType"},
      {"return type", [](auto t) { return eTools::_isReturnType_arrowType(t) != nullptr; },
       [](auto t) { eTools::_getReturnType_arrowType(t); }, u"getReturnType_arrowType"},
      {"flow pattern", [](auto t) { return eTools::_tryGetFlowPattern_arrowType(t) != nullptr; },
       [](auto t) { eTools::_getFlowPattern_arrowType(t); }, u"getFlowPattern_arrowType"},
      {"calling convention", [](auto t) { return eTools::_tryGetCallingConvention_arrowType(t).has_value(); },
       [](auto t) { eTools::_getCallingConvention_arrowType(t); }, u"getCallingConvention_arrowType"},
      {"ellipsis", [](auto t) { return eTools::_tryGetEllipsisType_arrowType(t) != nullptr; },
       [](auto t) { eTools::_getEllipsisType_arrowType(t); }, u"getEllipsisType_arrowType"},
      {"binding states", [](auto) { return false; }, [](auto t) { eTools::_calcBindingState(t); },
       u"calcBindingState"},
  };
  // A box around integer is tried besides the plain type, which shows that the accessors treat a
  // wrapped type as just another non-arrow type.
  for (const eTypeExpression* other : {integer, w.box(integer)})
    for (const row& r : rows) {
      EXPECT_FALSE(r.tryForm(other)) << r.name;
      // The message is put together from the operation and the formatted type, so a new stopping
      // form needs its own name in the text to pass.
      EXPECT_EQ(caughtInternalError([&] { r.getForm(other); }),
                std::u16string(r.operation) + u": Unexpected type: " + eTypeTools::_format(other))
          << r.name;
    }
  // The argument list form has no stopping counterpart in the table, so both of its outcomes are
  // checked here.
  EXPECT_FALSE(eTools::_tryGetArgumentList_arrowType(integer));
  EXPECT_TRUE(eTools::_tryGetArgumentList_arrowType(predicate));
}

TEST_F(arrowTypeTest, flowsGiveBindingStatesInOrder) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  memberKinds m(w);
  eBaseInfo* in1 = eBaseInfo::_new(w.fx.at(1));
  eBaseInfo* out = eBaseInfo::_new(w.fx.at(2));
  eBaseInfo* outer = eBaseInfo::_new(w.fx.at(3));
  eBaseInfo* in2 = eBaseInfo::_new(w.fx.at(4));
  // Only the declaration is set, no type. A type found on this info later can then only come from
  // the calculation.
  eNamedTermInfo* resolved = eNamedTermInfo::_new(w.fx.at(5));
  resolved->setMemberDeclaration(m.plainFunctor);
  eNamedTermInfo* unresolved = eNamedTermInfo::_new(w.fx.at(6));
  // The integer type is put there on purpose: the later check for notypeexpression passes only if
  // the calculation overwrites it.
  unresolved->setType(w.type(u"integer"));
  // The compound flow has its own info, a functor and a nested flow list, which makes the
  // recursion into components visible.
  const eFlow* compound =
      mkFlow::compound(outer, mk_eFunctor(resolved, mkName(u"pt")), mkList<eFlow>({mkFlow::input(in2)}));
  const eList<eFlow> flows = mkList<eFlow>({mkFlow::input(in1), mkFlow::output(out), compound});
  const eList<eBindingState> states =
      eTools::_calcBindingState(arrowOf(w, mkFlowPattern::flowpattern(flows)));
  // Three flows give three states although the arrow type has two arguments: the count follows the
  // pattern, not the argument list.
  ASSERT_EQ(states.size(), 3u);
  EXPECT_TRUE(is<eBindingState::boundbs>(states[0]));
  // Each state carries the very info of its flow, compared by pointer, so input becomes bound and
  // output becomes free without losing the link to the source entity.
  EXPECT_EQ(states[0]->info, in1);
  EXPECT_TRUE(is<eBindingState::freebs>(states[1]));
  EXPECT_EQ(states[1]->info, out);
  ASSERT_TRUE(is<eBindingState::compoundbs>(states[2]));
  EXPECT_EQ(states[2]->info, outer);
  // The nested input is converted by the same rule as a top-level one: a single component, bound,
  // with the info of in2.
  const auto& c = as<eBindingState::compoundbs>(states[2]);
  ASSERT_EQ(c.components.size(), 1u);
  EXPECT_TRUE(is<eBindingState::boundbs>(c.components[0]));
  EXPECT_EQ(c.components[0]->info, in2);
  // The resolved functor now has its declared type; an unresolved one none.
  EXPECT_EQ(resolved->_tryGetType(), m.plainFunctor->info->_getType());
  // Called for its effect on the functor's info alone, so the returned state is ignored. The empty
  // component list is accepted.
  eTools::_calcBindingState_flow(mkFlow::compound(outer, mk_eFunctor(unresolved, mkName(u"g")), {}));
  EXPECT_TRUE(is<eTypeExpression::notypeexpression>(unresolved->_tryGetType()));
  EXPECT_TRUE(is<eTypeExpression::notypeexpression>(unresolved->_tryGetContextType()));

  // An ellipsis adds no state; a tail follows the flows.
  const eList<eBindingState> withEllipsis = eTools::_calcBindingState(
      arrowOf(w, mkFlowPattern::flowpatternwithellipsis(mkList<eFlow>({mkFlow::output(out)})), nullptr,
              mkEllipsisType::ellipsis(eBaseInfo::_new(w.fx.at(7)))));
  // The single output flow gives the single state; the ellipsis info made at position 7 has no
  // entry of its own.
  ASSERT_EQ(withEllipsis.size(), 1u);
  // One input flow in front of a tail of one state makes two.
  EXPECT_EQ(eTools::_calcBindingState_flowList(mkList<eFlow>({mkFlow::input(in1)}), withEllipsis).size(), 2u);

  // Any-flow and all-input patterns have no binding states.
  EXPECT_EQ(caughtInternalError([&] {
              // An any-flow pattern is refused with a text of its own that names the flow kind,
              // not the type.
              eTools::_calcBindingState(
                  arrowOf(w, mkFlowPattern::anyflowpattern(eAnyflowInfo::_new(w.fx.at(8)))));
            }),
            u"calcBindingState: Unsupported Flow: anyflow");
  // Kept in a variable because the expected message contains the formatted text of this same type.
  const eTypeExpression* allIn = arrowOf(w, mkFlowPattern::allin(w.fx.at(9)));
  EXPECT_EQ(caughtInternalError([&] { eTools::_calcBindingState(allIn); }),
            u"calcBindingState: Unexpected type: " + eTypeTools::_format(allIn));
}

} // namespace
} // namespace cvx::compiler::eTree::testing
