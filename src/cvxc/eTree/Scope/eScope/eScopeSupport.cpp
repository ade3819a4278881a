// The common scope implementation: creation, texts and object-file identity, dependencies,
// relations to other scopes, member registration and the end of a source file.
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/declarationWatch.h"
#include "cvxc/eTree/Scope/eScope/conflictHooks.h"
#include "cvxc/eTree/Scope/scopeException.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eTools/eEquality.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"
#include "cvxcgen/backend/generation.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

namespace cvx::compiler::eTree {

namespace {

eSymbol rootSymbol() {
  // The symbol is inserted once and kept, so the path tests below compare symbols instead of text.
  static const eSymbol root = runtime::InsertSymbol(u"\\");
  return root;
}

bool isRootPath(eList<eNamespaceName> path) {
  // True only for the root by itself. The path of root and "a" fails here but passes startsAtRoot.
  return path.size() == 1 && path[0]->name.symbol == rootSymbol();
}

bool startsAtRoot(eList<eNamespaceName> path) {
  return !path.empty() && path[0]->name.symbol == rootSymbol();
}

bool equalPaths(eList<eNamespaceName> a, eList<eNamespaceName> b) {
  // Paths are compared as written, part by part. Root followed by "a" and a bare "a" differ in
  // length and so are unequal, which is why addOpenedScope makes its paths absolute before storing
  // them.
  if (a.size() != b.size()) return false;
  for (std::uint32_t i = 0; i < a.size(); ++i) {
    if (a[i]->name.symbol != b[i]->name.symbol) return false;
  }
  return true;
}

const eNamespaceName* rootName(const cursor& position) {
  return mk_eNamespaceName(position, eName{rootSymbol(), u"\\"});
}

eList<eTypeVariable> parametersOf(const eScopeExpr* scope) {
  std::vector<const eTypeVariable*> parameters;
  for (const eTypeExpression* argument : scope->parameters) {
    // A scope is declared with type variables as its parameters, so another type expression here
    // is an internal error. The as<> below depends on this check.
    if (!is<eTypeExpression::typevariable>(argument))
      raiseScopeInternalError(u"mustBeTypeVariable", u"mustBeTypeVariable",
                              u"Not a type variable " + eTools::_typeExpression2Message(argument));
    parameters.push_back(as<eTypeExpression::typevariable>(argument).variable);
  }
  return mkList<eTypeVariable>(std::span<const eTypeVariable* const>(parameters));
}

std::u16string typeListText(eList<eTypeExpression> types) {
  // No types give an empty text rather than "{}", and two give "{A,B}" without a space.
  if (types.empty()) return {};
  std::u16string text = u"{";
  for (std::uint32_t i = 0; i < types.size(); ++i) {
    if (i) text += u',';
    text += eTools::_typeExpression2Message(types[i]);
  }
  return text + u"}";
}

// The names no member may take with the arity of a type-expression operator.
bool isTypeExpressionOperator(std::u16string_view name, std::uint32_t arity) {
  struct op {
    std::u16string_view name;
    std::uint32_t arity;
  };
  // Name and arity must both match: "convert" with two arguments is taken, while "convert" with
  // three is free for a member.
  static constexpr op operators[] = {{u"hasdomain", 2},    {u"lowerbound", 1}, {u"upperbound", 1},
                                     {u"sizeofdomain", 1}, {u"sizebitsof", 1}, {u"digitsof", 1},
                                     {u"convert", 2},      {u"tryconvert", 2}, {u"uncheckedconvert", 2}};
  for (const op& o : operators) {
    if (o.name == name && o.arity == arity) return true;
  }
  return false;
}

} // namespace

eScopeSupport::eScopeSupport(eScope* child, eScopeSite* site, const eScopeExpr* scope,
                             const cursor& endCursor, bool monitor)
    : eScopeSiteLink(site), namesTable(&memory_), memory_(currentRegion()), eNamespace_(scope->namespacePath),
      name_(scope->name), parameterList_(parametersOf(scope)), openedscope_(&memory_),
      openednamespaces_(&memory_), supportedinterface_(&memory_), dependencies_(&memory_),
      isMonitor_(monitor), endScopeCursor_(endCursor), child_(child) {
  const eList<eNamespaceName> root =
      mkList<eNamespaceName>({rootName(basicTypes::_createPredefinedCursor())});
  openednamespaces_.push_back(root);
  // The root is always opened, and the scope's own namespace follows it unless that is empty or
  // the root itself, which would enter the root twice. Namespaces opened later are inserted in
  // front, so these entries stay at the end of the list.
  if (!eNamespace_.empty() && !isRootPath(eNamespace_)) openednamespaces_.push_back(eNamespace_);
}

// --- Names and state -------------------------------------------------------------------------------------

eList<eTypeExpression> eScopeSupport::parameterList_typeExpression() const {
  std::vector<const eTypeExpression*> types;
  for (const eTypeVariable* parameter : parameterList_)
    types.push_back(mkTypeExpression::boxtype(mkTypeExpression::typevariable(parameter)));
  return mkList<eTypeExpression>(std::span<const eTypeExpression* const>(types));
}

bool eScopeSupport::isGlobal() const {
  static const eSymbol global = runtime::InsertSymbol(u"_global");
  return name_.symbol == global;
}

void eScopeSupport::finish_compile1Source() {
  isVisible_ = false;
  referedentity_.forget();
  // Returning true keeps the walk going, so that the members' infos are finished too and not just
  // the first one.
  _getMemberDeclaration_nd([](const eMemberDeclaration* member) {
    member->info->finish_compile1Source();
    return true;
  });
}

// --- Texts and identity ----------------------------------------------------------------------------------

eText eScopeSupport::nameWithNamespaceText() const {
  // The text is made on the first call and kept. A separate flag marks it as made, so the text
  // itself needs no special value for "not yet".
  if (nameWithNamespaceMade_) return nameWithNamespace_;
  // accelerate a scope outside every named namespace (most are): the name is the text
  if (std::all_of(eNamespace_.begin(), eNamespace_.end(),
                  [](const eNamespaceName* part) { return part->name.symbol == rootSymbol(); })) {
    nameWithNamespace_ = name_.text;
    nameWithNamespaceMade_ = true;
    return nameWithNamespace_;
  }
  std::u16string text;
  for (const eNamespaceName* part : eNamespace_) {
    // The root part adds nothing to the text: root, "a", "b" and the name "c" give "a\b\c".
    if (part->name.symbol == rootSymbol()) continue;
    text += part->name.text;
    text += u'\\';
  }
  text += name_.text;
  // The local string ends with this call, so its characters are copied into the scope's own
  // memory, where the kept text can refer to them. The cast is needed because the method is const
  // although it fills the cache.
  auto* copy = static_cast<char16_t*>(
      const_cast<regionMemory&>(memory_).allocate(text.size() * sizeof(char16_t) + 1, alignof(char16_t)));
  std::copy(text.begin(), text.end(), copy);
  nameWithNamespace_ = eText(copy, text.size());
  nameWithNamespaceMade_ = true;
  return nameWithNamespace_;
}

std::u16string eScopeSupport::_message() const {
  std::u16string text;
  appendMessage(text);
  return text;
}

void eScopeSupport::appendMessage(std::u16string& text) const {
  text += nameWithNamespaceText();
  if (!parameterList_.empty())
    text += typeListText(typeSubstitution::null()->_substitute_list(parameterList_typeExpression()));
}

std::u16string eScopeSupport::framedMessage(std::u16string_view before, std::u16string_view after) const {
  std::u16string text;
  // The capacity is only an estimate, as the type parameters are not measured. A longer text just
  // makes the string grow.
  text.reserve(before.size() + nameWithNamespaceText().size() + after.size() + 16);
  text += before;
  appendMessage(text);
  text += after;
  return text;
}

std::u16string eScopeSupport::_message(typeSubstitution* substitution) const {
  // Without parameters the substitution is not touched, so null would do there; with parameters it
  // must be a real one.
  if (parameterList_.empty()) return nameWithNamespace();
  return nameWithNamespace() + typeListText(substitution->_substitute_list(parameterList_typeExpression()));
}

const eScopeExpr* eScopeSupport::_getScopeExpr() const {
  // The expression refers to this scope, so it is made where the scope lives: a class
  // implementation's scope is in the file region, and nothing in the run region may point there
  // (a condition of the implementation looks its class up through such an expression while the run
  // region is current).
  std::optional<regionGuard> inFile;
  // The optional lets the guard last to the end of the function when it is taken, covering the
  // info, the parameter types and the expression alike. Otherwise the current region stays in use.
  if (isInFileRegion(child_)) inFile.emplace(fileRegion());
  eScopeInfo* info = eScopeInfo::_new(child_->_getCursor());
  info->setScope(child_);
  return mk_eScopeExpr(info, eNamespace_, name_, parameterList_typeExpression());
}

const eTypeExpression* eScopeSupport::_mkObjectType() const {
  // The scope's own parameters serve as the arguments, which gives the formal type that
  // isSuperScope compares with.
  return _mkObjectType(parameterList_typeExpression());
}

const eTypeExpression* eScopeSupport::_mkObjectType(eList<eTypeExpression> arguments) const {
  return mkTypeExpression::objecttype(child_, arguments);
}

cgen::TReferedEntity* eScopeSupport::gen_getReferedEntity() {
  // The external name is asked of the site only when the entity has to be created, not on each
  // call.
  return referedentity_.get(
      [this] { return cgen::GEN_CreateNamedReferedEntity(site_->_gen_getExternalName()); });
}

void eScopeSupport::addDependencyFromScope(eScope* scope, const cursor& at) {
  // A scope does not depend on itself. Remembering the last scope cuts short runs of uses of the
  // same one. Null is kept out of that shortcut, so a null scope still goes through the full
  // search and is entered once.
  if (scope == child_ || (scope && scope == lastDependency_)) return;
  lastDependency_ = scope;
  if (knowsDependency(scope)) return;
  // The position of the first use is the one that stays, as later uses of a known scope return
  // above. Once the set exists it must get every entry the list gets, because knowsDependency then
  // asks the set alone.
  dependencies_.emplace_back(scope, at);
  if (dependencySet_) dependencySet_->insert(scope);
}

bool eScopeSupport::knowsDependency(eScope* scope) {
  if (dependencySet_) return dependencySet_->contains(scope);
  for (const auto& [known, position] : dependencies_) {
    if (known == scope) return true;
  }
  // Searched in place while the list is short; beyond, the set answers.
  constexpr std::size_t searchedInPlace = 32;
  // The set is built on a miss with 32 entries in the list. The caller then adds the 33rd scope to
  // both, so the two agree from the start.
  if (dependencies_.size() >= searchedInPlace) {
    using set = std::pmr::unordered_set<eScope*>;
    // The set object and its nodes come from the scope's memory, so it must not be passed to
    // delete.
    dependencySet_ = new (memory_.allocate(sizeof(set), alignof(set))) set(&memory_);
    for (const auto& [known, position] : dependencies_) dependencySet_->insert(known);
  }
  return false;
}

void eScopeSupport::getDependencyFromScope_nd(eYield<eScope*, const cursor&> yield) const {
  for (std::size_t i = 0; i < dependencies_.size(); ++i) {
    if (!yield(dependencies_[i].first, dependencies_[i].second)) return;
  }
}

bool eScopeSupport::isParameterFromDeclaration(const eTypeVariable* variable) const {
  if (!is<eTypeVariable::name>(variable)) return false;
  const auto& wanted = as<eTypeVariable::name>(variable);
  // Only a named variable marked as a scope parameter can match, so a variable of the same name
  // without that mark is refused.
  if (!wanted.isScopeParameter) return false;
  for (const eTypeVariable* parameter : parameterList_) {
    if (!is<eTypeVariable::name>(parameter)) continue;
    const auto& p = as<eTypeVariable::name>(parameter);
    if (p.isScopeParameter && p.variable.symbol == wanted.variable.symbol) {
      // The query has a side effect: the matching parameter of this scope is marked as used, not
      // the variable that was passed in. The two are matched by symbol and may be different nodes.
      p.info->isUsed(true);
      return true;
    }
  }
  return false;
}

// --- Relations -------------------------------------------------------------------------------------------

void eScopeSupport::addOpenedScope(const eScopeExpr* scope) {
  // An opened scope or namespace can change what a name finds, so the watch is told before either
  // list changes.
  declarationWatch::lookUpsChanged();
  // An expression whose name is the root symbol opens a namespace, and its path says which one.
  // Everything else is an opened scope and goes to the end of its own list.
  if (scope->name.symbol != rootSymbol()) {
    openedscope_.push_back(scope);
    return;
  }
  // The grammar gives a namespace path no type arguments.
  if (!scope->parameters.empty())
    messageMgr::internalErrorf(eTools::_getCursor_eTypeExpression(scope->parameters[0]),
                               u"%s: A namespace opened with type arguments",
                               u"eScopeSupport::addOpenedScope");
  eList<eNamespaceName> path = scope->namespacePath;
  // A path written as "a\b" gets the root in front, so that stored paths compare equal however
  // they were written.
  if (!startsAtRoot(path)) {
    std::vector<const eNamespaceName*> absolute{rootName(scope->info->_getCursor())};
    absolute.insert(absolute.end(), path.begin(), path.end());
    path = mkList<eNamespaceName>(std::span<const eNamespaceName* const>(absolute));
  }
  // The newest namespace comes first, ahead of the scope's own and the root.
  openednamespaces_.insert(openednamespaces_.begin(), path);
}

bool scopeSupport::isSameScopeExpr(const eScopeExpr* a, const eScopeExpr* b) {
  // The info is compared by pointer, so equal spelling is not enough. Two results of _getScopeExpr
  // for one scope already differ, as each call makes a new info.
  if (a->info != b->info || !equalPaths(a->namespacePath, b->namespacePath) ||
      a->name.symbol != b->name.symbol || a->name.text != b->name.text ||
      a->parameters.size() != b->parameters.size())
    return false;
  for (std::uint32_t i = 0; i < a->parameters.size(); ++i) {
    if (!eTools::isEqual_eTypeExpression(a->parameters[i], b->parameters[i])) return false;
  }
  return true;
}

void eScopeSupport::removeOpenedScope(const eScopeExpr* scope) {
  // Only the first equal entry goes, so a scope opened twice stays opened once. An expression that
  // is not in the list is ignored.
  const auto it = std::find_if(openedscope_.begin(), openedscope_.end(),
                               [&](const eScopeExpr* e) { return scopeSupport::isSameScopeExpr(e, scope); });
  if (it != openedscope_.end()) openedscope_.erase(it);
}

void eScopeSupport::_getOpenedScope_nd(eYield<const eScopeExpr*> yield) const {
  // The size is read again in each round, so a scope opened by the callback is visited too. An
  // iterator would not survive such growth.
  for (std::size_t i = 0; i < openedscope_.size(); ++i) {
    if (!yield(openedscope_[i])) return;
  }
}

void eScopeSupport::addOpenedNamespace(eList<eNamespaceName> path) {
  declarationWatch::lookUpsChanged();
  // The path is stored as given. Unlike addOpenedScope, this puts no root in front.
  openednamespaces_.insert(openednamespaces_.begin(), path);
}

void eScopeSupport::updateOpenedScopeList(const scopeExprUpdate& update) {
  // The entries are replaced in place through the reference, so their order and number stay the
  // same.
  for (const eScopeExpr*& e : openedscope_) e = update(e);
}

std::vector<const eScopeExpr*> eScopeSupport::_getOpenedScopeList() const {
  // The caller gets a copy and can change the scope's list while going through it.
  return {openedscope_.begin(), openedscope_.end()};
}

void eScopeSupport::addSupportedInterface(const eScopeExpr* scope) {
  supportedinterface_.push_back(scope);
}

void eScopeSupport::updateSupportedInterfaceList(const scopeExprUpdate& update) {
  for (const eScopeExpr*& e : supportedinterface_) e = update(e);
}

std::vector<const eScopeExpr*> eScopeSupport::_getSupportedInterfaceList() const {
  return {supportedinterface_.begin(), supportedinterface_.end()};
}

std::vector<eScope*> eScopeSupport::_getSupportedInterfaceScopeList() const {
  std::vector<eScope*> scopes;
  // Interfaces that are not resolved yet are left out, so this list can be shorter than
  // _getSupportedInterfaceList.
  _getSupportedInterfaceScope_nd_base([&](eScope* s) {
    scopes.push_back(s);
    return true;
  });
  return scopes;
}

bool eScopeSupport::isFirstBranchSupportedInterface(eScope* interface) const {
  std::unordered_set<const eScopeSupport*> seen;
  // Only the first supported interface is followed at each level. If A supports B and C, and B
  // supports D, the answer for A is true for B and D but false for C. The set of seen scopes ends
  // the walk on a supports cycle.
  for (const eScopeSupport* at = this; at && seen.insert(at).second;) {
    if (at->supportedinterface_.empty()) return false;
    eScope* first = at->supportedinterface_.front()->info->_tryGetScope();
    // Skipping an unresolved first interface would follow a wrong branch, so it is an internal
    // error here, unlike in the walks below that pass over such entries.
    if (!first)
      raiseScopeInternalError(classNameText, u"isFirstBranchSupportedInterface",
                              u"Supported interface not resolved: " + at->child_->_message());
    if (first == interface) return true;
    at = first->_scopeSupport();
  }
  return false;
}

void eScopeSupport::_getSupportedInterface_nd(eYield<const eScopeExpr*> yield) const {
  for (std::size_t i = 0; i < supportedinterface_.size(); ++i) {
    if (!yield(supportedinterface_[i])) return;
  }
}

void eScopeSupport::_getSupportedInterfaceScope_nd_base(eYield<eScope*> yield) const {
  for (std::size_t i = 0; i < supportedinterface_.size(); ++i) {
    eScope* scope = supportedinterface_[i]->info->_tryGetScope();
    if (scope && !yield(scope)) return;
  }
}

void eScopeSupport::_getImmediateSupportedFormalType_nd_base(eYield<const eTypeExpression*> yield) const {
  for (std::size_t i = 0; i < supportedinterface_.size(); ++i) {
    const eScopeExpr* e = supportedinterface_[i];
    eScope* scope = e->info->_tryGetScope();
    if (scope && !yield(mkTypeExpression::objecttype(scope, e->parameters))) return;
  }
}

bool eScopeSupport::isSupportedInterface(eScope* interface) {
  // Breadth of the supports graph walked with an explicit stack; every scope once.
  std::unordered_set<eScope*> seen{child_};
  std::vector<eScopeSupport*> stack{this};
  while (!stack.empty()) {
    eScopeSupport* at = stack.back();
    stack.pop_back();
    // The direct entries are compared before anything is pushed, so a near match ends the search
    // early. The scope itself does not count as its own interface unless a supports cycle names
    // it.
    for (const eScopeExpr* e : at->supportedinterface_) {
      if (e->info->_tryGetScope() == interface) return true;
    }
    std::vector<eScopeSupport*> next;
    at->site_->_getSupportedInterfaceScope_nd([&](eScope* s) {
      if (seen.insert(s).second && s->_scopeSupport()) next.push_back(s->_scopeSupport());
      return true;
    });
    // Pushed in reverse, so that the first interface is popped first and the scopes are taken in
    // the order of their supports lists.
    stack.insert(stack.end(), next.rbegin(), next.rend());
  }
  return false;
}

// The supports cycle is reported (c235); the entries naming the scope go, whatever their type
// arguments.
void eScopeSupport::breakRecursion_supportedInterface(eScope* scope) {
  // Name and path are compared instead of the resolved scope, so an entry that has not been
  // resolved yet goes as well.
  std::erase_if(supportedinterface_, [&](const eScopeExpr* e) {
    return e->name.symbol == scope->name() && equalPaths(e->namespacePath, scope->eNamespace());
  });
}

void eScopeSupport::_getImmediateSuperType_nd(eList<eTypeExpression> arguments,
                                              eYield<const eTypeExpression*> yield) {
  // A scope marked with an error yields no super types, so nothing is built on its supports list.
  if (site_->_scopeErrorFlag()) return;
  // The formal super types are written with this scope's parameters, and the substitution puts the
  // actual arguments in their place. With parameter T and argument X, a supported I{T} is yielded
  // as I{X}.
  typeSubstitution* substitution = typeSubstitution::_new(child_->_getCursor(), parameterList_, arguments);
  site_->_getImmediateSupportedFormalType_nd(
      [&](const eTypeExpression* formal) { return yield(substitution->_substitute(formal)); });
}

void eScopeSupport::_getSuperType_nd(eList<eTypeExpression> arguments, eYield<const eTypeExpression*> yield) {
  // Depth first, pre-order, with an explicit stack of pending super types per level; a scope that
  // is already on the current path (a supports cycle) is not entered again.
  struct level {
    eScope* scope;
    std::vector<const eTypeExpression*> pending;
    std::size_t next = 0;
  };
  std::vector<level> path;
  std::unordered_set<eScope*> onPath;
  const auto enter = [&](eScope* scope, eList<eTypeExpression> args) -> bool {
    // The type is yielded before its super types, so the starting type itself comes first. False
    // from the callback ends the whole walk, not just this branch.
    if (!yield(mkTypeExpression::objecttype(scope, args))) return false;
    eScopeSupport* support = scope->_scopeSupport();
    // A scope already on the path is yielded once more but not entered. When A supports B and B
    // supports A, the walk from A yields A, B, A and ends.
    if (!support || !onPath.insert(scope).second) return true;
    level l{scope, {}};
    support->_getImmediateSuperType_nd(args, [&](const eTypeExpression* type) {
      l.pending.push_back(type);
      return true;
    });
    path.push_back(std::move(l));
    return true;
  };
  if (!enter(child_, arguments)) return;
  while (!path.empty()) {
    level& top = path.back();
    if (top.next == top.pending.size()) {
      // Leaving the path makes the scope open to other branches again. If A supports B and C, and
      // both support D, then D is yielded twice, each time with the arguments of its own branch.
      onPath.erase(top.scope);
      path.pop_back();
      continue;
    }
    // The index moves on before enter is called, because enter can grow the path and leave the
    // reference to the top level dangling. That reference must not be used after the call.
    const eTypeExpression* type = top.pending[top.next++];
    if (!is<eTypeExpression::objecttype>(type)) continue;
    const auto& object = as<eTypeExpression::objecttype>(type);
    if (!enter(object.scope, object.parameters)) return;
  }
}

bool eScopeSupport::isSuperType(const eTypeExpression* type) {
  if (child_->_isClassDeclaration())
    messageMgr::internalError(eTools::_getCursor_eTypeExpression(type),
                              u"Class declaration cannot be supertype");
  bool found = false;
  _getSuperType_nd(parameterList_typeExpression(), [&](const eTypeExpression* super) {
    // The walk starts with the scope's own type, so a scope counts as a super type of itself. The
    // first match stops the walk.
    found = eTypeTools::isEqual_eTypeExpression(super, type);
    return !found;
  });
  return found;
}

bool eScopeSupport::isSuperScope(eScope* scope) {
  if (child_->_isClassDeclaration())
    messageMgr::internalError(scope->_getCursor(), u"Class declaration cannot be supertype");
  const eScopeSupport* other = scope->_scopeSupport();
  return isSuperType(other ? other->_mkObjectType() : mkTypeExpression::objecttype(scope, {}));
}

// --- Member registration ---------------------------------------------------------------------------------

void eScopeSupport::addMember_withCheck(const eMemberDeclaration* member) {
  const eSymbol name = member->name->name.symbol;
  const auto arity = static_cast<std::uint32_t>(member->info->getArity());
  const std::u16string_view text(name);
  // A predicate "finalize" without arguments: c290 at the declaration.
  if (is<eMemberDeclaration::predicate>(member) && text == u"finalize" && arity == 0) {
    messageMgr::errorAndContinue(member->info->_getCursor(), message::predicatecannotdeclaredexplicitly(
                                                                 std::u16string(member->name->name.text)));
    return;
  }
  const bool reserved = isTypeExpressionOperator(text, arity) ||
                        (text == u"new" && arity == 0 && !is<eMemberDeclaration::constructor>(member)) ||
                        (text == u"finalize" && arity == 0);
  if (reserved) {
    messageMgr::errorAndContinue(member->info->_getCursor(),
                                 message::reservednameusage(eTools::_member2Message(member)));
    return;
  }
  // A member that conflicts is neither entered nor passed on to the site, so the site hears only
  // of members that are in the table.
  if (!checkConflicts(*this, member)) return;
  addMember(member);
  site_->registerPredicateOrPropertryFromInterface(member);
}

void eScopeSupport::addDomain(const eMemberDeclaration* domain) {
  if (!checkConflicts_domains(*this, domain)) return;
  // The base class is named explicitly, since an unqualified call would be this method calling
  // itself without end.
  namesTable::addDomain(domain);
}

// --- Substitutions ---------------------------------------------------------------------------------------

namespace {

eList<eTypeExpression> actualArguments(eList<eTypeVariable> parameters, eList<eTypeExpression> arguments) {
  // Missing arguments for a scope with parameters are filled in with one fresh meta variable for
  // each parameter, so two parameters give two separate unknowns. Arguments that are given pass
  // through unchanged, and their number is not compared here.
  if (!arguments.empty() || parameters.empty()) return arguments;
  std::vector<const eTypeExpression*> fresh;
  for (std::uint32_t i = 0; i < parameters.size(); ++i) fresh.push_back(eTools::_mk_eTypeMetaVariable(u"G"));
  return mkList<eTypeExpression>(std::span<const eTypeExpression* const>(fresh));
}

} // namespace

typeSubstitution* eScopeSupport::_getTypeSubstitution(eList<eTypeExpression> arguments) {
  // The null substitution serves only when both lists are empty. Arguments given to a scope
  // without parameters still go on to _new.
  if (parameterList_.empty() && arguments.empty()) return typeSubstitution::null();
  return typeSubstitution::_new(child_->_getCursor(), parameterList_,
                                actualArguments(parameterList_, arguments));
}

typeSubstitution* eScopeSupport::_composeTypeSubstitution(eList<eTypeExpression> arguments,
                                                          typeSubstitution* outer) {
  if (parameterList_.empty() && arguments.empty()) return typeSubstitution::null();
  // The outer substitution is dereferenced here, so it must not be null once either list has an
  // entry. When both are empty it is not read at all.
  return typeSubstitution::_new_compose(child_->_getCursor(), parameterList_,
                                        actualArguments(parameterList_, arguments), *outer);
}

} // namespace cvx::compiler::eTree
