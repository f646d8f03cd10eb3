#include "system/ProcessDefences.h"

#include <csignal>
#include <initializer_list>

namespace varnholt {

namespace {

// Catching rather than ignoring: a caught signal makes the write fail just
// the same, but exec resets it to the default, so the help viewer and any
// other program started later do not inherit an ignored SIGPIPE.
void IgnoreSignal(int) {}

} // namespace

void InstallProcessDefences() {
    struct sigaction action {};
    action.sa_handler = IgnoreSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGPIPE, SIGXFSZ})
        ::sigaction(signal, &action, nullptr);
}

} // namespace varnholt
