#include "platform/HelperProcess.h"

#include <chrono>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <atomic>
#include <memory>
#include <mutex>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace TesselPlatform::HelperProcess
{

namespace
{
    std::mutex overrideLock;
    juce::File executableOverride;

    constexpr int helperFd = 3;

    /** Waits for released helpers off the message thread. Joined when the binary unloads,
        so no thread outlives the code it runs. */
    class Reaper
    {
    public:
        ~Reaper()
        {
            std::vector<Waiter> toJoin;
            {
                std::lock_guard<std::mutex> lock (mutex);
                toJoin.swap (waiters);
            }
            for (auto& w : toJoin)
                if (w.thread.joinable())
                    w.thread.join();
        }

        void add (pid_t pid)
        {
            // Waiters whose helper has gone are joined here, outside the lock: a waiter takes
            // no lock, and one still running must never be joined while others wait for it.
            // (Marking them by thread id would not do: a new thread may reuse a finished one's id.)
            std::vector<Waiter> toJoin;
            {
                std::lock_guard<std::mutex> lock (mutex);
                for (auto it = waiters.begin(); it != waiters.end();)
                {
                    if (it->done->load())
                    {
                        toJoin.push_back (std::move (*it));
                        it = waiters.erase (it);
                    }
                    else
                        ++it;
                }

                auto done = std::make_shared<std::atomic<bool>> (false);
                waiters.push_back ({ std::thread ([pid, done] { waitFor (pid); done->store (true); }), done });
            }
            for (auto& w : toJoin)
                w.thread.join();
        }

    private:
        struct Waiter
        {
            std::thread thread;
            std::shared_ptr<std::atomic<bool>> done;
        };

        static void waitFor (pid_t pid)
        {
            using namespace std::chrono;
            const auto deadline = steady_clock::now() + seconds (3);

            for (;;)
            {
                const auto r = ::waitpid (pid, nullptr, WNOHANG);
                if (r == pid || (r < 0 && errno != EINTR))
                    break; // gone, or reaped by someone else (a host with its own SIGCHLD handler)

                if (steady_clock::now() > deadline)
                {
                    ::kill (pid, SIGKILL);
                    while (::waitpid (pid, nullptr, 0) < 0 && errno == EINTR) {}
                    break;
                }

                std::this_thread::sleep_for (milliseconds (10));
            }
        }

        std::mutex mutex;
        std::vector<Waiter> waiters;
    };

    Reaper& reaper()
    {
        static Reaper instance;
        return instance;
    }

    juce::File binaryContainingThisCode()
    {
        Dl_info info {};
        if (::dladdr (reinterpret_cast<void*> (&binaryContainingThisCode), &info) != 0
            && info.dli_fname != nullptr && juce::String (info.dli_fname).containsChar ('/'))
        {
            auto file = juce::File::getCurrentWorkingDirectory().getChildFile (info.dli_fname);
            if (file.existsAsFile())
                return file;
        }

        // The main program: dladdr may only know the name it was started by.
        return juce::File ("/proc/self/exe").getLinkedTarget();
    }
} // namespace

void setExecutableOverride (const juce::File& file)
{
    std::lock_guard<std::mutex> lock (overrideLock);
    executableOverride = file;
}

juce::File findExecutable()
{
    {
        std::lock_guard<std::mutex> lock (overrideLock);
        if (executableOverride != juce::File())
            return executableOverride;
    }

    const auto binary = binaryContainingThisCode();
    auto beside = binary.getSiblingFile (executableName);

    // A binary reached through a link: look beside the file it points to as well.
    if (! beside.existsAsFile())
        beside = binary.getLinkedTarget().getSiblingFile (executableName);

    return beside;
}

std::optional<Running> start (const juce::File& executable, const juce::StringArray& arguments)
{
    if (! executable.existsAsFile() || ::access (executable.getFullPathName().toRawUTF8(), X_OK) != 0)
        return std::nullopt;

    int sockets[2];
    if (::socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        return std::nullopt;

    // dup2 onto the same number would keep close-on-exec set; move it out of the way first.
    if (sockets[1] == helperFd)
    {
        const int moved = ::fcntl (sockets[1], F_DUPFD_CLOEXEC, helperFd + 1);
        ::close (sockets[1]);
        sockets[1] = moved;
        if (moved < 0)
        {
            ::close (sockets[0]);
            return std::nullopt;
        }
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, sockets[1], helperFd);
    posix_spawn_file_actions_addclosefrom_np (&actions, helperFd + 1);
    // The helper reads nothing from standard input; the host's (a terminal, a pipe) would
    // otherwise reach every process WebKit starts for it. Its output stays the host's log.
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    // The host may block or catch signals; the helper starts with the defaults.
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t noSignals, allSignals;
    sigemptyset (&noSignals);
    sigfillset (&allSignals);
    posix_spawnattr_setsigmask (&attributes, &noSignals);
    posix_spawnattr_setsigdefault (&attributes, &allSignals);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const auto path = executable.getFullPathName().toStdString();
    std::vector<std::string> argumentTexts { path };
    for (auto& a : arguments)
        argumentTexts.push_back (a.toStdString());

    std::vector<char*> argv;
    for (auto& a : argumentTexts)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    pid_t pid = 0;
    const int result = ::posix_spawn (&pid, path.c_str(), &actions, &attributes, argv.data(), environ);

    posix_spawn_file_actions_destroy (&actions);
    posix_spawnattr_destroy (&attributes);
    ::close (sockets[1]);

    if (result != 0)
    {
        ::close (sockets[0]);
        return std::nullopt;
    }

    return Running { pid, sockets[0] };
}

bool hasEnded (pid_t pid)
{
    for (;;)
    {
        const auto r = ::waitpid (pid, nullptr, WNOHANG);
        if (r < 0 && errno == EINTR)
            continue;
        return r != 0; // gone, or already reaped elsewhere (a host with its own SIGCHLD handler)
    }
}

void release (pid_t pid)
{
    if (pid > 0)
        reaper().add (pid);
}

} // namespace TesselPlatform::HelperProcess
