#include "system/ProcessDefences.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace varnholt {

namespace {

// Catching rather than ignoring: a caught signal makes the write fail just
// the same, but exec resets it to the default, so the help viewer and any
// other program started later do not inherit an ignored SIGPIPE.
void IgnoreSignal(int) {}

} // namespace

void ReserveStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        const int spare = ::open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_NOCTTY);
        if (spare < 0)
            ::_exit(127); // no /dev/null: nothing can be trusted
        if (spare != fd) {
            // A lower descriptor was free after all; not ours to fill.
            ::close(spare);
        }
    }
}

void InstallProcessDefences() {
    struct sigaction action {};
    action.sa_handler = IgnoreSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGPIPE, SIGXFSZ})
        ::sigaction(signal, &action, nullptr);
}

} // namespace varnholt
