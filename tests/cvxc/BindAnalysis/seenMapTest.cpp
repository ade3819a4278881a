// The seen map of binding states: the merge rule for one variable, and the map operations as
// persistent values.
#include "bindingStateText.h"
#include "cvxc/BindAnalysis/bindAnalysisSeenMap.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/eBaseInfo.h"
#include "eTreeTestSupport.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

using namespace bindAnalysisSeenMap;

// Drives the merge of binding states and the map operations built on it, and compares outcomes
// mostly as text, so two results agree when their content does, whatever shape their trees have.
// The small tests spell out expected strings by hand, while the larger ones build maps from
// generated names and check them against a std::map worked out entry by entry. Maps are passed and
// returned as values that may share subtrees, so several tests read their operands again after the
// operations. Tree shape is checked apart from content, through the stored heights and sizes.
class seenMapTest : public entityTest {
protected:
  // The line number serves as a tag: a test that asks which operand's information survived gives
  // each operand its own line and reads it back from the cursor.
  const eBindingState* bound(std::uint32_t line = 1) {
    return mkBindingState::boundbs(eBaseInfo::_new(at(line, 1)));
  }
  const eBindingState* free(std::uint32_t line = 1) {
    return mkBindingState::freebs(eBaseInfo::_new(at(line, 1)));
  }
  // The functor is made from a name alone, so the arity of a compound lies only in the length of
  // its component list.
  const eBindingState* compound(std::u16string_view functor,
                                std::initializer_list<const eBindingState*> parts, std::uint32_t line = 1) {
    return mkBindingState::compoundbs(eBaseInfo::_new(at(line, 1)),
                                      mk_eFunctor(eNamedTermInfo::_new(at(line, 1)), mkName(functor)),
                                      mkList<eBindingState>(parts));
  }
  static eSymbol name(std::u16string_view text) { return runtime::InsertSymbol(text); }
  // Writes a space after every entry, the last one too, so expected strings end in a space and an
  // empty map gives an empty string.
  static std::string entries(seen map) {
    std::string text;
    forEach(map, [&](eSymbol n, const eBindingState* s) {
      // Narrowing each char16_t to char keeps the text intact only for ASCII names, which is what
      // the tests here use.
      for (const char16_t* c = n; *c; ++c) text += static_cast<char>(*c);
      text += "=" + stateText(s) + " ";
    });
    return text;
  }

  // Whether every node's subtrees differ in height by at most one and its height and size are
  // those of its subtrees: look-ups stay logarithmic only while this holds.
  static bool balanced(const seenNode* n) {
    // An empty subtree counts as height 0 and size 0, so a leaf must store height 1 and size 1.
    if (!n) return true;
    const std::uint32_t left = n->left ? n->left->height : 0, right = n->right ? n->right->height : 0;
    const std::uint32_t sizes = (n->left ? n->left->size : 0) + (n->right ? n->right->size : 0);
    // The heights are unsigned, so the smaller is taken from the larger; left - right would wrap
    // for a right-heavy node. The children's stored heights can be relied on here because the
    // recursion checks them in turn.
    return std::max(left, right) - std::min(left, right) <= 1 && n->height == 1 + std::max(left, right) &&
           n->size == 1 + sizes && balanced(n->left) && balanced(n->right);
  }

  regionGuard guard_{fileRegion()};
};

