/*
 * Walks one section of a scope and writes a browse record for each declaration or clause that has
 * a browse form. flushUsualSection builds a short-lived sectionWriter, which picks the handling by
 * section kind. A handler opens a nested record with start, writes its children as plain records,
 * and closes it with end, so the stream sees each item's children between its start and its end.
 * The convert functions only read the tree and answer nullopt for what has no browse form; the
 * caller then decides whether to drop the item, skip a child or use a placeholder type.
 */
#include "cvxc/browse/browseYTreeDeclarations.h"

#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/Support/basicTypes/compileTimeIntSupport.h"
#include "cvxc/browse/browseCommon.h"
#include "cvxc/browse/browseScopeCodes.h"
#include "cvxc/browse/browseYTree.h"
#include "cvxc/browseInfoSerialize/browseRecord/browseRecordCodec.h"
#include "cvxc/yTree/yTools.h"
#include "cvxc/yTree/yTree.h"

namespace cvx::compiler::browse::browseYTree {

namespace {

using namespace yTree;
using namespace yTools;
using namespace browseInfoSerialize;

// A type name with every part empty. It fills the type field where the record must have one but
// none can be given: constants whose type does not convert, and clause arguments.
typeExpression placeholderType() {
  return typeExpression::typeName(u"", 0, u"", 0);
}

std::u16string nameText(const yName* name) {
  return _yName2Message(name);
}

// No separator is added between the two parts, so the result relies on _yNameSpace2Message for
// whatever must stand between namespace and name.
std::u16string withNamespace(const yName* name, yList<yName> nameSpace) {
  if (nameSpace.empty()) return nameText(name);
  return _yNameSpace2Message(nameSpace) + nameText(name);
}

// A simple name gets an empty scope text and scope arity 0. A qualified name gets its scope's text
// and the number of the scope's arguments, so a scope written with two type arguments gives 2.
std::optional<typeExpression> convertTypeName(const yTypeName* name) {
  if (name->kind == yTypeName::Kind::simpletypename) {
    const auto& simple = as<yTypeName::simpletypename>(name);
    return typeExpression::typeName(u"", 0, withNamespace(simple.name, simple.nameSpace), 0);
  }
  const auto& qualified = as<yTypeName::qualifiedtypename>(name);
  // Only one level of qualification has a form; a qualified name around another qualified name
  // gives none.
  if (qualified.name->kind != yTypeName::Kind::simpletypename) return std::nullopt;
  const auto& simple = as<yTypeName::simpletypename>(qualified.name);
  return typeExpression::typeName(_yScopeExpr2Message(qualified.scope),
                                  static_cast<std::uint32_t>(qualified.scope->arguments.size()),
                                  withNamespace(simple.name, simple.nameSpace), 0);
}

// The depth grows by one for each type application entered, and at valueNestingLimit the answer is
// none, which bounds the recursion on deeply nested types. Starting from 0, depths 0 to
// valueNestingLimit - 1 are converted.
std::optional<typeExpression> convertTypeAt(const yTypeExpression* type, unsigned depth) {
  if (depth >= valueNestingLimit) return std::nullopt;
  switch (type->kind) {
  case yTypeExpression::Kind::typename_:
    return convertTypeName(as<yTypeExpression::typename_>(type).name);
  case yTypeExpression::Kind::typevariableexpression:
    return typeExpression::typeVariable(typeParameterText(type));
  case yTypeExpression::Kind::typeapplication: {
    const auto& application = as<yTypeExpression::typeapplication>(type);
    std::optional<typeExpression> applied = convertTypeAt(application.applied, depth + 1);
    // Without the applied type there is nothing to apply, so the whole application fails. An
    // argument that does not convert is merely left out of the operands.
    if (!applied) return std::nullopt;
    typeExpression result;
    result.how = typeExpression::kind::typeApplication;
    // Operand 0 is the applied type and the arguments follow it in written order, so this push
    // must come before the loop.
    result.operands.push_back(std::move(*applied));
    for (const yFormalArgument* argument : application.arguments)
      if (argument->kind == yFormalArgument::Kind::argument)
        if (auto converted = convertTypeAt(as<yFormalArgument::argument>(argument).type, depth + 1))
          result.operands.push_back(std::move(*converted));
    return result;
  }
  default:
    return std::nullopt;
  }
}

// Accepts ASCII identifiers only: a letter or underscore first, then letters, digits or
// underscores. "_a1" passes; "1a", "a.b" and the empty text do not. The empty test must come first
// because front() needs at least one character.
bool isValidAttributeName(std::u16string_view text) {
  auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'; };
  if (text.empty() || !letter(text.front())) return false;
  for (char16_t c : text)
    if (!letter(c) && !(c >= u'0' && c <= u'9')) return false;
  return true;
}

// A nullopt from here makes convertAttributeAt give up the whole attribute, while a value of the
// default kind keeps it. A real literal therefore leaves its attribute in place, and a binary
// literal removes it.
std::optional<constantValue> literalValue(const yLiteral* literal) {
  constantValue value;
  switch (literal->kind) {
  case yLiteral::Kind::integral:
    try {
      value.how = constantValue::kind::integer64;
      value.integer = static_cast<std::int64_t>(
          compileTimeIntSupport::string2CompilerInt(as<yLiteral::integral>(literal).text));
    } catch (...) {
      // The text could not be turned into a number; the exception stops here, so one bad literal
      // costs its attribute and not the whole walk.
      return std::nullopt;
    }
    return value;
  case yLiteral::Kind::float_:
    return value; // reals have no form of their own in the files: written as none
  case yLiteral::Kind::character:
    value.how = constantValue::kind::character;
    value.character = as<yLiteral::character>(literal).value;
    return value;
  case yLiteral::Kind::string:
    value.how = constantValue::kind::string;
    value.text = std::u16string(as<yLiteral::string>(literal).text);
    return value;
  case yLiteral::Kind::binary:
    break;
  }
  return std::nullopt;
}

// All or nothing: one argument without a form rejects the attribute, including when it sits inside
// a nested one. For a(1, b("x")) the result is named a; the literal 1 becomes an integer64 value,
// and b("x") goes through this function again at depth 1 and becomes a nested attribute with one
// string argument. A bare name as argument becomes a nested attribute without arguments.
std::optional<attribute> convertAttributeAt(const yTerm* term, unsigned depth) {
  if (depth >= valueNestingLimit) return std::nullopt;
  if (term->kind == yTerm::Kind::namedterm) {
    std::u16string text = nameText(as<yTerm::namedterm>(term).name);
    if (!isValidAttributeName(text)) return std::nullopt;
    return attribute{text, {}};
  }
  if (term->kind != yTerm::Kind::termapplication) return std::nullopt;
  const auto& application = as<yTerm::termapplication>(term);
  // The functor must be a plain name, because the attribute's name is read from it.
  if (application.functor->kind != yTerm::Kind::namedterm) return std::nullopt;
  attribute result{nameText(as<yTerm::namedterm>(application.functor).name), {}};
  if (!isValidAttributeName(result.name)) return std::nullopt;
  for (const yTerm* argument : application.arguments) {
    attributeArgument converted;
    if (argument->kind == yTerm::Kind::literal) {
      std::optional<constantValue> value = literalValue(as<yTerm::literal>(argument).value);
      if (!value) return std::nullopt;
      converted.value = std::move(*value);
    } else {
      std::optional<attribute> nested = convertAttributeAt(argument, depth + 1);
      if (!nested) return std::nullopt;
      converted.how = attributeArgument::kind::nestedAttribute;
      converted.nested.push_back(std::move(*nested));
    }
    result.arguments.push_back(std::move(converted));
  }
  return result;
}

// The writing of one section: every record goes to `stream`, into the open scope's file.
class sectionWriter {
public:
  // Keeps a reference to the stream, so the stream must outlive the writer.
  sectionWriter(browseStream& stream, std::uint8_t scopeKind) : stream_(stream), scopeKind_(scopeKind) {}

