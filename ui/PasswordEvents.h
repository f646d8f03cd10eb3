// What a password field tells assistive technology: Qt's line edit hides its
// text from the accessible text calls but sends each typed or erased
// character in its text-change events, which any program on the session's
// accessibility bus can read.
#pragma once

// From the first call on, every text-change event of a line edit that does
// not echo its text carries one mask character per character (nothing for a
// field that echoes nothing), at the same positions; every other event goes
// on unchanged. Calls after the first do nothing.
void KeepPasswordsInTheirFields();
