// The window's cipher job, driven tick by tick without a window: the reference
// whose bytes the command line must reproduce.
// Usage: cli_reference_job encrypt|decrypt LEVEL1(0|1) LEVEL2(0|1) PASSWORD_SUM SOURCE DEST
#include "format/Transforms.h"
#include "job/CipherJob.h"

#include <cstdio>
#include <string>

using namespace varnholt;

int main(int argc, char* argv[]) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s encrypt|decrypt L1 L2 SUM SOURCE DEST\n", argv[0]);
        return 2;
    }
    const Direction direction =
        std::string(argv[1]) == "encrypt" ? Direction::Encrypt : Direction::Decrypt;
    const bool level1 = std::string(argv[2]) == "1";
    const bool level2 = std::string(argv[3]) == "1";
    bool running = false;
    bool failed = false;
    const JobSurroundingsOwner owner({[&](Direction, bool on) { running = on; },
                                      [&] { return level1; }, [&] { return level2; }, [](int) {},
                                      [] {},
                                      [&](const EInOutError& e) {
                                          std::fprintf(stderr, "%s\n", e.what());
                                          failed = true;
                                      }});
    try {
        // As the window's commands do: the password sum first, then the files.
        PasswordSum = static_cast<std::int32_t>(std::stol(argv[4]));
        OpenSource(argv[5]);
        CreateDestination(argv[6]);
        StartJob(direction);
    } catch (const EInOutError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    while (running)
        JobTick(direction);
    return failed ? 1 : 0;
}
