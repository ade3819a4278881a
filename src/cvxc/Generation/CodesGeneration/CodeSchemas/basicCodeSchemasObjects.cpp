// Terms on objects: the child-This reference and members selected on an object.
//
// A class whose objects use the child-This reference keeps it in the word right after the object's
// virtual-table pointers, at the size of the table images. A predicate or constructor selected on
// an object is an object predicate value around that object; a fact variable may be selected only
// on the clause's own This, and is then the plain fact variable.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/factCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/namedTermCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/ObjectClassStructures/objectClassData.h"
#include "cvxc/Generation/generationError.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxcgen/backend/generation.h"

#include <limits>

namespace cvx::compiler::Generation::basicCodeSchemas {

using namespace eTree;

void code_ChildThis(const eTerm* term, const eLocation* location, schemaParameter& parameter) {
  code_Location(location, parameter);
  auto* own = dynamic_cast<eClassImplementationScope*>(parameter.implementation());
  const objectClassData* data = own ? own->objectClassDataOpt() : nullptr;
  if (!data)
    messageMgr::internalError(eTools::_getCursor_eTerm(term), u"code_ChildThis",
                              u": no match of core::some(ObjectClassData)");
  std::uint32_t offset = data->objectVTableImageTable().vTablesImageSize();
  if (offset > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
    throw generationOverflow("child-this offset");
  cgen::VI_Code_IndexContent(genTools::_getBasisType_Address(), static_cast<std::int32_t>(offset));
}

bool isObjectExpressionOk_ForQualifiedFactVariable(const eTerm* object, const eClauseInfo* clause) {
  if (!is<eTerm::location>(object)) return false;
  const variableInfo* self = clause->thisVariableInfoOpt();
  return self && eTools::_getVariableInfo(as<eTerm::location>(object).where) == self;
}

void code_ObjectSelectorApplication(const eTerm* term, schemaParameter& parameter) {
  const auto& selection = as<eTerm::objectselectorapplication>(term);
  const eMemberDeclaration* member = eTools::_tryGetMemberDeclaration_eSelector(selection.selector);
  if (member && eTools::is_PredicateOrConstructor(member))
    return namedTermCodeSchemas::code_ObjectPredicateValue_OnObject(selection.info, member, selection.object,
                                                                    parameter);
  if (member && is<eMemberDeclaration::factvariable>(member) &&
      isObjectExpressionOk_ForQualifiedFactVariable(selection.object, parameter.clauseInfo()))
    return factCodeSchemas::code_FactVariable(nullptr, selection.info, eTools::_getFactInfo(member),
                                              parameter);
  std::u16string selected =
      eTools::_term2Message(selection.object) + u":" +
      (member ? eTools::_member2Message(member) : std::u16string(selection.selector->name.text));
  messageMgr::internalError(selection.info->_getCursor(), u"code_ObjectSelectorApplication",
                            u": Illegal object qualified name usage '", selected, u"'");
}

} // namespace cvx::compiler::Generation::basicCodeSchemas
