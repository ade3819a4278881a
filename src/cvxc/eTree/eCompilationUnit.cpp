// The compilation unit's registration, queries, clause-family walks and life cycle across source
// files. Enumerations follow the order of addition, never addresses.
#include "cvxc/eTree/eCompilationUnit.h"

#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/Scope/declarationWatch.h"
#include "cvxc/eTree/eInfoFields.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/objectFileSymbols.h"
#include "cvxc/eTree/treeServices.h"

#include <algorithm>
#include <unordered_set>

namespace cvx::compiler::eTree {

namespace {

// The hooks are read from the services in force at each call, so nothing here holds on to an older
// set. Either function in them may be empty, and each caller tests for that before the call.
const eCompilationUnit::interfaceDomainHooks& domainHooks() {
  return servicesInForce().interfaceDomains;
}

// A name left without scopes goes too: the maps hold only what the run still has.
template <class Scope, class Map> void eraseFromMap(Map& map, eSymbol name, Scope* scope) {
  // A name or scope that is not in the map is passed over without a message; the callers do their
  // own reporting from the ordered lists.
  const auto found = map.find(name);
  if (found == map.end()) return;
  auto& scopes = found->second;
  // Erasing in place keeps the other scopes of the name in order of addition, the order in which
  // the look-ups by name yield them.
  const auto at = std::find(scopes.begin(), scopes.end(), scope);
  if (at != scopes.end()) scopes.erase(at);
  // This ends the life of `scopes` too, so it has to be the last step.
  if (scopes.empty()) map.erase(found);
}

// A key of namespace components, or of a name after its namespace path: the symbols' texts, each
// ended by a character no name holds. Symbols are interned, so equal keys are equal symbols.
void appendKeyPart(std::u16string& key, eSymbol symbol) {
  // The end mark keeps component borders apart: "ab", "c" and "a", "bc" would otherwise both give
  // "abc".
  key += symbol;
  key += u'\0';
}

// The hash of a namespace part one component longer. Only for finding parts again: nothing
// printed depends on it.
std::size_t extendPartHash(std::size_t hash, eSymbol symbol) {
  // Starting from 0, the path a\b hashes to h(a) * 1000003 ^ h(b), with h the hash of the symbol's
  // address. addNamespace and _namespaceContinuing must both start from 0 and go through this
  // function, or stored parts are no longer found. The product may wrap, which is defined for an
  // unsigned type.
  return hash * 1000003u ^ std::hash<const void*>()(symbol);
}

// For the name `list` in namespace `a` the key is "a", 0, 1, "list", 0. Only the namespace path
// and the name go in, so nothing else written in the reference makes two keys differ.
std::u16string scopeExprKey(const eScopeExpr* scope) {
  std::u16string key;
  for (const eNamespaceName* part : scope->namespacePath) appendKeyPart(key, part->name.symbol);
  key += u'\1';
  appendKeyPart(key, scope->name.symbol);
  return key;
}

// Arity is not compared: name and namespace path alone decide.
bool isHomonymous(eScope* a, eScope* b) {
  return a->name() == b->name() && isEqualNamespacePath(a->eNamespace(), b->eNamespace());
}

} // namespace

// The one place that holds the current unit. It is returned by reference so that the constructor
// and the destructor can write it.
eCompilationUnit*& currentUnitSlot() {
  static eCompilationUnit* unit = nullptr;
  return unit;
}

// The unit made last becomes the current one, replacing an earlier one that may still live.
eCompilationUnit::eCompilationUnit(const cursor& position) : cursor_(position) {
  currentUnitSlot() = this;
}

// Only the unit in the slot clears it. If A is made, then B, destroying A leaves B current, while
// destroying B leaves null and does not bring A back.
eCompilationUnit::~eCompilationUnit() {
  if (currentUnitSlot() == this) currentUnitSlot() = nullptr;
}

eCompilationUnit* eCompilationUnit::current() {
  return currentUnitSlot();
}

// The caller gets a plain pointer from `new`; nothing in the unit itself deletes it.
eCompilationUnit* eCompilationUnit::_new(const cursor& position) {
  // The unit lives for the run, outside both regions: it is never released with a file.
  return new eCompilationUnit(position);
}

// --- Registration ----------------------------------------------------------------------------------

void eCompilationUnit::addInterfaceDefinition(eInterfaceDefinition* interface) {
  // The interface is entered in three places: the scope table, the ordered list and the map by
  // name. removeInterfaceDefinition has to undo all three, so a new index added here needs its
  // removal there.
  declarationWatch::declared(interface->name());
  scopes_.insert(interface->name(), interface);
  interface_db_.add(interface);
  interfacebyname_[interface->name()].push_back(interface);
  // The global class declaration is fetched before the hooks are looked at, so it must be set even
  // when no hook would make a domain. The interface is already registered by then.
  giveInterfaceDomain(interface, _getGlobalClassDeclaration());
}

// Links the new domain from both sides: the global class gets it as a member, and the interface
// remembers it so that refreshRecycledScope can hand the same domain to a later file's global
// class.
void eCompilationUnit::giveInterfaceDomain(eInterfaceDefinition* interface, eClassDeclaration* global) {
  if (!domainHooks().make) return;
  const eMemberDeclaration* domain = domainHooks().make(interface, global);
  // The hook may decline by returning null; the interface then stays registered without a domain.
  if (!domain) return;
  global->addDomain(domain);
  interface->setInterfaceDomain(domain);
}

// Takes the same path as any interface, so this one also gets a domain and also needs the global
// class declaration first.
void eCompilationUnit::addObjectInterfaceDefinition(eInterfaceDefinition* interface) {
  addInterfaceDefinition(interface);
  objectinterface_ = interface;
}

// Fills the scope table, the ordered list and the map by name, which removeClassDeclaration
// empties again in the same way.
void eCompilationUnit::addClassDeclaration(eClassDeclaration* declaration) {
  declarationWatch::declared(declaration->name());
  scopes_.insert(declaration->name(), declaration);
  class_db_.add(declaration);
  classbyname_[declaration->name()].push_back(declaration);
}

// Has to come before the first interface of a file, since addInterfaceDefinition asks for this
// declaration. finish_compile1Source removes it again, so each file brings its own.
void eCompilationUnit::addGlobalClassDeclaration(eClassDeclaration* declaration) {
  addClassDeclaration(declaration);
  globalclass_ = declaration;
}

void eCompilationUnit::addBuiltinClassDeclaration(eClassDeclaration* declaration) {
  addClassDeclaration(declaration);
  builtinclass_ = declaration;
}

// An implementation goes to the delayed lists only, not to the scope table.
// _getClassImplementation_nd and _getScope_nd do not show it until actualizeImplementationsTable
// moves it over.
void eCompilationUnit::addClassImplementation(eClassImplementation* implementation) {
  delayedimplementation_.push_back(implementation);
  delayedbyname_[implementation->name()].push_back(implementation);
}

void eCompilationUnit::addNamespace(namespacePath path) {
  std::u16string key;
  for (const eNamespaceName* part : path) appendKeyPart(key, part->name.symbol);
  // A path declared again adds nothing, so the positions that _namespaceContinuing reports stay
  // those of the first declaration.
  if (!namespacekeys_.insert(std::move(key)).second) return;
  namespace_db_.push_back(path);
  std::size_t hash = 0;
  // Every leading part is entered with its length. The path a\b\c gives three entries, of lengths
  // 1, 2 and 3, each under the hash of just that many components and each holding the whole path.
  for (std::uint32_t i = 0; i < path.size(); ++i) {
    hash = extendPartHash(hash, path[i]->name.symbol);
    namespaceparts_[hash].push_back({path, i + 1});
  }
}

namespace {

// Appends unless a reference of the same name and path is there already (warning c214).
template <class Entry, class ScopeOf>
void addWithCheck(std::vector<Entry>& list, std::unordered_map<std::u16string, const eScopeExpr*>& byKey,
                  const Entry& entry, ScopeOf scopeOf) {
  const eScopeExpr* scope = scopeOf(entry);
  // One step both looks the key up and enters it. When the key is there already, `known` is the
  // earlier reference, which stays in the map and serves as the place for "See also".
  const auto [known, added] = byKey.try_emplace(scopeExprKey(scope), scope);
  if (!added) {
    messageMgr::warning(scope->info->_getCursor(),
                        message::duplnameinscopeslist(std::u16string(scope->name.text)));
    messageMgr::seeAlso(known->second->info->_getCursor());
    return;
  }
  // The list keeps the order of the directives, which the map cannot give.
  list.push_back(entry);
}

} // namespace

void eCompilationUnit::addExportClassesWithCheck(const eScopeExpr* scope) {
  addWithCheck(exportclasses_db_, exportclassesbykey_, scope, [](const eScopeExpr* s) { return s; });
}

void eCompilationUnit::addExternallyClassesWithCheck(externalScope scope) {
  addWithCheck(externallyclasses_db_, externallyclassesbykey_, scope,
               [](const externalScope& s) { return s.scope; });
}

// --- Queries -----------------------------------------------------------------------------------------

void eCompilationUnit::_getInterfaceDefinition_nd(eYield<eInterfaceDefinition*> yield) const {
  // A hidden scope answers true, which means go on, without reaching the caller. The walk stops
  // early only when the caller's yield returns false.
  interface_db_.walk([&](eInterfaceDefinition* s) { return !s->isVisible() || yield(s); });
}

void eCompilationUnit::_getNamedInterfaceDefinition_nd(eSymbol name,
                                                       eYield<eInterfaceDefinition*> yield) const {
  const auto found = interfacebyname_.find(name);
  if (found == interfacebyname_.end()) return;
  // The vector is iterated directly, so a yield must not add or remove an interface of this same
  // name: that would invalidate the iterators.
  for (eInterfaceDefinition* interface : found->second) {
    if (interface->isVisible() && !yield(interface)) return;
  }
}

void eCompilationUnit::_getClassDeclaration_nd(eYield<eClassDeclaration*> yield) const {
  class_db_.walk([&](eClassDeclaration* s) { return !s->isVisible() || yield(s); });
}

void eCompilationUnit::_getNamedClassDeclaration_nd(eSymbol name, eYield<eClassDeclaration*> yield) const {
  const auto found = classbyname_.find(name);
  if (found == classbyname_.end()) return;
  // As with interfaces, a yield must not add or remove a class declaration of this name while the
  // loop runs.
  for (eClassDeclaration* declaration : found->second) {
    if (declaration->isVisible() && !yield(declaration)) return;
  }
}

eClassDeclaration* eCompilationUnit::_getGlobalClassDeclaration() const {
  // Raised before the file's global class is added, and again once finish_compile1Source has
  // dropped it.
  if (!globalclass_) raiseFieldHasNoValue("globalclass_fv", classNameText);
  return globalclass_;
}

eClassDeclaration* eCompilationUnit::_getBuiltinClassDeclaration() const {
  if (!builtinclass_) raiseFieldHasNoValue("builtinclass_fv", classNameText);
  return builtinclass_;
}

eInterfaceDefinition* eCompilationUnit::_getObjectInterfaceDefinition() const {
  if (!objectinterface_) raiseFieldHasNoValue("objectinterface_fv", classNameText);
  return objectinterface_;
}

// Walks by index and reads the size anew at each step, so no iterator is held across a yield.
// While the unit is narrowed, it yields just the one implementation.
void eCompilationUnit::_getClassImplementation_nd(eYield<eClassImplementation*> yield) const {
  for (std::size_t i = 0; i < implementation_db_.size(); ++i) {
    if (!yield(implementation_db_[i])) return;
  }
}

// The last one added comes first, the same order that actualizeImplementationsTable gives the
// running list.
void eCompilationUnit::_getDelayedClassImplementation_nd(eYield<eClassImplementation*> yield) const {
  for (auto it = delayedimplementation_.rbegin(); it != delayedimplementation_.rend(); ++it) {
    if (!yield(*it)) return;
  }
}

void eCompilationUnit::_getNamedDelayedClassImplementation_nd(eSymbol name,
                                                              eYield<eClassImplementation*> yield) const {
  const auto found = delayedbyname_.find(name);
  if (found == delayedbyname_.end()) return;
  for (auto it = found->second.rbegin(); it != found->second.rend(); ++it) {
    if (!yield(*it)) return;
  }
}

void eCompilationUnit::_getScope_nd(eYield<eScope*> yield) const {
  // The walks return nothing, so `going` carries the caller's stop out of one walk and keeps the
  // next from starting. It stays true when a walk is empty.
  bool going = true;
  _getInterfaceDefinition_nd([&](eInterfaceDefinition* s) { return going = yield(s); });
  if (going) _getClassDeclaration_nd([&](eClassDeclaration* s) { return going = yield(s); });
  if (going) _getClassImplementation_nd([&](eClassImplementation* s) { return going = yield(s); });
}

void eCompilationUnit::_getInterfaceDefinitionNew_nd(eYield<eInterfaceDefinition*> yield) const {
  _getInterfaceDefinition_nd([&](eInterfaceDefinition* s) {
    // Scopes in any state but rs_noprocessed, such as those taken over from an earlier file, are
    // skipped and the walk goes on.
    return s->getRecyclingState() != recyclingState::rs_noprocessed || yield(s);
  });
}

void eCompilationUnit::_getClassDeclarationNew_nd(eYield<eClassDeclaration*> yield) const {
  _getClassDeclaration_nd([&](eClassDeclaration* s) {
    return s->getRecyclingState() != recyclingState::rs_noprocessed || yield(s);
  });
}

void eCompilationUnit::_getScopeNew_nd(eYield<eScope*> yield) const {
  _getScope_nd(
      [&](eScope* s) { return s->getRecyclingState() != recyclingState::rs_noprocessed || yield(s); });
}

void eCompilationUnit::_getPassScope_nd(bool implementationsRun, eYield<eScope*> yield) const {
  if (implementationsRun) {
    // The wrapper turns the implementation pointer into the scope pointer that `yield` takes.
    // Narrowing applies here, so a pass then works on one implementation only.
    _getClassImplementation_nd([&](eClassImplementation* s) { return yield(s); });
  } else {
    _getScopeNew_nd(yield);
  }
}

void eCompilationUnit::_getNamespace_nd(eYield<namespacePath> yield) const {
  for (const auto& path : namespace_db_) {
    if (!yield(path)) return;
  }
}

// Hashes `prefix` followed by `next` as addNamespace did and then compares the candidates. With
// a\b\c declared, prefix `a` and next `b` find the part of length 2 and give the position of `b`.
// An empty prefix looks for a namespace that begins with `next`.
std::optional<cursor> eCompilationUnit::_namespaceContinuing(const namespacePath& prefix,
                                                             eSymbol next) const {
  std::size_t hash = 0;
  for (const eNamespaceName* part : prefix) hash = extendPartHash(hash, part->name.symbol);
  hash = extendPartHash(hash, next);
  const auto found = namespaceparts_.find(hash);
  if (found == namespaceparts_.end()) return std::nullopt;
  const std::uint32_t length = prefix.size() + 1;
  for (const namespacePart& part : found->second) {
    // Different parts can share a hash, so the length and the last symbol are tested first and the
    // remaining components after them. The length test also keeps the index within the path.
    if (part.length != length || part.path[length - 1]->name.symbol != next) continue;
    bool same = true;
    for (std::uint32_t i = 0; same && i < prefix.size(); ++i)
      same = part.path[i]->name.symbol == prefix[i]->name.symbol;
    // Parts under one hash stand in order of declaration, so the first match is the earliest
    // declared.
    if (same) return part.path[length - 1]->position;
  }
  return std::nullopt;
}

void eCompilationUnit::_getExportClasses_nd(eYield<const eScopeExpr*> yield) const {
  for (const eScopeExpr* scope : exportclasses_db_) {
    if (!yield(scope)) return;
  }
}

void eCompilationUnit::_getExternallyClasses_nd(eYield<const externalScope&> yield) const {
  for (const externalScope& scope : externallyclasses_db_) {
    if (!yield(scope)) return;
  }
}

// Needs the global class declaration even when the answer is already known, because that is
// fetched first. A failed search is not remembered, so a goal declared later is still found.
eMemberInfo* eCompilationUnit::_tryGetGoalInfo() {
  eClassDeclaration* global = _getGlobalClassDeclaration();
  if (goalpredicateinfo_) return goalpredicateinfo_;
  eScope::lookUpIdent goal;
  goal.name = runtime::InsertSymbol(u"_RAVAVE_Goal");
  goal.kind = eScope::lookUpKind::nodomainAny();
  const eList<eMemberDeclaration> found = global->_lookUp_inScopeOnly(goal);
  if (found.size() != 1 || !is<eMemberDeclaration::predicate>(found[0])) return nullptr;
  // Kept until finish_compile1Source resets it, since it belongs to that file's global class.
  goalpredicateinfo_ = found[0]->info;
  return goalpredicateinfo_;
}

// Searches from the most recently delayed one backwards, then through the running list. While
// narrowed, that second list holds a single implementation, so the others are not found.
eClassImplementation* eCompilationUnit::_isClassImplementation_maybeDelayed(eScope* scope) const {
  for (auto it = delayedimplementation_.rbegin(); it != delayedimplementation_.rend(); ++it) {
    if (isHomonymous(*it, scope)) return *it;
  }
  for (eClassImplementation* implementation : implementation_db_) {
    if (isHomonymous(implementation, scope)) return implementation;
  }
  return nullptr;
}

// --- Clause families ---------------------------------------------------------------------------------

void eCompilationUnit::rewriteClauseFamily(eClassImplementation::clauseFamilyRewrite rewrite, void* context) {
  for (std::size_t i = 0; i < implementation_db_.size(); ++i)
    implementation_db_[i]->rewriteClauseFamily(rewrite, context);
}

void eCompilationUnit::getClauseFamily_nd(eYield<eClassImplementation*, eClauseFamily> yield) const {
  for (eClassImplementation* implementation : implementation_db_) {
    // The inner walk does not tell whether it ran out or was stopped; `going` does, and without it
    // a stop would end only this implementation's families and carry on with the next one's.
    bool going = true;
    implementation->_getClauseFamily_nd(
        [&](eClauseFamily family) { return going = yield(implementation, family); });
    if (!going) return;
  }
}

void eCompilationUnit::getClause_nd(eYield<eClassImplementation*, const eClause*> yield) const {
  for (eClassImplementation* implementation : implementation_db_) {
    bool going = true;
    implementation->_getClause_nd(
        [&](const eClause* clause) { return going = yield(implementation, clause); });
    if (!going) return;
  }
}

// --- One implementation at a time ----------------------------------------------------------------------

std::size_t eCompilationUnit::implementationCount() const {
  // A non-empty `narrowedFrom_` is the sign that the unit is narrowed, and then it holds the full
  // list.
  return narrowedFrom_.empty() ? implementation_db_.size() : narrowedFrom_.size();
}

void eCompilationUnit::narrowImplementationsTo(std::size_t index) {
  // The full list is moved aside only the first time, so one can go from one implementation to the
  // next without widening. With three implementations, narrowing to 0 and then to 2 leaves the
  // third visible, while implementationCount stays 3.
  if (narrowedFrom_.empty()) narrowedFrom_ = std::move(implementation_db_);
  // `index` counts in the full list, not in the narrowed one, and must be below
  // implementationCount; `at` throws otherwise.
  implementation_db_.assign(1, narrowedFrom_.at(index));
}

eClassImplementation* eCompilationUnit::implementationAt(std::size_t index) const {
  return narrowedFrom_.empty() ? implementation_db_.at(index) : narrowedFrom_.at(index);
}

void eCompilationUnit::widenImplementations() {
  if (narrowedFrom_.empty()) return;
  implementation_db_ = std::move(narrowedFrom_);
  // A moved-from vector is not guaranteed to be empty, and emptiness is what marks the unit as not
  // narrowed.
  narrowedFrom_.clear();
}

// --- Life cycle ----------------------------------------------------------------------------------------

void eCompilationUnit::actualizeImplementationsTable() {
  // Appends in reverse: A, B, C added in that order run as C, B, A, behind whatever the list
  // already holds.
  implementation_db_.insert(implementation_db_.end(), delayedimplementation_.rbegin(),
                            delayedimplementation_.rend());
  delayedimplementation_.clear();
  delayedbyname_.clear();
}

// Does not touch `globalclass_` or `builtinclass_`; finish_compile1Source clears those itself when
// it removes what they point to.
void eCompilationUnit::removeClassDeclaration(eClassDeclaration* declaration) {
  scopes_.remove(declaration->name(), declaration);
  if (!class_db_.remove(declaration))
    messageMgr::internalErrorf(cursor_, u"%s: Class '%s/%d' declaration not found", u"removeClassDeclaration",
                               std::u16string(declaration->name()), declaration->arity());
  eraseFromMap(classbyname_, declaration->name(), declaration);
}

void eCompilationUnit::removeInterfaceDefinition(eInterfaceDefinition* interface) {
  scopes_.remove(interface->name(), interface);
  if (!interface_db_.remove(interface))
    messageMgr::internalErrorf(cursor_, u"%s: Interface '%s/%d' definition not found",
                               u"removeInterfaceDefinition", std::u16string(interface->name()),
                               interface->arity());
  eraseFromMap(interfacebyname_, interface->name(), interface);
}

// The declarations made in the file region (visible until the file's end) go with the file:
// nothing of the unit may refer to them in the next one.
eCompilationUnit::fileDeclarations eCompilationUnit::declarationsOfTheFile() const {
  // Only visible scopes are walked, so this has to run before the scopes' own end-of-file steps,
  // which may hide them.
  fileDeclarations own;
  _getInterfaceDefinition_nd([&](eInterfaceDefinition* s) {
    if (!s->outlivesSourceFile()) own.interfaces.push_back(s);
    return true;
  });
  _getClassDeclaration_nd([&](eClassDeclaration* s) {
    // The global class is left out because finish_compile1Source removes it separately; listed
    // here as well, it would be removed twice and the second time reported as not found.
    if (s != globalclass_ && !s->outlivesSourceFile()) own.classes.push_back(s);
    return true;
  });
  return own;
}

void eCompilationUnit::removeDeclarations(const fileDeclarations& own) {
  for (eInterfaceDefinition* interface : own.interfaces) removeInterfaceDefinition(interface);
  for (eClassDeclaration* declaration : own.classes) removeClassDeclaration(declaration);
}

void eCompilationUnit::finish_compile1Source() {
  // While the file's members still live: a generation that ended without its clean-up leaves none
  // listed with a symbol.
  forgetObjectFileSymbols();
  // All lists of implementations go, the narrowed one included, so a file that ended while
  // narrowed does not leave the next one narrowed.
  implementation_db_.clear();
  narrowedFrom_.clear();
  delayedimplementation_.clear();
  delayedbyname_.clear();
  goalpredicateinfo_ = nullptr;
  const fileDeclarations own = declarationsOfTheFile();
  // The walks go by index: a scope's own end-of-file step never adds scopes, but the lists must
  // not be iterated through invalidated iterators if it did.
  _getInterfaceDefinition_nd([](eInterfaceDefinition* s) { return s->finish_compile1Source(), true; });
  _getClassDeclaration_nd([](eClassDeclaration* s) { return s->finish_compile1Source(), true; });
  removeDeclarations(own);
  exportclasses_db_.clear();
  externallyclasses_db_.clear();
  exportclassesbykey_.clear();
  externallyclassesbykey_.clear();
  // The pointer is cleared and the declaration taken out of all indexes, so the next file has no
  // global class until it adds one.
  if (globalclass_) {
    eClassDeclaration* global = globalclass_;
    globalclass_ = nullptr;
    removeClassDeclaration(global);
  }
  if (builtinclass_) {
    // A built-in class that was processed without errors stays registered and is made visible for
    // the next file. In any other state it is removed and the pointer cleared, so
    // _tryGetBuiltinClassDeclaration gives null until another is added.
    if (builtinclass_->getRecyclingState() == recyclingState::rs_processedok) {
      builtinclass_->isVisible(true);
    } else {
      eClassDeclaration* builtin = builtinclass_;
      builtinclass_ = nullptr;
      removeClassDeclaration(builtin);
    }
  }
  // No longer rs_noprocessed, so the walks over new scopes pass over it from here on.
  if (objectinterface_) objectinterface_->setRecyclingState(recyclingState::rs_processedok);
  // What stays visible (a good built-in class) is walked in the next file; the hidden scopes
  // only when it takes them over.
  interface_db_.startNextFile([](eInterfaceDefinition* s) { return s->isVisible(); });
  class_db_.startNextFile([](eClassDeclaration* s) { return s->isVisible(); });
}

void eCompilationUnit::refreshRecycledScope(eScope* scope) {
  // A visible scope is already part of this file. Going on would take it over again and add its
  // domain to the global class a second time.
  if (scope->isVisible()) return;
  scope->isVisible(true);
  eInterfaceDefinition* interface = scope->_isInterfaceDefinition();
  if (eClassDeclaration* declaration = scope->_isClassDeclaration()) class_db_.takeOver(declaration);
  if (!interface) return;
  interface_db_.takeOver(interface);
  const eMemberDeclaration* domain = interface->_tryGetInterfaceDomain();
  if (!domain) return;
  // Needed only for an interface that has a domain; the current file's global class must be set by
  // then.
  eClassDeclaration* global = _getGlobalClassDeclaration();
  // The domain now belongs to this file's global class declaration.
  if (domainHooks().adopt) domainHooks().adopt(domain, global);
  global->addDomain(domain);
}

void eCompilationUnit::refreshRecycledScope(recyclableScope* scope) {
  // The cast is unchecked, so the argument must really be an eScope, as those handed out by the
  // two lists at the end are.
  refreshRecycledScope(static_cast<eScope*>(scope));
}

void eCompilationUnit::ensureSetOfProcessedScopeDeclarationIsFull() {
  std::unordered_set<eScope*> handled; // membership only: no order reaches output
  // An explicit stack of the scopes being checked with their dependencies, so that a long chain
  // of taken-over scopes does not use the machine stack.
  struct frame {
    // Each dependency with the place of the reference to it, where an error is reported if it is
    // missing.
    std::vector<std::pair<eScope*, cursor>> dependencies;
    // The index of the next dependency to look at; the frame is done when it reaches the size.
    std::size_t next = 0;
  };
  std::vector<frame> stack;
  const auto enter = [&](eScope* scope) {
    if (handled.contains(scope) || scope->isEmbeddedScopeOrPredefinedObjectInterface()) return;
    // Marked before its dependencies are followed, so scopes that depend on each other in a circle
    // do not loop.
    handled.insert(scope);
    frame f;
    scope->getDependencyFromScope_nd([&](eScope* dependency, const cursor& at) {
      f.dependencies.emplace_back(dependency, at);
      return true;
    });
    stack.push_back(std::move(f));
  };
  const auto check = [&](eScope* scope) {
    enter(scope);
    while (!stack.empty()) {
      frame& top = stack.back();
      if (top.next == top.dependencies.size()) {
        stack.pop_back();
        continue;
      }
      // Copied out of the frame on purpose: `enter` may push onto the stack, and the growing
      // vector would leave `top` dangling.
      const auto [dependency, at] = top.dependencies[top.next++];
      if (dependency->isEmbeddedScopeOrPredefinedObjectInterface()) continue;
      if (!dependency->isClass() && !dependency->isInterface()) continue;
      if (dependency->isVisible()) {
        // If A needs B and B needs a hidden C, B gets a frame of its own and the error for C
        // appears at B's reference to it.
        enter(dependency);
      } else {
        // The missing scope is not marked as handled, so every reference to it that is reached
        // gets its own error.
        messageMgr::errorAndContinue(
            at, message::scopenotfound(dependency->isInterface() ? u"interface" : u"class",
                                       dependency->_message()));
      }
    }
  };
  const auto checkTakenOver = [&](eScope* scope) {
    // Scopes new in this file do not start a check, but one that a taken-over scope depends on is
    // still followed.
    if (scope->getRecyclingState() != recyclingState::rs_noprocessed) check(scope);
    return true;
  };
  _getInterfaceDefinition_nd([&](eInterfaceDefinition* s) { return checkTakenOver(s); });
  _getClassDeclaration_nd([&](eClassDeclaration* s) { return checkTakenOver(s); });
}

bool eCompilationUnit::visibleErroneousScopesArePresent() {
  bool present = false;
  const auto test = [&](eScope* scope) {
    present = scope->getRecyclingState() == recyclingState::rs_processedmaybewitherrors;
    // Stops at the first such scope, so a later good one cannot overwrite the result.
    return !present;
  };
  _getInterfaceDefinition_nd([&](eInterfaceDefinition* s) { return test(s); });
  if (!present) _getClassDeclaration_nd([&](eClassDeclaration* s) { return test(s); });
  return present;
}

// --- The compiled-file list's view ---------------------------------------------------------------------

std::vector<recyclableScope*> eCompilationUnit::_getInterfaceDefinitionNew_nd() {
  std::vector<recyclableScope*> scopes;
  _getInterfaceDefinitionNew_nd([&](eInterfaceDefinition* s) {
    scopes.push_back(s);
    return true;
  });
  return scopes;
}

std::vector<recyclableScope*> eCompilationUnit::_getClassDeclarationNew_nd() {
  std::vector<recyclableScope*> scopes;
  _getClassDeclarationNew_nd([&](eClassDeclaration* s) {
    scopes.push_back(s);
    return true;
  });
  return scopes;
}

} // namespace cvx::compiler::eTree