  // Section kinds without a case write nothing.
  void section(const yUsualSection* section) {
    switch (section->kind) {
    case yUsualSection::Kind::domainssection:
      // The loop variable hides the method of the same name, so the call has to go through this->.
      // The other cases do the same.
      for (const yDomainDeclaration* domain : as<yUsualSection::domainssection>(section).declarations)
        this->domain(domain);
      break;
    case yUsualSection::Kind::constantssection:
      for (const yConstantDeclaration* constant : as<yUsualSection::constantssection>(section).declarations)
        this->constant(constant);
      break;
    case yUsualSection::Kind::factssection:
      for (const yFactDeclaration* fact : as<yUsualSection::factssection>(section).declarations)
        this->fact(fact);
      break;
    // The class qualifier stands on the section, so it applies alike to each predicate declared in
    // it.
    case yUsualSection::Kind::predicatessection: {
      const auto& predicates = as<yUsualSection::predicatessection>(section);
      for (const yPredicateDeclaration* predicate : predicates.declarations)
        this->predicate(predicate, isClassQualified(predicates.qualifier), false);
      break;
    }
    // Only declarations of the plain predicate kind are written. They are passed as not
    // class-qualified, which leaves the object member bit to the scope kind alone.
    case yUsualSection::Kind::constructorssection:
      for (const yPredicateDeclaration* constructor :
           as<yUsualSection::constructorssection>(section).declarations)
        if (constructor->kind == yPredicateDeclaration::Kind::predicate)
          this->predicate(constructor, false, true);
      break;
    case yUsualSection::Kind::clausessection:
      for (const yClause* clause : as<yUsualSection::clausessection>(section).clauses) this->clause(clause);
      break;
    case yUsualSection::Kind::propertiessection: {
      const auto& properties = as<yUsualSection::propertiessection>(section);
      for (const yPropertyDeclaration* property : properties.declarations)
        this->property(property, isClassQualified(properties.qualifier));
      break;
    }
    }
  }

private:
  static bool isClassQualified(const ySectionQualifier* qualifier) {
    return qualifier->kind == ySectionQualifier::Kind::classsectionqualifier;
  }

