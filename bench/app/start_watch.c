// Times the editor's start on an archive from outside, as a person sees it on an X display: from
// just before the program is spawned until its "Loading..." window has gone again, or until the
// "Content" window that an open from the command line ends with is up (a load that finishes
// before its first tick never shows the loading window). It waits on the window manager's client
// list instead of polling with other programs, so it takes no processor time from the load.
// With -exit it times the program until it exits instead (for `plq verify`).
//
//   cc -O2 -o start_watch bench/app/start_watch.c -lX11
//   start_watch [-exit] RUNS PROGRAM ARGUMENTS...
//
// Prints one time in seconds a run (-1 when the end was not seen within 30 s), then the median.
// Run it under a window manager that keeps _NET_CLIENT_LIST (openbox does).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static Display* display;
static Atom clientList, netName, utf8;

static double Now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// The window's title, from WM_NAME or _NET_WM_NAME; the caller frees it with XFree.
static char* Title(Window w) {
    char* name = NULL;
    if (XFetchName(display, w, &name) && name) return name;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    if (XGetWindowProperty(display, w, netName, 0, 256, False, utf8, &type, &format, &count, &after, &data) == Success)
        return (char*)data;
    return NULL;
}

// Whether a managed window titled "Loading..." and one titled "Content" are up.
static void Windows(int* loading, int* content) {
    *loading = *content = 0;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    if (XGetWindowProperty(display, DefaultRootWindow(display), clientList, 0, 4096, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) != Success || !data)
        return;
    const Window* windows = (const Window*)data;
    for (unsigned long i = 0; i < count; ++i) {
        char* title = Title(windows[i]);
        if (!title) continue;
        if (strncmp(title, "Loading", 7) == 0) *loading = 1;
        if (strcmp(title, "Content") == 0) *content = 1;
        XFree(title);
    }
    XFree(data);
}

static pid_t Spawn(char** program) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        execv(program[0], program);
        _exit(127);
    }
    return pid;
}

// Seconds until the loading window has come and gone (or the content window is up).
static double UntilLoaded(char** program) {
    const double start = Now();
    const pid_t pid = Spawn(program);
    double end = -1;
    int seen = 0;
    while (Now() - start < 30) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
        }
        int loading, content;
        Windows(&loading, &content);
        if (loading) seen = 1;
        if ((seen && !loading) || content) {
            end = Now() - start;
            break;
        }
        // Woken by the next property change of the root window (the client list).
        fd_set wait;
        FD_ZERO(&wait);
        FD_SET(ConnectionNumber(display), &wait);
        struct timeval limit = {0, 200000};
        select(ConnectionNumber(display) + 1, &wait, NULL, NULL, &limit);
    }
    kill(pid, SIGKILL);
    waitpid(pid, NULL, 0);
    return end;
}

static double UntilExit(char** program) {
    const double start = Now();
    const pid_t pid = Spawn(program);
    waitpid(pid, NULL, 0);
    return Now() - start;
}

static int Ascending(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y;
}

int main(int argc, char** argv) {
    int first = 1;
    const int untilExit = argc > 1 && strcmp(argv[1], "-exit") == 0;
    first += untilExit;
    if (argc < first + 2) {
        fprintf(stderr, "usage: start_watch [-exit] RUNS PROGRAM ARGUMENTS...\n");
        return 2;
    }
    const int runs = atoi(argv[first]);
    if (runs < 1 || runs > 1000) return 2;
    char** program = argv + first + 1;
    if (!untilExit) {
        display = XOpenDisplay(NULL);
        if (!display) {
            fprintf(stderr, "start_watch: no display\n");
            return 1;
        }
        clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
        netName = XInternAtom(display, "_NET_WM_NAME", False);
        utf8 = XInternAtom(display, "UTF8_STRING", False);
        XSelectInput(display, DefaultRootWindow(display), PropertyChangeMask);
        XSync(display, False);
    }
    double* times = calloc((size_t)runs, sizeof *times);
    if (!times) return 1;
    for (int r = 0; r < runs; ++r) {
        times[r] = untilExit ? UntilExit(program) : UntilLoaded(program);
        printf("%.3f\n", times[r]);
        fflush(stdout);
        usleep(300000);
    }
    qsort(times, (size_t)runs, sizeof *times, Ascending);
    printf("median %.3f\n", times[runs / 2]);
    free(times);
    return 0;
}
