// Loading a module's information for the environment: its compilation units from the image's
// headers, then every source file and line, from the image's own line tables when it has a
// "CVXMAP" section, else from its program database; all of it handed to the browse information.
#pragma once

#include "cvxdebug/core/debugHost.h"
#include "cvxdebug/core/lineSource.h"
#include "cvxdebug/core/moduleImage.h"

namespace cvx::debug {

// Reads through the session's provider; an error anywhere ends the load quietly with what the
// browse information received so far. Returns the units the load used.
std::vector<unitRange> loadExecutableInfo(debugSession& session, const std::u16string& fileName,
                                          std::uint32_t imageBase, std::uint32_t codeStart,
                                          browseInfo* browse, symbolHandler& symbols);

} // namespace cvx::debug
