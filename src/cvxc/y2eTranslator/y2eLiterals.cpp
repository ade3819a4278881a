// Literal translation: each literal becomes a constant term holding its value; binary literals
// whose elements are all integral literals become their bytes, the others keep their elements as
// terms for the later phases.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/y2eTranslator/y2eLiteralValues.h"
#include "cvxc/y2eTranslator/y2eTerms.h"
#include "cvxc/yTree/yTools.h"

namespace cvx::compiler::y2eTranslator {

using namespace eTree;

// Chooses by the literal's kind and wraps the value in a constant term placed at the literal's own
// cursor. Numbers go through the conversions of y2eLiteralValues, which report a bad text
// themselves and return zero, so a constant results even then. Characters and strings are passed
// on as the parser delivered them.
const eTerm* _translateLiteral(const yLiteral* literal) {
  using K = yLiteral::Kind;
  switch (literal->kind) {
  case K::integral: {
    const auto& l = yTree::as<yLiteral::integral>(literal);
    const basicTypes::compileTimeInt_ex value = _mk_IntegralValue(l.text, l.cursor);
    return eTools::_mk_IntegralConstant(l.cursor, value);
  }
  case K::float_: {
    const auto& l = yTree::as<yLiteral::float_>(literal);
    eTermInfo* info = eTermInfo::_new(l.cursor);
    auto* node = allocNode<eLiteral::float_>();
    node->value = _mk_FloatValue(l.text, l.cursor);
    return mkTerm::constant(info, node);
  }
  case K::character: {
    const auto& l = yTree::as<yLiteral::character>(literal);
    return mkTerm::constant(eTermInfo::_new(l.cursor), mkLiteral::character(l.value));
  }
  case K::string: {
    const auto& l = yTree::as<yLiteral::string>(literal);
    return mkTerm::constant(eTermInfo::_new(l.cursor), mkLiteral::string(l.text));
  }
  case K::binary: {
    const auto& l = yTree::as<yLiteral::binary>(literal);
    eTermInfo* info = eTermInfo::_new(l.cursor);
    // This test guards the unchecked casts in _termList2binary. An empty list passes it and gives
    // a binary of size 0; one element of another kind sends the whole list to the term form.
    if (isOnlyIntegralConstant(l.elements))
      return mkTerm::constant(info, mkLiteral::nativebinary(_termList2binary(l.elements)));
    return mkTerm::constant(info, mkLiteral::binary(_translateTermList(l.elements)));
  }
  }
  // Each case returns, so only a kind outside the switch gets here. No value is returned after the
  // call, so internalError must not come back.
  messageMgr::internalError(yTools::_getCursor_yLiteral(literal), u"Unknown literal");
}

} // namespace cvx::compiler::y2eTranslator
