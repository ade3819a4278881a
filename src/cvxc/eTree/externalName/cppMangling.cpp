// The C++-style mangling (see cppMangling.h). The steps are evaluated in a fixed order, because
// the order in which names are stored decides their back-reference indices, which are part of the
// format. A step that finds no C++ form raises noCppForm, which the entry turns into "none".
#include "cvxc/eTree/externalName/cppMangling.h"

#include "cvxc/Support/decimalText.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/eBaseInfo.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cvx::compiler::eTree::externalName {
namespace {

using namespace std::string_view_literals;

struct noCppForm {};

// Type nesting and namespace depth beyond these give the fallback name: the namespace text stores
// 2^depth - 1 names, and nested types are walked by recursion.
constexpr int deepestType = 512;
constexpr std::uint32_t deepestNamespace = 16;

// Marks where a stored name starts while the name is built; no name as written holds it.
constexpr char16_t fragmentStart = u'\x01';

constexpr std::u16string_view typeLibraryText = u"VrTypeLibrary@TypeLibraries@RunTime@CVX@@";

// Compared as the symbol's units go, without measuring it first: most names differ at their first
// unit. The texts hold no NUL, so the symbol's terminator stops the walk.
bool symbolIs(eSymbol symbol, std::u16string_view text) {
  if (!symbol) return false;
  for (const char16_t unit : text)
    if (*symbol++ != unit) return false;
  return *symbol == 0;
}

struct builtInCodes {
  std::u16string_view domain, input, output;
};

constexpr builtInCodes builtInTable[] = {
    {u"char", u"_W", u"PA_W"},      {u"integer", u"H", u"PAH"},      {u"unsigned", u"I", u"PAI"},
    {u"integer64", u"_J", u"PA_J"}, {u"unsigned64", u"_K", u"PA_K"}, {u"real", u"N", u"PAN"},
    {u"real32", u"M", u"PAM"},      {u"binary", u"QAE", u"QAPAE"},   {u"pointer", u"PAX", u"PAPAX"},
    {u"string8", u"PAD", u"PAPAD"}, {u"string", u"PB_W", u"PAPB_W"}, {u"symbol", u"PB_W", u"PAPB_W"},
};

std::u16string flowText(const eFlow* flow) {
  switch (static_cast<eFlow::Kind>(flow->kind)) {
  case eFlow::Kind::input:
    return u"i";
  case eFlow::Kind::output:
    return u"o";
  default:
    return u"compound";
  }
}

// The texts a computation builds: the stored names one after the other, where each starts and
// how long it is (its index is its position), the stored parameter codes likewise with their
// numbers, and the whole name, which every code is appended to as it is made, with the places
// where stored names were written into it. A name is made for every predicate that gets code, so
// one set serves computation after computation and keeps its memory; a computation started inside
// another (none is today) takes a set of its own.
struct storedParameter {
  std::uint32_t start, length, index;
};
// A stored name written into the whole name: where, and the index of the first stored name of the
// same text (the back reference of every occurrence after the first).
struct writtenName {
  std::uint32_t at, first;
};
struct manglingTexts {
  std::u16string storedText;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> storedNames;
  std::u16string parameterText;
  std::vector<storedParameter> storedParameters;
  std::u16string whole;
  std::vector<writtenName> written; // first to last
  std::vector<const eFlow*> flows;  // the arguments' flows
  std::vector<std::size_t> marks;   // withNameBackReferencesInText's places of the fragment marks
  std::vector<bool> met;            // withNameBackReferences' stored names met in the whole name
  bool inUse = false;
};
manglingTexts sharedTexts;

// The state of one computation.
class manglingContext {
public:
  explicit manglingContext(const manglingQueries& queries)
      : queries_(queries), ownTexts_(sharedTexts.inUse ? std::make_unique<manglingTexts>() : nullptr),
        texts_(ownTexts_ ? *ownTexts_ : sharedTexts), storedText_(texts_.storedText),
        storedNames_(texts_.storedNames) {
    texts_.inUse = true;
    storedText_.clear();
    storedNames_.clear();
    texts_.parameterText.clear();
    texts_.storedParameters.clear();
    texts_.written.clear();
  }
  ~manglingContext() { texts_.inUse = false; }
  manglingContext(const manglingContext&) = delete;
  manglingContext& operator=(const manglingContext&) = delete;

