#include "platform/console.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Bytes read from standard input but not handed out yet.
char pending[512];
int pendingstart = 0;
int pendingend = 0;
int inputended = 0;
// The last line ended with a carriage return: a line feed right after it
// belongs to the same line break.
int lineendedbycr = 0;

termios savedterminal;
int rawactive = 0;
volatile sig_atomic_t quitsignal = 0;

void restoreterminal()
{
    if (rawactive)
        tcsetattr(STDIN_FILENO, TCSANOW, &savedterminal);
    rawactive = 0;
}

// Ctrl-C or a termination request must not leave the terminal without echo.
void restoreandend(int signal)
{
    if (rawactive)
        tcsetattr(STDIN_FILENO, TCSANOW, &savedterminal);
    _exit(128 + signal);
}

void takequitsignal(int signal)
{
    quitsignal = signal;
}

// Refills the buffer; wait = 0 returns at once when nothing is there.
// Returns 1 when bytes are available.
int fill(int wait)
{
    if (pendingstart < pendingend)
        return 1;
    if (inputended)
        return 0;
    if (!wait) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR)))
            return 0;
    }
    ssize_t n = read(STDIN_FILENO, pending, sizeof pending);
    if (n <= 0) {
        inputended = 1;
        return 0;
    }
    pendingstart = 0;
    pendingend = int(n);
    return 1;
}

} // namespace

int consolereadline(char* out, int size)
{
    int n = 0;
    int any = 0;
    fflush(stdout);
    while (fill(1)) {
        char c = pending[pendingstart++];
        // A line ends at a line feed, at a carriage return, or at both in a row.
        if (c == '\n' && lineendedbycr) {
            lineendedbycr = 0;
            continue;
        }
        lineendedbycr = c == '\r';
        any = 1;
        if (c == '\n' || c == '\r')
            break;
        if (n < size - 1)
            out[n++] = c;
    }
    out[n] = 0;
    return any ? 0 : -1;
}

int consoleisterminal()
{
    return isatty(STDIN_FILENO);
}

void consolerawmode()
{
    if (!consoleisterminal() || rawactive || tcgetattr(STDIN_FILENO, &savedterminal) != 0)
        return;
    termios raw = savedterminal;
    raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
    raw.c_iflag &= tcflag_t(~ICRNL);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
        rawactive = 1;
        atexit(restoreterminal);
        signal(SIGINT, restoreandend);
        signal(SIGTERM, restoreandend);
        signal(SIGHUP, restoreandend);
    }
}

int consolepollkey(int* key)
{
    if (!fill(0))
        return 0;
    unsigned char c = (unsigned char)pending[pendingstart++];
    if (c == '\n' || c == '\r')
        *key = 13;
    else if (c == 127)
        *key = 8;
    else
        *key = c;
    return 1;
}

void consolequitonsignals()
{
    struct sigaction a {};
    a.sa_handler = takequitsignal;
    sigemptyset(&a.sa_mask);
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        sigaction(s, &a, nullptr);
}

int consolequitsignal()
{
    return quitsignal;
}

void consolepause()
{
    fflush(stdout);
    if (!consoleisterminal())
        return;
    printf("Press any key to continue . . . ");
    fflush(stdout);
    consolerawmode();
    char c;
    if (read(STDIN_FILENO, &c, 1) < 0)
        c = 0;
    restoreterminal();
    printf("\n");
}
