// Scope look-up by written name: the visible interface definitions and class declarations
// registered under the reference's name whose namespace path fits the written path in one of the
// contexts; among several, the one in the current namespace when the contexts allow it, else the
// first with c217. The reporting forms give c218 when nothing fits. Look-up time is proportional
// to the scopes of the one name.
#include "cvxc/Support/decimalText.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/eCompilationUnit.h"

namespace cvx::compiler::eTree {

namespace {

// The function-local static is initialised on the first call, so the symbol is inserted once and
// the root tests below cost one symbol comparison each.
eSymbol rootSymbol() {
  static const eSymbol root = runtime::InsertSymbol(u"\\");
  return root;
}

// The components of a path from position `from` on.
struct pathTail {
  // The tail borrows the path, which must outlive it. `from` may equal the path's length, giving
  // an empty tail, but must not exceed it, since the unsigned subtraction in size() would wrap
  // around.
  const namespacePath* path;
  std::uint32_t from;
  std::uint32_t size() const { return path->size() - from; }
  eSymbol at(std::uint32_t i) const { return (*path)[from + i]->name.symbol; }
};

// Lengths are compared first, so the loop never reads past the shorter tail; two empty tails are
// equal. Components are compared by symbol, not by text.
bool equalTails(pathTail a, pathTail b) {
  if (a.size() != b.size()) return false;
  for (std::uint32_t i = 0; i < a.size(); ++i) {
    if (a.at(i) != b.at(i)) return false;
  }
  return true;
}

// The relation sum(N, C, W): N is the context C followed by the written path W, or N is the
// context itself and W a proper trailing part of it. Walked along C without recursion.
bool sum(const namespacePath& n, const namespacePath& c, const namespacePath& w) {
  const pathTail written{&w, 0};
  std::uint32_t i = 0;
  for (; i < c.size(); ++i) {
    // N must begin with all of C, so the first difference, or an N shorter than C, ends the walk.
    if (i >= n.size() || n[i]->name.symbol != c[i]->name.symbol) return false;
    // This is the case where N is the context itself: with N and C both \, a, b and W just b, the
    // tails after a are equal to W in both. Starting at i + 1 keeps W a proper part; a W equal to
    // the whole of C is caught by the equality test in pathFits.
    if (equalTails({&n, i + 1}, written) && equalTails({&c, i + 1}, written)) return true;
  }
  // Here i is the length of C and N is known to be at least that long, so the tail is valid. With
  // C = \, a and N = \, a, b the remaining tail is b, which must be exactly W. An empty context
  // leaves N to equal W.
  return equalTails({&n, i}, written);
}

bool pathFits(const namespacePath& scopePath, const namespacePath& written,
              const std::vector<namespacePath>& contexts) {
  // A path written out in full fits without help from a context, hence also when the list of
  // contexts is empty.
  if (isEqualNamespacePath(scopePath, written)) return true;
  for (const namespacePath& context : contexts) {
    if (sum(scopePath, context, written)) return true;
  }
  return false;
}

// The text of a reference for messages: namespace prefix and name as written.
std::u16string scopeExprText(const eScopeExpr* reference) {
  return namespacePrefixText(reference->namespacePath) + std::u16string(reference->name.text);
}

} // namespace

bool isEqualNamespacePath(const namespacePath& a, const namespacePath& b) {
  return equalTails({&a, 0}, {&b, 0});
}

// Only the one-component path made of the root symbol counts; an empty path is not the root.
bool isRootNamespacePath(const namespacePath& path) {
  return path.size() == 1 && path[0]->name.symbol == rootSymbol();
}

// Each component other than the root is followed by a backslash, so a name can be appended
// directly: \, a, b gives "a\b\", and the root alone gives the empty text.
std::u16string namespacePrefixText(const namespacePath& path) {
  std::u16string text;
  for (const eNamespaceName* name : path) {
    if (name->name.symbol == rootSymbol()) continue;
    text += name->name.text;
    text += u'\\';
  }
  return text;
}

std::u16string scopeExprNameArityText(const eScopeExpr* reference) {
  std::u16string text = scopeExprText(reference);
  // The arity is added only when parameters are written: a reference with two of them reads
  // "a\b\name/2", one with none just "a\b\name".
  if (!reference->parameters.empty()) {
    text += u'/';
    appendDecimal(text, reference->parameters.size());
  }
  return text;
}

// Collects the visible scopes that fit, in the order the name's entries are handed out, which
// decides the one choose() falls back on. The reference's parameters are not compared here, so a
// differing arity does not exclude a scope.
std::vector<eScope*> eCompilationUnit::candidates(const eScopeExpr* reference,
                                                  const std::vector<namespacePath>& contexts,
                                                  candidateKind kind) const {
  std::vector<eScope*> found;
  scopes_.find_nd(reference->name.symbol, [&](eScope* const& scope) {
    if (!scope->isVisible() || !pathFits(scope->eNamespace(), reference->namespacePath, contexts))
      return true;
    const bool wanted = kind == candidateKind::both ||
                        (kind == candidateKind::classes ? scope->isClass() : scope->isInterface());
    if (wanted) found.push_back(scope);
    return true;
  });
  return found;
}

eScope* eCompilationUnit::choose(const eScopeExpr* reference, const std::vector<namespacePath>& contexts,
                                 const namespacePath& current, const std::vector<eScope*>& found) {
  if (found.empty()) return nullptr;
  if (found.size() == 1) return found.front();
  // The current namespace may win only if each context is either that namespace or the root. With
  // contexts \a and \, current \a and scopes x in both, the x in \a is taken without a message;
  // one more context \b turns the same reference into an ambiguity.
  bool contextsAllowChoice = true;
  for (const namespacePath& context : contexts) {
    if (!isEqualNamespacePath(context, current) && !isRootNamespacePath(context)) contextsAllowChoice = false;
  }
  if (contextsAllowChoice) {
    eScope* inCurrent = nullptr;
    std::size_t inCurrentCount = 0;
    for (eScope* scope : found) {
      if (!isEqualNamespacePath(scope->eNamespace(), current)) continue;
      inCurrent = scope;
      ++inCurrentCount;
    }
    // Two or more fitting scopes in the current namespace itself settle nothing, so they fall
    // through to the message as well.
    if (inCurrentCount == 1) return inCurrent;
  }
  // This is reached from the _silent forms too: they leave out only the message for a missing
  // scope. At least two candidates exist at this point, so found[1] is valid; further ones are not
  // mentioned.
  messageMgr::errorAndContinue(reference->info->_getCursor(),
                               message::usingambiguousname(scopeExprText(reference)));
  messageMgr::seeAlso(found[0]->_getCursor());
  messageMgr::seeAlso(found[1]->_getCursor());
  return found.front();
}

void eCompilationUnit::reportNotFound(const eScopeExpr* reference, std::u16string_view kindWord) {
  messageMgr::errorAndContinue(
      reference->info->_getCursor(),
      message::scopenotfound(std::u16string(kindWord), scopeExprNameArityText(reference)));
}

// Classes and interfaces compete in one list here, so a class and an interface that both fit can
// be ambiguous with each other.
eScope* eCompilationUnit::_lookUpScope_silent(const eScopeExpr* reference,
                                              const std::vector<namespacePath>& contexts,
                                              namespacePath current) {
  return choose(reference, contexts, current, candidates(reference, contexts, candidateKind::both));
}

eInterfaceDefinition* eCompilationUnit::_lookUpInterface_silent(const eScopeExpr* reference,
                                                                const std::vector<namespacePath>& contexts,
                                                                namespacePath current) {
  eScope* found =
      choose(reference, contexts, current, candidates(reference, contexts, candidateKind::interfaces));
  // The candidates were filtered to interfaces already; the test is for the null that choose()
  // returns when nothing fits.
  return found ? found->_isInterfaceDefinition() : nullptr;
}

eClassDeclaration* eCompilationUnit::_lookUpClass_silent(const eScopeExpr* reference,
                                                         const std::vector<namespacePath>& contexts,
                                                         namespacePath current) {
  eScope* found =
      choose(reference, contexts, current, candidates(reference, contexts, candidateKind::classes));
  return found ? found->_isClassDeclaration() : nullptr;
}

// A class takes precedence: interfaces are searched only when no class fits, so a class and an
// interface of one name cause no ambiguity here, unlike in _lookUpScope_silent.
eScope* eCompilationUnit::_lookUpClassOrInterface_silent(const eScopeExpr* reference,
                                                         const std::vector<namespacePath>& contexts,
                                                         namespacePath current) {
  if (eClassDeclaration* found = _lookUpClass_silent(reference, contexts, current)) return found;
  return _lookUpInterface_silent(reference, contexts, current);
}

eScope* eCompilationUnit::_lookUpScope(const eScopeExpr* reference,
                                       const std::vector<namespacePath>& contexts, namespacePath current) {
  // The reporting forms run the silent one and add a message when it yields null. They still
  // return that null, so callers must test the result.
  eScope* found = _lookUpScope_silent(reference, contexts, current);
  if (!found) reportNotFound(reference, u"class/interface");
  return found;
}

eInterfaceDefinition* eCompilationUnit::_lookUpInterface(const eScopeExpr* reference,
                                                         const std::vector<namespacePath>& contexts,
                                                         namespacePath current) {
  eInterfaceDefinition* found = _lookUpInterface_silent(reference, contexts, current);
  if (!found) reportNotFound(reference, u"interface");
  return found;
}

eClassDeclaration* eCompilationUnit::_lookUpClass(const eScopeExpr* reference,
                                                  const std::vector<namespacePath>& contexts,
                                                  namespacePath current) {
  eClassDeclaration* found = _lookUpClass_silent(reference, contexts, current);
  if (!found) reportNotFound(reference, u"class");
  return found;
}

eScope* eCompilationUnit::_lookUpClassOrInterface(const eScopeExpr* reference,
                                                  const std::vector<namespacePath>& contexts,
                                                  namespacePath current) {
  eScope* found = _lookUpClassOrInterface_silent(reference, contexts, current);
  if (!found) reportNotFound(reference, u"class/interface");
  return found;
}

// Bypasses choose(), so it gives no message even when several scopes fit, and needs no current
// namespace. The second search runs only if the first finds nothing.
bool eCompilationUnit::existsClassOrInterface(const eScopeExpr* reference,
                                              const std::vector<namespacePath>& contexts) const {
  return !candidates(reference, contexts, candidateKind::classes).empty() ||
         !candidates(reference, contexts, candidateKind::interfaces).empty();
}

} // namespace cvx::compiler::eTree