TEST_F(seenMapTest, statesOfOneVariableMerge) {
  struct row {
    const char* name;
    // Functions rather than states, so each operand is built only when its row is run.
    std::function<const eBindingState*()> first, second;
    const char* expected;
  };
  const row rows[] = {
      {"bound and free", [&] { return bound(); }, [&] { return free(); }, "b"},
      {"free and bound", [&] { return free(); }, [&] { return bound(); }, "b"},
      {"free and free", [&] { return free(); }, [&] { return free(); }, "f"},
      {"free and compound", [&] { return free(); }, [&] { return compound(u"s", {free()}); }, "b"},
      {"compound and free", [&] { return compound(u"s", {free()}); }, [&] { return free(); }, "b"},
      {"same functor merges by component",
       [&] {
         // Components merge by position: free with free stays free, bound with free becomes bound,
         // which gives s(f,b).
         return compound(u"s", {free(), bound()});
       },
       [&] {
         return compound(u"s", {free(), free()});
       },
       "s(f,b)"},
      {"nested components",
       [&] {
         return compound(u"s", {compound(u"t", {free()}), free()});
       },
       [&] {
         return compound(u"s", {compound(u"t", {free()}), bound()});
       },
       "s(t(f),b)"},
      {"different functors", [&] { return compound(u"s", {free()}); },
       [&] { return compound(u"t", {free()}); }, "b"},
      {"one name, different arities", [&] { return compound(u"s", {free()}); },
       [&] {
         // One component against two must be answered as bound before the component lists are
         // merged, since _unifyBindingState_list raises an internal error on unequal lengths.
         return compound(u"s", {free(), free()});
       },
       "b"},
  };
  for (const row& r : rows)
    EXPECT_EQ(stateText(_unifyBindingState(r.first(), r.second())), r.expected) << r.name;
}

TEST_F(seenMapTest, theMergedStateCarriesTheCursorTheRuleNames) {
  // free meeting a compound is bound at the cursor of the first operand
  EXPECT_EQ(_unifyBindingState(free(4), compound(u"s", {free()}, 5))->info->_getCursor(), at(4, 1));
  EXPECT_EQ(_unifyBindingState(compound(u"s", {free()}, 5), free(4))->info->_getCursor(), at(5, 1));
  // bound absorbs with its own information
  EXPECT_EQ(_unifyBindingState(free(4), bound(6))->info->_getCursor(), at(6, 1));
  // two compounds of one functor keep the second's information
  EXPECT_EQ(_unifyBindingState(compound(u"s", {free()}, 5), compound(u"s", {free()}, 7))->info->_getCursor(),
            at(7, 1));
}

// Calls the list merge directly, because _unifyBindingState answers bound for compounds of
// different arity and would not show the error.
TEST_F(seenMapTest, componentListsOfDifferentLengthsAreAnInternalError) {
  const eList<eBindingState> one = mkList<eBindingState>({free()});
  const eList<eBindingState> two = mkList<eBindingState>({free(), free()});
  EXPECT_NE(caughtInternalError([&] { _unifyBindingState_list(one, two); }).find(u"Mismatched lists: "),
            std::u16string::npos);
}

TEST_F(seenMapTest, mapOperations) {
  const seen xBound = _insert(empty, name(u"X"), bound());
  const seen xFreeYFree = _insert(_insert(empty, name(u"X"), free()), name(u"Y"), free());
  const seen yFree = _insert(empty, name(u"Y"), free());
  struct row {
    const char* name;
    seen result;
    const char* expected;
  };
  // Results are computed while this array is initialised, so the checks after the loop see the
  // arguments after every operation in the table. Difference goes by name only: X is dropped
  // although it is free in one map and bound in the other. Insert merges with the state already
  // there, whereas replace overwrites it.
  const row rows[] = {
      {"union with the empty map", _union(xFreeYFree, empty), "X=f Y=f "},
      {"union of the empty map", _union(empty, xBound), "X=b "},
      {"bound in one, free in the other", _union(xBound, xFreeYFree), "X=b Y=f "},
      {"union of three", _union(yFree, empty, xBound), "X=b Y=f "},
      {"inserting free keeps a bound variable bound", _insert(xBound, name(u"X"), free()), "X=b "},
      {"removing first makes it free",
       _insert(_tryRemoveBinding(xBound, name(u"X"))->first, name(u"X"), free()), "X=f "},
      {"replacing sets the state as it is", _replace(xBound, name(u"X"), free()), "X=f "},
      {"replacing in a larger map", _replace(xFreeYFree, name(u"Y"), bound()), "X=f Y=b "},
      {"replacing an absent name adds it", _replace(yFree, name(u"X"), bound()), "X=b Y=f "},
      {"difference", _diff(xFreeYFree, xBound), "Y=f "},
      {"difference with the empty map", _diff(xFreeYFree, empty), "X=f Y=f "},
      {"unknown of equal maps", _calcUnknown(xFreeYFree, xFreeYFree), ""},
      {"unknown with the empty map", _calcUnknown(xFreeYFree, empty), "X=f Y=f "},
      {"unknown: names in exactly one map", _calcUnknown(xBound, yFree), "X=b Y=f "},
  };
  for (const row& r : rows) EXPECT_EQ(entries(r.result), r.expected) << r.name;
  // The arguments are values: none of the operations changed them.
  EXPECT_EQ(entries(xBound), "X=b ");
  EXPECT_EQ(entries(xFreeYFree), "X=f Y=f ");
  EXPECT_EQ(_tryLookUp(yFree, name(u"X")), nullptr);
  // Removing an absent name gives an empty result and not the unchanged map, so callers must test
  // it before taking first.
  EXPECT_FALSE(_tryRemoveBinding(yFree, name(u"X")));
  // Replacing a state by itself answers the map.
  EXPECT_EQ(_replace(xFreeYFree, name(u"X"), _tryLookUp(xFreeYFree, name(u"X"))).root, xFreeYFree.root);
}

