// External names of predicates (see externalLinkName.h).
#include "cvxc/eTree/externalName/externalLinkName.h"

#include "cvxc/Support/decimalText.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxcgen/backend/ansiCodePage.h"

#include <algorithm>

namespace cvx::compiler::eTree::externalName {
namespace {

using D = decorationKind;

// Upper case of the first character; a character without one stays (letters of the basic and
// Latin-1 ranges; other first characters are kept as they are).
std::u16string firstUpper(std::u16string_view name) {
  std::u16string text(name);
  if (text.empty()) return text;
  char16_t& c = text.front();
  // Lower and upper case lie 0x20 apart in both ranges, so é (0xE9) becomes É (0xC9). 0xF7 is the
  // division sign, not a letter, and 0xFF is left out because its upper case lies outside Latin-1.
  if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) c = static_cast<char16_t>(c - 0x20);
  return text;
}

bool isFlowPatternKind(const eFlowPattern* p, eFlowPattern::Kind kind) {
  return p->kind == static_cast<std::uint8_t>(kind);
}

// Recursive: a compound flow with functor f and components input and output gives "f(i,o)", and
// without a functor "(i,o)". These texts end up in fallback names that the linker binds, so
// changing a separator changes the names.
std::u16string flowText(const eFlow* flow) {
  switch (static_cast<eFlow::Kind>(flow->kind)) {
  case eFlow::Kind::input:
    return u"i";
  case eFlow::Kind::output:
    return u"o";
  default: {
    const auto& compound = as<eFlow::compound>(flow);
    std::u16string text = compound.functor ? std::u16string(compound.functor->name.text) : u"";
    text += u'(';
    for (std::uint32_t i = 0; i < compound.components.size(); ++i)
      text += (i ? u"," : u"") + flowText(compound.components[i]);
    return text + u')';
  }
  }
}

// Accepts null, so callers can pass the result of normalizedType() directly; null comes back for a
// missing type and for a type that is no arrow.
const eTypeExpression::arrowtype* arrowOf(const eTypeExpression* type) {
  return type && is<eTypeExpression::arrowtype>(type) ? &as<eTypeExpression::arrowtype>(type) : nullptr;
}

// Asks the normalised type, not the current one: a predicate that has no normalised type yet does
// not count as apicall, even when its declared type is an arrow.
bool isApiCall(const predicateNameSource& p) {
  const auto* arrow = arrowOf(p.normalizedType());
  return arrow && p.callingConvention(*arrow) == eCallingConvention::cc_apicall;
}

// Writes to value only when it returns true.
bool isStringConstant(const eTerm* term, std::u16string* value) {
  if (!is<eTerm::constant>(term)) return false;
  const eLiteral* literal = as<eTerm::constant>(term).literal;
  if (!is<eLiteral::string>(literal)) return false;
  *value = std::u16string(as<eLiteral::string>(literal).value);
  return true;
}

// The decoration of one type, with the functors whose structure is being classified (a structure
// that contains itself counts as no decoration on its second occurrence). Walks with an explicit
// stack, so nesting depth costs no machine stack.
D decorationOfTypes(const predicateNameSource& p, std::vector<const eTypeExpression*> pending) {
  // Entries stay for the whole walk, so each functor is expanded at most once, also when it recurs
  // beside the first occurrence and not inside it. This is what stops a structure that contains
  // itself from being pushed forever.
  std::vector<const void*> inProgress;
  D kind = D::nodecoration;
  while (!pending.empty()) {
    const eTypeExpression* type = pending.back();
    pending.pop_back();
    for (;;) {
      // A type with a known kind is a leaf. Kinds other than the character and string ones tested
      // here, such as numbers, leave the result as it was.
      if (const std::optional<runtime::TypeKind> k = p.typeAttributesKind(type)) {
        using T = runtime::TypeKind;
        if (*k == T::stringType || *k == T::symbolType || *k == T::characterType)
          kind = joinDecoration(kind, D::decorationw);
        if (*k == T::string8Type) kind = joinDecoration(kind, D::decorationa);
        break;
      }
      // An inline type is replaced by its element type and classified again in the same inner
      // loop, without going through the stack.
      if (const eTypeExpression* element = p.inlineElementType(type)) {
        type = element;
        continue;
      }
      if (const auto functor = p.singleStructureFunctor(type)) {
        if (std::ranges::find(inProgress, functor->functor) == inProgress.end()) {
          inProgress.push_back(functor->functor);
          for (const eTypeExpression* argument : functor->argumentTypes) pending.push_back(argument);
        }
      }
      break;
    }
  }
  return kind;
}

std::u16string argumentSuffix(const predicateNameSource& p) {
  const eTypeExpression* type = p.currentType();
  const auto* arrow = arrowOf(type);
  if (!arrow)
    messageMgr::internalErrorf(p.position(), u"%s: Unexpected predicate type: %s",
                               std::u16string(u"getDecorationSymbolByArguments"), p.typeText(type));
  std::vector<const eTypeExpression*> types;
  // The return type counts like an argument: a function from an integer to a string gets "W". A
  // predicate without a return value has notypeexpression here, which must not reach the
  // classification.
  if (!is<eTypeExpression::notypeexpression>(arrow->returnType)) types.push_back(arrow->returnType);
  for (const eTypeExpression* argument : p.argumentTypes(*arrow)) types.push_back(argument);
  // Both nodecoration and decorationaw end in the default case: a mix of string and string8
  // arguments gives no suffix, just as integers alone do.
  switch (decorationOfTypes(p, std::move(types))) {
  case D::decorationa:
    return u"A";
  case D::decorationw:
    return u"W";
  default:
    return u"";
  }
}

std::uint32_t parametersSize(const predicateNameSource& p) {
  const eTypeExpression* type = p.currentType();
  const auto* arrow = arrowOf(type);
  if (!arrow)
    messageMgr::internalErrorf(p.position(), u"%s::%s: Unexpected predicate type %s",
                               std::u16string(u"eTree/ePredicateInfo"), std::u16string(u"getParametersSize"),
                               p.typeText(type));
  const eCallingConvention convention = p.callingConvention(*arrow);
  // Tells the size computation that parameters are passed the foreign way, which applies to these
  // three conventions.
  const bool foreign = convention == eCallingConvention::cc_c ||
                       convention == eCallingConvention::cc_stdcall ||
                       convention == eCallingConvention::cc_apicall;
  const eFlowPattern* pattern = arrow->flowPattern;
  if (isFlowPatternKind(pattern, eFlowPattern::Kind::flowpattern)) {
    const auto& flows = as<eFlowPattern::flowpattern>(pattern).flows;
    return p.parametersSize(p.argumentTypes(*arrow), std::vector<const eFlow*>(flows.begin(), flows.end()),
                            foreign);
  }
  // The ellipsis itself takes one address on top of the listed parameters: with 4-byte addresses,
  // 8 bytes of parameters give 12.
  if (isFlowPatternKind(pattern, eFlowPattern::Kind::flowpatternwithellipsis)) {
    const auto& flows = as<eFlowPattern::flowpatternwithellipsis>(pattern).flows;
    return p.parametersSize(p.argumentTypes(*arrow), std::vector<const eFlow*>(flows.begin(), flows.end()),
                            foreign) +
           p.addressSize();
  }
  // Reached for allin and anyflow, which list no flows to compute a size from.
  messageMgr::internalErrorf(p.position(), u"%s::%s: Unexpected flow pattern %s",
                             std::u16string(u"eTree/ePredicateInfo"), std::u16string(u"getParametersSize"),
                             flowPatternText(pattern));
}

// "_", the name with its first character upper-cased, the suffix, "@" and the parameter size.
std::u16string cDecoration(const predicateNameSource& p, std::u16string_view name,
                           std::u16string_view suffix) {
  // For example, the name messageBox with suffix "W" and 16 bytes of parameters gives
  // "_MessageBoxW@16". The size comes from the current type, which must be an arrow with listed
  // flows.
  return u"_" + firstUpper(name) + std::u16string(suffix) + u"@" + decimalText(parametersSize(p));
}

std::u16string uniqueNumberPostfix(const predicateNameSource& p) {
  std::uint32_t count = 0;
  bool found = false;
  // Counts members up to and including the predicate's own declaration. Returning false must end
  // the enumeration, since a further call would raise count and overwrite found.
  p.originalScopeMembers_nd([&](bool isTheOriginalPredicate) {
    ++count;
    found = isTheOriginalPredicate;
    return !found;
  });
  // The first declaration gets no postfix, the second in a class gets "_c2". The number is a
  // position, so inserting a member earlier in the order renames those after it.
  if (!found || count <= 1) return u"";
  const scopeNaming own = p.namingOf(p.ownScope());
  return (own.isInterface ? u"_f" : own.isClass ? u"_c" : u"_m") + decimalText(count);
}

std::u16string fallbackName(const predicateNameSource& p) {
  const auto* arrow = arrowOf(p.currentType());
  if (!arrow)
    messageMgr::internalErrorf(p.position(), u"%s: Unexpected predicate type: %s",
                               std::u16string(u"mangleFlowPattern"), p.typeText(p.currentType()));
  // A flow pattern (i,o) contributes "$predicate$(i,o)". The postfix comes last and separates
  // members whose other parts are equal.
  return p.baseExternalName() + u"$predicate" + u"$" + flowPatternText(arrow->flowPattern) +
         p.scopeKindImage() + uniqueNumberPostfix(p);
}

// Writes suffix only on a match. The suffix is taken from the link name itself, so the argument
// types are not classified for these predicates.
bool isDecoratedNamedTerm(const eTerm* term, std::u16string* suffix) {
  if (!is<eTerm::namedterm>(term)) return false;
  const auto& named = as<eTerm::namedterm>(term);
  // A name qualified with a scope is no decoration keyword; the caller then looks it up as a
  // constant.
  if (!is<eScopeExprOpt::noscope>(named.scope)) return false;
  const std::u16string_view symbol = named.selector->name.symbol ? named.selector->name.symbol : u"";
  if (symbol == u"decorated")
    *suffix = u"";
  else if (symbol == u"decorateda")
    *suffix = u"A";
  else if (symbol == u"decoratedw")
    *suffix = u"W";
  else
    return false;
  return true;
}

// Rules 7 to 10: the name of a predicate without (usable) link name.
std::u16string nameWithoutLinkName(const predicateNameSource& p) {
  // The convention is tested before C++ mangling is tried, so apicall and C predicates do not get
  // a C++-style name here.
  if (isApiCall(p)) return cDecoration(p, p.name(), argumentSuffix(p));
  if (const auto* arrow = arrowOf(p.normalizedType());
      arrow && p.callingConvention(*arrow) == eCallingConvention::cc_c)
    return u"_" + std::u16string(p.name());
  if (std::optional<std::u16string> cpp = _tryGetCPPMangling(
          predicateToMangle{p.name(), p.isFunctionToPredicate(), p.ownScope(), p.normalizedType()}, p))
    return std::move(*cpp);
  return fallbackName(p);
}

void reportIllegalName(const predicateNameSource& p, const cursor& at, std::u16string_view externalName) {
  messageMgr::errorAndContinue(
      at, message::illegalexternalpredicatename(std::u16string(externalName), std::u16string(p.name())));
}

} // namespace