  // The whole name; none when it has no C++-style form (see _tryGetCPPMangling).
  std::optional<std::u16string> wholeName(const predicateToMangle& predicate);

private:
  // Stores the name (with the suffix) and appends it to the text.
  void appendStoredName(std::u16string& out, eText name, std::u16string_view suffix = {});
  std::u16string_view storedName(std::size_t index) const {
    return std::u16string_view(storedText_).substr(storedNames_[index].first, storedNames_[index].second);
  }
  // Each of these appends its codes to the text.
  void namespaceText(std::u16string& out, eList<eNamespaceName> path);
  // `from` counts from the innermost name.
  void namespaceTextOf(std::u16string& out, eList<eNamespaceName> path, std::uint32_t from);
  static std::u16string_view memberCode(eCallingConvention convention, bool objectMember);
  void appendReturnCode(std::u16string& out, const eTypeExpression* returnType);
  void argumentCodes(std::u16string& out, const eTypeExpression::arrowtype& arrow,
                     eList<eTypeExpression> arguments);
  void typeCode(std::u16string& out, const eTypeExpression* type, const eFlow* flow);
  void typeCodeOf(std::u16string& out, const eTypeExpression* type, const eFlow* flow);
  void objectCode(std::u16string& out, eScope* scope, eList<eTypeExpression> arguments, const eFlow* flow);
  void applicationCode(std::u16string& out, const eTypeName& name, eList<eTypeExpression> arguments,
                       const eFlow* flow);
  void listCode(std::u16string& out, const eTypeExpression* element, const eFlow* flow);
  void typeNameCode(std::u16string& out, const eTypeName& name, const eFlow* flow);
  void stringCode(std::u16string& out, const eFlow* flow);
  void typeNameText(std::u16string& out, const eTypeName& name);
  void structureText(std::u16string& out, const eTypeName& name);
  void scopeNameText(std::u16string& out, eText name, std::size_t argumentCount);
  // The code appended from `start` on is a parameter's.
  void storeParameter(std::u16string& out, std::size_t start);
  // The text from `start` on is dropped, or moved on by `by` units; the names written there follow.
  void dropFrom(std::u16string& out, std::size_t start);
  void moveFrom(std::size_t start, std::size_t by);
  // The name with its back references and without its fragment marks.
  std::u16string withNameBackReferences(std::u16string& name);
  std::u16string withNameBackReferencesInText(std::u16string& name) const;

  // "PA" for an output flow, nothing for an input flow; other flows have no C++ form.
  static void appendFlowPrefix(std::u16string& out, const eFlow* flow);
  static bool isInput(const eFlow* flow) {
    return flow->kind == static_cast<std::uint8_t>(eFlow::Kind::input);
  }
  static bool isOutput(const eFlow* flow) {
    return flow->kind == static_cast<std::uint8_t>(eFlow::Kind::output);
  }

