// The alternatives of message::message, one factory per kind of diagnostic, in the order of the
// message table. Each factory takes the texts and numbers that its message shows; the table in
// messageTable.cpp gives each alternative its number and text template.
#pragma once

// Included by message.h inside namespace cvx::compiler::message.

enum class messageKind : std::uint16_t {
  // The values are written out and run from 1 to 247 without a gap or a repeat, so a kind's value
  // is also its position counted from one. Value 0 has no enumerator, so a value-initialised
  // messageKind names no alternative. A new kind belongs at the end as 248: one put in the middle
  // would shift the later numbers and upset whatever is keyed by them.
  internalerror = 1,
  internalerrorwithdumpfile = 2,
  filenotfound = 3,
  invalidintegralliteral = 4,
  invalidfloatingpointliteral = 5,
  invalidcharacterliteral = 6,
  invalidescsequence = 7,
  notterminatedliteral = 8,
  notterminatedcomment = 9,
  // Most kinds carry texts or nothing. This one, expectscopearity, invaliddigitsbyparent,
  // numberofentitiesexceedsthelimit and inlinedtermistoolarge are the five whose factories also
  // take integers, so code that renders arguments has to handle numbers as well as strings.
  notexpectedcharacter = 10,
  syntaxerror = 11,
  // This kind and syntaxerror both carry no arguments. Nothing in the finished message but the
  // kind tells them apart, so picking the wrong one at a call site goes unnoticed by the compiler.
  syntaxerrorstackoverflow = 12,
  duplicatedgoal = 13,
  illegalscopesection = 14,
  // The factory has exactly this spelling too. A rename has to change the enumerator, the factory,
  // the kind named in the factory's body and the callers together.
  lowelcaseidentificatorexpected = 15,
  unexpectedstatementisignored = 16,
  endscopeapplication = 17,
  invalidendscopename = 18,
  illegalconstructioninterface = 19,
  tokenexpected = 20,
  illegalcallingconvention = 21,
  illegalsectionqualifier = 22,
  constructordeclarationwithmodeorlanguage = 23,
  illegalflowitem = 24,
  linknamewithseveralflowpatterns = 25,
  invalidpredicateresolutionarity = 26,
  invalidsectionsorder = 27,
  nameisreserved = 28,
  reservednameusage = 29,
  flowpatternwithoutmode = 30,
  illegalcompoundflowfortype = 31,
  constructordeclarationviapredicatedomain = 32,
  emptygoalclause = 33,
  unexpectedendoffile = 34,
  domainnotfound = 35,
  recursivedeclaration = 36,
  usingambiguousname = 37,
  duplicatedscopeornamespace = 38,
  scopenotfound = 39,
  expectscopearity = 40,
  missingclassdeclaration = 41,
  literalrange = 42,
  notgroupedclauses = 43,
  flowpatternhaswrongnumberofflows = 44,
  noclausesforpredicate = 45,
  noimplementationforproperty = 46,
  predicatecannothaveclauses = 47,
  constructormusthaveclause = 48,
  externallyresolvedpredicatehasclause = 49,
  missingparentheses = 50,
  notimplemented = 51,
  typemismatch = 52,
  typeerror = 53,
  incompatibletype = 54,
  unusedvariable = 55,
  modemismatch = 56,
  predicatehasbacktrackpoint = 57,
  illegaluseofellipsis = 58,
  illegaluseofanonymouspredicate = 59,
  // Kinds 60 to 63 are the option family, but their argument counts differ: 60 and 63 take one
  // text, while 61 and 62 take two. Changing a call from one kind to another may therefore mean
  // adding or dropping an argument.
  invalidoption = 60,
  invalidoptionunexpectedvalue = 61,
  invalidoptionwrongvalue = 62,
  invalidoptionrecursiveredirection = 63,
  // Kinds 64 to 70 each carry a single text and differ only in the kind, so which one is raised is
  // the sole record of what sort of thing was looked up. Kind 71 breaks the run with a second
  // text.
  undeclaredpredicateorfact = 64,
  undeclaredfact = 65,
  undeclaredfactvariable = 66,
  undeclaredwritableproperty = 67,
  undeclaredreadableproperty = 68,
  undeclaredconstant = 69,
  undeclaredidentifier = 70,
  undeclaredidentifierex = 71,
  variableisusedmorethanonce = 72,
  fileerror = 73,
  variablewithmixedbinding = 74,
  ifconditionhasbacktrackpoint = 75,
  duplicatedresolve = 76,
  namealreadydeclared = 77,
  predicateredeclaration = 78,
  needfixedarguments = 79,
  predresolveoverriden = 80,
  // The numbers carry no severity. Kinds 81 to 84 are named as information, yet they sit between
  // duplicate and parameter complaints, so severity can't be worked out from a range of numbers
  // and has to be held elsewhere.
  includeinformation = 81,
  messageinformation = 82,
  requireinformation = 83,
  orrequireinformation = 84,
  // Kinds 85 to 88 share the spelling "polymorpic", while kind 243 is written "polymorphic". A
  // text search for the one form doesn't find the other, so search for both when changing how
  // these diagnostics are used.
  domainpolymorpicparametersredefinition = 85,
  superfluouspolymorpicparameter = 86,
  notdeclaredpolymorpicparameters = 87,
  anonymousnotallowedaspolymorpicparam = 88,
  scopeparameterexpected = 89,
  scopeparameternotexpected = 90,
  localscopeparametercollision = 91,
  incorrectdomainorscopedeclarationparameter = 92,
  functordoesnotbelongtodomain = 93,
  forceclassmember = 94,
  clauseforfacthasbody = 95,
  noinitializationforsinglefact = 96,
  // The suffix after the underscore marks a variant of the kind before it, and the variant takes
  // one text more. The two are separate alternatives with their own values, 96 and 97, so code
  // that switches on the kind must handle both.
  noinitializationforsinglefact_inconstructor = 97,
  incorrectfactstaticinitialization = 98,
  illegalexternalpredicatename = 99,
  morethanoneclauseforfact = 100,
  clauseforfactvariable = 101,
  variableexpected = 102,
  factexpected = 103,
  factvariableexpected = 104,
  factcanneverbeerroneous = 105,
  predicatedomainexpected = 106,
  floatdomainexpected = 107,
  numericdomainexpected = 108,
  noconstantexpression = 109,
  recursivesupports = 110,
  conflictingsupportinstances = 111,
  invalidconstantwithoutdomain = 112,
  singlefactwithoutargs = 113,
  duplnameinscopeslist = 114,
  ambiguouspredicateorpropertyinheritance = 115,
  ambiguousinterfaceinheritance = 116,
  notinheritedclass = 117,
  illegalsupportsinherits = 118,
  singlefactcannotberetracted = 119,
  classcannotbeinherited = 120,
  nopredicateorpropertyforresolveorpredicatesfrom = 121,
  alreadysupportedinspec = 122,
  illegalpredicatecallingconvention = 123,
  notsupportedinterface = 124,
  scoperefstoitself = 125,
  interfaceisfullysupported = 126,
  constructorasfunction = 127,
  foreachactionmustbeprocedure = 128,
  foreachconditionhasnobacktrackpoint = 129,
  objecttypeexpressionexpected = 130,
  arrowtypeexpressionexpected = 131,
  stringliteralorconstantexpected = 132,
  stringliteralexpected = 133,
  objectpredicateorpropertyexpected = 134,
  domainexpected = 135,
  browsedebuginfoerror = 136,
  doublingobjectinitialization = 137,
  baseclassnotinitialized = 138,
  stopinitializationviafailpossibility = 139,
  illegalobjectinitialization = 140,
  notgroundedflowinbody = 141,
  flowdoesnotexist = 142,
  typedoesnotexist = 143,
  traplocationoutsidetrap = 144,
  illegaluseofthis = 145,
  illegalobjectqualificationoffact = 146,
  formulainsteadofexpr = 147,
  exprinsteadofformula = 148,
  directiveerror = 149,
  lowergtupper = 150,
  notintegralexpression = 151,
  notnumericexpression = 152,
  outofbaserange = 153,
  outofrangebysize = 154,
  toohighdigits = 155,
  invalidsize = 156,
  illegaldigits = 157,
  invalidalign = 158,
  unsupportedalignment = 159,
  defaultalignmentisused = 160,
  notoperation = 161,
  // The digit belongs to the name and isn't an argument count: notoperation takes two texts and
  // notoperation2 takes three. They are independent kinds, 161 and 162.
  notoperation2 = 162,
  objectclasscannotbeexported = 163,
  classisbothexportedandexternal = 164,
  externallyfromclasshasimplementation = 165,
  ambiguousdeclarations = 166,
  duplicateddecl = 167,
  unabletodetermineboundness = 168,
  hasdomainmustbevariable = 169,
  unreachableorexcessivecode = 170,
  illegalreuseofvariableinfinally = 171,
  illegalreuseofvariableoutsidefindall = 172,
  unusedentity = 173,
  notassigned = 174,
  unreferencedentity = 175,
  usingnotclassmember = 176,
  // Here the digit does not mean a longer form: usingnotclassmember1 takes one text, while
  // usingnotclassmember takes two.
  usingnotclassmember1 = 177,
  superfluousconversion = 178,
  usenotinitializedobject = 179,
  predmustberesolvedexternally = 180,
  illegalpredicateresolution = 181,
  illegalpropertyresolution = 182,
  externalpredmusthasflowpattern = 183,
  invaliddigitsbyparent = 184,
  comparisontriviallyfalse = 185,
  divisionbyzero = 186,
  underdeterminedtype = 187,
  compilingfile = 188,
  manydigits = 189,
  numericoverflow = 190,
  notravaveobjectpredicatevalue = 191,
  wrongnumberofarguments = 192,
  illegalparentdomain = 193,
  illegalcalltoconstructor = 194,
  illegalconstructor = 195,
  illegalcompiletimepred = 196,
  predicatecannotdeclaredexplicitly = 197,
  predicatecannotbecalleddirectly = 198,
  interfacenameequalstobuiltindomain = 199,
  objectclassdelegate = 200,
  numberofentitiesexceedsthelimit = 201,
  superfluousinclude = 202,
  missinginclude = 203,
  anyflowpredicateusedonlyonce = 204,
  useravavealigneddomainfornotravave = 205,
  propertyimplementationbothbyclauseandfact = 206,
  deprecatedentity = 207,
  retiredentity = 208,
  implementationforretiredentity = 209,
  unsupportedorunexpectedattribute = 210,
  // Kept apart from underdeterminedtype, kind 187, although neither carries an argument. With no
  // text to show the difference, a handler that filters or counts one of them has to decide about
  // the other explicitly.
  underdeterminedtypeanalysis = 211,
  invalidformatstring_mismatchformattype = 212,
  invalidformatstring_mismatchnumberofarguments = 213,
  namespacedeclarationexpected = 214,
  inlinetypesizeexpected = 215,
  inputargumentexpectedforattribute = 216,
  tautologyrangetest = 217,
  illegalpredicatequalificationwithownclass = 218,
  parameterdiffersfromoneindeclaration = 219,
  parametercountdiffersfromoneindeclaration = 220,
  freeparameterintypeexpression = 221,
  scopeparameterinclassentity = 222,
  inlinedtermistoolarge = 223,
  attributeduplicationorconflict = 224,
  unknownattribute = 225,
  // Monitor and guard kinds run from here, 226, to 237. Being neighbours gives them no common
  // shape: illegalguarddefinition has no argument, others have one text and others two, so look at
  // the factory before replacing one by another.
  unexpectedentryguarddeclaration = 226,
  illegalguarddefinition = 227,
  monitorclassconstructsobjects = 228,
  regularinterfacesupportsmonitorinterface = 229,
  inheritsfrommonitor = 230,
  monitorenrtryhasillegalpredicatemode = 231,
  guardpredicatenameexpected = 232,
  illegalinheritanceformonitorentry = 233,
  illegalpredicatesorpropertiesfrommonitor = 234,
  guardfornotmonitorentry = 235,
  guardmustbeplacedbeforecorrectclauses = 236,
  nomonitorentryclausesfortheguard = 237,
  illegaluseoftypeexpression = 238,
  facttypeisinconflictwithpropertytype = 239,
  termscannotbematched = 240,
  localobjectpredicatedoesnotusethis = 241,
  illegaluseoferroneousvalue = 242,
  polymorphicpredicateasparameter = 243,
  semisinglefactisnevercheckedforerroneous = 244,
  suspiciousconversion = 245,
  illegalapicallpredicatedeclaration = 246,
  // The last value has to stay equal to messageKindCount. Appending a kind means adding 248 here,
  // a factory at the end of the list and a table entry, and raising the count to 248. The uint16_t
  // base leaves ample room, as it holds values up to 65535.
  unionshouldbealigned = 247,
};