TEST_F(seenMapTest, newVariablesAreTheNamesTheLaterMapAdds) {
  const seen before = _insert(empty, name(u"A"), bound());
  const seen after = _insert(_insert(before, name(u"V"), bound()), name(u"W"), free());
  // The vectors are compared element by element, so the order V, W is part of what is expected. A
  // is in both maps and is left out.
  EXPECT_EQ(_calcNewVariables(before, after), (std::vector<eSymbol>{name(u"V"), name(u"W")}));
  // Unlike _calcUnknown, this is one-sided: names that only the first argument has are not
  // reported.
  EXPECT_TRUE(_calcNewVariables(after, before).empty());
  EXPECT_TRUE(_calcNewVariables(after, after).empty());
}

TEST_F(seenMapTest, manyNamesStayOrderedAndBalanced) {
  seen map = empty;
  std::vector<seen> versions;
  for (int i = 0; i < 2000; ++i) {
    // Letter and digit together repeat every 130 steps, but the run of x grows only every 260, so
    // the 2000 steps make 1040 different names. The other inserts meet a name already present, in
    // the same state.
    const std::u16string text = u"V" + std::u16string(1, static_cast<char16_t>(u'a' + (i * 7919) % 26)) +
                                std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) +
                                std::u16string(i / 260 + 1, u'x');
    map = _insert(map, name(text), (i % 2) ? bound() : free());
    versions.push_back(map);
    ASSERT_TRUE(balanced(_tree(map))) << i;
  }
  std::vector<std::u16string> names;
  forEach(map, [&](eSymbol n, const eBindingState*) { names.emplace_back(n); });
  // Inserting a name again must not raise the count, which is why it is compared with the names
  // walked and not with 2000.
  EXPECT_EQ(names.size(), map.count);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_LE(_tree(map)->height, 2 * 12u); // an AVL tree of at most 2000 names
  // Earlier versions are intact.
  EXPECT_EQ(versions.front().count, 1u);
  // Names are removed in ascending order, so each removal takes the smallest one left and the tree
  // has to rebalance from the same side again and again. The names were copied out first, as map
  // is reassigned in the loop.
  for (const std::u16string& n : names) {
    const auto removed = _tryRemoveBinding(map, name(n));
    ASSERT_TRUE(removed);
    map = removed->first;
    ASSERT_TRUE(balanced(_tree(map)));
  }
  EXPECT_EQ(map.root, nullptr);
  EXPECT_EQ(map.count, 0u);
}

