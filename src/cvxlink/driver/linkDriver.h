// The linker's public interface: one call runs one link over a command line and returns the
// process exit code (0 success or usage, 1 failure or interrupt). Output goes to the console
// given; everything else the link needs lives in a link context made for the call.
#pragma once

#include "cvxlink/model/linkContext.h"

#include <string>
#include <vector>

namespace cvx::link {

// `arguments` excludes the program name.
int runLinker(const std::vector<std::string>& arguments, const LinkConsole& console);

// Counts an interrupt (the program's signal handler calls it); the link notices it at its polls.
void noteInterrupt();
// Raises "Process interrupted" and stops the link with status 2 when an interrupt was noted.
void pollInterrupt(LinkContext& cx);

// Steps of the driver that other parts call.
void expandArguments(LinkContext& cx, const std::vector<std::string>& processArguments);
void scanOptions(LinkContext& cx);
void readInputs(LinkContext& cx);
bool hasExtension(std::string_view extension, std::string_view fileName);
// The file name after its last "/", ":" or "\".
std::string_view baseFileName(std::string_view fileName);

} // namespace cvx::link
