// The undo source of tentative decisions (type analysis and member choice): listeners are
// registered once each, may remove themselves (or others) while the source sends, and sending
// calls every listener registered when it starts exactly once, in registration order.
// A listener is an operation and the object it works on; two listeners are equal when both are.
// A source made for good is one that nobody sends: what is registered with it stays, so it keeps
// no listener at all.
#pragma once

#include "cvxc/eTree/Scope/smallVector.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace cvx::compiler::eTree {

class eUndoSource {
public:
  using operation = void (*)(void* object, eUndoSource& source);
  struct listener {
    operation action;
    void* object;
    friend bool operator==(const listener&, const listener&) = default;
  };

  eUndoSource();
  struct forGoodTag {};
  static constexpr forGoodTag forGood{};
  // A source that is never sent: the changes made under it stay, and registering costs nothing.
  explicit eUndoSource(forGoodTag);
  // A copy is another source: it takes the listeners but an identity of its own.
  eUndoSource(const eUndoSource& other);
  eUndoSource& operator=(const eUndoSource& other);
  ~eUndoSource();

  // A number no other source of the run has, also none built later where this one stood: what
  // keeps a record of "saved for this source" from being taken for a later source's.
  std::uint64_t identity() const { return identity_; }
  // Made for good: it keeps no listener, and whoever would save state for its undo need not.
  bool isForGood() const { return forGood_; }

  // Appends the listener unless an equal one is registered (none for a source made for good).
  void addActionListener(const listener& l);
  // Removes the first registered listener equal to it; nothing when there is none.
  void removeActionListener(const listener& l);
  bool hasActionListener() const;
  // Undoes: calls each listener registered at this moment once, in order.
  void sendAction();
  // Hands every listener over to the target (appended in order, equal ones once) and keeps none:
  // a trial that succeeded under a private source becomes part of its caller's source.
  void transferTo(eUndoSource& target);

private:
  struct entry {
    listener l;
    bool removed;
  };
  struct listenerHash;
  struct listenerIndex;
  static std::uint64_t newIdentity();
  bool isRegistered(const listener& l) const;

  // Most sources are short-lived trials with a few listeners: those are kept inside the source,
  // so making and dropping a trial allocates nothing.
  smallVector<entry, 4> listeners_;
  // The listeners registered and not removed, once there are many: a source that collects the
  // bindings of a whole analysis would otherwise scan its list for every listener it is given.
  std::unique_ptr<listenerIndex> index_;
  std::size_t sending_ = 0; // nesting depth of sendAction
  bool forGood_ = false;
  std::uint64_t identity_ = newIdentity();
};

} // namespace cvx::compiler::eTree
