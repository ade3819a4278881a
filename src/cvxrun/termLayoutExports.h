// The exported functions that work directly on the term layout: sizes, list length and cells,
// inline strings, raw stores and packed source positions.
#pragma once

#include "runtimeTypes.h"

namespace cvx::runtime::api {

std::uint32_t CVX_STDCALL sizeOfTerm(const rTypeLibrary* library, std::uint32_t term);
void CVX_STDCALL stringOverrunCheck(const void* text, std::uint32_t maximum, std::uint32_t characterSize);
void CVX_STDCALL copyString2inline(void* field, const void* text, std::uint32_t maximum,
                                   std::uint32_t characterSize);
std::uint32_t CVX_STDCALL Length(const void* list, std::uint32_t ignored);
void* CVX_STDCALL AllocListElementByType(const rTypeLibrary* elementType);
void CVX_STDCALL setMemory8(void* destination, std::uint8_t value);
void CVX_STDCALL setMemory16(void* destination, std::uint16_t value);
void CVX_STDCALL setMemory32(void* destination, std::uint32_t value);
void CVX_STDCALL setMemory64(void* destination, double value);
std::uint32_t CVX_STDCALL packCursor(std::uint32_t line, std::uint32_t column);
void CVX_STDCALL unpackCursor(std::uint32_t packed, std::uint32_t* line, std::uint32_t* column);

} // namespace cvx::runtime::api
