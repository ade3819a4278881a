// Building and reading indexed method stores.
#include "cvxc/eTree/Scope/indexedMethodStore.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/eScopeClasses.h"

namespace cvx::compiler::eTree {

// Numbers the methods of interfaces so that each original predicate has one index. The method list
// and the map from original to index grow together, which keeps an index equal to the method's
// position in the list. A store takes over the methods of the supported interfaces before the
// interface's own, so their stores have to exist first: _create walks the supports graph for that,
// and _createFromInterfaceList calls makeIndexesAll on each interface.
indexedMethodStore::indexedMethodStore(std::pmr::memory_resource* memory)
    : methods_(memory), byOriginal_(memory) {}

void indexedMethodStore::index(ePredicateInfo* method) {
  const auto next = static_cast<vTableIndex>(methods_.size());
  // The first method with a given original keeps the index and later ones are dropped: originals
  // A, B, A, C get 0, 1, nothing new, and 2.
  if (byOriginal_.emplace(method->originalPredicateInfo(), next).second) methods_.push_back(method);
}

void indexedMethodStore::reserve(std::size_t count) {
  methods_.reserve(count);
  byOriginal_.reserve(count);
}

void indexedMethodStore::indexAllOf(const indexedMethodStore& other) {
  for (ePredicateInfo* method : other.methods_) index(method);
}

namespace {

// Visits the interfaces the interface supports, in their order.
template <class Visit> void forEachSupported(eInterfaceDefinitionScope* interface, Visit visit) {
  interface->support()._getSupportedInterface_nd([&](const eScopeExpr* e) {
    eScope* s = e->info->_tryGetScope();
    // Scope expressions that are not resolved yet, or denote no interface definition, are passed
    // over; returning true keeps the enumeration going.
    if (auto* d = s ? dynamic_cast<eInterfaceDefinitionScope*>(s->_isInterfaceDefinition()) : nullptr)
      visit(d);
    return true;
  });
}

} // namespace

template <class Supported>
void indexedMethodStore::makeStore(eInterfaceDefinitionScope* interface, Supported supportedOf) {
  // The store is kept by the interface, so it is made in the region that holds the interface and
  // not in whichever region is current for the caller.
  regionGuard guard(interface->holderRegion());
  auto* store = currentRegion().make<indexedMethodStore>(interface->support().memory());
  // An upper bound for the reservation: a method reached through two supported interfaces is
  // counted twice but indexed once.
  std::size_t count = interface->orderedPredicateCount();
  supportedOf([&](eInterfaceDefinitionScope* s) {
    if (const indexedMethodStore* supported = s->_tryGetIndexedMethodStore()) count += supported->size();
  });
  store->reserve(count);
  // Supported methods go in first, so the first supported store keeps its numbering: if it has
  // three methods they stay 0 to 2, and new ones follow from 3.
  supportedOf([&](eInterfaceDefinitionScope* s) {
    if (const indexedMethodStore* supported = s->_tryGetIndexedMethodStore()) store->indexAllOf(*supported);
  });
  interface->_getOrderedPredicate_nd([&](ePredicateInfo* p) {
    store->index(p);
    return true;
  });
  interface->setIndexedMethodStore(store);
}

indexedMethodStore* indexedMethodStore::_create(eInterfaceDefinitionScope* interface) {
  // accelerate an interface whose supported interfaces have their stores already (most have):
  // no walk is needed
  bool ready = true;
  // An interface that supports none leaves `ready` true and also takes the short way.
  forEachSupported(interface,
                   [&](eInterfaceDefinitionScope* s) { ready = ready && s->_tryGetIndexedMethodStore(); });
  if (ready) {
    makeStore(interface, [&](auto visit) { forEachSupported(interface, visit); });
    return interface->_tryGetIndexedMethodStore();
  }
  // Post-order over the supports graph with an explicit stack: an interface's store is made once
  // the stores of all the interfaces it supports exist.
  struct frame {
    eInterfaceDefinitionScope* interface;
    std::vector<eInterfaceDefinitionScope*> supported;
    std::size_t next = 0;
  };
  std::vector<frame> stack;
  // Holds the interfaces now on the stack. Without it, interfaces that support each other in a
  // circle would be pushed without end.
  std::unordered_map<eInterfaceDefinitionScope*, bool> inProgress;
  const auto push = [&](eInterfaceDefinitionScope* i) {
    frame f{i, {}};
    forEachSupported(i, [&](eInterfaceDefinitionScope* d) { f.supported.push_back(d); });
    inProgress[i] = true;
    stack.push_back(std::move(f));
  };
  push(interface);
  while (!stack.empty()) {
    frame& top = stack.back();
    if (top.next < top.supported.size()) {
      // `next` advances before the push, and `top` is not used after it, because growing the
      // vector may move the frames. If A supports B and B supports C, the stack grows to A, B, C
      // and the stores are made for C, B, A.
      eInterfaceDefinitionScope* s = top.supported[top.next++];
      if (!s->_tryGetIndexedMethodStore() && !inProgress.contains(s)) push(s);
      continue;
    }
    eInterfaceDefinitionScope* i = top.interface;
    makeStore(i, [&](auto visit) {
      for (eInterfaceDefinitionScope* s : top.supported) visit(s);
    });
    // By now the interface has its store, and that keeps it from being pushed again when another
    // one supports it.
    inProgress.erase(i);
    stack.pop_back();
  }
  return interface->_tryGetIndexedMethodStore();
}

indexedMethodStore*
indexedMethodStore::_createFromInterfaceList(std::span<eInterfaceDefinitionScope* const> interfaces,
                                             std::pmr::memory_resource* memory) {
  // This store goes into the caller's current region and is set on no interface; the caller gets
  // the only pointer to it.
  auto* store = currentRegion().make<indexedMethodStore>(memory);
  std::size_t count = 0;
  for (eInterfaceDefinitionScope* i : interfaces) {
    // Has to come before the size is read, since the store is dereferenced without a test both
    // here and in the loop below.
    i->makeIndexesAll();
    count += i->_tryGetIndexedMethodStore()->size();
  }
  store->reserve(count);
  for (eInterfaceDefinitionScope* i : interfaces) store->indexAllOf(*i->_tryGetIndexedMethodStore());
  return store;
}

std::optional<indexedMethodStore::vTableIndex>
indexedMethodStore::_tryGetIndexByMethod(ePredicateInfo* method) const {
  // The search goes by the original predicate, so a copy of a method finds the index given to
  // whichever copy was entered first.
  const auto found = byOriginal_.find(method->originalPredicateInfo());
  if (found == byOriginal_.end()) return std::nullopt;
  return found->second;
}

indexedMethodStore::vTableIndex indexedMethodStore::_getIndexByMethod(ePredicateInfo* method) const {
  if (const auto index = _tryGetIndexByMethod(method)) return *index;
  eScope* scope = method->getOwnScope();
  messageMgr::internalError(method->_getCursor(), u"No VTBL index for method '",
                            (scope ? scope->_message() + u"::" : std::u16string()) +
                                std::u16string(method->originalName()) + u"/" +
                                std::u16string(1, char16_t(u'0' + method->getArity() % 10)),
                            u"'");
}

void indexedMethodStore::_getIndexedMethod_nd(eYield<ePredicateInfo*> yield) const {
  for (ePredicateInfo* method : methods_) {
    // A false from the visitor ends the walk early; methods come in index order.
    if (!yield(method)) return;
  }
}

void indexedMethodStore::getIndexAndMethod_nd(eYield<vTableIndex, ePredicateInfo*> yield) const {
  for (std::size_t i = 0; i < methods_.size(); ++i) {
    if (!yield(static_cast<vTableIndex>(i), methods_[i])) return;
  }
}

void indexedMethodStore::finish_compile1Source() {
  for (ePredicateInfo* method : methods_) method->finish_compile1Source();
}

} // namespace cvx::compiler::eTree