  // Starts a nested record; none when the start failed (the item is then left out).
  std::optional<std::uint32_t> start(const record& value) {
    startAnswer answer = stream_._start(value);
    // A non-zero trace means that no record was opened, so the caller must write no children and
    // must not call end.
    if (answer.trace != 0) return std::nullopt;
    return answer.recordId;
  }
  // Must be called once for each id that start gave, after the children are written; every handler
  // that gets an id reaches it.
  void end(std::uint32_t recordId) { stream_._nestedEndStdCall(recordId); }

  // Writes nothing for an entry that is not an ordinary argument or whose type has no browse form.
  // The number of argument records can thus be lower than the arity of the enclosing predicate:
  // with three arguments, one of them of an arrow type, the arity is 3 and two records follow.
  void argument(const yFormalArgument* argument, std::uint8_t flow) {
    if (argument->kind != yFormalArgument::Kind::argument) return;
    const auto& formal = as<yFormalArgument::argument>(argument);
    std::optional<typeExpression> type = convertType(formal.type);
    if (!type) return;
    // Stays empty when the argument was written without a name.
    std::u16string name;
    if (formal.parameterName->kind == yParameterName::Kind::parametername)
      name = std::u16string(as<yParameterName::parametername>(formal.parameterName).text);
    stream_._plain(argumentInfo{name, std::move(*type), flow});
  }
  void arguments(yList<yFormalArgument> list, std::uint8_t flow) {
    for (const yFormalArgument* each : list) argument(each, flow);
  }
  void returnValue(const yReturnValue* value) {
    if (value->kind == yReturnValue::Kind::returnvalue)
      argument(as<yReturnValue::returnvalue>(value).argument, flowKind::returnValue);
  }
  // Each term stands alone: one that is not browsable is skipped and the others are still written.
  void attributes(yList<yTerm> terms) {
    for (const yTerm* term : terms)
      if (std::optional<attribute> converted = convertAttribute(term))
        stream_._plain(attributeInfo{std::move(*converted)});
  }

