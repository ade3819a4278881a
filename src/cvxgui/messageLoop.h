// The main message loop that xgi_Init runs while its task window lives.
#pragma once

namespace cvx::gui {

// Dispatches messages until the quit message arrives. When the window service says no message
// can come any more while the task window still exists, the task window is destroyed (its
// handler sees `e_destroy`) so that the loop still ends with the quit message it posts.
void runMainLoop();

} // namespace cvx::gui
