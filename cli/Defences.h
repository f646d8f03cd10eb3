// The command line's own process set-up, run first thing in main.
#pragma once

namespace varnholt::cli {

// A closed pipe or the file size limit must show as a failed write (EPIPE,
// EFBIG) with a message and exit code, not kill the process silently: ignores
// SIGPIPE and SIGXFSZ.
void InstallDefences();

} // namespace varnholt::cli
