// The image's command line as GetCommandLineW answers it: the image name and the arguments the
// loader was given, joined by spaces and quoted as the system quotes them, so that the system's
// splitting rules give the arguments back. An argument that is empty or holds a space, tab,
// newline, vertical tab or quote is put in quotes; inside them a quote is escaped with a
// backslash and the backslashes just before a quote or the closing quote are doubled. The image
// name is put in plain quotes when it is empty or holds a space or tab.
#pragma once

#include <string>
#include <vector>

namespace cvx::exec {

std::u16string quoteCommandLine(const std::vector<std::u16string>& nameAndArguments);
// The command line of the running image (set once before its entry is called): as it stands, or
// from the loader's arguments (the image's name first, null-terminated, kept by the caller), which
// are quoted only when the program first asks for its command line.
void setImageCommandLine(std::u16string line);
void setImageArguments(char** nameAndArguments);
const char16_t* imageCommandLine();

} // namespace cvx::exec