  void domain(const yDomainDeclaration* declaration) {
    const yDomainName* name = declaration->name;
    std::vector<std::u16string> parameters;
    // Collected before the loop below moves `name` inwards, since the parameters hang on the
    // application and not on the bare name. A domain without parameters leaves the list empty.
    if (name->kind == yDomainName::Kind::domainapplication) {
      for (const yTypeExpression* parameter : as<yDomainName::domainapplication>(name).parameters)
        parameters.push_back(typeParameterText(parameter));
    }
    // Steps through the applications down to the bare domain name, which the cast in the start
    // record needs.
    while (name->kind == yDomainName::Kind::domainapplication)
      name = as<yDomainName::domainapplication>(name).name;
    std::optional<std::uint32_t> recordId =
        start(domainInfoStart{nameText(as<yDomainName::domainname>(name).name), parameters, 1,
                              _getCursorRange(declaration->cursor)});
    if (!recordId) return;
    // A domain is defined either by a type expression, giving a synonym, or by a list of functors,
    // giving one nested record per alternative.
    if (declaration->definition->kind == yDomainDefinition::Kind::typeexpression) {
      const yTypeExpression* type = as<yDomainDefinition::typeexpression>(declaration->definition).type;
      if (std::optional<typeExpression> converted = convertType(type))
        stream_._plain(synonymDomain{std::move(*converted)});
      // convertType has no form for an arrow type, so no synonymDomain was written above. The
      // domain shows its signature instead, as a return value followed by arguments of unknown
      // flow.
      if (type->kind == yTypeExpression::Kind::arrowtype) {
        const auto& arrow = as<yTypeExpression::arrowtype>(type);
        returnValue(arrow.returnValue);
        arguments(arrow.arguments, flowKind::unknown);
      }
    } else {
      for (const yFunctorDeclaration* functor :
           as<yDomainDefinition::compound>(declaration->definition).functors) {
        std::optional<std::uint32_t> functorId =
            start(domainFunctorAlternativeStart2{nameText(functor->name), _getCursorRange(functor->cursor)});
        // Only this alternative is left out; the domain record is still open and takes the next
        // ones.
        if (!functorId) continue;
        arguments(functor->arguments, flowKind::unknown);
        end(*functorId);
      }
    }
    attributes(declaration->attributes);
    end(*recordId);
  }

  // A constant is kept even when its type has no browse form, with the placeholder in its place. A
  // property in the same position is dropped.
  void constant(const yConstantDeclaration* declaration) {
    typeExpression type = convertType(declaration->type).value_or(placeholderType());
    std::optional<std::uint32_t> recordId = start(
        constantInfo{nameText(declaration->name), std::move(type), _getCursorRange(declaration->cursor)});
    if (!recordId) return;
    attributes(declaration->attributes);
    end(*recordId);
  }

  // Gives 2 for determ and 3 for nondeterm. A fact without a written mode and any other mode both
  // give 1.
  static std::uint8_t factMode(const yModeWithCursor* mode) {
    if (mode->kind == yModeWithCursor::Kind::defaultmode) return 1;
    switch (as<yModeWithCursor::mode>(mode).value) {
    case basicTypes::predicateMode::pm_determ:
      return 2;
    case basicTypes::predicateMode::pm_nondeterm:
      return 3;
    default:
      return 1;
    }
  }

  // A fact variable is written as a fact of mode 1 whose single unnamed argument carries the
  // variable's type; if the type does not convert, the fact has no children. An ordinary fact gets
  // its own mode and one child per convertible argument.
  void fact(const yFactDeclaration* declaration) {
    if (declaration->kind == yFactDeclaration::Kind::factvariable) {
      const auto& variable = as<yFactDeclaration::factvariable>(declaration);
      std::optional<std::uint32_t> recordId =
          start(factInfoStart{nameText(variable.name), 1, 0, _getCursorRange(variable.cursor), 0});
      if (!recordId) return;
      if (std::optional<typeExpression> type = convertType(variable.type))
        stream_._plain(argumentInfo{u"", std::move(*type), flowKind::unknown});
      end(*recordId);
      return;
    }
    const auto& fact = as<yFactDeclaration::ordinaryfact>(declaration);
    std::optional<std::uint32_t> recordId =
        start(factInfoStart{nameText(fact.name), factMode(fact.mode), 0, _getCursorRange(fact.cursor), 0});
    if (!recordId) return;
    arguments(fact.arguments, flowKind::unknown);
    end(*recordId);
  }

