// The attribute objects of members, arguments and scopes: the base class with its hooks and
// questions, each answering with the base behaviour (hooks do nothing, questions answer no) until
// a kind of attribute replaces it. Attributes carry the validity flag; an erroneous attribute has
// no effect.
#pragma once

#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/eValidityInfo.h"

#include <cstdint>
#include <optional>
#include <string>

namespace cvx::compiler {

class attribute : public eTree::eValidityInfo {
public:
  enum class attributeKind : std::uint8_t {
    ak_input = 1,
    ak_output,
    ak_formatstring,
    ak_inline,
    ak_byvalue,
    ak_deprecated,
    ak_retired,
    ak_union,
    ak_used,
    ak_nodefaultconstructor,
    ak_user
  };
  enum class attributeContext : std::uint8_t {
    actx_memberdeclaration = 1,
    actx_argument,
    actx_scopedeclaration,
    actx_others
  };

  // The attribute as written (a named term, or a named term applied to arguments).
  explicit attribute(const eTree::eTerm* attributeTerm, const eTree::cursor& position)
      : eValidityInfo(position), attributeTerm_(attributeTerm) {}

  virtual std::u16string name() const { return u"attribute"; }
  const eTree::eTerm* attributeTerm() const { return attributeTerm_; }
  // Hooks; the base does nothing.
  virtual void initialSemantic(const eTree::eMemberDeclaration*) {}
  virtual void initialSemanticScope(eTree::eScope*) {}
  // A use of the member at the using item, where the attribute kinds `inForce` apply.
  virtual void onUse(const eTree::eMemberDeclaration*, const eTree::eCursorInfo& /*user*/,
                     const attributeKind* /*inForce*/, std::size_t /*inForceCount*/) {}
  // The calculation: once, when valid; an attribute illegal on the declaration is reported (c191).
  virtual void onCalculate(const eTree::eMemberDeclaration* declaration);
  // The calculation runs once: neither erroneous nor stopped.
  bool tryStartCalculation() const { return !errorFlag() && !calculationStopped_; }
  void stopCalculation() { calculationStopped_ = true; }
  virtual std::u16string _toMessage() const { return name(); }
  // Questions; the base answers no.
  virtual bool isDeprecated() const { return false; }
  virtual bool isRetired() const { return false; }
  virtual bool isFunctorlessUnion() const { return false; }
  virtual bool isUserAttribute() const { return false; }
  virtual bool isNoDefaultConstructor() const { return false; }
  virtual bool isLegalAttribute(const eTree::eMemberDeclaration*) const { return true; }
  virtual bool isLegalScopeAttribute(eTree::eScope*) const { return true; }

  // Reports: c191 (a warning at the term, the attribute becomes erroneous); c192 at the other,
  // later attribute (which becomes erroneous) with a see-also at this one; c193 (the attribute
  // stays valid).
  void reportUnsupportedAttribute();
  void reportAttributeDuplicationOrConflict(attribute* other);
  void reportUnknownAttribute();
  // The duplication rule against a later attribute of the same list: equal names conflict, user
  // attributes never do.
  virtual void conflictsCheck(attribute* other);
  // The single string-literal argument; otherwise "" after reporting c191.
  eTree::eText _getArgument_string();
  // A term in which the scope linker resolves names; null when none.
  virtual const eTree::eTerm* _tryGetTerm_toLink() const { return nullptr; }

  CVX_INFO_CLASS(attribute)

private:
  const eTree::eTerm* attributeTerm_;
  bool calculationStopped_ = false;
};

// The attributes written on a formal argument.
class argumentAttribute : public attribute {
public:
  argumentAttribute(const eTree::eTerm* attributeTerm, const eTree::cursor& position,
                    basicTypes::argumentNumber argument)
      : attribute(attributeTerm, position), argumentNumber_(argument) {}

  basicTypes::argumentNumber argumentNumber() const { return argumentNumber_; }
  // The code-generation hook for one call through the arrow type; the base does nothing.
  virtual void onGenerateUse_Arguments(const eTree::eTypeExpression* /*called*/,
                                       eTree::eList<eTree::eTerm> /*arguments*/) {}
  // The argument's flow (null when none or erroneous), the calculated inline size.
  virtual const eTree::eFlow* _tryGetFlow() const { return nullptr; }
  virtual std::optional<std::uint32_t> _tryGetInlineSizeOpt() const { return std::nullopt; }
  // The type of this argument in the member's normalised type; null when it is no arrow type.
  const eTree::eTypeExpression* _tryGetArgumentType_byMember(const eTree::eMemberDeclaration* member) const;

  CVX_INFO_CLASS(argumentAttribute)

private:
  basicTypes::argumentNumber argumentNumber_;
};

} // namespace cvx::compiler
