// Test helper: runs a program and writes its peak resident memory in KiB to
// a file. Usage: peak_memory OUTPUT PROGRAM [ARGUMENT...]
// A child's peak as wait4 reports it includes the address space it was
// forked with, so a large test process would be counted too; this small
// process forks the program instead. Its exit status, or the signal that
// ended it, becomes this process's own.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: peak_memory OUTPUT PROGRAM [ARGUMENT...]\n");
    return 125;
  }
  pid_t child = fork();
  if (child < 0) return 125;
  if (child == 0) {
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) return 125;
  }
  if (FILE* output = std::fopen(argv[1], "w")) {
    std::fprintf(output, "%ld\n", usage.ru_maxrss);
    std::fclose(output);
  }
  if (WIFSIGNALED(status)) {
    signal(WTERMSIG(status), SIG_DFL);
    raise(WTERMSIG(status));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 125;
}
