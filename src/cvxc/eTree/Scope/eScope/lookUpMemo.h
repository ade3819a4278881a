// Answers of plain look-ups remembered while no scope changes. A pass that asks the same names from
// the same scopes very often and declares nothing meanwhile (the linking of clause terms) keeps a
// window open; inside it, the candidates that a plain look-up without type substitution found are
// kept under the scope asked, the search made (from inside the scope, or of a name qualified by the
// scope) and the identifier (name, arity and kind; not where it is reported), and the same question
// asked again gets them back without a search. The result check is not part
// of what is kept: the caller runs it on the kept candidates each time, so every report of an
// ambiguous name comes out at each use as before. A name declared or a change of the look-ups (a
// scope opens another) while the window is open forgets everything kept, and so does keeping more
// answers than the window keeps at once.
#pragma once

#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace cvx::compiler::eTree::lookUpMemo {

// Which questions a window keeps the answers of: all, or only those for domains (while other
// members may still enter the scopes, but no domain enters unannounced).
enum class questions { all, domains };

// Opens a window for its lifetime. A window opened while another is open adds nothing.
class window {
public:
  explicit window(questions kept = questions::all);
  ~window();
  window(const window&) = delete;
  window& operator=(const window&) = delete;

private:
  bool opened_ = false;
};

// The search a question asks of its scope: the plain look-up from inside it, the look-up of a
// name qualified by it (which searches fewer places and reports otherwise), or the search of its
// own members only (the built-in scope's step of every plain look-up that gets that far).
enum class search : std::uint8_t { plain, qualified, ownMembers };

// Whether a window is open that keeps the answers of the question.
bool keepsAnswersOf(const eScope::lookUpIdent& i);
// Whether a window is open.
bool isOpen();
// A number that changes whenever the kept answers are forgotten, a window opens or one closes: a
// user that derives its own answers from those kept may keep them while it stays the same.
std::uint64_t answersEpoch();
// What is kept of a look-up: its candidates, and whether the result check reports them. A user
// that turns the candidates into a list of the tree may leave the list here for the next use of
// the answer, with the region it was made in (keepList); the list serves a holder in a region
// that the list's region outlives (the same one, the file region for any but the run region, the
// run region for all) until the list's region is released.
struct answer {
  // The candidates: those of the lasting answer the answer names (see `lasting`), else its own.
  const declSubstList& candidates() const { return lasting ? lasting->found : found; }

  declSubstList found; // empty where the answer names a lasting one
  bool ambiguous;
  mutable const eRegion* listRegion = nullptr;
  mutable std::uint64_t listReleases = 0; // listRegion's releaseCount when the list was kept
  mutable eList<declSubst> list;
  // Bits a user derives from the candidates once and keeps with them (0 until it sets them).
  mutable std::uint8_t marks = 0;
  // The lasting answer (findLasting) whose candidates are the answer's, all of them in its order, or
  // null: what a user derives from the candidates it may derive once from that answer, for every
  // window. The answer keeps no copy of them.
  const answer* lasting = nullptr;

  // The list kept with the answer where it serves a holder in `holder`, or null.
  const eList<declSubst>* listServing(const eRegion& holder) const;
  // Keeps the list made in `region` (null for the empty list, which is kept nowhere).
  void keepList(eList<declSubst> made, const eRegion* region) const;
};
// The answer kept for the question, or null.
const answer* find(const eScopeSupport* scope, search made, const eScope::lookUpIdent& i);
// Keeps the answer found for the question (a window must be open); the answer as kept, valid
// until the next declaration or change of the look-ups.
const answer* keep(const eScopeSupport* scope, search made, const eScope::lookUpIdent& i, answer found);
// The answers of a scope's own members (search::ownMembers) that outlast the window: kept across
// windows for one scope at a time while its names table is unchanged (`changes`, its changeCount),
// the run region is not released and the same services are in force. A scope that no later
// declaration enters (the built-in scope) is asked the same questions by every implementation's
// window. Null where nothing is kept (or no window keeps the question).
const answer* findLasting(const eScopeSupport* scope, std::uint32_t changes, const eScope::lookUpIdent& i);
// Keeps the answer of the scope's own members found for the question (a window keeping it must be
// open).
const answer* keepLasting(const eScopeSupport* scope, std::uint32_t changes, const eScope::lookUpIdent& i,
                          answer found);
// The answers the open window keeps now (0 without one), and the most it keeps at once: keeping one
// more forgets every answer kept (as a declaration would).
std::size_t keptAnswers();
constexpr std::size_t keptAnswersMost = 4096;

} // namespace cvx::compiler::eTree::lookUpMemo
