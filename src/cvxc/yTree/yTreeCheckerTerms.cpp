// Checks of single syntax-tree terms for the builder (expression lists, list-comprehension
// iterators) and the translator (type arguments of types in term position, attributes, monitor
// entry guards). Each violation is reported at the term's cursor.
#include "cvxc/yTree/yTreeCheckerSupport.h"
#include "platform/charClass.h"

#include <stdexcept>
#include <vector>

namespace cvx::compiler::yTreeChecker {

namespace {

using yTools::_getCursor_yTerm;

void syntaxErrorAt(const yTerm* term) {
  reportError(_getCursor_yTerm(term), message::syntaxerror());
}

bool isNameText(std::u16string_view text) {
  if (text.empty()) return false;
  auto isLetter = [](char16_t c) { return c == u'_' || platform::isCharAlpha(c); };
  if (!isLetter(text.front())) return false;
  for (char16_t c : text.substr(1))
    if (!isLetter(c) && !(c >= u'0' && c <= u'9')) return false;
  return true;
}

// A named term whose symbol's text is a name of the language.
bool isRavaveName(const yTerm* term) {
  return is<yTerm::namedterm>(term) && isNameText(as<yTerm::namedterm>(term).name->symbol);
}

// A name, possibly qualified by one scope.
bool isRavaveName_maybeScopeQualified(const yTerm* term) {
  if (is<yTerm::scopequalifiedterm>(term)) return isRavaveName(as<yTerm::scopequalifiedterm>(term).member);
  return isRavaveName(term);
}

bool isOperator(const yTerm* term) {
  if (!is<yTerm::namedterm>(term)) return false;
  std::u16string_view text = as<yTerm::namedterm>(term).name->symbol;
  return text == u"-" || text == u"+" || text == u"*";
}

// All arguments pass, at any depth of applications; stops at the first that fails, after one
// report at it. The argument lists still to finish are kept on a stack of their own, since
// applications nest as deep as the parser allows.
bool checkAttributeArgument_all(yList<yTerm> arguments) {
  std::vector<yList<yTerm>> pending{arguments};
  while (!pending.empty()) {
    yList<yTerm>& rest = pending.back();
    if (rest.empty()) {
      pending.pop_back();
      continue;
    }
    const yTerm* argument = rest.front();
    rest = rest.rest();
    if (is<yTerm::literal>(argument)) {
      const auto kind = as<yTerm::literal>(argument).value->kind;
      if (kind == yLiteral::Kind::integral || kind == yLiteral::Kind::string) continue;
    } else if (is<yTerm::termapplication>(argument)) {
      const auto& application = as<yTerm::termapplication>(argument);
      if (isRavaveName_maybeScopeQualified(application.functor) || isOperator(application.functor)) {
        pending.push_back(application.arguments);
        continue;
      }
    } else if (isRavaveName_maybeScopeQualified(argument)) {
      continue;
    }
    syntaxErrorAt(argument);
    return false;
  }
  return true;
}

bool checkAttribute(const yTerm* attribute) {
  if (isRavaveName(attribute)) return true;
  if (is<yTerm::termapplication>(attribute)) {
    const auto& application = as<yTerm::termapplication>(attribute);
    if (isRavaveName(application.functor)) return checkAttributeArgument_all(application.arguments);
  }
  syntaxErrorAt(attribute);
  return false;
}

} // namespace

bool _isExpression(const yTerm* term) {
  switch (term->kind) {
  case yTerm::Kind::noterm:
  case yTerm::Kind::andterm:
  case yTerm::Kind::orterm:
  case yTerm::Kind::cutterm:
  case yTerm::Kind::ifthenelseterm:
    return false;
  default:
    return true;
  }
}

void check_mustBeExpressionList(yList<yTerm> terms) {
  for (const yTerm* term : terms)
    if (!_isExpression(term)) reportError(_getCursor_yTerm(term), message::formulainsteadofexpr());
}

void checkFindallIteratorTail(yList<yTerm> iteratorsAfterFirst) {
  if (!iteratorsAfterFirst.empty()) syntaxErrorAt(iteratorsAfterFirst.front());
}

// Depth first in source order: the arguments of an unnamed application are checked before the
// arguments after it. The lists still to finish are kept on a stack of their own, since type
// arguments nest as deep as the parser allows.
void checkFormalArgumentList_HasOnlyUnnamedTypeExpressions(yList<yFormalArgument> arguments) {
  std::vector<yList<yFormalArgument>> pending{arguments};
  while (!pending.empty()) {
    yList<yFormalArgument>& rest = pending.back();
    if (rest.empty()) {
      pending.pop_back();
      continue;
    }
    const yFormalArgument* argument = rest.front();
    rest = rest.rest();
    if (is<yFormalArgument::ellipsisarg>(argument)) {
      reportError(as<yFormalArgument::ellipsisarg>(argument).cursor, message::syntaxerror());
      continue;
    }
    const auto& a = as<yFormalArgument::argument>(argument);
    if (is<yParameterName::parametername>(a.parameterName)) {
      reportError(as<yParameterName::parametername>(a.parameterName).cursor, message::syntaxerror());
      continue;
    }
    if (is<yTypeExpression::typeapplication>(a.type))
      pending.push_back(as<yTypeExpression::typeapplication>(a.type).arguments);
  }
}

yList<yTerm> _checkAttributeAll(yList<yTerm> attributes, std::pmr::memory_resource& memory) {
  yListChain chain;
  for (const yTerm* attribute : attributes) {
    if (!checkAttribute(attribute)) continue;
    void* cell = memory.allocate(sizeof(yListCell), alignof(yListCell));
    if (!treeSpace::holds(cell))
      throw std::invalid_argument("the syntax tree's memory lies outside the tree space");
    chain.append(::new (cell) yListCell{attribute, nullptr});
  }
  return yList<yTerm>(chain.first());
}

bool validateGuardTerm(const yTerm* term) {
  if (is<yTerm::namedterm>(term)) return true;
  if (is<yTerm::anonymouspredicateterm>(term)) {
    const auto& predicate = as<yTerm::anonymouspredicateterm>(term);
    if (is<yTerm::noterm>(predicate.result) && (!predicate.hasParameters || predicate.parameters.empty()))
      return true;
  }
  reportError(_getCursor_yTerm(term), message::illegalguarddefinition());
  return false;
}

} // namespace cvx::compiler::yTreeChecker
