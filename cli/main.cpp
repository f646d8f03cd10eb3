// varnholt-cli: the window's cipher for scripts, batches and servers, and the
// recovery of lost settings. Reads the command line and calls the library.
#include "cli/Batch.h"
#include "cli/Errors.h"
#include "cli/FileCipher.h"
#include "cli/Interrupt.h"
#include "cli/Options.h"
#include "cli/Password.h"
#include "cli/RecoverCommand.h"
#include "cli/Request.h"
#include "system/ProcessDefences.h"

#include <cstdio>
#include <string>

using namespace varnholt::cli;

namespace {

int Usage(const std::string& text) {
    PrintMessage(text);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", ProgramName);
    return ExitUsage;
}

int RecoverFiles(const Arguments& args) {
    if (args.Operands.empty())
        return Usage("recover takes at least one FILE");
    return RunRecover(args.Operands, {args.Has(Option::Json), args.Has(Option::Recursive)});
}

int RunCipher(const Arguments& args) {
    CipherRequest request;
    try {
        request = ParseCipherRequest(args, StandardTerminals());
        if (request.Settings.Active.Level2)
            request.Settings.Shift =
                ObtainShift(request.Password, request.Settings.Mode, request.Settings.Active);
    } catch (const UsageError& e) {
        return Usage(e.what());
    } catch (const FileError& e) {
        PrintFileError(e);
        return ExitFailed;
    }
    return request.OutputDir ? RunBatch(request) : RunOne(request);
}

} // namespace

int main(int argc, char* argv[]) {
    // Before anything else: closed standard descriptors must not be taken by
    // the files this opens; the dispositions the parent set are read before
    // the defences change any; a closed pipe or the file size limit must fail
    // a write with a message, never end the process by a signal.
    varnholt::ReserveStandardDescriptors();
    InstallInterruptCleanup();
    varnholt::InstallProcessDefences();
    RememberUmask();

    Arguments args;
    try {
        args = ParseArguments(argc, argv);
    } catch (const UsageError& e) {
        return Usage(e.what());
    }
    if (args.Has(Option::Help))
        return PrintOut(HelpText());
    if (args.Has(Option::Version))
        return PrintOut(std::string(ProgramName) + " " + VARNHOLT_CLI_VERSION + "\n");
    if (args.Which == Recover)
        return RecoverFiles(args);
    return RunCipher(args);
}
