// The edit-script language of cvxedrun: one command per line, words and numbers separated by
// blanks, strings in double quotes with the escapes \n \r \t \f \\ \" and \uXXXX, "#" lines are
// comments. Reading checks the whole script before anything runs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cvx::edit::script {

struct Argument {
  bool isString = false;
  std::u16string text;  // strings
  long long number = 0; // numbers
  std::string word;     // bare words (also the text of numbers)
};

struct Command {
  int line = 0;
  std::string name;
  std::vector<Argument> arguments;
  int repeat = 1;
};

struct ScriptError {
  int line;
  std::string message;
};

// The commands of a script, or the first error (with its line number).
std::variant<std::vector<Command>, ScriptError> readScript(std::string_view source);

// A text as the script's output writes it: quoted, with the escapes above and other units
// below 32 as \uXXXX.
std::string quoteText(std::u16string_view text);

} // namespace cvx::edit::script
