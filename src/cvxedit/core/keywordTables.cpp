// The keyword tables of the colouring types, in table order.
#include "cvxedit/core/keywordTables.h"

#include <algorithm>

namespace cvx::edit {

namespace {

// Holds the default keywords as constant arrays and copies them into the per-type record tables
// that the editors read. The constructor fills types 0 to 3, and type 4 starts with no names.
// Reading a type walks its records up to the first empty name, so the names in a table must stand
// without gaps. Only the table of type 0 can be changed later, and that change replaces names and
// the case flag but leaves the class at each position.
struct Entry {
  const char16_t* name;
  std::uint16_t keywordClass;
};

// The order matters: renameLanguage pairs its names with these entries by index, so moving an
// entry changes the class that a replacement name gets. There are 77 entries for 78 records, which
// leaves one empty record to end the list.
const Entry languageKeywords[] = {
    {u"#error", 11},    {u"#include", 11},     {u"#bininclude", 11}, {u"#requires", 11}, {u"#orrequires", 11},
    {u"#if", 11},       {u"#then", 11},        {u"#else", 11},       {u"#elseif", 11},   {u"#endif", 11},
    {u"#export", 11},   {u"#message", 11},     {u"#externally", 11}, {u"#options", 11},  {u"align", 12},
    {u"and", 12},       {u"anyflow", 12},      {u"as", 12},          {u"bitsize", 12},   {u"catch", 12},
    {u"decorated", 12}, {u"decoratedA", 12},   {u"decoratedW", 12},  {u"determ", 12},    {u"digits", 12},
    {u"do", 12},        {u"else", 12},         {u"elseif", 12},      {u"erroneous", 12}, {u"externally", 12},
    {u"failure", 12},   {u"finally", 12},      {u"foreach", 12},     {u"from", 12},      {u"if", 12},
    {u"language", 12},  {u"multi", 12},        {u"nondeterm", 12},   {u"or", 12},        {u"procedure", 12},
    {u"single", 12},    {u"then", 12},         {u"to", 12},          {u"try", 12},       {u"@author", 13},
    {u"@detail", 13},   {u"@end", 13},         {u"@exception", 13},  {u"@fail", 13},     {u"@overview", 13},
    {u"@package", 13},  {u"@short", 13},       {u"@skip", 13},       {u"class", 10},     {u"clauses", 10},
    {u"constants", 10}, {u"constructors", 10}, {u"delegate", 10},    {u"div", 12},       {u"domains", 10},
    {u"end", 10},       {u"facts", 10},        {u"goal", 10},        {u"guard", 10},     {u"implement", 10},
    {u"interface", 10}, {u"inherits", 10},     {u"mod", 12},         {u"monitor", 10},   {u"namespace", 10},
    {u"open", 10},      {u"predicates", 10},   {u"quot", 10},        {u"rem", 12},       {u"resolve", 10},
    {u"supports", 10},  {u"properties", 10},
};

// These arrays carry no class because fillAllClass10 gives class 10 to every name in them.
const char16_t* const resourceKeywords[] = {
    u"accelerators", u"bitmap",    u"caption",   u"checkbox",      u"class",       u"combobox",
    u"control",      u"ctext",     u"cursor",    u"defpushbutton", u"dialog",      u"dlgtemplate",
    u"edittext",     u"font",      u"groupbox",  u"icon",          u"listbox",     u"ltext",
    u"menu",         u"menuitem",  u"popup",     u"pushbutton",    u"radiobutton", u"rcdata",
    u"rtext",        u"scrollbar", u"separator", u"stringtable",   u"style",       u"versioninfo",
    u"begin",        u"end",
};

const char16_t* const moduleDefinitionKeywords[] = {
    u"description", u"exetype", u"protmode", u"stub", u"heapsize", u"stacksize",
};

const char16_t* const cKeywords[] = {
    u"break",      u"case",        u"char",         u"const",     u"continue",
    u"default",    u"do",          u"double",       u"else",      u"enum",
    u"extern",     u"float",       u"for",          u"goto",      u"if",
    u"int",        u"long",        u"register",     u"return",    u"short",
    u"sizeof",     u"static",      u"struct",       u"switch",    u"typedef",
    u"union",      u"unsigned",    u"void",         u"while",     u"far",
    u"near",       u"huge",        u"#include",     u"#define",   u"#pragma",
    u"#ifdef",     u"#endif",      u"bool",         u"catch",     u"class",
    u"const_cast", u"delete",      u"dynamic_cast", u"explicit",  u"false",
    u"friend",     u"inline",      u"mutable",      u"namespace", u"new",
    u"operator",   u"private",     u"protected",    u"public",    u"reinterpret_cast",
    u"signed",     u"static_cast", u"template",     u"this",      u"throw",
    u"true",       u"try",         u"typeid",       u"typename",  u"using",
    u"virtual",    u"volatile",    u"wchar_t",
};

// N is deduced from the array, so no count has to be kept in step. Nothing checks N against the
// table, so an array may hold at most recordsPerType names.
template <std::size_t N>
void fillAllClass10(std::array<KeywordRecord, KeywordTables::recordsPerType>& table,
                    const char16_t* const (&names)[N], std::uint8_t keepCase) {
  for (std::size_t i = 0; i < N; ++i) table[i] = {names[i], 10, keepCase};
}

} // namespace

// Records not written here keep their default empty name, and that is what ends each list.
KeywordTables::KeywordTables() {
  // The 1 keeps these names as written, so decoratedA and decoratedW retain their capitals.
  for (std::size_t i = 0; i < std::size(languageKeywords); ++i)
    tables_[0][i] = {languageKeywords[i].name, languageKeywords[i].keywordClass, 1};
  // Resource and module definition names get 0 and are upper-cased when stored, while the C names
  // below get 1.
  fillAllClass10(tables_[1], resourceKeywords, 0);
  fillAllClass10(tables_[2], moduleDefinitionKeywords, 0);
  fillAllClass10(tables_[3], cKeywords, 1);
}

// Returns copies, so a list taken before renameLanguage still shows the old names.
std::vector<KeywordRecord> KeywordTables::list(int coloringType) const {
  std::vector<KeywordRecord> out;
  // The test comes before the indexing, so a type outside 0 to 4 gives an empty list.
  if (coloringType < 0 || coloringType > 4) return out;
  for (const KeywordRecord& r : tables_[coloringType]) {
    if (r.name.empty()) break;
    out.push_back(r);
  }
  return out;
}

// With three names given, records 0 to 2 take them with class 11, the other 74 are emptied and
// list(0) returns three records. An empty string among the names cuts the list at that point, and
// names after the 77th are ignored.
void KeywordTables::renameLanguage(const std::vector<std::u16string>& names, int keepCase) {
  const std::size_t languageCount = std::size(languageKeywords);
  for (std::size_t i = 0; i < languageCount; ++i) {
    KeywordRecord& r = tables_[0][i];
    if (i < names.size()) {
      // Longer names are cut to their first 16 units without notice.
      r.name = names[i].substr(0, maxNameLength);
      r.keepCase = keepCase ? 1 : 0;
    } else {
      // The class stays in the emptied record, so a later call with more names finds it again.
      r.name.clear();
      r.keepCase = 0;
    }
  }
}

} // namespace cvx::edit
