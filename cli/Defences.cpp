#include "Defences.h"

#include <csignal>

namespace varnholt::cli {

void InstallDefences() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

} // namespace varnholt::cli
