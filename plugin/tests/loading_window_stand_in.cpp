// Started in place of the loading window by the launcher's tests: opens nothing and waits, as long as the host whose
// id is its fourth argument runs, for at most a minute. Like the loading window, it takes exactly four arguments and
// ends with -1 on any other command line.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 5)
        return -1;
    const long host = std::atol(argv[4]);
    for (int tenths = 0; tenths < 600; ++tenths) {
        if (host > 0 && ::kill(static_cast<pid_t>(host), 0) != 0)
            return 0;
        ::usleep(100000);
    }
    return 0;
}
