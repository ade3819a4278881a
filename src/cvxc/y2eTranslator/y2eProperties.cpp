// Property declarations: one member per flow (input for get, output for set), both when no flow
// is written; each member has its own translation of the type and of the attributes.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/y2eTranslator/y2eDeclarations.h"
#include "cvxc/yTree/yTools.h"

#include <optional>

namespace cvx::compiler::y2eTranslator {

using namespace eTree;

namespace {

// "i" or "o" as the only flow of the item; c161 for anything else.
const eFlow* _tryGetPropertyFlow_WithCheck(const yFlowPatternItem* item) {
  // Each test that fails falls through to the one error at the end.
  if (yTree::is<yFlowPatternItem::flowpattern>(item)) {
    const yListCell* only = yTree::as<yFlowPatternItem::flowpattern>(item).flows.cells();
    // Exactly one flow is wanted: an empty pattern has no cell, and (i,o) fails because its first
    // cell has a next one.
    if (only && !only->next) {
      const auto* flow = static_cast<const yFlow*>(only->element);
      if (yTree::is<yFlow::simple>(flow)) {
        const auto& simple = yTree::as<yFlow::simple>(flow);
        if (simple.text == u"i") return mkFlow::input(eBaseInfo::_new(simple.cursor));
        if (simple.text == u"o") return mkFlow::output(eBaseInfo::_new(simple.cursor));
      }
    }
  }
  messageMgr::errorAndContinue(yTools::_getCursor_yFlowPatternItem(item),
                               message::tokenexpected(u"only flow pattern (i) or (o)"));
  // Null tells _getPropertyFlowList to leave the item out; the error is already reported.
  return nullptr;
}

// Gives the flows in written order. An empty result differs from an empty input: no written flow
// means both get and set, while a list of only wrong items yields no flow and so no member. A
// repeated flow is not filtered here, so (i)(i) gives two entries.
std::vector<const eFlow*> _getPropertyFlowList(const cursor& at, yList<yFlowPatternItem> items) {
  if (items.empty()) return {mkFlow::input(eBaseInfo::_new(at)), mkFlow::output(eBaseInfo::_new(at))};
  std::vector<const eFlow*> flows;
  for (const yFlowPatternItem* item : items)
    if (const eFlow* flow = _tryGetPropertyFlow_WithCheck(item)) flows.push_back(flow);
  return flows;
}

// The order is fixed by what each step needs: the info takes the translated attributes, the
// declaration takes the info, and the attribute semantics take the finished declaration.
void createPropertyDeclarationForScope(const cursor& at, const eMemberName* name, eMemberKind kind,
                                       const eTypeExpression* type, const eFlow* flow,
                                       yList<yTerm> attributes, eScope* scope) {
  const attributeList translated = y2e_memberAttributesAll_withCheck(attributes);
  ePropertyInfo* info = ePropertyInfo::_new(at, _getOriginalName_eMemberName(name), scope, type, flow,
                                            toAttributeList(translated));
  const eMemberDeclaration* declaration = mkMemberDeclaration::property(info, name, kind);
  // Entered before the attribute semantics run, so those work on a declaration the scope has
  // already been given.
  scope->addMember_withCheck(declaration);
  info->initialAttributesSemantic(declaration);
}

} // namespace

// The section's qualifier is translated once and its kind holds for each property in the list.
// Each declaration is then expanded into its flows, and one member is created per flow.
void translatePropertyDeclarationList(yList<yPropertyDeclaration> declarations,
                                      const ySectionQualifier* qualifier, eScope* scope) {
  const eMemberKind kind = _translateSectionQualifier(qualifier, scope);
  for (const yPropertyDeclaration* d : declarations) {
    const std::vector<const eFlow*> flows = _getPropertyFlowList(d->cursor, d->flowPatterns);
    // Made once per declaration, so the get and set members share the same name node, unlike their
    // types and attributes.
    const eMemberName* name = _yName2MemberName(d->name);
    for (const eFlow* flow : flows)
      createPropertyDeclarationForScope(d->cursor, name, kind, _translateTypeExpression(d->type), flow,
                                        d->attributes, scope);
  }
}

} // namespace cvx::compiler::y2eTranslator
