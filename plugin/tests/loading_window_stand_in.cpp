// Started in place of the loading window by the launcher's tests: opens nothing and waits, as long as the host whose
// id is its fourth argument runs, for at most a minute.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

int main(int argc, char** argv) {
    const long host = argc > 4 ? std::atol(argv[4]) : 0;
    for (int tenths = 0; tenths < 600; ++tenths) {
        if (host > 0 && ::kill(static_cast<pid_t>(host), 0) != 0)
            return 0;
        ::usleep(100000);
    }
    return 0;
}
