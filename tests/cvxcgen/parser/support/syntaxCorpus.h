// The texts of the syntax corpus (every .cvx file under tests/programs/syntax, in name order),
// decoded from UTF-8, for the tests that parse or mutate them.
#pragma once

#include <string>
#include <vector>

namespace cvx::cgen::parsertest {

std::vector<std::u16string> syntaxCorpusTexts();

} // namespace cvx::cgen::parsertest
