// The process's own defences, set up once at start-up before any file is
// touched, by every front end of the cipher.
#pragma once

namespace varnholt {

// Descriptors 0-2 that are closed at start are opened on /dev/null, the
// wrong way round (stdin for writing, stdout and stderr for reading), so no
// file the program opens takes their place and using them fails with EBADF
// instead of losing data silently. First of all, before anything opens a file.
void ReserveStandardDescriptors();

// Makes a broken pipe (SIGPIPE) and the file-size limit (SIGXFSZ) into
// ordinary failed writes (EPIPE, EFBIG) instead of signals that end the
// process. Programs it starts later get the default dispositions back.
void InstallProcessDefences();

} // namespace varnholt