// Maps derived from one another, as the walks of a clause derive them, against a plain ordered
// map: each operation must give what the entry-by-entry definition gives.
TEST_F(seenMapTest, operationsOnMapsThatShareSubtreesAgreeWithTheDefinition) {
  using reference = std::map<std::u16string, std::string>;
  // Different numbers give different names: 0 is Vax, 26 is Vaxx and 27 is Vbxx.
  const auto text = [](int i) {
    return u"V" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
           std::u16string(static_cast<std::size_t>(i / 26 + 1), u'x');
  };
  const auto asReference = [](seen map) {
    reference r;
    forEach(map, [&](eSymbol n, const eBindingState* s) { r[std::u16string(n)] = stateText(s); });
    return r;
  };
  // A fixed seed, so a failing round can be run again.
  std::uint32_t seed = 17;
  const auto next = [&seed](std::uint32_t bound) {
    seed = seed * 1103515245u + 12345u;
    // The low eight bits are dropped because the low bits of such a generator repeat after very
    // few steps.
    return (seed >> 8) % bound;
  };
  seen base = empty;
  for (int i = 0; i < 300; ++i) base = _insert(base, name(text(static_cast<int>(next(400)))), free());
  for (int round = 0; round < 40; ++round) {
    // Both maps start as the same value and drift apart by more steps each round, from one in
    // round 0 to forty in round 39, so they share much of their structure at first and less later.
    seen a = base, b = base;
    for (int k = 0; k < 1 + round; ++k) {
      // The compiler may choose which of the two calls of next runs first. That does not matter to
      // the checks, as the reference is read from the finished maps.
      a = _insert(a, name(text(static_cast<int>(next(400)))), next(2) ? bound() : free());
      if (auto removed = _tryRemoveBinding(b, name(text(static_cast<int>(next(400)))))) b = removed->first;
      b = _insert(b, name(text(static_cast<int>(next(400)))), next(2) ? bound() : free());
      b = _replace(b, name(text(static_cast<int>(next(400)))), next(2) ? bound() : free());
    }
    const reference ra = asReference(a), rb = asReference(b);
    // Starts from the first map; names in both become f only if both are f, and names only in the
    // second keep their state. Two letters are enough because no compounds are inserted here.
    reference united = ra, onlyA, onlyB;
    for (const auto& [n, state] : rb)
      united[n] = ra.count(n) ? (ra.at(n) == "f" && state == "f" ? "f" : "b") : state;
    for (const auto& [n, state] : ra)
      if (!rb.count(n)) onlyA[n] = state;
    for (const auto& [n, state] : rb)
      if (!ra.count(n)) onlyB[n] = state;
    reference unknown = onlyA;
    // insert skips keys already present, but nothing is lost, as onlyA and onlyB have no name in
    // common.
    unknown.insert(onlyB.begin(), onlyB.end());
    const seen u = _union(a, b), d = _diff(a, b), x = _calcUnknown(a, b);
    EXPECT_EQ(asReference(u), united) << round;
    EXPECT_EQ(asReference(d), onlyA) << round;
    EXPECT_EQ(asReference(x), unknown) << round;
    for (const seen& m : {u, d, x}) {
      std::uint32_t entries = 0;
      forEach(m, [&](eSymbol, const eBindingState*) { ++entries; });
      EXPECT_EQ(m.count, entries) << round;
      // A result can be empty, and then _tree gives null, so the height is read only when there is
      // a node.
      EXPECT_LE(_tree(m) ? _tree(m)->height : 0u, 2 * 10u) << round; // balanced: at most 700 names
      EXPECT_TRUE(balanced(_tree(m))) << round;
    }
    EXPECT_EQ(asReference(a), ra); // the operands are values
  }
}

