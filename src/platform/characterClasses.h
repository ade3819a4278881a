// Character classes and case mapping of UTF-16 units in the user's locale (here the C.UTF-8
// classification of the C library), standing in for the original platform's character types.
#pragma once

namespace cvx::platform {

bool isSpaceCharacter(char16_t c);
bool isLowerCaseCharacter(char16_t c);
bool isAlphabeticCharacter(char16_t c);
bool isDigitCharacter(char16_t c);
char16_t toLowerCaseCharacter(char16_t c);

} // namespace cvx::platform
