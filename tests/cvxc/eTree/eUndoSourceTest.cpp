// The undo source: an equal listener is registered once, every listener registered when a send
// starts is called once and in order (also one that removes itself or is removed meanwhile), one
// added while sending waits for the next send, and a listener that raises leaves the source as
// if the send had ended.
#include "cvxc/eTree/eUndoSource.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

// A listener that records its name and then does what the test asks of it.
struct probe {
  std::string* calls;
  char name;
  std::function<void(eUndoSource&)> then = [](eUndoSource&) {};

  eUndoSource::listener listener() { return {&probe::run, this}; }
  static void run(void* object, eUndoSource& source) {
    auto* self = static_cast<probe*>(object);
    *self->calls += self->name;
    self->then(source);
  }
};

TEST(undoSource, EqualListenersAreRegisteredOnce) {
  std::string calls;
  probe a{&calls, 'a'}, b{&calls, 'b'};
  eUndoSource source;
  source.addActionListener(a.listener());
  source.addActionListener(b.listener());
  source.addActionListener(a.listener());
  source.sendAction();
  EXPECT_EQ(calls, "ab");
  source.removeActionListener(a.listener());
  source.removeActionListener(a.listener()); // nothing left to remove
  calls.clear();
  source.sendAction();
  EXPECT_EQ(calls, "b");
}

TEST(undoSource, ListenersRemovedWhileSendingAreCalledOnceAndThenGone) {
  std::string calls;
  probe a{&calls, 'a'}, b{&calls, 'b'}, c{&calls, 'c'};
  eUndoSource source;
  a.then = [&](eUndoSource& s) { s.removeActionListener(a.listener()); };
  b.then = [&](eUndoSource& s) { s.removeActionListener(c.listener()); }; // c's turn is still to come
  source.addActionListener(a.listener());
  source.addActionListener(b.listener());
  source.addActionListener(c.listener());
  source.sendAction();
  EXPECT_EQ(calls, "abc");
  EXPECT_TRUE(source.hasActionListener()); // b stays
  calls.clear();
  source.sendAction();
  EXPECT_EQ(calls, "b");
}

TEST(undoSource, AListenerAddedWhileSendingWaitsForTheNextSend) {
  std::string calls;
  probe a{&calls, 'a'}, late{&calls, 'z'};
  eUndoSource source;
  a.then = [&](eUndoSource& s) { s.addActionListener(late.listener()); };
  source.addActionListener(a.listener());
  source.sendAction();
  EXPECT_EQ(calls, "a");
  calls.clear();
  source.sendAction();
  EXPECT_EQ(calls, "az");
}

// Past the few listeners a source keeps inside itself the list moves to the heap, also in the
// middle of a send; order, removal and copies must not notice.
TEST(undoSource, ManyListenersKeepTheirOrderWhenTheListMoves) {
  std::string calls;
  probe a{&calls, 'a'}, b{&calls, 'b'}, c{&calls, 'c'}, d{&calls, 'd'}, e{&calls, 'e'}, f{&calls, 'f'};
  eUndoSource source;
  b.then = [&](eUndoSource& s) {
    s.addActionListener(e.listener()); // the fifth: the list moves while b runs
    s.addActionListener(f.listener());
    s.removeActionListener(c.listener()); // still called in this send
  };
  for (probe* p : {&a, &b, &c, &d}) source.addActionListener(p->listener());
  source.sendAction();
  EXPECT_EQ(calls, "abcd");
  b.then = [](eUndoSource&) {};
  source.removeActionListener(a.listener());
  eUndoSource copy = source;
  calls.clear();
  source.sendAction();
  EXPECT_EQ(calls, "bdef");
  calls.clear();
  copy.sendAction();
  EXPECT_EQ(calls, "bdef");
  eUndoSource target;
  target.addActionListener(f.listener());
  source.transferTo(target);
  EXPECT_FALSE(source.hasActionListener());
  calls.clear();
  target.sendAction();
  EXPECT_EQ(calls, "fbde");
}

