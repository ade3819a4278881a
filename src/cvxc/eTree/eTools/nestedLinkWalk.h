// A tree of links of one kind (conjunctions, or disjunctions) nested either way, walked in a loop.
// Bodies are long conjunctions nested to the left and written ones may nest to the right: open
// links wait on an explicit stack, so a tree of any depth and shape costs no machine frame per
// link.
#pragma once

#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/eTree.h"

#include <type_traits>
#include <utility>

namespace cvx::compiler::eTree::eTools {

// Walks the tree under `root` whose links are of type `Link` (`eTerm::andterm` or
// `eTerm::orterm`). Every part that is no such link goes through `part(term)` in source order.
// Once the left part of a link is done, `goOn(link, left)` decides whether its right part is
// walked: if not, `stopped(link, left)` stands for the whole link and the right part is never
// looked at; otherwise `join(link, left, right)` once both parts are done. Links are finished
// innermost first (post-order), the order in which nested calls would finish them. Returns what
// stands for the root: the root link's result, or the part's when the root is no link.
template <class Link, class Part, class GoOn, class Stopped, class Join>
auto walkNestedLinks(const eTerm* root, Part&& part, GoOn&& goOn, Stopped&& stopped, Join&& join)
    -> std::invoke_result_t<Part&, const eTerm*> {
  using Done = std::invoke_result_t<Part&, const eTerm*>;
  struct openLink {
    explicit openLink(const Link* opened) : link(opened) {}
    const Link* link;
    bool leftDone = false;
    [[no_unique_address]] Done left; // set once `leftDone`, while the right part is walked
  };
  smallVector<openLink, 32> open;
  const eTerm* next = root;
  for (;;) {
    for (; is<Link>(next); next = as<Link>(next).left) {
      // The right parts and the links' information are read once the spine below is done: asked
      // for now, they arrive while the spine is followed down.
      __builtin_prefetch(as<Link>(next).right);
      __builtin_prefetch(as<Link>(next).info);
      open.emplace_back(&as<Link>(next));
    }
    Done done = part(next);
    for (;;) {
      if (open.empty()) return done;
      openLink& top = open.back();
      const Link& link = *top.link;
      if (top.leftDone) {
        done = join(link, std::move(top.left), std::move(done));
      } else if (!goOn(link, std::as_const(done))) {
        done = stopped(link, std::move(done));
      } else if (!is<Link>(link.right)) {
        // The common case of a left-nested tree: the right part is done at once.
        Done right = part(link.right);
        done = join(link, std::move(done), std::move(right));
      } else {
        top.leftDone = true;
        top.left = std::move(done);
        next = link.right;
        break;
      }
      open.pop_back();
    }
  }
}

// The same walk where every right part is walked.
template <class Link, class Part, class Join>
auto walkNestedLinks(const eTerm* root, Part&& part, Join&& join)
    -> std::invoke_result_t<Part&, const eTerm*> {
  using Done = std::invoke_result_t<Part&, const eTerm*>;
  return walkNestedLinks<Link>(
      root, std::forward<Part>(part), [](const Link&, const Done&) { return true; },
      [](const Link&, Done left) { return left; }, std::forward<Join>(join));
}

} // namespace cvx::compiler::eTree::eTools