// This is written by hand and not derived from the enum, so the compiler doesn't notice when the
// two drift apart. Because values start at 1, valid kinds satisfy 1 <= value <= messageKindCount.
// In a zero-based array with one entry per kind, kind 1 would be at index 0 and kind 247 at index
// 246; using the raw value as index would be off by one.
constexpr std::size_t messageKindCount = 247;

// clang-format off
inline message internalerror(std::u16string a1) { return message{messageKind::internalerror, {argument(std::move(a1))}}; }
// The pattern for the factories with texts: each string comes in by value and is moved into an
// argument, so a caller passing a temporary needn't pay for a copy of the characters. The function
// can share its enumerator's name because messageKind is a scoped enum. The body must name the
// matching kind by hand; a line copied from a neighbour with the old kind left in still compiles
// and yields the wrong diagnostic.
inline message internalerrorwithdumpfile(std::u16string a1) { return message{messageKind::internalerrorwithdumpfile, {argument(std::move(a1))}}; }
// The factories are inline because their bodies sit in a header: without it, two source files
// including the header would each define the function and the link would fail. The bodies build a
// message by value, so message and argument must be complete types where this header is included.
// The standard headers must be in place by then too, since including them here would put their
// declarations inside the namespace.
inline message filenotfound(std::u16string a1) { return message{messageKind::filenotfound, {argument(std::move(a1))}}; }
// Kinds without arguments pass an empty list, so their text has no values to draw on. The
// parameter list and the braces must change together: a parameter added without an entry in the
// list would be accepted and then never reach the message.
inline message invalidintegralliteral() { return message{messageKind::invalidintegralliteral, {}}; }
inline message invalidfloatingpointliteral() { return message{messageKind::invalidfloatingpointliteral, {}}; }
inline message invalidcharacterliteral() { return message{messageKind::invalidcharacterliteral, {}}; }
// Calling a factory reports nothing by itself. It only builds and returns the message, so the
// caller has to pass the result on; a call whose result is dropped leaves no trace of the
// diagnostic.
inline message invalidescsequence() { return message{messageKind::invalidescsequence, {}}; }
inline message notterminatedliteral() { return message{messageKind::notterminatedliteral, {}}; }
inline message notterminatedcomment() { return message{messageKind::notterminatedcomment, {}}; }
// The character travels as a 32-bit number, not as text. That holds a code point that needs two
// UTF-16 units: U+1F600 is passed as 128512, where a single char16_t ends at 65535. For the letter
// A the value is 65. A caller reading UTF-16 has to join a surrogate pair first if it wants one
// code point here.
inline message notexpectedcharacter(std::uint32_t a1) { return message{messageKind::notexpectedcharacter, {argument(a1)}}; }
inline message syntaxerror() { return message{messageKind::syntaxerror, {}}; }
inline message syntaxerrorstackoverflow() { return message{messageKind::syntaxerrorstackoverflow, {}}; }
inline message duplicatedgoal() { return message{messageKind::duplicatedgoal, {}}; }
// The text is taken as given, with no check or quoting. An empty string is still wrapped and still
// fills its place, so the message has one argument either way.
inline message illegalscopesection(std::u16string a1) { return message{messageKind::illegalscopesection, {argument(std::move(a1))}}; }
inline message lowelcaseidentificatorexpected(std::u16string a1) { return message{messageKind::lowelcaseidentificatorexpected, {argument(std::move(a1))}}; }
inline message unexpectedstatementisignored(std::u16string a1) { return message{messageKind::unexpectedstatementisignored, {argument(std::move(a1))}}; }
inline message endscopeapplication(std::u16string a1) { return message{messageKind::endscopeapplication, {argument(std::move(a1))}}; }
// Arguments enter the list in parameter order, a1 first and a2 second. Both are strings, so
// swapping them at the call compiles and puts each text in the other's place. Check the order
// against the text template when adding a call.
inline message invalidendscopename(std::u16string a1, std::u16string a2) { return message{messageKind::invalidendscopename, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message illegalconstructioninterface() { return message{messageKind::illegalconstructioninterface, {}}; }
// Parameters are UTF-16 strings, so a literal needs the u prefix: tokenexpected(u")") compiles,
// while a plain narrow literal doesn't. A null char16_t pointer must not be passed, as
// std::u16string can't be built from one.
inline message tokenexpected(std::u16string a1) { return message{messageKind::tokenexpected, {argument(std::move(a1))}}; }
inline message illegalcallingconvention(std::u16string a1) { return message{messageKind::illegalcallingconvention, {argument(std::move(a1))}}; }
inline message illegalsectionqualifier(std::u16string a1) { return message{messageKind::illegalsectionqualifier, {argument(std::move(a1))}}; }
inline message constructordeclarationwithmodeorlanguage() { return message{messageKind::constructordeclarationwithmodeorlanguage, {}}; }
inline message illegalflowitem(std::u16string a1) { return message{messageKind::illegalflowitem, {argument(std::move(a1))}}; }
inline message linknamewithseveralflowpatterns() { return message{messageKind::linknamewithseveralflowpatterns, {}}; }
// Although the name speaks of an arity, the single argument is a text. A caller that wants to show
// a number here has to put it into the string itself, unlike with expectscopearity.
inline message invalidpredicateresolutionarity(std::u16string a1) { return message{messageKind::invalidpredicateresolutionarity, {argument(std::move(a1))}}; }
inline message invalidsectionsorder() { return message{messageKind::invalidsectionsorder, {}}; }
inline message nameisreserved(std::u16string a1) { return message{messageKind::nameisreserved, {argument(std::move(a1))}}; }
inline message reservednameusage(std::u16string a1) { return message{messageKind::reservednameusage, {argument(std::move(a1))}}; }
inline message flowpatternwithoutmode() { return message{messageKind::flowpatternwithoutmode, {}}; }
// Two texts of the same type, so only their position says which is which. The list must hold them
// in the order that the template expects.
inline message illegalcompoundflowfortype(std::u16string a1, std::u16string a2) { return message{messageKind::illegalcompoundflowfortype, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message constructordeclarationviapredicatedomain() { return message{messageKind::constructordeclarationviapredicatedomain, {}}; }
inline message emptygoalclause() { return message{messageKind::emptygoalclause, {}}; }
inline message unexpectedendoffile() { return message{messageKind::unexpectedendoffile, {}}; }
inline message domainnotfound(std::u16string a1) { return message{messageKind::domainnotfound, {argument(std::move(a1))}}; }
inline message recursivedeclaration(std::u16string a1) { return message{messageKind::recursivedeclaration, {argument(std::move(a1))}}; }
inline message usingambiguousname(std::u16string a1) { return message{messageKind::usingambiguousname, {argument(std::move(a1))}}; }
inline message duplicatedscopeornamespace(std::u16string a1) { return message{messageKind::duplicatedscopeornamespace, {argument(std::move(a1))}}; }
// Two texts, and the next factory begins with the same two strings but adds a number. Moving a
// call from this one to expectscopearity therefore needs a third value.
inline message scopenotfound(std::u16string a1, std::u16string a2) { return message{messageKind::scopenotfound, {argument(std::move(a1)), argument(std::move(a2))}}; }
// The only factory with a signed integer. It is passed to argument as int32_t, so a negative value
// such as -1 keeps its sign up to that point; with a uint32_t parameter it would turn into
// 4294967295. Keep the type when editing, because argument is also built from uint32_t and the
// static type decides which form is chosen.
inline message expectscopearity(std::u16string a1, std::u16string a2, std::int32_t a3) { return message{messageKind::expectscopearity, {argument(std::move(a1)), argument(std::move(a2)), argument(a3)}}; }
inline message missingclassdeclaration(std::u16string a1) { return message{messageKind::missingclassdeclaration, {argument(std::move(a1))}}; }
// All three values are texts, so the caller formats any numbers beforehand. That frees them from a
// fixed width: 4294967296 doesn't fit a uint32_t but can be shown as a string. It also leaves the
// choice of number base to the caller.
inline message literalrange(std::u16string a1, std::u16string a2, std::u16string a3) { return message{messageKind::literalrange, {argument(std::move(a1)), argument(std::move(a2)), argument(std::move(a3))}}; }
inline message notgroupedclauses(std::u16string a1) { return message{messageKind::notgroupedclauses, {argument(std::move(a1))}}; }
// Only one text is taken and no count of flows, so a caller that wants the expected or actual
// number shown has to make it part of that text.
inline message flowpatternhaswrongnumberofflows(std::u16string a1) { return message{messageKind::flowpatternhaswrongnumberofflows, {argument(std::move(a1))}}; }
// It has the same two-text shape as noimplementationforproperty, so the compiler can't tell a
// predicate call from a property call. The caller has to select the factory by the sort of entity
// at hand.
inline message noclausesforpredicate(std::u16string a1, std::u16string a2) { return message{messageKind::noclausesforpredicate, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message noimplementationforproperty(std::u16string a1, std::u16string a2) { return message{messageKind::noimplementationforproperty, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message predicatecannothaveclauses(std::u16string a1) { return message{messageKind::predicatecannothaveclauses, {argument(std::move(a1))}}; }
inline message constructormusthaveclause(std::u16string a1) { return message{messageKind::constructormusthaveclause, {argument(std::move(a1))}}; }
inline message externallyresolvedpredicatehasclause(std::u16string a1, std::u16string a2) { return message{messageKind::externallyresolvedpredicatehasclause, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message missingparentheses(std::u16string a1) { return message{messageKind::missingparentheses, {argument(std::move(a1))}}; }
inline message notimplemented(std::u16string a1) { return message{messageKind::notimplemented, {argument(std::move(a1))}}; }
// Nothing here compares the two texts or puts them in a fixed order, and equal texts are accepted.
// The caller decides which type comes first and should do so the same way at each call, or readers
// will see the roles reversed.
inline message typemismatch(std::u16string a1, std::u16string a2) { return message{messageKind::typemismatch, {argument(std::move(a1)), argument(std::move(a2))}}; }
// The argument-free neighbour of typemismatch. A caller that knows the types loses them by
// choosing this one, as the message has no place for them.
inline message typeerror() { return message{messageKind::typeerror, {}}; }
inline message incompatibletype(std::u16string a1) { return message{messageKind::incompatibletype, {argument(std::move(a1))}}; }
inline message unusedvariable(std::u16string a1) { return message{messageKind::unusedvariable, {argument(std::move(a1))}}; }
// Three strings in a row make this easy to call with arguments out of order. The compiler checks
// only that there are three, so compare each position with the template.
inline message modemismatch(std::u16string a1, std::u16string a2, std::u16string a3) { return message{messageKind::modemismatch, {argument(std::move(a1)), argument(std::move(a2)), argument(std::move(a3))}}; }
inline message predicatehasbacktrackpoint(std::u16string a1) { return message{messageKind::predicatehasbacktrackpoint, {argument(std::move(a1))}}; }
inline message illegaluseofellipsis() { return message{messageKind::illegaluseofellipsis, {}}; }
inline message illegaluseofanonymouspredicate() { return message{messageKind::illegaluseofanonymouspredicate, {}}; }
inline message invalidoption(std::u16string a1) { return message{messageKind::invalidoption, {argument(std::move(a1))}}; }
// The two-text option form. invalidoption(u"x") has one argument and
// invalidoptionunexpectedvalue(u"x", u"y") has two; the functions have different names and aren't
// overloads, so giving a second text to invalidoption is a compile error.
inline message invalidoptionunexpectedvalue(std::u16string a1, std::u16string a2) { return message{messageKind::invalidoptionunexpectedvalue, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message invalidoptionwrongvalue(std::u16string a1, std::u16string a2) { return message{messageKind::invalidoptionwrongvalue, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message invalidoptionrecursiveredirection(std::u16string a1) { return message{messageKind::invalidoptionrecursiveredirection, {argument(std::move(a1))}}; }
// Start of a run of seven factories with identical signatures. Since any of them accepts the same
// call, the choice must follow from the lookup that failed, such as a fact variable as against a
// writable property.
inline message undeclaredpredicateorfact(std::u16string a1) { return message{messageKind::undeclaredpredicateorfact, {argument(std::move(a1))}}; }
inline message undeclaredfact(std::u16string a1) { return message{messageKind::undeclaredfact, {argument(std::move(a1))}}; }
inline message undeclaredfactvariable(std::u16string a1) { return message{messageKind::undeclaredfactvariable, {argument(std::move(a1))}}; }
inline message undeclaredwritableproperty(std::u16string a1) { return message{messageKind::undeclaredwritableproperty, {argument(std::move(a1))}}; }
inline message undeclaredreadableproperty(std::u16string a1) { return message{messageKind::undeclaredreadableproperty, {argument(std::move(a1))}}; }
inline message undeclaredconstant(std::u16string a1) { return message{messageKind::undeclaredconstant, {argument(std::move(a1))}}; }
inline message undeclaredidentifier(std::u16string a1) { return message{messageKind::undeclaredidentifier, {argument(std::move(a1))}}; }
// Unlike undeclaredidentifier, this takes a second text. The two aren't linked in code: an empty
// a2 doesn't fall back to the shorter message but is passed on as an empty second argument.
inline message undeclaredidentifierex(std::u16string a1, std::u16string a2) { return message{messageKind::undeclaredidentifierex, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message variableisusedmorethanonce(std::u16string a1) { return message{messageKind::variableisusedmorethanonce, {argument(std::move(a1))}}; }
// The three texts are already in their final form, so an operating system error code, for
// instance, must be turned into a string before the call.
inline message fileerror(std::u16string a1, std::u16string a2, std::u16string a3) { return message{messageKind::fileerror, {argument(std::move(a1)), argument(std::move(a2)), argument(std::move(a3))}}; }
inline message variablewithmixedbinding(std::u16string a1) { return message{messageKind::variablewithmixedbinding, {argument(std::move(a1))}}; }
inline message ifconditionhasbacktrackpoint() { return message{messageKind::ifconditionhasbacktrackpoint, {}}; }
inline message duplicatedresolve(std::u16string a1) { return message{messageKind::duplicatedresolve, {argument(std::move(a1))}}; }
inline message namealreadydeclared(std::u16string a1) { return message{messageKind::namealreadydeclared, {argument(std::move(a1))}}; }
inline message predicateredeclaration(std::u16string a1, std::u16string a2) { return message{messageKind::predicateredeclaration, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message needfixedarguments(std::u16string a1) { return message{messageKind::needfixedarguments, {argument(std::move(a1))}}; }
inline message predresolveoverriden(std::u16string a1) { return message{messageKind::predresolveoverriden, {argument(std::move(a1))}}; }
// Informational messages are built just like errors and come back as the same message type.
// Nothing in the returned value but its kind sets them apart, so the code that receives it must
// not take the mere presence of a message as a failure.
inline message includeinformation(std::u16string a1) { return message{messageKind::includeinformation, {argument(std::move(a1))}}; }
inline message messageinformation(std::u16string a1) { return message{messageKind::messageinformation, {argument(std::move(a1))}}; }
inline message requireinformation(std::u16string a1) { return message{messageKind::requireinformation, {argument(std::move(a1))}}; }
inline message orrequireinformation(std::u16string a1) { return message{messageKind::orrequireinformation, {argument(std::move(a1))}}; }
// The first of the parameter kinds takes no text while the next two take one, so this message
// can't name the domain concerned. The place of the diagnostic has to come from outside the
// message.
inline message domainpolymorpicparametersredefinition() { return message{messageKind::domainpolymorpicparametersredefinition, {}}; }
inline message superfluouspolymorpicparameter(std::u16string a1) { return message{messageKind::superfluouspolymorpicparameter, {argument(std::move(a1))}}; }
inline message notdeclaredpolymorpicparameters(std::u16string a1) { return message{messageKind::notdeclaredpolymorpicparameters, {argument(std::move(a1))}}; }
inline message anonymousnotallowedaspolymorpicparam() { return message{messageKind::anonymousnotallowedaspolymorpicparam, {}}; }
// This and scopeparameternotexpected have opposite meanings but the same signature. A reversed
// condition at the call site compiles and tells the user the contrary of what was found.
inline message scopeparameterexpected(std::u16string a1) { return message{messageKind::scopeparameterexpected, {argument(std::move(a1))}}; }
inline message scopeparameternotexpected(std::u16string a1) { return message{messageKind::scopeparameternotexpected, {argument(std::move(a1))}}; }
inline message localscopeparametercollision(std::u16string a1, std::u16string a2) { return message{messageKind::localscopeparametercollision, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message incorrectdomainorscopedeclarationparameter() { return message{messageKind::incorrectdomainorscopedeclarationparameter, {}}; }
inline message functordoesnotbelongtodomain(std::u16string a1, std::u16string a2) { return message{messageKind::functordoesnotbelongtodomain, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message forceclassmember(std::u16string a1) { return message{messageKind::forceclassmember, {argument(std::move(a1))}}; }
inline message clauseforfacthasbody(std::u16string a1) { return message{messageKind::clauseforfacthasbody, {argument(std::move(a1))}}; }
inline message noinitializationforsinglefact(std::u16string a1) { return message{messageKind::noinitializationforsinglefact, {argument(std::move(a1))}}; }
// The second text is what sets this apart from noinitializationforsinglefact. Because the argument
// counts differ, using the wrong one of the two is caught at compile time, which isn't so for most
// neighbouring factories with equal shapes.
inline message noinitializationforsinglefact_inconstructor(std::u16string a1, std::u16string a2) { return message{messageKind::noinitializationforsinglefact_inconstructor, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message incorrectfactstaticinitialization(std::u16string a1, std::u16string a2) { return message{messageKind::incorrectfactstaticinitialization, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message illegalexternalpredicatename(std::u16string a1, std::u16string a2) { return message{messageKind::illegalexternalpredicatename, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message morethanoneclauseforfact(std::u16string a1) { return message{messageKind::morethanoneclauseforfact, {argument(std::move(a1))}}; }
inline message clauseforfactvariable(std::u16string a1) { return message{messageKind::clauseforfactvariable, {argument(std::move(a1))}}; }
// This and the next two factories take nothing, so they can say what was expected but not what was
// found instead. To show the offending term, both the factory and its template would have to gain
// an argument.
inline message variableexpected() { return message{messageKind::variableexpected, {}}; }
inline message factexpected() { return message{messageKind::factexpected, {}}; }
inline message factvariableexpected() { return message{messageKind::factvariableexpected, {}}; }
inline message factcanneverbeerroneous(std::u16string a1) { return message{messageKind::factcanneverbeerroneous, {argument(std::move(a1))}}; }
// Four argument-free factories start here, and the kind is their whole content. Two messages of
// one of these kinds are alike in kind and arguments, so telling separate occurrences apart needs
// a source position kept outside them.
inline message predicatedomainexpected() { return message{messageKind::predicatedomainexpected, {}}; }
inline message floatdomainexpected() { return message{messageKind::floatdomainexpected, {}}; }
inline message numericdomainexpected() { return message{messageKind::numericdomainexpected, {}}; }
inline message noconstantexpression() { return message{messageKind::noconstantexpression, {}}; }
inline message recursivesupports(std::u16string a1, std::u16string a2) { return message{messageKind::recursivesupports, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message conflictingsupportinstances(std::u16string a1, std::u16string a2) { return message{messageKind::conflictingsupportinstances, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message invalidconstantwithoutdomain() { return message{messageKind::invalidconstantwithoutdomain, {}}; }
inline message singlefactwithoutargs(std::u16string a1) { return message{messageKind::singlefactwithoutargs, {argument(std::move(a1))}}; }
inline message duplnameinscopeslist(std::u16string a1) { return message{messageKind::duplnameinscopeslist, {argument(std::move(a1))}}; }
// This and ambiguousinterfaceinheritance have the longest lists, four texts each. Code that sets
// aside a fixed number of argument slots per message needs at least four. With four strings in a
// row the order rests wholly on the caller.
inline message ambiguouspredicateorpropertyinheritance(std::u16string a1, std::u16string a2, std::u16string a3, std::u16string a4) { return message{messageKind::ambiguouspredicateorpropertyinheritance, {argument(std::move(a1)), argument(std::move(a2)), argument(std::move(a3)), argument(std::move(a4))}}; }
inline message ambiguousinterfaceinheritance(std::u16string a1, std::u16string a2, std::u16string a3, std::u16string a4) { return message{messageKind::ambiguousinterfaceinheritance, {argument(std::move(a1)), argument(std::move(a2)), argument(std::move(a3)), argument(std::move(a4))}}; }
inline message notinheritedclass(std::u16string a1) { return message{messageKind::notinheritedclass, {argument(std::move(a1))}}; }
inline message illegalsupportsinherits(std::u16string a1) { return message{messageKind::illegalsupportsinherits, {argument(std::move(a1))}}; }
inline message singlefactcannotberetracted(std::u16string a1) { return message{messageKind::singlefactcannotberetracted, {argument(std::move(a1))}}; }
inline message classcannotbeinherited(std::u16string a1) { return message{messageKind::classcannotbeinherited, {argument(std::move(a1))}}; }
inline message nopredicateorpropertyforresolveorpredicatesfrom(std::u16string a1, std::u16string a2) { return message{messageKind::nopredicateorpropertyforresolveorpredicatesfrom, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message alreadysupportedinspec(std::u16string a1) { return message{messageKind::alreadysupportedinspec, {argument(std::move(a1))}}; }
// Two texts here, though the similarly named illegalcallingconvention takes one. They are separate
// kinds, 123 and 21, so a handler for one doesn't cover the other.
inline message illegalpredicatecallingconvention(std::u16string a1, std::u16string a2) { return message{messageKind::illegalpredicatecallingconvention, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message notsupportedinterface(std::u16string a1, std::u16string a2) { return message{messageKind::notsupportedinterface, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message scoperefstoitself(std::u16string a1) { return message{messageKind::scoperefstoitself, {argument(std::move(a1))}}; }
inline message interfaceisfullysupported(std::u16string a1) { return message{messageKind::interfaceisfullysupported, {argument(std::move(a1))}}; }
inline message constructorasfunction(std::u16string a1) { return message{messageKind::constructorasfunction, {argument(std::move(a1))}}; }
inline message foreachactionmustbeprocedure() { return message{messageKind::foreachactionmustbeprocedure, {}}; }
inline message foreachconditionhasnobacktrackpoint(std::u16string a1) { return message{messageKind::foreachconditionhasnobacktrackpoint, {argument(std::move(a1))}}; }
// The "expected" factories from here on carry no text, with the exception of
// objectpredicateorpropertyexpected, which takes one.
inline message objecttypeexpressionexpected() { return message{messageKind::objecttypeexpressionexpected, {}}; }
inline message arrowtypeexpressionexpected() { return message{messageKind::arrowtypeexpressionexpected, {}}; }
inline message stringliteralorconstantexpected() { return message{messageKind::stringliteralorconstantexpected, {}}; }
inline message stringliteralexpected() { return message{messageKind::stringliteralexpected, {}}; }
inline message objectpredicateorpropertyexpected(std::u16string a1) { return message{messageKind::objectpredicateorpropertyexpected, {argument(std::move(a1))}}; }
inline message domainexpected() { return message{messageKind::domainexpected, {}}; }
inline message browsedebuginfoerror(std::u16string a1) { return message{messageKind::browsedebuginfoerror, {argument(std::move(a1))}}; }
inline message doublingobjectinitialization(std::u16string a1) { return message{messageKind::doublingobjectinitialization, {argument(std::move(a1))}}; }
inline message baseclassnotinitialized(std::u16string a1) { return message{messageKind::baseclassnotinitialized, {argument(std::move(a1))}}; }
// No argument is available to name the object or the call involved. The caller has to supply that
// through the position it reports together with the message.
inline message stopinitializationviafailpossibility() { return message{messageKind::stopinitializationviafailpossibility, {}}; }
inline message illegalobjectinitialization() { return message{messageKind::illegalobjectinitialization, {}}; }
inline message notgroundedflowinbody(std::u16string a1) { return message{messageKind::notgroundedflowinbody, {argument(std::move(a1))}}; }
inline message flowdoesnotexist(std::u16string a1, std::u16string a2) { return message{messageKind::flowdoesnotexist, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message typedoesnotexist(std::u16string a1, std::u16string a2) { return message{messageKind::typedoesnotexist, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message traplocationoutsidetrap(std::u16string a1) { return message{messageKind::traplocationoutsidetrap, {argument(std::move(a1))}}; }
inline message illegaluseofthis(std::u16string a1) { return message{messageKind::illegaluseofthis, {argument(std::move(a1))}}; }
inline message illegalobjectqualificationoffact(std::u16string a1) { return message{messageKind::illegalobjectqualificationoffact, {argument(std::move(a1))}}; }
// This and exprinsteadofformula are mirror images without arguments, so the kind alone gives the
// direction of the mistake. Mixing them up compiles and misleads the reader completely.
inline message formulainsteadofexpr() { return message{messageKind::formulainsteadofexpr, {}}; }
inline message exprinsteadofformula() { return message{messageKind::exprinsteadofformula, {}}; }
inline message directiveerror(std::u16string a1) { return message{messageKind::directiveerror, {argument(std::move(a1))}}; }
// The factory makes no comparison and builds the message even if the bounds are in order. The test
// belongs to the caller and has to be made on the numeric values before formatting, since as
// strings "9" sorts after "10".
inline message lowergtupper(std::u16string a1, std::u16string a2) { return message{messageKind::lowergtupper, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message notintegralexpression() { return message{messageKind::notintegralexpression, {}}; }
inline message notnumericexpression() { return message{messageKind::notnumericexpression, {}}; }
// Same three-text signature as outofrangebysize, so the compiler accepts either for the other. The
// bounds are strings, and the caller has to format the value and the limits in the same way if the
// user is to compare them.
inline message outofbaserange(std::u16string a1, std::u16string a2, std::u16string a3) { return message{messageKind::outofbaserange, {argument(std::move(a1)), argument(std::move(a2)), argument(std::move(a3))}}; }
inline message outofrangebysize(std::u16string a1, std::u16string a2, std::u16string a3) { return message{messageKind::outofrangebysize, {argument(std::move(a1)), argument(std::move(a2)), argument(std::move(a3))}}; }
inline message toohighdigits(std::u16string a1, std::u16string a2) { return message{messageKind::toohighdigits, {argument(std::move(a1)), argument(std::move(a2))}}; }
// Sizes are passed as text here, so the factory can't tell whether a1 is a number at all. Any unit
// or number base has to be written into the string by the caller.
inline message invalidsize(std::u16string a1, std::u16string a2) { return message{messageKind::invalidsize, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message illegaldigits(std::u16string a1) { return message{messageKind::illegaldigits, {argument(std::move(a1))}}; }
inline message invalidalign(std::u16string a1) { return message{messageKind::invalidalign, {argument(std::move(a1))}}; }
inline message unsupportedalignment() { return message{messageKind::unsupportedalignment, {}}; }
inline message defaultalignmentisused() { return message{messageKind::defaultalignmentisused, {}}; }
inline message notoperation(std::u16string a1, std::u16string a2) { return message{messageKind::notoperation, {argument(std::move(a1)), argument(std::move(a2))}}; }
// One more text than notoperation. The extra string makes the two calls impossible to interchange
// by accident: a call with two arguments doesn't compile here.
inline message notoperation2(std::u16string a1, std::u16string a2, std::u16string a3) { return message{messageKind::notoperation2, {argument(std::move(a1)), argument(std::move(a2)), argument(std::move(a3))}}; }
inline message objectclasscannotbeexported(std::u16string a1) { return message{messageKind::objectclasscannotbeexported, {argument(std::move(a1))}}; }
inline message classisbothexportedandexternal(std::u16string a1) { return message{messageKind::classisbothexportedandexternal, {argument(std::move(a1))}}; }
inline message externallyfromclasshasimplementation(std::u16string a1) { return message{messageKind::externallyfromclasshasimplementation, {argument(std::move(a1))}}; }
// Three texts against two for duplicateddecl just below. Both lists follow the parameter order, so
// when changing a call from one to the other, check each position again instead of simply dropping
// the last text.
inline message ambiguousdeclarations(std::u16string a1, std::u16string a2, std::u16string a3) { return message{messageKind::ambiguousdeclarations, {argument(std::move(a1)), argument(std::move(a2)), argument(std::move(a3))}}; }
inline message duplicateddecl(std::u16string a1, std::u16string a2) { return message{messageKind::duplicateddecl, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message unabletodetermineboundness(std::u16string a1) { return message{messageKind::unabletodetermineboundness, {argument(std::move(a1))}}; }
inline message hasdomainmustbevariable() { return message{messageKind::hasdomainmustbevariable, {}}; }
inline message unreachableorexcessivecode() { return message{messageKind::unreachableorexcessivecode, {}}; }
inline message illegalreuseofvariableinfinally(std::u16string a1) { return message{messageKind::illegalreuseofvariableinfinally, {argument(std::move(a1))}}; }
inline message illegalreuseofvariableoutsidefindall(std::u16string a1) { return message{messageKind::illegalreuseofvariableoutsidefindall, {argument(std::move(a1))}}; }
// The first of three factories in a row with the same two-text signature. A copied call keeps
// compiling with any of them, so it's the function name that needs checking, not the arguments.
inline message unusedentity(std::u16string a1, std::u16string a2) { return message{messageKind::unusedentity, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message notassigned(std::u16string a1, std::u16string a2) { return message{messageKind::notassigned, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message unreferencedentity(std::u16string a1, std::u16string a2) { return message{messageKind::unreferencedentity, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message usingnotclassmember(std::u16string a1, std::u16string a2) { return message{messageKind::usingnotclassmember, {argument(std::move(a1)), argument(std::move(a2))}}; }
// Takes one text only. It isn't a wrapper round usingnotclassmember and leaves no empty second
// slot: the list has length 1, so its template must not refer to a second argument.
inline message usingnotclassmember1(std::u16string a1) { return message{messageKind::usingnotclassmember1, {argument(std::move(a1))}}; }
inline message superfluousconversion(std::u16string a1) { return message{messageKind::superfluousconversion, {argument(std::move(a1))}}; }
inline message usenotinitializedobject() { return message{messageKind::usenotinitializedobject, {}}; }
inline message predmustberesolvedexternally(std::u16string a1, std::u16string a2) { return message{messageKind::predmustberesolvedexternally, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message illegalpredicateresolution(std::u16string a1) { return message{messageKind::illegalpredicateresolution, {argument(std::move(a1))}}; }
inline message illegalpropertyresolution(std::u16string a1) { return message{messageKind::illegalpropertyresolution, {argument(std::move(a1))}}; }
inline message externalpredmusthasflowpattern(std::u16string a1) { return message{messageKind::externalpredmusthasflowpattern, {argument(std::move(a1))}}; }
// The digit counts are real numbers here, while toohighdigits and manydigits take theirs as
// strings. The parameters are unsigned: a negative count would be converted on the way in, -1
// becoming 4294967295, so the caller must rule that out first. Swapping the two numbers compiles.
inline message invaliddigitsbyparent(std::uint32_t a1, std::uint32_t a2) { return message{messageKind::invaliddigitsbyparent, {argument(a1), argument(a2)}}; }
inline message comparisontriviallyfalse() { return message{messageKind::comparisontriviallyfalse, {}}; }
inline message divisionbyzero() { return message{messageKind::divisionbyzero, {}}; }
// Not to be confused with underdeterminedtypeanalysis further down, which has the same empty
// signature but kind 211 in place of 187.
inline message underdeterminedtype() { return message{messageKind::underdeterminedtype, {}}; }
inline message compilingfile(std::u16string a1) { return message{messageKind::compilingfile, {argument(std::move(a1))}}; }
inline message manydigits(std::u16string a1, std::u16string a2) { return message{messageKind::manydigits, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message numericoverflow(std::u16string a1) { return message{messageKind::numericoverflow, {argument(std::move(a1))}}; }
inline message notravaveobjectpredicatevalue(std::u16string a1, std::u16string a2) { return message{messageKind::notravaveobjectpredicatevalue, {argument(std::move(a1)), argument(std::move(a2))}}; }
// Neither the expected nor the actual number is carried. The message can therefore state only that
// the counts differ, not by how much.
inline message wrongnumberofarguments() { return message{messageKind::wrongnumberofarguments, {}}; }
inline message illegalparentdomain(std::u16string a1) { return message{messageKind::illegalparentdomain, {argument(std::move(a1))}}; }
inline message illegalcalltoconstructor() { return message{messageKind::illegalcalltoconstructor, {}}; }
inline message illegalconstructor(std::u16string a1, std::u16string a2) { return message{messageKind::illegalconstructor, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message illegalcompiletimepred() { return message{messageKind::illegalcompiletimepred, {}}; }
inline message predicatecannotdeclaredexplicitly(std::u16string a1) { return message{messageKind::predicatecannotdeclaredexplicitly, {argument(std::move(a1))}}; }
inline message predicatecannotbecalleddirectly(std::u16string a1) { return message{messageKind::predicatecannotbecalleddirectly, {argument(std::move(a1))}}; }
inline message interfacenameequalstobuiltindomain(std::u16string a1) { return message{messageKind::interfacenameequalstobuiltindomain, {argument(std::move(a1))}}; }
inline message objectclassdelegate() { return message{messageKind::objectclassdelegate, {}}; }
// A text followed by two unsigned numbers. The compiler rejects a text given where a number
// belongs, but it can't catch the two numbers being swapped: with a count of 300 and a limit of
// 256, either order compiles. No check is made that one exceeds the other, so the caller decides
// when the limit is broken.
inline message numberofentitiesexceedsthelimit(std::u16string a1, std::uint32_t a2, std::uint32_t a3) { return message{messageKind::numberofentitiesexceedsthelimit, {argument(std::move(a1)), argument(a2), argument(a3)}}; }
inline message superfluousinclude(std::u16string a1) { return message{messageKind::superfluousinclude, {argument(std::move(a1))}}; }
inline message missinginclude(std::u16string a1) { return message{messageKind::missinginclude, {argument(std::move(a1))}}; }
inline message anyflowpredicateusedonlyonce(std::u16string a1, std::u16string a2) { return message{messageKind::anyflowpredicateusedonlyonce, {argument(std::move(a1)), argument(std::move(a2))}}; }
// Three texts with no difference in type, so only the order gives them their roles. An argument
// left empty still counts, which keeps the later ones in their places.
inline message useravavealigneddomainfornotravave(std::u16string a1, std::u16string a2, std::u16string a3) { return message{messageKind::useravavealigneddomainfornotravave, {argument(std::move(a1)), argument(std::move(a2)), argument(std::move(a3))}}; }
inline message propertyimplementationbothbyclauseandfact(std::u16string a1) { return message{messageKind::propertyimplementationbothbyclauseandfact, {argument(std::move(a1))}}; }
// Same two-text shape as retiredentity, so changing an entity from deprecated to retired means
// changing only the factory name at the call. implementationforretiredentity takes one text and
// needs a different call.
inline message deprecatedentity(std::u16string a1, std::u16string a2) { return message{messageKind::deprecatedentity, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message retiredentity(std::u16string a1, std::u16string a2) { return message{messageKind::retiredentity, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message implementationforretiredentity(std::u16string a1) { return message{messageKind::implementationforretiredentity, {argument(std::move(a1))}}; }
inline message unsupportedorunexpectedattribute(std::u16string a1) { return message{messageKind::unsupportedorunexpectedattribute, {argument(std::move(a1))}}; }
inline message underdeterminedtypeanalysis() { return message{messageKind::underdeterminedtypeanalysis, {}}; }
// This and the next factory separate two ways a format string can fail, a wrong type and a wrong
// number of arguments. Neither carries a text, so the separation is lost if a caller uses one kind
// for both cases.
inline message invalidformatstring_mismatchformattype() { return message{messageKind::invalidformatstring_mismatchformattype, {}}; }
inline message invalidformatstring_mismatchnumberofarguments() { return message{messageKind::invalidformatstring_mismatchnumberofarguments, {}}; }
inline message namespacedeclarationexpected(std::u16string a1) { return message{messageKind::namespacedeclarationexpected, {argument(std::move(a1))}}; }
inline message inlinetypesizeexpected(std::u16string a1) { return message{messageKind::inlinetypesizeexpected, {argument(std::move(a1))}}; }
inline message inputargumentexpectedforattribute(std::u16string a1) { return message{messageKind::inputargumentexpectedforattribute, {argument(std::move(a1))}}; }
inline message tautologyrangetest(std::u16string a1) { return message{messageKind::tautologyrangetest, {argument(std::move(a1))}}; }
inline message illegalpredicatequalificationwithownclass(std::u16string a1) { return message{messageKind::illegalpredicatequalificationwithownclass, {argument(std::move(a1))}}; }
inline message parameterdiffersfromoneindeclaration(std::u16string a1, std::u16string a2) { return message{messageKind::parameterdiffersfromoneindeclaration, {argument(std::move(a1)), argument(std::move(a2))}}; }
// Despite the name it takes two texts and no integers, just like
// parameterdiffersfromoneindeclaration above. Counts, if they are to be shown, must be formatted
// into the strings.
inline message parametercountdiffersfromoneindeclaration(std::u16string a1, std::u16string a2) { return message{messageKind::parametercountdiffersfromoneindeclaration, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message freeparameterintypeexpression(std::u16string a1) { return message{messageKind::freeparameterintypeexpression, {argument(std::move(a1))}}; }
inline message scopeparameterinclassentity(std::u16string a1) { return message{messageKind::scopeparameterinclassentity, {argument(std::move(a1))}}; }
// Same shape as numberofentitiesexceedsthelimit: one text, then two uint32_t values. A size held
// in 64 bits is cut to its low 32 bits at the call, so 4294967297 would arrive as 1; clamp or test
// it beforehand.
inline message inlinedtermistoolarge(std::u16string a1, std::uint32_t a2, std::uint32_t a3) { return message{messageKind::inlinedtermistoolarge, {argument(std::move(a1)), argument(a2), argument(a3)}}; }
inline message attributeduplicationorconflict(std::u16string a1) { return message{messageKind::attributeduplicationorconflict, {argument(std::move(a1))}}; }
inline message unknownattribute(std::u16string a1) { return message{messageKind::unknownattribute, {argument(std::move(a1))}}; }
inline message unexpectedentryguarddeclaration(std::u16string a1) { return message{messageKind::unexpectedentryguarddeclaration, {argument(std::move(a1))}}; }
// The only one of the guard and monitor factories without a text, so it can't name the guard it
// complains about.
inline message illegalguarddefinition() { return message{messageKind::illegalguarddefinition, {}}; }
inline message monitorclassconstructsobjects(std::u16string a1) { return message{messageKind::monitorclassconstructsobjects, {argument(std::move(a1))}}; }
inline message regularinterfacesupportsmonitorinterface(std::u16string a1, std::u16string a2) { return message{messageKind::regularinterfacesupportsmonitorinterface, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message inheritsfrommonitor(std::u16string a1) { return message{messageKind::inheritsfrommonitor, {argument(std::move(a1))}}; }
// The spelling "monitorenrtry" is part of the identifier in both the enum and the factory, whereas
// later names use "monitorentry". A search for the latter doesn't find this one.
inline message monitorenrtryhasillegalpredicatemode(std::u16string a1, std::u16string a2) { return message{messageKind::monitorenrtryhasillegalpredicatemode, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message guardpredicatenameexpected(std::u16string a1) { return message{messageKind::guardpredicatenameexpected, {argument(std::move(a1))}}; }
// From here five factories in a row take two texts. Guards and monitor entries are both plain
// strings at this point, so nothing in the types keeps a caller from giving them in the wrong
// order.
inline message illegalinheritanceformonitorentry(std::u16string a1, std::u16string a2) { return message{messageKind::illegalinheritanceformonitorentry, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message illegalpredicatesorpropertiesfrommonitor(std::u16string a1, std::u16string a2) { return message{messageKind::illegalpredicatesorpropertiesfrommonitor, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message guardfornotmonitorentry(std::u16string a1, std::u16string a2) { return message{messageKind::guardfornotmonitorentry, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message guardmustbeplacedbeforecorrectclauses(std::u16string a1, std::u16string a2) { return message{messageKind::guardmustbeplacedbeforecorrectclauses, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message nomonitorentryclausesfortheguard(std::u16string a1, std::u16string a2) { return message{messageKind::nomonitorentryclausesfortheguard, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message illegaluseoftypeexpression(std::u16string a1) { return message{messageKind::illegaluseoftypeexpression, {argument(std::move(a1))}}; }
// The only monitor-to-end factory with three texts. When a fact and a property are both involved,
// the caller must keep their names and types in the order used by the template, as the compiler
// sees three equal strings.
inline message facttypeisinconflictwithpropertytype(std::u16string a1, std::u16string a2, std::u16string a3) { return message{messageKind::facttypeisinconflictwithpropertytype, {argument(std::move(a1)), argument(std::move(a2)), argument(std::move(a3))}}; }
inline message termscannotbematched(std::u16string a1, std::u16string a2) { return message{messageKind::termscannotbematched, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message localobjectpredicatedoesnotusethis(std::u16string a1) { return message{messageKind::localobjectpredicatedoesnotusethis, {argument(std::move(a1))}}; }
inline message illegaluseoferroneousvalue(std::u16string a1) { return message{messageKind::illegaluseoferroneousvalue, {argument(std::move(a1))}}; }
// A single text, as for most of the factories that close the list. The string is moved out of the
// parameter, so a body extended with further steps must not read a1 after it has been handed to
// argument.
inline message polymorphicpredicateasparameter(std::u16string a1) { return message{messageKind::polymorphicpredicateasparameter, {argument(std::move(a1))}}; }
inline message semisinglefactisnevercheckedforerroneous(std::u16string a1) { return message{messageKind::semisinglefactisnevercheckedforerroneous, {argument(std::move(a1))}}; }
// Takes two texts, where superfluousconversion takes one. The factory doesn't check that they
// differ; whether a conversion deserves the message is settled before the call.
inline message suspiciousconversion(std::u16string a1, std::u16string a2) { return message{messageKind::suspiciousconversion, {argument(std::move(a1)), argument(std::move(a2))}}; }
inline message illegalapicallpredicatedeclaration(std::u16string a1) { return message{messageKind::illegalapicallpredicatedeclaration, {argument(std::move(a1))}}; }
// The factories stand in the same order as the enumerators, so this one matches value 247. Keeping
// new ones at the end preserves that match, which makes a missing or doubled entry easy to spot
// when the two lists are compared. The order of the functions has no effect at run time.
inline message unionshouldbealigned(std::u16string a1) { return message{messageKind::unionshouldbealigned, {argument(std::move(a1))}}; }
// clang-format on