// A source with many listeners (a whole analysis's bindings) answers "registered already" from an
// index: it must agree with the list through duplicates, removals while sending, re-registration,
// copies and hand-overs.
TEST(undoSource, ManyListenersAreRegisteredOnceEachThroughRemovalsCopiesAndHandOvers) {
  std::string calls;
  std::vector<probe> probes;
  for (char name = 'A'; name <= 'z'; ++name) probes.push_back(probe{&calls, name});
  const std::string all = "ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz";
  eUndoSource source;
  for (int round = 0; round < 2; ++round)
    for (probe& p : probes) source.addActionListener(p.listener());
  source.sendAction();
  EXPECT_EQ(calls, all);

  // While sending, 'B' removes 'A' (already called) and 'C' (still to come) and registers 'A'
  // again, which waits for the next send; 'C' registered again after its removal is called once.
  probe& a = probes[0];
  probe& b = probes[1];
  probe& c = probes[2];
  b.then = [&](eUndoSource& s) {
    s.removeActionListener(a.listener());
    s.removeActionListener(c.listener());
    s.addActionListener(a.listener());
    s.addActionListener(a.listener());
  };
  calls.clear();
  source.sendAction();
  EXPECT_EQ(calls, all);
  b.then = [](eUndoSource&) {};
  calls.clear();
  source.sendAction();
  EXPECT_EQ(calls, all.substr(1, 1) + all.substr(3) + "A");
  source.addActionListener(c.listener());
  source.addActionListener(c.listener());
  calls.clear();
  source.sendAction();
  EXPECT_EQ(calls, all.substr(1, 1) + all.substr(3) + "AC");

  // A copy keeps its own index; the hand-over adds only what the target lacks.
  eUndoSource copy = source;
  copy.removeActionListener(c.listener());
  copy.addActionListener(c.listener());
  eUndoSource target;
  target.addActionListener(probes.back().listener());
  copy.transferTo(target);
  EXPECT_FALSE(copy.hasActionListener());
  copy.addActionListener(a.listener());
  calls.clear();
  copy.sendAction();
  EXPECT_EQ(calls, "A");
  calls.clear();
  target.sendAction();
  EXPECT_EQ(calls, "z" + all.substr(1, 1) + all.substr(3, all.size() - 4) + "AC");
  calls.clear();
  source.sendAction();
  EXPECT_EQ(calls, all.substr(1, 1) + all.substr(3) + "AC");
}

// A source made for good is never sent: it keeps nothing, neither listeners given to it nor those
// a trial hands over, and the trial is left empty as after any hand-over.
TEST(undoSource, ASourceMadeForGoodKeepsNoListener) {
  std::string calls;
  probe a{&calls, 'a'}, b{&calls, 'b'};
  eUndoSource forGood(eUndoSource::forGood);
  forGood.addActionListener(a.listener());
  EXPECT_FALSE(forGood.hasActionListener());
  eUndoSource trial;
  trial.addActionListener(b.listener());
  trial.transferTo(forGood);
  EXPECT_FALSE(trial.hasActionListener());
  EXPECT_FALSE(forGood.hasActionListener());
  eUndoSource copy = forGood;
  copy.addActionListener(a.listener());
  EXPECT_FALSE(copy.hasActionListener());
  trial.sendAction();
  EXPECT_EQ(calls, "");
}

TEST(undoSource, ARaisingListenerLeavesNoRemovedListenerBehind) {
  std::string calls;
  probe a{&calls, 'a'}, b{&calls, 'b'};
  eUndoSource source;
  bool raise = true;
  a.then = [&](eUndoSource& s) { s.removeActionListener(a.listener()); };
  b.then = [&](eUndoSource&) {
    if (raise) throw std::runtime_error("stop");
  };
  source.addActionListener(a.listener());
  source.addActionListener(b.listener());
  EXPECT_THROW(source.sendAction(), std::runtime_error);
  EXPECT_EQ(calls, "ab");
  // a removed itself: the next send calls b alone, and a registered again is called once.
  raise = false;
  calls.clear();
  source.sendAction();
  EXPECT_EQ(calls, "b");
  a.then = [](eUndoSource&) {};
  source.addActionListener(a.listener());
  calls.clear();
  source.sendAction();
  EXPECT_EQ(calls, "ba");
  // Removal after the failed send takes effect at once.
  source.removeActionListener(b.listener());
  calls.clear();
  source.sendAction();
  EXPECT_EQ(calls, "a");
}

} // namespace
} // namespace cvx::compiler::eTree::testing
