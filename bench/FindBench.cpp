// qln72t find over 16 ports x 6 baud rates against silent pseudo-terminals
// with --timeout 50: the wall time of the whole run (process start, opening
// the ports, probing, closing), once with the ports probed one after another
// and once at once, as find does by default. The counters say how the time
// compares with its budget: 1.1 x ports x rates x timeout one after another,
// 1.5 x rates x timeout at once.
//
//   build/bench/find_bench --benchmark_repetitions=5
#include "sim/PseudoTerminal.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
constexpr int PORTS = 16;
constexpr int RATES = 6;
constexpr int TIMEOUT_MS = 50;

// Sixteen sensors that hear every request and never answer. With listening
// false nobody reads the lines either, as on a line that stalls.
class SilentPorts {
public:
    explicit SilentPorts(bool listening) {
        for (int i = 0; i < PORTS; ++i)
            m_ptys.push_back(std::make_unique<CPseudoTerminal>());
        if (listening)
            m_reader = std::thread([this] { Drain(); });
    }
    ~SilentPorts() {
        m_stop = true;
        if (m_reader.joinable())
            m_reader.join();
    }
    std::vector<std::string> Paths() const {
        std::vector<std::string> paths;
        for (const auto& pty : m_ptys)
            paths.push_back(pty->SlavePath());
        return paths;
    }

private:
    void Drain() {
        std::vector<pollfd> fds;
        for (const auto& pty : m_ptys)
            fds.push_back({pty->MasterFd(), POLLIN, 0});
        char buffer[256];
        while (!m_stop) {
            if (poll(fds.data(), fds.size(), 20) <= 0)
                continue;
            for (const pollfd& fd : fds) {
                if (fd.revents & POLLIN)
                    while (read(fd.fd, buffer, sizeof buffer) > 0) {
                    }
            }
        }
    }

    std::vector<std::unique_ptr<CPseudoTerminal>> m_ptys;
    std::thread m_reader;
    std::atomic<bool> m_stop = false;
};

// Runs qln72t to its end and returns its exit code.
int RunTool(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string program = QLN_CLI_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_Find(benchmark::State& state) {
    const bool sequential = state.range(0) != 0;
    const bool listening = state.range(1) != 0;
    SilentPorts ports(listening);
    std::vector<std::string> args = {"find", "--timeout", std::to_string(TIMEOUT_MS)};
    if (sequential)
        args.push_back("--sequential");
    for (const std::string& path : ports.Paths()) {
        args.push_back("--port");
        args.push_back(path);
    }
    double worst = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int code = RunTool(args);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        if (code != 1) {
            state.SkipWithError("find did not end with 1 (no sensor answered)");
            break;
        }
        state.SetIterationTime(elapsed.count());
        worst = std::max(worst, elapsed.count() * 1000);
    }
    const double budget = sequential ? 1.1 * PORTS * RATES * TIMEOUT_MS : 1.5 * RATES * TIMEOUT_MS;
    state.counters["budget_ms"] = budget;
    state.counters["worst_ms"] = worst;
    state.counters["worst_of_budget"] = worst / budget;
}
// Arguments: one after another (1) or at once (0); lines read (1) or stalled (0).
BENCHMARK(BM_Find)
    ->ArgNames({"sequential", "listening"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
} // namespace

BENCHMARK_MAIN();