  const manglingQueries& queries_;
  std::unique_ptr<manglingTexts> ownTexts_;
  manglingTexts& texts_;
  std::int32_t firstStringPosition_ = -1;
  std::int32_t allParamsCount_ = 0;
  std::u16string& storedText_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>>& storedNames_;
  std::uint32_t parameterNumber_ = 0;
  int depth_ = 0;
  std::uint64_t storedKeys_ = 0; // a bit per stored name's length and first unit, to skip most looks
  bool atInName_ = false;        // a stored name holds an '@': occurrences are found in the text
};

// The text is marked where it starts, so that back references later find it only as a whole
// fragment and never inside a longer name (where "s@" ends "kinds@").
// Where it is written into the text is recorded, with the first stored name of the same text: a
// name ends at its '@', so while no name holds one, a stored name occurs exactly where a name of
// equal text was written.
void manglingContext::appendStoredName(std::u16string& out, eText name, std::u16string_view suffix) {
  const std::size_t start = storedText_.size();
  storedText_ += fragmentStart;
  storedText_.append(name.data(), name.size());
  if (!suffix.empty()) storedText_ += suffix;
  storedText_ += u'@';
  const auto length = static_cast<std::uint32_t>(storedText_.size() - start);
  const std::u16string_view text(storedText_.data() + start, length);
  // A byte 0x40 anywhere (an '@', or a unit that holds one) sends the name to the exact search.
  atInName_ = atInName_ || std::memchr(name.data(), '@', name.size() * sizeof(char16_t)) != nullptr;
  auto first = static_cast<std::uint32_t>(storedNames_.size());
  const std::uint64_t key = std::uint64_t{1} << ((length * 7 + text[1]) & 63);
  if (storedKeys_ & key) {
    for (std::uint32_t index = 0; index < first; ++index)
      if (storedNames_[index].second == length && storedName(index) == text) {
        first = index;
        break;
      }
  }
  storedKeys_ |= key;
  storedNames_.emplace_back(static_cast<std::uint32_t>(start), length);
  texts_.written.push_back({static_cast<std::uint32_t>(out.size()), first});
  out.append(text);
}

void manglingContext::dropFrom(std::u16string& out, std::size_t start) {
  out.resize(start);
  while (!texts_.written.empty() && texts_.written.back().at >= start) texts_.written.pop_back();
}

void manglingContext::moveFrom(std::size_t start, std::size_t by) {
  for (auto name = texts_.written.rbegin(); name != texts_.written.rend() && name->at >= start; ++name)
    name->at += static_cast<std::uint32_t>(by);
}

// The path taken from its innermost name; each name's text is followed by the text of the names
// outside it, which are computed (and stored) twice: once before and once after the name itself.
void manglingContext::namespaceText(std::u16string& out, eList<eNamespaceName> path) {
  std::uint32_t named = 0;
  for (const eNamespaceName* n : path) named += symbolIs(n->name.symbol, u"\\"sv) ? 0 : 1;
  if (named > deepestNamespace) throw noCppForm{};
  namespaceTextOf(out, path, 0);
}

void manglingContext::namespaceTextOf(std::u16string& out, eList<eNamespaceName> path, std::uint32_t from) {
  if (from == path.size()) return;
  const std::size_t start = out.size();
  namespaceTextOf(out, path, from + 1);
  const eNamespaceName* head = path[path.size() - 1 - from];
  if (symbolIs(head->name.symbol, u"\\"sv)) return;
  // The first computation only stores the names; its text is made again after the name.
  dropFrom(out, start);
  appendStoredName(out, head->name.text);
  namespaceTextOf(out, path, from + 1);
}

std::u16string_view manglingContext::memberCode(eCallingConvention convention, bool objectMember) {
  const bool stdcall =
      convention == eCallingConvention::cc_stdcall || convention == eCallingConvention::cc_apicall;
  if (objectMember) return stdcall ? u"QAG"sv : u"QAA"sv;
  return stdcall ? u"SG"sv : u"SA"sv;
}

void manglingContext::appendReturnCode(std::u16string& out, const eTypeExpression* returnType) {
  if (!returnType || is<eTypeExpression::notypeexpression>(returnType)) {
    out += u'X';
    return;
  }
  ++allParamsCount_;
  static const eFlow inputFlow{{nodeType::eFlow, static_cast<std::uint8_t>(eFlow::Kind::input)}, nullptr};
  typeCode(out, returnType, &inputFlow);
}

// The codes of the arguments, which are not none.
void manglingContext::argumentCodes(std::u16string& out, const eTypeExpression::arrowtype& arrow,
                                    eList<eTypeExpression> arguments) {
  std::vector<const eFlow*>& flows = texts_.flows;
  flows.clear();
  static const eFlow inputFlow{{nodeType::eFlow, static_cast<std::uint8_t>(eFlow::Kind::input)}, nullptr};
  switch (static_cast<eFlowPattern::Kind>(arrow.flowPattern->kind)) {
  case eFlowPattern::Kind::allin:
    flows.assign(arguments.size(), &inputFlow);
    break;
  case eFlowPattern::Kind::flowpattern:
    for (const eFlow* f : as<eFlowPattern::flowpattern>(arrow.flowPattern).flows) flows.push_back(f);
    break;
  case eFlowPattern::Kind::flowpatternwithellipsis:
    for (const eFlow* f : as<eFlowPattern::flowpatternwithellipsis>(arrow.flowPattern).flows)
      flows.push_back(f);
    break;
  default:
    throw noCppForm{};
  }
  if (flows.size() < arguments.size()) throw noCppForm{};
  for (std::uint32_t i = 0; i < arguments.size(); ++i) {
    ++allParamsCount_;
    const std::size_t start = out.size();
    typeCode(out, arguments[i], flows[i]);
    storeParameter(out, start);
  }
}

void manglingContext::typeCode(std::u16string& out, const eTypeExpression* type, const eFlow* flow) {
  if (++depth_ > deepestType) throw noCppForm{};
  typeCodeOf(out, queries_.effectiveType(type), flow);
  --depth_;
}

void manglingContext::typeCodeOf(std::u16string& out, const eTypeExpression* type, const eFlow* flow) {
  using K = eTypeExpression::Kind;
  switch (static_cast<K>(type->kind)) {
  case K::typename_:
    return typeNameCode(out, *as<eTypeExpression::typename_>(type).name, flow);
  case K::typeapplication: {
    const auto& application = as<eTypeExpression::typeapplication>(type);
    return applicationCode(out, *application.name, application.parameters, flow);
  }
  case K::objecttype: {
    const auto& object = as<eTypeExpression::objecttype>(type);
    return objectCode(out, object.scope, object.parameters, flow);
  }
  case K::boxtype:
    out += u"PA"sv;
    return typeCode(out, as<eTypeExpression::boxtype>(type).type, flow);
  case K::typelibtype:
    out += isInput(flow) ? u"QA"sv : u"PAQA"sv;
    out += typeLibraryText;
    return;
  case K::typevariable:
  case K::arrowtype:
    out += isInput(flow) ? u"X"sv : u"PAX"sv;
    return;
  default:
    messageMgr::internalErrorf(
        basicTypes::_createPredefinedCursor(), u"%s: Unexpected TypeExpression or Flow: %s, %s",
        std::u16string(u"mangleTypeExpression2"), queries_.typeText(type), flowText(flow));
  }
}

void manglingContext::appendFlowPrefix(std::u16string& out, const eFlow* flow) {
  if (isInput(flow)) return;
  if (isOutput(flow)) {
    out += u"PA"sv;
    return;
  }
  throw noCppForm{};
}

void manglingContext::objectCode(std::u16string& out, eScope* scope, eList<eTypeExpression> arguments,
                                 const eFlow* flow) {
  out += isInput(flow) ? u"QAV"sv : u"PAPAV"sv;
  const scopeNaming naming = queries_.namingOf(scope);
  appendStoredName(out, naming.name);
  out += u'@';
  namespaceText(out, naming.path);
  out += u'@';
  for (const eTypeExpression* argument : arguments) typeCode(out, argument, flow);
}

// The flow is checked before the structure's names are stored; an unfit flow discards them all.
void manglingContext::applicationCode(std::u16string& out, const eTypeName& name,
                                      eList<eTypeExpression> arguments, const eFlow* flow) {
  if (symbolIs(name.name.symbol, u"*"sv) && arguments.size() == 1) return listCode(out, arguments[0], flow);
  appendFlowPrefix(out, flow);
  out += u"PA"sv;
  structureText(out, name);
  for (const eTypeExpression* argument : arguments) typeCode(out, argument, flow);
}

// The element's code comes first (its errors before the flow's), then the prefix goes before it.
void manglingContext::listCode(std::u16string& out, const eTypeExpression* element, const eFlow* flow) {
  using K = eTypeExpression::Kind;
  const std::size_t start = out.size();
  switch (static_cast<K>(element->kind)) {
  case K::typename_:
    typeNameText(out, *as<eTypeExpression::typename_>(element).name);
    break;
  case K::boxtype:
    out += u"PA"sv;
    typeCode(out, as<eTypeExpression::boxtype>(element).type, flow);
    break;
  case K::typeapplication: {
    if (++depth_ > deepestType) throw noCppForm{};
    const auto& application = as<eTypeExpression::typeapplication>(element);
    applicationCode(out, *application.name, application.parameters, flow);
    --depth_;
    break;
  }
  default:
    throw noCppForm{};
  }
  std::u16string_view prefix;
  if (isInput(flow))
    prefix = u"PAU?$__list_struct@"sv;
  else if (isOutput(flow))
    prefix = u"PAPAU?$__list_struct@"sv;
  else
    throw noCppForm{};
  out.insert(start, prefix);
  moveFrom(start, prefix.size());
  out += u"@@"sv;
}

void manglingContext::typeNameCode(std::u16string& out, const eTypeName& name, const eFlow* flow) {
  if (symbolIs(name.name.symbol, u"string"sv)) return stringCode(out, flow);
  if (!isInput(flow) && !isOutput(flow)) throw noCppForm{};
  for (const builtInCodes& row : builtInTable)
    if (symbolIs(name.name.symbol, row.domain)) {
      out += isInput(flow) ? row.input : row.output;
      return;
    }
  if (queries_.hasCompoundBaseDomain(name)) {
    appendFlowPrefix(out, flow);
    out += u"PA"sv;
    return structureText(out, name);
  }
  out += isInput(flow) ? u"PB"sv : u"AA"sv;
  typeNameText(out, name);
}

void manglingContext::stringCode(std::u16string& out, const eFlow* flow) {
  if (isInput(flow)) {
    if (firstStringPosition_ == -1) {
      firstStringPosition_ = allParamsCount_;
      out += u"PB_W"sv;
      return;
    }
    return appendDecimal(out, firstStringPosition_ - 1);
  }
  if (isOutput(flow)) {
    out += u"PAPB_W"sv;
    return;
  }
  messageMgr::internalErrorf(flow->info ? flow->info->_getCursor() : basicTypes::_createPredefinedCursor(),
                             u"%s: Unexpected flow", std::u16string(u"getStringMangling"));
}

void manglingContext::typeNameText(std::u16string& out, const eTypeName& name) {
  out += u'U';
  appendStoredName(out, name.name.text);
  if (is<eScopeExprOpt::scope>(name.scope)) {
    const eScopeExpr& scope = *as<eScopeExprOpt::scope>(name.scope).expr;
    scopeNameText(out, scope.name.text, scope.parameters.size());
    namespaceText(out, scope.namespacePath);
  }
  out += u'@';
}

void manglingContext::structureText(std::u16string& out, const eTypeName& name) {
  out += u'U';
  appendStoredName(out, name.name.text, u"_struct"sv);
  if (is<eScopeExprOpt::scope>(name.scope)) {
    const eScopeExpr& scope = *as<eScopeExprOpt::scope>(name.scope).expr;
    scopeNameText(out, scope.name.text, scope.parameters.size());
    namespaceText(out, scope.namespacePath);
  } else if (eScope* declaring = queries_.declaringScope(name)) {
    const scopeNaming naming = queries_.namingOf(declaring);
    scopeNameText(out, naming.name, naming.parameterCount);
    namespaceText(out, naming.path);
  } else {
    throw noCppForm{};
  }
  out += u'@';
}

void manglingContext::scopeNameText(std::u16string& out, eText name, std::size_t argumentCount) {
  appendStoredName(out, name);
  if (argumentCount > 0) {
    out += u'/';
    appendDecimal(out, static_cast<std::int64_t>(argumentCount));
  }
}

// A code longer than three characters that was stored before is written as the index of its
// first entry, except the entry at 11 times (the first text's counted position - 1).
void manglingContext::storeParameter(std::u16string& out, std::size_t start) {
  const std::u16string_view code = std::u16string_view(out).substr(start);
  for (const storedParameter& stored : texts_.storedParameters) {
    if (std::u16string_view(texts_.parameterText).substr(stored.start, stored.length) != code) continue;
    const bool excepted = firstStringPosition_ > 0 && static_cast<std::int64_t>(stored.index) ==
                                                          11 * std::int64_t{firstStringPosition_ - 1};
    if (code.size() - std::count(code.begin(), code.end(), fragmentStart) <= 3 || excepted) break;
    ++parameterNumber_;
    dropFrom(out, start);
    appendDecimal(out, stored.index);
    return;
  }
  texts_.storedParameters.push_back({static_cast<std::uint32_t>(texts_.parameterText.size()),
                                     static_cast<std::uint32_t>(code.size()), parameterNumber_++});
  texts_.parameterText += code;
}

// The names written into the text, first to last: the first of each text keeps its text without
// the mark, every later one becomes the index of the first stored name of that text.
std::u16string manglingContext::withNameBackReferences(std::u16string& name) {
  if (atInName_) return withNameBackReferencesInText(name);
  std::vector<bool>& met = texts_.met;
  met.assign(storedNames_.size(), false);
  std::u16string result;
  result.reserve(name.size());
  std::size_t from = 0;
  for (const writtenName& written : texts_.written) {
    result.append(name, from, written.at - from);
    const std::uint32_t length = storedNames_[written.first].second;
    if (met[written.first]) {
      appendDecimal(result, static_cast<std::int64_t>(written.first));
    } else {
      met[written.first] = true;
      result.append(name, written.at + 1, length - 1);
    }
    from = written.at + length;
  }
  result.append(name, from);
  return result;
}

// The same for names that hold an '@', from the text: every whole occurrence of a stored name
// after its first is replaced by the name's index, from the last occurrence backwards, names taken
// in storing order; then the fragment marks go, as the text is copied out between the marks that
// are left. A replacement removes its mark, so the digits can never be found again. A stored name starts with
// a mark and holds no other, and no other text holds one: a name occurs only where a mark is, and
// two occurrences never overlap, so only the marks' places are compared.
namespace {

// The places of the fragment marks, first to last: a name is made for every predicate that gets
// code, so four units are looked at a step, and only a step that holds a mark unit by unit.
void findMarks(std::u16string_view name, std::vector<std::size_t>& marks) {
  constexpr std::uint64_t ones = 0x0001000100010001ull, highs = 0x8000800080008000ull;
  constexpr std::uint64_t markUnits = ones * fragmentStart;
  std::size_t at = 0;
  for (; at + 4 <= name.size(); at += 4) {
    std::uint64_t units;
    std::memcpy(&units, name.data() + at, sizeof units);
    const std::uint64_t differences = units ^ markUnits; // a unit 0 where a mark is
    if (((differences - ones) & ~differences & highs) == 0) continue;
    for (std::size_t k = at; k < at + 4; ++k)
      if (name[k] == fragmentStart) marks.push_back(k);
  }
  for (; at < name.size(); ++at)
    if (name[at] == fragmentStart) marks.push_back(at);
}

} // namespace

std::u16string manglingContext::withNameBackReferencesInText(std::u16string& name) const {
  std::vector<std::size_t>& marks = texts_.marks; // the marks' places, first to last
  marks.clear();
  findMarks(name, marks);
  for (std::size_t index = 0; index < storedNames_.size() && marks.size() > 1; ++index) {
    const std::u16string_view stored = storedName(index);
    // A stored name starts with a mark, as every mark's text does: the unit after it decides most.
    auto occursAt = [&](std::size_t mark) {
      const std::size_t at = marks[mark];
      return name.size() - at >= stored.size() && (stored.size() < 2 || name[at + 1] == stored[1]) &&
             std::memcmp(name.data() + at, stored.data(), stored.size() * sizeof(char16_t)) == 0;
    };
    std::size_t first = 0;
    while (first < marks.size() && !occursAt(first)) ++first;
    for (std::size_t mark = marks.size(); mark-- > first + 1;) {
      if (!occursAt(mark)) continue;
      std::u16string digits;
      appendDecimal(digits, static_cast<std::int64_t>(index));
      name.replace(marks[mark], stored.size(), digits);
      // The marks after it moved by the change of length; its own is gone.
      for (std::size_t later = mark + 1; later < marks.size(); ++later)
        marks[later] = marks[later] - stored.size() + digits.size();
      marks.erase(marks.begin() + static_cast<std::ptrdiff_t>(mark));
    }
  }
  // The marks dropped in place (the name is the computation's own text), then copied once.
  char16_t* const units = name.data();
  std::size_t to = 0, from = 0;
  for (const std::size_t mark : marks) {
    std::memmove(units + to, units + from, (mark - from) * sizeof(char16_t));
    to += mark - from;
    from = mark + 1;
  }
  std::memmove(units + to, units + from, (name.size() - from) * sizeof(char16_t));
  to += name.size() - from;
  return std::u16string(units, to);
}

std::optional<std::u16string> manglingContext::wholeName(const predicateToMangle& predicate) {
  const scopeNaming scope = queries_.namingOf(predicate.scope);
  // Built in one string, in the order in which the parts store their names.
  std::u16string& whole = texts_.whole;
  whole.clear();
  whole += u'?';
  if (predicate.isFunctionToPredicate) whole += u'_';
  appendStoredName(whole, predicate.name);
  appendStoredName(whole, scope.name);
  namespaceText(whole, scope.path);
  whole += u'@';
  const eTypeExpression* type = predicate.normalizedType;
  if (!type || !is<eTypeExpression::arrowtype>(type)) throw noCppForm{};
  const auto& arrow = as<eTypeExpression::arrowtype>(type);
  whole += memberCode(queries_.callingConvention(arrow), scope.isInterface);
  appendReturnCode(whole, arrow.returnType);
  const eList<eTypeExpression> arguments = queries_.argumentTypes(arrow);
  if (arguments.empty()) {
    whole += u"XZ"sv;
  } else {
    argumentCodes(whole, arrow, arguments);
    whole += u"@Z"sv;
  }
  return withNameBackReferences(whole);
}

} // namespace

std::optional<std::u16string> _tryGetCPPMangling(const predicateToMangle& predicate,
                                                 const manglingQueries& queries) {
  manglingContext context(queries);
  try {
    return context.wholeName(predicate);
  } catch (const noCppForm&) {
    return std::nullopt;
  }
}

} // namespace cvx::compiler::eTree::externalName
