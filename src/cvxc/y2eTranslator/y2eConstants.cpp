// Constant declarations: the value is translated as written and kept with the declared type (a
// place-holder type when none is written); later phases calculate and check it.
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/y2eTranslator/y2eDeclarations.h"

namespace cvx::compiler::y2eTranslator {

using namespace eTree;

void translateConstantDeclarationList(yList<yConstantDeclaration> declarations, eScope* scope) {
  for (const yConstantDeclaration* d : declarations) {
    const eTypeExpression* type = _translateTypeExpression_placeHolder(d->type);
    const attributeList attributes = y2e_memberAttributesAll_withCheck(d->attributes);
    const eTerm* value = _translateTerm(d->value);
    eConstantInfo* info =
        eConstantInfo::_new(d->cursor, d->name->text, scope, type, value, toAttributeList(attributes));
    const eMemberDeclaration* declaration = mkMemberDeclaration::constant(info, _yName2MemberName(d->name));
    scope->addMember_withCheck(declaration);
    info->initialAttributesSemantic(declaration);
  }
}

} // namespace cvx::compiler::y2eTranslator
