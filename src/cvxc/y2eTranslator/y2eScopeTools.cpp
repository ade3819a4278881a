// Comparisons and message texts of the translator's own forms: scope expressions by name, the
// self-reference test's equality, and the texts of scope expressions, predicate resolutions and
// flow patterns that its diagnostics show.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTree.h"
#include "cvxc/y2eTranslator/y2eTranslator.h"

namespace cvx::compiler::y2eTranslator {

namespace {

// A path without its leading root name: the empty path and the root path are the same place.
namespacePath withoutRoot(const namespacePath& path) {
  // The emptiness test must come first, as path[0] needs an element. The result is a view of the
  // same items from the second on, and a path of the root alone becomes empty.
  if (!path.empty() && path[0]->name.symbol == rootNamespaceSymbol())
    return {path.items + 1, path.size() - 1};
  return path;
}

bool equalNamespaces(const namespacePath& a, const namespacePath& b) {
  return eTree::isEqualNamespacePath(withoutRoot(a), withoutRoot(b));
}

// Calls itself for nested flows, so a functor f with an input and an output component gives
// f(i,o). Without components the parentheses remain, as f().
std::u16string flow2Message(const eTree::eFlow* flow) {
  if (is<eTree::eFlow::input>(flow)) return u"i";
  if (is<eTree::eFlow::output>(flow)) return u"o";
  const auto& compound = as<eTree::eFlow::compound>(flow);
  std::u16string text(compound.functor->name.text);
  text += u'(';
  bool first = true;
  for (const eTree::eFlow* component : compound.components) {
    if (!first) text += u',';
    text += flow2Message(component);
    first = false;
  }
  return text + u')';
}

} // namespace

eTree::eScopeSupport& supportOf(eScope* scope) {
  if (eTree::eScopeSupport* support = scope->_scopeSupport()) return *support;
  // Nothing is returned after this, so it relies on internalError not coming back; callers can use
  // the reference without a test.
  messageMgr::internalError(scope->_getCursor(), u"y2eTranslator: a scope without its common part");
}

bool isEqual_eScopeExpr_byName(const eTree::eScopeExpr* a, const eTree::eScopeExpr* b) {
  if (a->name.symbol != b->name.symbol || !equalNamespaces(a->namespacePath, b->namespacePath)) return false;
  // Must precede the loop, which indexes both lists by the length of the first.
  if (a->parameters.size() != b->parameters.size()) return false;
  for (std::uint32_t i = 0; i < a->parameters.size(); ++i)
    if (!eTree::eTools::isEqual_eTypeExpression(a->parameters[i], b->parameters[i])) return false;
  return true;
}

// Only the number of parameters is compared, not the parameters: a reference with two arguments
// matches a scope of arity 2 whatever the arguments are.
bool isEqual_byNameAndArity_eScopeExpr_eScope(const eTree::eScopeExpr* reference, eScope* scope) {
  return reference->name.symbol == scope->name() && reference->parameters.size() == scope->arity() &&
         equalNamespaces(reference->namespacePath, scope->eNamespace());
}

// Gives the namespace prefix and the name, then the arguments in braces, as in name{a,b}. Without
// arguments there are no braces.
std::u16string _scopeExpr2Message(const eTree::eScopeExpr* scope) {
  std::u16string text = eTree::namespacePrefixText(scope->namespacePath);
  text += scope->name.text;
  if (scope->parameters.empty()) return text;
  text += u'{';
  bool first = true;
  for (const eTree::eTypeExpression* argument : scope->parameters) {
    if (!first) text += u',';
    text += eTree::eTools::_typeExpression2Message(argument);
    first = false;
  }
  return text + u'}';
}

std::u16string _flowPattern2Message(const eTree::eFlowPattern* pattern) {
  using eTree::eFlowPattern;
  // This pattern adds nothing to a message, so callers must cope with an empty text.
  if (is<eFlowPattern::allin>(pattern)) return u"";
  if (is<eFlowPattern::anyflowpattern>(pattern)) return u"anyflow";
  const bool withEllipsis = is<eFlowPattern::flowpatternwithellipsis>(pattern);
  const eTree::eList<eTree::eFlow> flows = withEllipsis
                                               ? as<eFlowPattern::flowpatternwithellipsis>(pattern).flows
                                               : as<eFlowPattern::flowpattern>(pattern).flows;
  std::u16string text = u"(";
  bool first = true;
  for (const eTree::eFlow* flow : flows) {
    if (!first) text += u',';
    text += flow2Message(flow);
    first = false;
  }
  // The comma is needed only after a flow: one input flow gives (i, ...), no flows give (...).
  if (withEllipsis) text += flows.empty() ? u"..." : u", ...";
  return text + u')';
}

} // namespace cvx::compiler::y2eTranslator
