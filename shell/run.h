// The program's start: `run` prepares the shell and hands the main thread to
// its event loop, in this order:
//   1. 16 bytes from the entropy source become the 20-character Z85 invoke key
//      (a failure ends the process before any window exists);
//   2. the bridge script is filled with the key and the system's name;
//   3. the command handler (the command layer's dispatch) and the start-up
//      hook (the database bootstrap) are set up;
//   4. the configuration and the asset table are built on a thread of their
//      own with an 8 MiB stack, which `run` waits for;
//   5. the shell opens the window on the embedded page, starts the database
//      bootstrap on a thread of its own when the event loop is ready (the
//      page's calls wait for it), and serves the page's calls until the
//      window closes.
#pragma once

namespace tillora::shell {

// The name of this platform as the bridge script reports it.
inline constexpr const char* kOsName = "linux";

// Never returns. `--automation` lets WebKitWebDriver drive the window.
[[noreturn]] void run(int argc, char** argv);

}  // namespace tillora::shell
