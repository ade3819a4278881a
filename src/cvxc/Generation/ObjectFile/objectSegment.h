// objectSegment: the sections of one compilation unit's object file. Every generator asks here for
// its sections, so the name, COFF characteristics and alignment of every section the compiler makes
// are decided in this one place. The unit's shared sections are made on first request and
// remembered until clear; the per-constant and per-class sections are made anew on every request.
// The class also writes the framing of the run-time dictionaries of a goal unit.
#pragma once

#include "cvxcgen/backend/generation.h"
#include "peFormat/coffLayout.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cvx::compiler::Generation::objectSegment {

// COFF section characteristics of the sections the compiler makes.
namespace characteristics {
namespace flags = peformat::sectionFlags;
constexpr std::uint32_t readOnlyData = flags::readOnlyData;
constexpr std::uint32_t readWriteData = flags::readWriteData | flags::alignedTo(4);
constexpr std::uint32_t code = flags::codeSection;
constexpr std::uint32_t dictionary = flags::readOnlyData | flags::alignedTo(4);
constexpr std::uint32_t linkerDirectives = flags::info | flags::remove | flags::alignedTo(1);
constexpr std::uint32_t comdatData = flags::readOnlyData | flags::comdat;
constexpr std::uint32_t stringComdat = comdatData | flags::alignedTo(4);
constexpr std::uint32_t sharedStrings = dictionary; // the shared string section
} // namespace characteristics

// The format version of the run-time data, the first word of the scope dictionary.
constexpr std::uint32_t runTimeDataVersion = 8;

cgen::ISegment* _mk_Segment(std::u16string_view name, std::uint32_t characteristics);
cgen::ISegment* _mk_SegmentWithSize(std::u16string_view name, std::uint32_t characteristics,
                                    std::uint32_t chunkSize);

// The unit's remembered sections, made on the first call.
cgen::ISegment* _getReadOnlyDataSegment();              // ".rdata"
cgen::ISegment* _getReadWriteDataSegment();             // ".data"
cgen::ISegment* _getReadWriteDataGcRootSegment();       // ".gcroot"
cgen::ISegment* _getCommonCodeSegment();                // ".text"
cgen::ISegment* _getPredicateCodeSegment();             // the same ".text"
cgen::ISegment* _getScopeDictionarySegment();           // "CVXini$C"
cgen::ISegment* _getSymbolDictionarySegment();          // "CVXsym$C"
cgen::ISegment* _getTypeDescriptorsDictionarySegment(); // "CVXtpl$C"
cgen::ISegment* _getLinkerDirectiveSegment();           // ".drectve"
// The ".text" section when it exists, else null; never makes it.
cgen::ISegment* _tryGetCommonCodeSegment();
// The unnamed entity at the start of ".text": made with the section under full debug information.
// Asking for it when it was not made is a broken contract (an internal error).
cgen::TReferedEntity* _getStartOfCodeSegment();
// With full debug information, defines the start entity of a new code section.
void mk_CommonCodeSegmentAddress_IfNeed(cgen::ISegment* segment);

// The kinds of the current object file's text sections, which GEN_LayTextOfKind lays one text
// in each: "CVXSymb", one COMDAT per symbol; "CVXStrs", one COMDAT per string. A kind found here
// is good for that object file only (its `objectFile` serial).
const cgen::sectionKind& _symbolSectionKind();
const cgen::sectionKind& _stringSectionKind();

// Sections made anew on every request.
cgen::ISegment* _mk_ConstantSegment();                                      // "CVXConst"
cgen::ISegment* _mk_InterfaceDescriptorSegment();                           // "CVXInter"
cgen::ISegment* _mk_TypeDescriptorSeparateSegment(std::uint32_t chunkSize); // "CVXInter"
cgen::ISegment* _mk_ClassDescriptorAndDomainsSegment();                     // "CVXClass", not COMDAT
cgen::ISegment* _mk_ExtraCvxDebuggerInfoSegment(std::u16string_view name, std::uint32_t chunkSize);

// The alignment bits of a section whose items are characters of the size.
std::uint32_t _charSize2AlignFlag(std::uint32_t charSize);

// Pads the current (code) section to a multiple of 4 with filler instructions.
void emit_Pad0();

// Writes a dictionary's start piece {first word} in a new section, defined at the named entity.
cgen::TReferedEntity* _generateStartDictionarySegment(std::u16string_view sectionName,
                                                      std::u16string_view symbolName,
                                                      std::uint32_t firstWord);
// Writes a dictionary's end piece {0, 0xFFFFFFFE} in a new section.
void generateEndDictionarySegment(std::u16string_view sectionName);
// The start and end pieces of every dictionary and the dictionary of dictionaries at
// _CVXStartOfDictionary; once per program, in the goal's unit.
void generateSpecialSegments();

// Forgets every remembered section (at the start and the end of a unit).
void clear();

} // namespace cvx::compiler::Generation::objectSegment