  // True unless the section is class-qualified or the scope is a class (kind 1). In an
  // implementation (kind 2) an unqualified predicate is an object member and one in a class
  // section is not; in a class neither is.
  bool isObjectMember(bool classQualified) const { return !classQualified && scopeKind_ != 1; }

  // Looks only at the pattern's own flows, not into patterns nested in them. A missing pattern
  // counts as having no ellipsis.
  static bool hasTopLevelEllipsis(const yFlowPatternItem* pattern) {
    if (!pattern || pattern->kind != yFlowPatternItem::Kind::flowpattern) return false;
    for (const yFlow* flow : as<yFlowPatternItem::flowpattern>(pattern).flows)
      if (flow->kind == yFlow::Kind::ellipsisflow) return true;
    return false;
  }

  // One predicate record, with at most one flow pattern.
  void predicateRecord(const yName* name, yList<yFormalArgument> formal, const yReturnValue* result,
                       const yFlowPatternItem* pattern, bool classQualified, bool constructor,
                       yList<yTerm> attributeTerms) {
    // The three flags are independent and are joined into one byte; a constructor in an
    // implementation carries both objectMember and constructor.
    std::uint8_t bits =
        static_cast<std::uint8_t>((isObjectMember(classQualified) ? predicateBit::objectMember : 0) |
                                  (constructor ? predicateBit::constructor : 0) |
                                  (hasTopLevelEllipsis(pattern) ? predicateBit::ellipsis : 0));
    std::optional<std::uint32_t> recordId =
        start(predicateInfoStart{nameText(name), bits, static_cast<std::uint32_t>(formal.size()),
                                 _getCursorRange(_getCursor_yName(name))});
    if (!recordId) return;
    // The return value goes before the arguments, and is left out when the caller has none to
    // pass.
    if (result) returnValue(result);
    // The pattern is not split up per argument: when there is one, the arguments are marked
    // unknown, and without one they count as input.
    arguments(formal, pattern ? flowKind::unknown : flowKind::input);
    attributes(attributeTerms);
    end(*recordId);
  }

  // Writes one record per flow pattern, since a record describes at most one. A predicate with two
  // properties, the first with two patterns and the second with none, gives 2 + 1 = 3 records that
  // repeat its name, arguments and attributes. A predicate without properties gives one record.
  void predicate(const yPredicateDeclaration* declaration, bool classQualified, bool constructor) {
    if (declaration->kind == yPredicateDeclaration::Kind::predicatedomaininstance) {
      const auto& instance = as<yPredicateDeclaration::predicatedomaininstance>(declaration);
      // An instance of a predicate domain is written without looking up that domain, so its record
      // has arity 0 and neither arguments nor return value.
      predicateRecord(instance.name, {}, nullptr, nullptr, classQualified, constructor, instance.attributes);
      return;
    }
    const auto& predicate = as<yPredicateDeclaration::predicate>(declaration);
    if (predicate.properties.empty()) {
      predicateRecord(predicate.name, predicate.arguments, predicate.returnValue, nullptr, classQualified,
                      constructor, predicate.attributes);
      return;
    }
    for (const yPredicateProperty* property : predicate.properties) {
      if (property->flowPatterns.empty()) {
        predicateRecord(predicate.name, predicate.arguments, predicate.returnValue, nullptr, classQualified,
                        constructor, predicate.attributes);
        continue;
      }
      for (const yFlowPatternItem* pattern : property->flowPatterns)
        predicateRecord(predicate.name, predicate.arguments, predicate.returnValue, pattern, classQualified,
                        constructor, predicate.attributes);
    }
  }

