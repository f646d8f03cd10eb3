// Running a checked encrypt or decrypt request: one file, or many into an
// output folder, and how the files there are named.
#pragma once

#include "cli/Request.h"
#include "format/Names.h"
#include "format/Transforms.h"

#include <string>
#include <vector>

namespace varnholt::cli {

// A batch's names are the core's, which the browser page shares.
using varnholt::BaseName;
using varnholt::OutputName;

// folder/name, with one slash between them however folder ends.
std::string JoinPath(const std::string& folder, const std::string& name);

// The folders of path (relative, '/'-separated) under dir, made where
// missing, as mkdir -p makes them; returns those it made, outermost first.
// Throws FileError.
std::vector<std::string> MakeFolders(const std::string& dir, const std::string& path);

// SOURCE to DEST. Returns the exit status, the failure printed.
int RunOne(const CipherRequest& r);

// Every source into the output folder (made when missing; with Recursive, a
// folder's tree into the same tree there, the output folder left out of
// it); a failed file is reported and the rest go on. A batch writes only
// regular files it creates or was told to replace: no name twice, nothing
// where a device, FIFO or socket is, and no source before it is read; it
// reads only regular files in a tree, and leaves no folder it made empty.
// Returns the exit status.
int RunBatch(const CipherRequest& r);

} // namespace varnholt::cli
