// The information of an anyflow pattern: a predicate declared to accept any flow gets one variant
// per distinct flow pattern it is called with, a copy of its declaration with that pattern and a
// bind-analysed copy of its clauses. Variants are keyed by the flows reduced to what tells them
// apart, kept in key order, made on first request and capped at 1000 per predicate.
#pragma once

#include "cvxc/eTree/eBaseInfo.h"
#include "cvxc/eTree/eTree.h"
#include "cvxc/eTree/eYield.h"

#include <cstdint>
#include <functional>

namespace cvx::compiler::eTree {

class eAnyflowInfo : public eBaseInfo {
public:
  // The flow of one argument reduced to what tells variants apart: input, output, or a compound
  // with its functor's name and the reduced flows of its components.
  // Keys live in the region of the information, as the information does.
  struct indexableFlow {
    enum class Kind : std::uint8_t { input = 1, output, compound };
    Kind kind = Kind::input;
    eSymbol name = nullptr; // compound
    eList<indexableFlow> components;
  };
  using flowKey = eList<indexableFlow>;
  // The language's standard order of terms over keys: input before output before compound;
  // compounds by name, then by their components; lists element by element, a prefix first.
  static int compareKeys(const flowKey& a, const flowKey& b);

  // What making a variant needs from passes built elsewhere, given as a tree service:
  //   bindAnalyze  takes the copied clauses of a new variant (each clause's information names the
  //                variant) and returns them analysed for the variant's flow pattern; required:
  //                without it a request for a new variant raises the internal exception "No bind
  //                analysis installed for anyflow variants" and changes nothing (known variants
  //                are still returned).
  //   copyClause   copies one clause with fresh information objects; optional, the tree's own
  //                clause copy when absent.
  struct variantTools {
    std::function<const eClause*(const eClause*)> copyClause;
    std::function<eClauseFamily(eClauseFamily)> bindAnalyze;
  };

  // Receives the analysed clauses of a variant made by the request.
  using newClauses = std::function<void(eClauseFamily)>;

  explicit eAnyflowInfo(const cursor& position);
  // A flow pattern copied from another: only the cursor, so the copy has no variants.
  explicit eAnyflowInfo(const eCursorInfo& other);
  static eAnyflowInfo* _new(const cursor& position);
  static eAnyflowInfo* _new_info(const eCursorInfo& other);

  // Remembers the anyflow predicate's declaration, its scope (the owner of its information) and
  // its clauses; a later call replaces all three.
  void setClauseFamily(const eMemberDeclaration* declaration, eClauseFamily clauses);
  // The declaration of the variant for the flows. A new key makes the variant (it joins the scope,
  // its analysed clauses go to `receive`); a known key returns its variant. Past 1000 variants a
  // new key is error c098 at the call and the variant of the least key stands in.
  const eMemberDeclaration* _getFlowInstance(const eCursorInfo& call, eList<eFlow> flows,
                                             const newClauses& receive);
  std::uint32_t _getTotalClones() const { return clonecount_; }

  // The key of a list of flows (a compound whose parts are all input counts as input), made in the
  // current region.
  static flowKey keyOf(eList<eFlow> flows);
  // The variants in key order.
  void getVariant_nd(eYield<const flowKey&, const eMemberDeclaration*> yield) const;

  static constexpr std::uint32_t maximumVariants = 1000;
  CVX_INFO_CLASS(eAnyflowInfo)

private:
  eList<eFlow> toFlows(const flowKey& key, eList<eFlow> flows) const;
  const eFlow* toFlow(const indexableFlow& key, const eFlow* flow) const;
  const eMemberDeclaration* cloneDeclaration(eList<eFlow> flows);
  eClauseFamily cloneClauses(const eMemberDeclaration* variant) const;

  requiredField<eClauseFamily> clausefamily_;
  requiredField<const eMemberDeclaration*> declaration_;
  requiredField<eScope*> scope_;
  struct variant {
    flowKey key;
    const eMemberDeclaration* declaration;
  };
  // Sorted by key: a variant is found by binary search and the least key is the first.
  variant* variants_ = nullptr;
  std::uint32_t variantCapacity_ = 0;
  std::uint32_t clonecount_ = 0;
};

// A key as a text ("[input,compound(\"f\",[output])]"), for dumps and the exceptions of a mismatch.
std::u16string flowKeyText(const eAnyflowInfo::flowKey& key);

} // namespace cvx::compiler::eTree
