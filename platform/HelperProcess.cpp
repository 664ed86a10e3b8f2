#include "platform/HelperProcess.h"

#include <chrono>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <set>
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
            std::vector<std::thread> toJoin;
            {
                std::lock_guard<std::mutex> lock (mutex);
                toJoin.swap (threads);
            }
            for (auto& t : toJoin)
                if (t.joinable())
                    t.join();
        }

        void add (pid_t pid)
        {
            std::lock_guard<std::mutex> lock (mutex);

            // Threads whose helper has gone are joined by the next release.
            for (auto it = threads.begin(); it != threads.end();)
            {
                if (finished.count (it->get_id()) != 0)
                {
                    it->join();
                    finished.erase (it->get_id());
                    it = threads.erase (it);
                }
                else
                    ++it;
            }

            threads.emplace_back ([this, pid] { waitFor (pid); });
        }

    private:
        void waitFor (pid_t pid)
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

            std::lock_guard<std::mutex> lock (mutex);
            finished.insert (std::this_thread::get_id());
        }

        std::mutex mutex;
        std::vector<std::thread> threads;
        std::set<std::thread::id> finished;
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

void release (pid_t pid)
{
    if (pid > 0)
        reaper().add (pid);
}

} // namespace TesselPlatform::HelperProcess
