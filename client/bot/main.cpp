// The bot program: bots that join a server and play as players would, each
// in a process of its own (the client's state is one per program). The
// parent starts them, passes Ctrl-C, SIGTERM and SIGUSR1 on, and ends them
// all when it ends.
#include <csignal>
#include <initializer_list>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "client/bot/options.h"
#include "client/bot/play.h"
#include "platform/filebytes.h"
#include "platform/gamefolder.h"

namespace {

constexpr useconds_t START_SPACING_US = 300000;

pid_t children[BOT_MAX_COUNT];
int childcount;
volatile sig_atomic_t parentstop = 0;
volatile sig_atomic_t parentdump = 0;
volatile sig_atomic_t parentsettle = 0;

void onparentsignal(int signal)
{
    if (signal == SIGUSR1)
        parentdump = 1;
    else if (signal == SIGUSR2)
        parentsettle = 1;
    else
        parentstop = 1;
}

void onchildsignal(int signal)
{
    if (signal == SIGUSR1)
        botrequestdump();
    else if (signal == SIGUSR2)
        botrequestsettle();
    else
        botrequeststop();
}

void handle(void (*handler)(int))
{
    struct sigaction a {};
    a.sa_handler = handler;
    sigemptyset(&a.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGUSR1, SIGUSR2, SIGHUP})
        sigaction(s, &a, nullptr);
}

double monotonic()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void signalall(int signal)
{
    for (int i = 0; i < childcount; i++)
        if (children[i] > 0)
            kill(children[i], signal);
}

} // namespace

int main(int argc, char** argv)
{
    BotOptions options;
    char error[256];
    int parsed = parsebotoptions(argc, argv, &options, error, sizeof error);
    if (parsed == 0) {
        fputs(BOT_USAGE, stdout);
        return 0;
    }
    if (parsed < 0) {
        fprintf(stderr, "bot: %s\n%s", error, BOT_USAGE);
        return 2;
    }
    char exepath[FOLDER_PATH_SIZE];
    if (ownexecutable(exepath, sizeof exepath) != 0) {
        fprintf(stderr, "bot: cannot find its own program file\n");
        return 1;
    }
    double start = monotonic();
    handle(onparentsignal);
    pid_t parent = getpid();
    for (int k = 1; k <= options.count && !parentstop; k++) {
        // One after another, as players arrive: a server sending the map to
        // many at once slows down for all of them.
        if (k > 1)
            usleep(START_SPACING_US);
        pid_t pid = fork();
        if (pid < 0) {
            perror("bot: fork");
            break;
        }
        if (pid == 0) {
            // A bot never outlives the program that started it.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(0);
            handle(onchildsignal);
            _exit(runbot(options, k, exepath, start));
        }
        children[childcount++] = pid;
    }
    int failures = 0, running = childcount;
    int forwarded = 0;
    while (running > 0) {
        if (parentstop && !forwarded) {
            signalall(SIGTERM);
            forwarded = 1;
        }
        if (parentdump) {
            parentdump = 0;
            signalall(SIGUSR1);
        }
        if (parentsettle) {
            parentsettle = 0;
            signalall(SIGUSR2);
        }
        int status;
        pid_t done = waitpid(-1, &status, 0);
        if (done < 0)
            continue; // a signal: look at the flags again
        for (int i = 0; i < childcount; i++)
            if (children[i] == done)
                children[i] = 0;
        running--;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            failures++;
    }
    return failures ? 1 : 0;
}