// Nodecoration is neutral and decorationaw absorbs the other two, so the order in which types are
// visited does not affect the result.
decorationKind joinDecoration(decorationKind a, decorationKind b) {
  if (a == D::nodecoration) return b;
  if (b == D::nodecoration || a == b) return a;
  return D::decorationaw;
}

std::u16string flowPatternText(const eFlowPattern* pattern) {
  switch (static_cast<eFlowPattern::Kind>(pattern->kind)) {
  case eFlowPattern::Kind::allin:
    return u"";
  case eFlowPattern::Kind::anyflowpattern:
    return u"anyflow";
  case eFlowPattern::Kind::flowpattern: {
    std::u16string text = u"(";
    const auto& flows = as<eFlowPattern::flowpattern>(pattern).flows;
    for (std::uint32_t i = 0; i < flows.size(); ++i) text += (i ? u"," : u"") + flowText(flows[i]);
    return text + u")";
  }
  // Takes every remaining kind as flowpatternwithellipsis, so a new kind needs its own case above.
  default: {
    const auto& flows = as<eFlowPattern::flowpatternwithellipsis>(pattern).flows;
    // Without this case an empty list would come out as "(, ...)".
    if (flows.empty()) return u"(...)";
    std::u16string text = u"(";
    for (std::uint32_t i = 0; i < flows.size(); ++i) text += (i ? u"," : u"") + flowText(flows[i]);
    return text + u", ...)";
  }
  }
}

