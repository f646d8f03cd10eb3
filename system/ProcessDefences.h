// The process's own defences, set up once at start-up before any file is
// touched, by every front end of the cipher.
#pragma once

namespace varnholt {

// Makes a broken pipe (SIGPIPE) and the file-size limit (SIGXFSZ) into
// ordinary failed writes (EPIPE, EFBIG) instead of signals that end the
// process. Programs it starts later get the default dispositions back.
void InstallProcessDefences();

} // namespace varnholt
