#pragma once

#include <clap/clap.h>

namespace clapclient
{
// The framework's message loop on Linux, run by the host. The framework keeps its work behind
// file descriptors (its message queue's socket, the X server's connection); a CLAP host watches
// descriptors for a plug-in (posix-fd-support) and calls it on a timer (timer-support), on its main
// thread. Every instance of the plug-in in a process shares one framework, so one instance at a
// time carries the loop: the framework's descriptors and a timer are registered with that
// instance's host, and handed on to the next instance when it goes. The timer is the fallback for
// a host that watches no descriptors: each tick runs whatever is ready.
//
// Main thread only, as the host's calls to these extensions are.
class HostEventLoop
{
public:
    // What one instance's host offers; either may be missing.
    struct Host
    {
        const clap_host* host = nullptr;
        const clap_host_posix_fd_support* fds = nullptr;
        const clap_host_timer_support* timers = nullptr;

        bool canRunTheLoop() const noexcept { return fds != nullptr || timers != nullptr; }
    };

    // Every instance joins once it knows its host's extensions, and leaves before it goes, while
    // the framework is still initialised.
    static void join (const Host& host);
    static void leave (const Host& host);

    // The host's calls, from any instance.
    static void onFd (int fd);
    static void onTimer (clap_id timer);
};
} // namespace clapclient
