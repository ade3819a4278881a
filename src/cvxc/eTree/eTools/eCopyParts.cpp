// Copies of the parts of terms and of clauses: locations, functors, selectors, fact locations,
// scope expressions, type expressions, type names and variables, ellipsis types, flows, flow
// patterns, matches, literals and clauses. Each is made field by field in layout order from the
// model's table: information objects anew, nested parts by their copies, the terms inside by the
// term copy, everything else shared. Nested parts recurse through deepStack, so the deepest part
// is copied on any stack.
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eAnyflowInfo.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eCopy.h"
#include "cvxc/eTree/eTreeFieldWalk.h"
#include "cvxc/eTree/eTreeMake.h"

#include <type_traits>

namespace cvx::compiler::eTree::eTools {
namespace {

template <class Node> const Node* copyPart(const Node* part);

// A nested part, copied on a stack with room.
template <class Node> const Node* nested(const Node* part) {
  const Node* result = nullptr;
  deepStack::call([&] { result = copyPart(part); });
  return result;
}

// The parts that hold nothing to copy (the names of a namespace path): shared, lists and all.
template <class Node> constexpr bool sharedType = std::is_same_v<Node, eNamespaceName>;

template <class Node> eList<Node> copyPartList(eList<Node> parts) {
  if (parts.empty()) return {};
  auto** items = static_cast<const Node**>(
      currentRegion().allocate(parts.size() * sizeof(const Node*), alignof(const Node*)));
  for (std::uint32_t i = 0; i < parts.size(); ++i) items[i] = nested(parts[i]);
  return eList<Node>{items, parts.size()};
}

// The fields of a part that its copy makes anew; the others it shares.
template <class Info>
requires std::is_base_of_v<eInfoObject, Info> Info* copyField(Info* info) {
  return Info::_new_info(*info);
}
// Never the source's list object: a later binding of one must not reach the other.
eTypeExpressionList* copyField(eTypeExpressionList* arguments) {
  return eTypeExpressionList::_fixed(copyPartList(arguments->list()));
}
const eTerm* copyField(const eTerm* term) {
  const eTerm* result = nullptr;
  deepStack::call([&] { result = _copyTerm(term); });
  return result;
}
eList<eTerm> copyField(eList<eTerm> terms) {
  return _copyTerm_list(terms);
}
template <class Node>
requires(std::is_base_of_v<eNode, Node> && !sharedType<Node>) const Node* copyField(const Node* part) {
  return nested(part);
}
template <class Node>
requires(!sharedType<Node>) eList<Node> copyField(eList<Node> parts) {
  return copyPartList(parts);
}
template <class Field>
concept fieldCopied = requires(Field field) {
  copyField(field);
};

// Parts a copy shares whole: the alternatives that hold nothing to copy, and the range,
// floating-point, compound and built-in types (never changed after they are built, their
// declarations own them). Argument and result locations are returned as they are.
template <class Node>
constexpr bool sharedWhole =
    nodeStructOf<Node, eTypeExpression::notypeexpression> ||
    nodeStructOf<Node, eTypeExpression::integraltype> || nodeStructOf<Node, eTypeExpression::floattype> ||
    nodeStructOf<Node, eTypeExpression::compoundtype> || nodeStructOf<Node, eTypeExpression::builtintype> ||
    nodeStructOf<Node, eLocation::argument> || nodeStructOf<Node, eLocation::resultlocation> ||
    nodeStructOf<Node, eFactLocation::nolocation> || nodeStructOf<Node, eScopeExprOpt::noscope> ||
    nodeStructOf<Node, eEllipsisType::noellipsis>;

// A functor component keeps its occurrence information: it names a place in its parent, not a
// variable of its own.
template <class Node, class Field>
constexpr bool keptInCopy =
    nodeStructOf<Node, eLocation::functorcomponent>&& std::is_same_v<Field, eVariableInfo*>;

template <class Node> const Node* copyPart(const Node* part) {
  const Node* result = nullptr;
  withAlternative(part, [&]<class Alternative>(const Alternative& source) {
    // (withAlternative knows every node type: those of other types never come here.)
    if constexpr (!std::is_base_of_v<Node, Alternative> || sharedWhole<Alternative>) {
      result = part;
    } else if constexpr (nodeStructOf<Alternative, eTypeExpression::typemetavariable>) {
      // The copy names the same meta-variable: its binding is the variable's, seen through both.
      result = mkTypeExpression::typemetavariable(source.info, source.name(), source.number);
    } else {
      // The node itself is made last, after everything it holds (as the translator lays parts
      // out, so that a later walk reads them ahead).
      Alternative copy = source;
      forEachField(copy, [&]<class Field>(const char*, Field& field) {
        if constexpr (fieldCopied<Field> && !keptInCopy<Alternative, Field>) field = copyField(field);
      });
      Alternative* made = allocNode<Alternative>();
      *made = copy;
      result = made;
    }
  });
  return result;
}

} // namespace

const eLocation* _copyLocation(const eLocation* location) {
  return copyPart(location);
}

const eFunctor* _copyFunctor(const eFunctor* functor) {
  return copyPart(functor);
}

const eSelector* _copySelector(const eSelector* selector) {
  return copyPart(selector);
}

const eFactLocation* _copyFactLocation(const eFactLocation* location) {
  return copyPart(location);
}

const eScopeExprOpt* _copyScopeExprOpt(const eScopeExprOpt* scope) {
  return copyPart(scope);
}

const eScopeExpr* _copyScopeExpression(const eScopeExpr* scope) {
  return copyPart(scope);
}

const eTypeExpression* _copyTypeExpression(const eTypeExpression* type) {
  return copyPart(type);
}

eList<eTypeExpression> _copyTypeExpression_list(eList<eTypeExpression> types) {
  return copyPartList(types);
}

const eTypeName* _copyTypeName(const eTypeName* name) {
  return copyPart(name);
}

const eTypeVariable* _copyTypeVariable(const eTypeVariable* variable) {
  return copyPart(variable);
}

const eEllipsisType* _copyEllipsisType(const eEllipsisType* ellipsis) {
  return copyPart(ellipsis);
}

const eFlow* _copyFlow(const eFlow* flow) {
  return copyPart(flow);
}

eList<eFlow> _copyFlowList(eList<eFlow> flows) {
  return copyPartList(flows);
}

const eFlowPattern* _copyFlowPattern(const eFlowPattern* pattern) {
  return copyPart(pattern);
}

const eMatch* _copyMatch(const eMatch* match) {
  return copyPart(match);
}

const eLiteral* _copyLiteral(const eLiteral* literal) {
  return copyPart(literal);
}

const eClause* _copyClause(const eClause* clause) {
  return copyPart(clause);
}

} // namespace cvx::compiler::eTree::eTools
