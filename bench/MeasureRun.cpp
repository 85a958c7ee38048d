// Runs a command and prints its wall time, peak resident memory and CPU time:
//   wall_ms=… maxrss_kib=… cpu_ms=… status=…
// The peak memory a parent reads from wait4 includes what the child was before exec, so the
// measuring program has to be small: a Python or shell parent would add its own size.
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: MeasureRun COMMAND [ARGUMENT...]\n");
        return 64;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::execvp(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child) return 70;
    const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    std::printf("wall_ms=%.3f maxrss_kib=%ld cpu_ms=%.3f status=%d\n", wallMs, usage.ru_maxrss, cpuMs,
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}