// Branches that meet mostly extend one map by a few names each: their symmetric difference, and
// the names of undecided boundness gathered join by join, must agree with the definition whether
// the names differ in a few recent ones, in more than fit in front of a tree, or in trees.
TEST_F(seenMapTest, symmetricDifferencesOfBranchesAgreeWithTheDefinition) {
  using reference = std::map<std::u16string, std::string>;
  const auto asReference = [](seen map) {
    reference r;
    forEach(map, [&](eSymbol n, const eBindingState* s) { r[std::u16string(n)] = stateText(s); });
    return r;
  };
  // Numbers 0 to 22 give names without r and 23 to 45 names with one r, so a second branch drawn
  // from 23 on shares no added name with the first.
  const auto text = [](int i) {
    return u"B" + std::u16string(static_cast<std::size_t>(i % 23 + 1), u'q') +
           std::u16string(static_cast<std::size_t>(i / 23), u'r');
  };
  struct row {
    const char* name;
    int baseNames; // names set in the map both branches start from
    int firstAdds; // names set in the first branch, then in the second
    int secondAdds;
    int secondFrom;     // the second's names are drawn from 23 names from this one on
    bool startFromTree; // the start map's names all in its tree
  };
  const row rows[] = {
      {"equal branches", 3, 0, 0, 0, false},
      {"one branch adds", 2, 3, 0, 0, false},
      {"the other branch adds", 2, 0, 3, 0, true},
      {"both add, some names alike", 4, 5, 6, 0, false},
      {"more different names than fit in front of a tree", 1, 12, 12, 23, true},
      {"a branch that fills its list of recent names", 5, 17, 2, 0, false},
  };
  std::uint32_t seed = 5;
  const auto next = [&seed](std::uint32_t bound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % bound;
  };
  seen gathered = empty;
  reference gatheredReference;
  for (const row& r : rows) {
    seen start = empty;
    for (int i = 0; i < r.baseNames; ++i)
      start = _insert(start, name(text(static_cast<int>(next(23)))), free());
    // Rebuilds the map with every name in the tree and nothing in front of it. The count covers
    // both places, so it carries over unchanged.
    if (r.startFromTree) start = seen{_tree(start), nullptr, start.count};
    seen first = start, second = start;
    for (int i = 0; i < r.firstAdds; ++i)
      first = _insert(first, name(text(static_cast<int>(next(23)))), next(2) ? bound() : free());
    // The second branch replaces where the first inserts, so a common name may be free in one and
    // bound in the other. It still is not unknown, since only presence counts.
    for (int i = 0; i < r.secondAdds; ++i)
      second =
          _replace(second, name(text(r.secondFrom + static_cast<int>(next(23)))), next(2) ? bound() : free());
    const reference ra = asReference(first), rb = asReference(second);
    reference unknown;
    for (const auto& [n, state] : ra)
      if (!rb.count(n)) unknown[n] = state;
    for (const auto& [n, state] : rb)
      if (!ra.count(n)) unknown[n] = state;
    // Repeats the merge rule for f and b: an earlier b stays, and otherwise the new state is
    // already the answer, because f with f is f and f with b is b.
    for (const auto& [n, state] : unknown)
      gatheredReference[n] = gatheredReference.count(n) && gatheredReference[n] == "b" ? "b" : state;
    const seen x = _calcUnknown(first, second), y = _calcUnknown(second, first);
    EXPECT_EQ(asReference(x), unknown) << r.name;
    EXPECT_EQ(asReference(y), unknown) << r.name;
    EXPECT_EQ(x.count, unknown.size()) << r.name;
    for (const auto& [n, state] : unknown) {
      const eBindingState* looked = _tryLookUp(x, name(n));
      EXPECT_TRUE(looked && stateText(looked) == state) << r.name;
    }
    // text puts only q and r after the B, so this name cannot occur in any row.
    EXPECT_EQ(_tryLookUp(x, name(u"Babsent")), nullptr) << r.name;
    // gathered is carried from row to row, so a name unknown in several rows is merged with its
    // earlier state.
    gathered = _union(gathered, x);
    EXPECT_EQ(asReference(gathered), gatheredReference) << r.name;
    EXPECT_EQ(gathered.count, gatheredReference.size()) << r.name;
    EXPECT_EQ(asReference(first), ra) << r.name; // the operands are values
    EXPECT_EQ(asReference(second), rb) << r.name;
  }
}

// A clause that meets one new variable per goal joins the maps before and after every goal; with
// 20,000 variables that is 20,000 joins of maps that differ in one name.
TEST_F(seenMapTest, joiningMapsThatDifferInOneNameStaysCheapForManyVariables) {
  seen map = empty;
  for (int i = 0; i < 20000; ++i) {
    // Letter, run of y and run of z together number the names without repeats, which the final
    // count of 20000 depends on: 1066 gives Wayzz. Names stay short, at most 61 characters.
    const seen after = _insert(map,
                               name(u"W" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                                    std::u16string(static_cast<std::size_t>(i / 26 % 40), u'y') +
                                    std::u16string(static_cast<std::size_t>(i / 1040 + 1), u'z')),
                               bound());
    ASSERT_EQ(_calcNewVariables(map, after).size(), 1u);
    // after already holds the new name, so the union adds nothing and map ends with the content of
    // after. The cost shows in the running time: walking the whole map at every step would come to
    // about 200 million entries.
    map = _union(after, _calcUnknown(map, after));
  }
  EXPECT_EQ(map.count, 20000u);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
