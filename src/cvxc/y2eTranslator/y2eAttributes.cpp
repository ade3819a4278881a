// Attribute lists of scopes, members and formal arguments: malformed terms filtered out by the
// syntax check, the rest translated and made into attribute objects for the place the list
// stands in (c191 for what is not allowed there), duplicates and conflicts dropped with c192;
// and the flows that in/out attributes give the arguments, with c191 for an attribute that
// contradicts a written flow pattern.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eAnyflowInfo.h"
#include "cvxc/eTree/attribute/attributeCreation.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/y2eTranslator/y2eTranslator.h"
#include "cvxc/y2eTranslator/y2eTranslatorParts.h"
#include "cvxc/yTree/yTreeChecker.h"
#include "cvxc/yTree/yTreeMemory.h"

namespace cvx::compiler::y2eTranslator {

std::vector<attribute*> y2e_attributesAll_withCheck(yList<yTerm> terms, attribute::attributeContext context,
                                                    std::uint32_t argumentNumber) {
  if (terms.empty()) return {};
  const yList<yTerm> checked = yTreeChecker::_checkAttributeAll(terms, yTree::runWideTreeMemory());
  std::vector<const yTerm*> written(checked.begin(), checked.end());
  std::vector<const eTree::eTerm*> translated(written.size(), nullptr);
  // Translates from the last term to the first, so whatever translation reports comes out in that
  // order; storing by index still keeps the list as written.
  for (std::size_t i = written.size(); i-- > 0;) translated[i] = _translateTerm(written[i]);
  return attributes::makeAttributeList(translated, context,
                                       static_cast<basicTypes::argumentNumber>(argumentNumber),
                                       attributes::illegalAttributeTerm);
}

std::vector<attribute*> y2e_memberAttributesAll_withCheck(yList<yTerm> terms) {
  return y2e_attributesAll_withCheck(terms, attribute::attributeContext::actx_memberdeclaration, 1);
}

// Numbers the formal arguments from `first` and gathers their attributes into one flat list, in
// which only the argument number tells whose attribute each one is.
std::vector<argumentAttribute*> y2e_argumentAttributesAll_withCheck(std::uint32_t first,
                                                                    yList<yFormalArgument> arguments) {
  std::vector<argumentAttribute*> result;
  std::uint32_t number = first;
  for (const yFormalArgument* argument : arguments) {
    if (is<yFormalArgument::argument>(argument)) {
      for (attribute* each : y2e_attributesAll_withCheck(as<yFormalArgument::argument>(argument).attributes,
                                                         attribute::attributeContext::actx_argument, number))
        result.push_back(static_cast<argumentAttribute*>(each));
    }
    // Counts formal arguments of other forms too, so numbers stay equal to positions: with `first`
    // 1 and a second formal that is not a plain argument, the third still gets 3.
    ++number;
  }
  return result;
}

eTree::eList<attribute> toAttributeList(const std::vector<attribute*>& attributes) {
  std::vector<const attribute*> items(attributes.begin(), attributes.end());
  return eTree::mkList<attribute>(std::span<const attribute* const>(items));
}

eTree::eList<argumentAttribute> toArgumentAttributeList(const std::vector<argumentAttribute*>& attributes) {
  std::vector<const argumentAttribute*> items(attributes.begin(), attributes.end());
  return eTree::mkList<argumentAttribute>(std::span<const argumentAttribute* const>(items));
}

// Builds exactly one flow for each argument number from 1 to `count`; attributes numbered outside
// that range have no effect, and a count of 0 gives an empty list.
eTree::eList<eTree::eFlow> _mk_Flows_byArgumentAttributes(const cursor& at, std::int32_t count,
                                                          const std::vector<argumentAttribute*>& attributes) {
  std::vector<const eTree::eFlow*> flows;
  for (std::int32_t i = 1; i <= count; ++i) {
    const eTree::eFlow* flow = nullptr;
    for (const argumentAttribute* each : attributes) {
      if (each->argumentNumber() != i) continue;
      // The first attribute that yields a flow wins; those that yield none are passed over.
      if ((flow = each->_tryGetFlow())) break;
    }
    // An argument without a flow attribute counts as input: with count 3 and a single output
    // attribute on argument 2, the result is input, output, input.
    flows.push_back(flow ? flow : eTree::mkFlow::input(eTree::eBaseInfo::_new(at)));
  }
  return eTree::mkList<eTree::eFlow>(std::span<const eTree::eFlow* const>(flows));
}

// Symmetric, and limited to plain input against plain output; a flow of another form conflicts
// with nothing here.
bool isConflictingFlows(const eTree::eFlow* a, const eTree::eFlow* b) {
  using eTree::eFlow;
  return (is<eFlow::input>(a) && is<eFlow::output>(b)) || (is<eFlow::output>(a) && is<eFlow::input>(b));
}

// Reports each contradicting attribute at its own term, followed by a pointer to the written flow
// it clashes with. It changes neither the pattern nor the attributes.
void checkFlowAttributes(const eTree::eFlowPattern* pattern,
                         const std::vector<argumentAttribute*>& attributes) {
  using eTree::eFlowPattern;
  if (attributes.empty()) return;
  // An anyflow pattern has no single flows to compare, so every attribute that carries a flow is
  // illegal beside it, input as well as output.
  if (is<eFlowPattern::anyflowpattern>(pattern)) {
    const cursor anyflow = as<eFlowPattern::anyflowpattern>(pattern).info->_getCursor();
    for (const argumentAttribute* each : attributes) {
      if (!each->_tryGetFlow()) continue;
      attributes::illegalAttributeTerm(each->attributeTerm());
      messageMgr::seeAlso(anyflow);
    }
    return;
  }
  // Stays empty for any other pattern form, and the loop below then checks nothing.
  eTree::eList<eTree::eFlow> flows;
  if (is<eFlowPattern::flowpattern>(pattern)) flows = as<eFlowPattern::flowpattern>(pattern).flows;
  if (is<eFlowPattern::flowpatternwithellipsis>(pattern))
    flows = as<eFlowPattern::flowpatternwithellipsis>(pattern).flows;
  // Only flows written out are compared, so arguments past the end of the list, such as those an
  // ellipsis covers, are not checked.
  for (std::uint32_t i = 0; i < flows.size(); ++i) {
    for (const argumentAttribute* each : attributes) {
      // Flows are indexed from 0 and arguments numbered from 1: for a written (input, output), an
      // output attribute on argument 1 meets flows[0] and is reported.
      if (each->argumentNumber() != static_cast<basicTypes::argumentNumber>(i + 1)) continue;
      const eTree::eFlow* flow = each->_tryGetFlow();
      if (!flow || !isConflictingFlows(flows[i], flow)) continue;
      attributes::illegalAttributeTerm(each->attributeTerm());
      messageMgr::seeAlso(flows[i]->info->_getCursor());
    }
  }
}

} // namespace cvx::compiler::y2eTranslator
