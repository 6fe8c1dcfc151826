#include "tools/clap/HostEventLoop.h"

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_EventLoopInternal_linux.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace juce::detail
{
// The framework's own step of its Linux message loop (juce_Messaging_linux.cpp): runs the
// callbacks of every descriptor that is ready, and says whether there were any. Its plug-in
// clients call it from a host's idle time too.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace clapclient
{
namespace
{
    constexpr uint32_t timerPeriodMs = 10;
    // A tick runs what is ready, but hands the host its thread back even if more keeps coming.
    constexpr int mostDispatchesPerTick = 64;

    class Loop final : private juce::LinuxEventLoopInternal::Listener
    {
    public:
        Loop() { juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this); }

        ~Loop() override
        {
            juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
            letGo();
        }

        void join (const HostEventLoop::Host& host)
        {
            hosts.push_back (host);
            carryOn();
        }

        void leave (const HostEventLoop::Host& host)
        {
            const auto gone = std::find_if (hosts.begin(), hosts.end(), [&] (const auto& each)
                                            { return each.host == host.host; });
            if (gone == hosts.end())
                return;
            if (carrier.host == host.host)
                letGo();
            hosts.erase (gone);
            carryOn();
        }

        bool empty() const noexcept { return hosts.empty(); }

        void tick (clap_id timer)
        {
            if (timer != timerId || timerId == CLAP_INVALID_ID)
                return;
            for (int i = 0; i < mostDispatchesPerTick && juce::detail::dispatchNextMessageOnSystemQueue (true); ++i)
            {
            }
        }

    private:
        // The first instance whose host can run the loop carries it.
        void carryOn()
        {
            if (carrier.host == nullptr)
            {
                const auto able = std::find_if (hosts.begin(), hosts.end(), [] (const auto& each)
                                                { return each.canRunTheLoop(); });
                if (able == hosts.end())
                    return;
                carrier = *able;
                if (carrier.timers != nullptr && ! carrier.timers->register_timer (carrier.host, timerPeriodMs, &timerId))
                    timerId = CLAP_INVALID_ID;
            }
            watchTheFrameworksDescriptors();
        }

        void letGo()
        {
            if (carrier.host == nullptr)
                return;
            if (carrier.fds != nullptr)
                for (const int fd : watched)
                    carrier.fds->unregister_fd (carrier.host, fd);
            if (carrier.timers != nullptr && timerId != CLAP_INVALID_ID)
                carrier.timers->unregister_timer (carrier.host, timerId);
            watched.clear();
            timerId = CLAP_INVALID_ID;
            carrier = {};
        }

        // The framework opens and closes descriptors as it goes (the X connection with the first
        // window): the carrier's host watches exactly the current ones.
        void watchTheFrameworksDescriptors()
        {
            if (carrier.host == nullptr || carrier.fds == nullptr)
                return;
            const auto wanted = juce::LinuxEventLoopInternal::getRegisteredFds();
            for (auto fd = watched.begin(); fd != watched.end();)
            {
                if (std::find (wanted.begin(), wanted.end(), *fd) == wanted.end())
                {
                    carrier.fds->unregister_fd (carrier.host, *fd);
                    fd = watched.erase (fd);
                }
                else
                    ++fd;
            }
            for (const int fd : wanted)
                if (std::find (watched.begin(), watched.end(), fd) == watched.end()
                    && carrier.fds->register_fd (carrier.host, fd, CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR))
                    watched.push_back (fd);
        }

        void fdCallbacksChanged() override { watchTheFrameworksDescriptors(); }

        std::vector<HostEventLoop::Host> hosts;
        HostEventLoop::Host carrier;
        std::vector<int> watched;
        clap_id timerId = CLAP_INVALID_ID;
    };

    std::unique_ptr<Loop> loop;
} // namespace

void HostEventLoop::join (const Host& host)
{
    // The host's main thread is where the framework's messages are delivered from now on.
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    if (loop == nullptr)
        loop = std::make_unique<Loop>();
    loop->join (host);
}

void HostEventLoop::leave (const Host& host)
{
    if (loop == nullptr)
        return;
    loop->leave (host);
    if (loop->empty())
        loop.reset();
}

void HostEventLoop::onFd (int fd) { juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd); }

void HostEventLoop::onTimer (clap_id timer)
{
    if (loop != nullptr)
        loop->tick (timer);
}
} // namespace clapclient
