// Creation of attribute objects (see attributeCreation.h).
#include "cvxc/eTree/attribute/attributeCreation.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/attribute/argumentAttributes.h"
#include "cvxc/eTree/attribute/declarationAttributes.h"
#include "cvxc/eTree/attribute/knownAttributes.h"

namespace cvx::compiler::attributes {

using namespace eTree;
using K = attribute::attributeKind;

namespace {
// Turns written attribute terms into attribute objects and reduces them to the valid list of one
// item. A term is first split into name and arity, decideCreation then accepts or refuses that
// pair for the context, and an accepted kind is handed to the matching _new function. Refused
// terms go to the caller's reporter and produce no object. The list step relies on the error flag,
// which a constructor or the conflict check of an earlier attribute may already have set.
bool isPlainName(const eTerm* term) {
  return is<eTerm::namedterm>(term) && is<eScopeExprOpt::noscope>(as<eTerm::namedterm>(term).scope);
}
} // namespace

// The arity is part of the lookup key: a bare name gives 0, the same name applied to one argument
// gives 1. Only the name is tested for plainness, so the arguments may be terms of any form.
std::optional<std::pair<eSymbol, std::uint32_t>> tryGetAttributeNameAndArity(const eTerm* term) {
  if (isPlainName(term)) return std::pair{as<eTerm::namedterm>(term).selector->name.symbol, 0u};
  if (is<eTerm::termapplication>(term)) {
    const auto& application = as<eTerm::termapplication>(term);
    if (isPlainName(application.applied))
      return std::pair{as<eTerm::namedterm>(application.applied).selector->name.symbol,
                       application.arguments.size()};
  }
  return std::nullopt;
}

// The kind is taken as already decided, so no arity or context is checked here. The context
// matters only for unknown attributes, which need the argument form to carry an argument number.
attribute* _mk_Attribute(const eTerm* term, K kind, attribute::attributeContext context,
                         basicTypes::argumentNumber argument) {
  switch (kind) {
  case K::ak_input:
    return flowArgumentAttribute::_new_input(argument, term);
  case K::ak_output:
    return flowArgumentAttribute::_new_output(argument, term);
  case K::ak_formatstring:
    return formatStringAttribute::_new(argument, term);
  case K::ak_inline: {
    const eTerm* size = nullptr;
    // Only a single argument becomes the size. A bare name leaves it null, which the inline
    // attribute takes as having no size.
    if (is<eTerm::termapplication>(term) && as<eTerm::termapplication>(term).arguments.size() == 1)
      size = as<eTerm::termapplication>(term).arguments[0];
    return inlineArgumentAttribute::_new(argument, term, size);
  }
  case K::ak_byvalue:
    return byValueArgumentAttribute::_new(argument, term);
  case K::ak_deprecated:
    return deprecateAttribute::_new_deprecated(term);
  case K::ak_retired:
    return deprecateAttribute::_new_retired(term);
  case K::ak_union:
    return functorlessUnionAttribute::_new(term);
  case K::ak_used:
    return usedEntityAttribute::_new(term);
  case K::ak_nodefaultconstructor:
    return noDefaultConstructorAttribute::_new(term);
  case K::ak_user:
  default:
    if (context == attribute::attributeContext::actx_argument)
      return userArgumentAttribute::_new(argument, term);
    return userAttribute::_new(term);
  }
}

attribute* _tryCreateAttribute_withCheck(const eTerm* term, attribute::attributeContext context,
                                         basicTypes::argumentNumber argument, attributeReporter reporter) {
  const auto nameAndArity = tryGetAttributeNameAndArity(term);
  if (!nameAndArity) {
    reporter(term);
    return nullptr;
  }
  const eTree::attributes::creationDecision decision =
      eTree::attributes::decideCreation(nameAndArity->first, nameAndArity->second, context);
  // The refusal must be tested before the kind is used. Either way out with null has called the
  // reporter exactly once.
  if (decision.refused) {
    reporter(term);
    return nullptr;
  }
  return _mk_Attribute(term, decision.kind, context, argument);
}

std::vector<attribute*> makeAttributeList(const std::vector<const eTerm*>& terms,
                                          attribute::attributeContext context,
                                          basicTypes::argumentNumber argument, attributeReporter reporter) {
  // Each object is stored at the index of its term, so the backward creation still leaves source
  // order. Refused terms leave null slots, which the next loop removes.
  std::vector<attribute*> created(terms.size(), nullptr);
  for (std::size_t i = terms.size(); i-- > 0;)
    created[i] = _tryCreateAttribute_withCheck(terms[i], context, argument, reporter);
  std::vector<attribute*> list;
  for (attribute* a : created)
    if (a) list.push_back(a);
  std::vector<attribute*> kept;
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The flag is read when the turn comes, not beforehand, because earlier rounds may set it.
    // With three equal attributes, the first flags the second and third, and both are then skipped
    // without checking anything themselves. An attribute that was faulty from its creation
    // likewise cannot knock out a later valid one.
    if (list[i]->errorFlag()) continue;
    for (std::size_t j = i + 1; j < list.size(); ++j) list[i]->conflictsCheck(list[j]);
    kept.push_back(list[i]);
  }
  return kept;
}

// Works on the bare term, since at this point there is no attribute object whose error flag could
// be set.
void illegalAttributeTerm(const eTerm* term) {
  messageMgr::warning(eTools::_getCursor_eTerm(term),
                      message::unsupportedorunexpectedattribute(eTools::_term2Message(term)));
}

} // namespace cvx::compiler::attributes
