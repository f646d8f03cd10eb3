// Running a checked encrypt or decrypt request: one file, or many into an
// output folder, and how the files there are named.
#pragma once

#include "cli/Request.h"
#include "format/Names.h"
#include "format/Transforms.h"

#include <string>

namespace varnholt::cli {

// A batch's names are the core's, which the browser page shares.
using varnholt::BaseName;
using varnholt::OutputName;

// The folders of path (relative, '/'-separated) under dir, made where
// missing, as mkdir -p makes them. Throws FileError.
void MakeFolders(const std::string& dir, const std::string& path);

// SOURCE to DEST. Returns the exit status, the failure printed.
int RunOne(const CipherRequest& r);

// Every source into the output folder (with Recursive, a folder's tree into
// the same tree there); a failed file is reported and the rest go on, and no
// name is written twice. Returns the exit status.
int RunBatch(const CipherRequest& r);

} // namespace varnholt::cli