std::u16string _gen_GetExternalName_internal(const predicateNameSource& p) {
  const eTerm* link = p.linkName();
  if (!link || is<eTerm::noterm>(link)) return nameWithoutLinkName(p);
  std::u16string text;
  if (isStringConstant(link, &text)) {
    if (text.empty()) {
      // An empty symbol name would bind to nothing: reported, and named as without link name.
      reportIllegalName(p, p.cursorOf(link), text);
      return nameWithoutLinkName(p);
    }
    return isApiCall(p) ? cDecoration(p, text, argumentSuffix(p)) : text;
  }
  // Must precede the general named-term case below, which would look up "decorated" as a constant.
  // It applies whatever the calling convention is.
  if (isDecoratedNamedTerm(link, &text)) return cDecoration(p, p.name(), text);
  if (is<eTerm::namedterm>(link)) {
    // The constant's value is returned as it stands, without the C-style decoration that a literal
    // link name gets for an apicall predicate.
    if (std::optional<std::u16string> value = p.constantStringOf(link); value && !value->empty())
      return *value;
    reportIllegalName(p, p.cursorOf(link), as<eTerm::namedterm>(link).selector->name.text);
    return nameWithoutLinkName(p);
  }
  messageMgr::internalErrorf(p.position(), u"%s: Wrong link name: %s",
                             std::u16string(u"gen_GetExternalName_internal"), p.termText(link));
}

std::string externalName_ANSI(const predicateNameSource& p, std::u16string_view externalName) {
  // The conversion fails as a whole: the error is reported at the predicate, and the caller still
  // gets a non-empty name to go on with.
  if (std::optional<std::string> ansi = cgen::tryToAnsiName(externalName)) return *ansi;
  reportIllegalName(p, p.position(), externalName);
  return "ILLEGAL_NAME";
}

std::string externalName_ForLoadingFromDLL(const predicateNameSource& p, std::u16string_view externalName) {
  const eTerm* link = p.linkName();
  // A link name given in the source is looked up unchanged; stripping applies to the name that
  // cDecoration built.
  if (!isApiCall(p) || (link && !is<eTerm::noterm>(link))) return externalName_ANSI(p, externalName);
  std::u16string_view name = externalName;
  if (name.starts_with(u'_')) name.remove_prefix(1);
  // Continuing the example, "_MessageBoxW@16" becomes "MessageBoxW": the upper-case first letter
  // and the A/W suffix stay part of the name looked up.
  if (const std::size_t at = name.find(u'@'); at != std::u16string_view::npos) name = name.substr(0, at);
  return externalName_ANSI(p, name);
}

} // namespace cvx::compiler::eTree::externalName