  void property(const yPropertyDeclaration* declaration, bool classQualified) {
    std::optional<typeExpression> type = convertType(declaration->type);
    // The record holds the type in its own fields, so a property whose type has no form is left
    // out entirely.
    if (!type) return;
    std::uint8_t flow = flowKind::input;
    // Only the first pattern counts, and it must be exactly one simple flow "o" to give output.
    // The pattern (o) gives output; (i), no pattern at all, or (i) followed by (o) give input.
    if (!declaration->flowPatterns.empty() &&
        declaration->flowPatterns.front()->kind == yFlowPatternItem::Kind::flowpattern) {
      const auto& flows = as<yFlowPatternItem::flowpattern>(declaration->flowPatterns.front()).flows;
      if (flows.size() == 1 && flows.front()->kind == yFlow::Kind::simple &&
          as<yFlow::simple>(flows.front()).text == u"o")
        flow = flowKind::output;
    }
    std::optional<std::uint32_t> recordId = start(propertyInfo{
        nameText(declaration->name), std::move(*type), flow,
        static_cast<std::uint8_t>(isObjectMember(classQualified) ? predicateBit::objectMember : 0),
        _getCursorRange(declaration->cursor)});
    // The record is of a nested kind, so it has to be closed even though no children are written
    // here.
    if (recordId) end(*recordId);
  }

  // Only a named variable gives a name; a literal, a compound pattern or an unnamed variable gives
  // the empty text.
  static std::u16string argumentName(const yTerm* term) {
    if (term->kind != yTerm::Kind::variable) return u"";
    const yVariable* variable = as<yTerm::variable>(term).value();
    if (variable->kind != yVariable::Kind::variablename) return u"";
    return nameText(as<yVariable::variablename>(variable).name);
  }

  void clause(const yClause* clause) {
    const yClauseHead* head = clause->head;
    // A guard declaration has no predicate name to record, and the casts below do not cover this
    // kind of head.
    if (head->kind == yClauseHead::Kind::clausehead_asguarddeclaration) return;
    const yName* name = head->kind == yClauseHead::Kind::clausehead
                            ? as<yClauseHead::clausehead>(head).name
                            : as<yClauseHead::clauseheadwithoutarguments>(head).name;
    // Stays empty for a head without arguments, which gives arity 0 and no input records.
    yList<yTerm> headArguments;
    if (head->kind == yClauseHead::Kind::clausehead)
      headArguments = as<yClauseHead::clausehead>(head).arguments;
    std::vector<std::uint32_t> lines{0};
    const basicTypes::cursor body = _getCursor_yTerm(clause->body);
    if (!basicTypes::isPredefinedCursor(body)) lines.push_back(body.start >> 12);
    // The tree knows nothing of generated code, so the address range is 0 to 0; mode and calling
    // convention are the fixed value 3.
    clauseInfoStart record{std::u16string(name->symbol),
                           3,
                           3,
                           0,
                           static_cast<std::uint32_t>(headArguments.size()),
                           {0, 0},
                           _getCursorRange(_getCursor_yName(name)),
                           std::move(lines)};
    std::optional<std::uint32_t> recordId = start(std::move(record));
    if (!recordId) return;
    // A clause head holds patterns without types, so each argument carries the placeholder type.
    // One record is written per head argument, matching the arity.
    for (const yTerm* argument : headArguments)
      stream_._plain(argumentInfo{argumentName(argument), placeholderType(), flowKind::input});
    // Written for every clause and after the arguments, whereas predicateRecord puts the return
    // value first.
    stream_._plain(argumentInfo{argumentName(clause->result), placeholderType(), flowKind::returnValue});
    end(*recordId);
  }

  browseStream& stream_;
  // Read only by isObjectMember, to set the object member bit.
  std::uint8_t scopeKind_;
};

} // namespace

std::optional<typeExpression> convertType(const yTypeExpression* type) {
  return convertTypeAt(type, 0);
}

std::optional<attribute> convertAttribute(const yTerm* term) {
  return convertAttributeAt(term, 0);
}

// The scope's own record must already be open on the stream, because the records written here
// become its children.
void flushUsualSection(browseStream& stream, const yUsualSection* section, std::uint8_t scopeKind) {
  sectionWriter(stream, scopeKind).section(section);
}

} // namespace cvx::compiler::browse::browseYTree
