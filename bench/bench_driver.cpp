// xfrate-bench: times a full xfrate run over ten caller logs at several total
// sizes, against `wc -l` over the same files (the speed of a memchr pass,
// the practical limit) and an awk program that computes the same best rates
// (what a sysop would otherwise write). Each command runs once to warm the
// page cache, then --runs times; the table shows medians, and xfrate's peak
// resident memory as the kernel reports it for the child (wait4). The times
// are wall-clock, or with --clock cpu the child's user and system time, which
// other work on a shared machine disturbs less. Pin the whole run to one
// core (taskset -c N xfrate-bench ...) for figures that compare.
//
// Each size is measured for each --mixes entry: "quiet" logs of long
// sessions with few transfers, "busy" ones of a ten-node board trading files
// (see caller_log_generator.h).
//
// The logs are generated once per size and seed into --cache and reused.
// Each size gets a scratch installation under --work: XFRATE.CFG naming a
// protocol file and the ten logs, and a fresh all-zero XFRATE.DAT before
// every xfrate run. After the warm-up the history xfrate wrote is compared
// byte for byte with the awk program's table; a difference fails the run.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "byte_size.h"
#include "caller_log_generator.h"

namespace {

constexpr int kLogCount = 10;
constexpr std::string_view kFromDate = "01-01-91";

struct Options {
  std::string xfrate;
  std::string awk = "mawk";
  std::string awk_program;
  std::string cache;
  std::string work;
  std::vector<std::uint64_t> sizes{10ULL << 20, 100ULL << 20, 1ULL << 30};
  std::vector<CallerLogGenerator::Mix> mixes{CallerLogGenerator::Mix::kQuiet, CallerLogGenerator::Mix::kBusy};
  bool cpu_clock = false;
  int runs = 5;
  std::uint64_t seed = 1;
};

struct Timing {
  double seconds = 0;      // wall-clock
  double cpu_seconds = 0;  // the child's user and system time
  long peak_rss_kib = 0;
};

struct SizeResult {
  std::uint64_t bytes = 0;
  CallerLogGenerator::Mix mix = CallerLogGenerator::Mix::kQuiet;
  double xfrate = 0, wc = 0, awk = 0;  // median seconds
  long xfrate_peak_rss_kib = 0;        // largest over all xfrate runs
  bool agree = false;
};

[[noreturn]] void Fail(const std::string& message) { throw std::runtime_error(message); }

void MakeDirectories(const std::string& path) {
  for (std::size_t slash = 1; slash <= path.size(); ++slash) {
    if (slash != path.size() && path[slash] != '/') continue;
    std::string prefix = path.substr(0, slash);
    if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) Fail(prefix + ": " + std::strerror(errno));
  }
}

bool Exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) Fail(path + ": can't write");
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(path + ": can't read");
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd) == nullptr) Fail(std::string("getcwd: ") + std::strerror(errno));
  return std::string(cwd) + "/" + path;
}

// Runs `argv` in `directory` with standard output to `output`; standard
// error stays ours so that a failing command shows why.
Timing Run(const std::vector<std::string>& argv, const std::string& directory, const std::string& output) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid < 0) Fail(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::dup2(fd, 1) < 0 || ::chdir(directory.c_str()) != 0) _exit(126);
    ::close(fd);
    ::execvp(args[0], args.data());
    std::fprintf(stderr, "xfrate-bench: %s: %s\n", args[0], std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  struct rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) Fail(std::string("wait4: ") + std::strerror(errno));
  }
  auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    Fail(argv[0] + (WIFEXITED(status) ? " exited with status " + std::to_string(WEXITSTATUS(status))
                                      : std::string(" was killed by a signal")));
  }
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return Timing{std::chrono::duration<double>(end - start).count(), seconds(usage.ru_utime) + seconds(usage.ru_stime),
                usage.ru_maxrss};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string ZeroHistory() {
  std::string history;
  for (int row = 0; row < 26; ++row) {
    for (int column = 0; column < 9; ++column) history += " 0 ";
    history += "\r\n";
  }
  history += kFromDate;
  history += "\r\n";
  return history;
}

// A small protocol file in the host's seven-field form, for the legend.
constexpr std::string_view kProtocolFile =
    "A,I,128,Ascii,N,N,N\r\n"
    "X,I,128,Xmodem (Checksum),N,N,N\r\n"
    "C,I,128,Xmodem/CRC,N,N,N\r\n"
    "O,I,1024,1K-Xmodem,N,N,N\r\n"
    "F,I,1024,1K-Xmodem/G,Y,N,N\r\n"
    "Y,I,1024,Ymodem BATCH,N,N,N\r\n"
    "G,I,1024,Ymodem/G BATCH,Y,N,N\r\n"
    "Z,D,1024,Zmodem (batch),N,N,N\r\n"
    "H,D,1024,Two-way batch,N,N,N\r\n"
    "J,D,1024,Streaming batch,Y,N,N\r\n"
    "L,S,1024,Sliding window,N,N,N\r\n"
    "M,S,1024,Multi-block,N,N,N\r\n";

// The ten logs of one size, generated unless a complete set is cached.
std::vector<std::string> EnsureLogs(const Options& options, std::uint64_t bytes, CallerLogGenerator::Mix mix) {
  std::string dir = options.cache + "/logs-" + std::to_string(bytes) + "-seed" + std::to_string(options.seed) +
                    "-v" + std::to_string(CallerLogGenerator::kFormatVersion);
  if (mix != CallerLogGenerator::Mix::kQuiet) dir.append("-").append(CallerLogGenerator::MixName(mix));
  std::vector<std::string> paths;
  for (int node = 1; node <= kLogCount; ++node) paths.push_back(dir + "/CALLER" + std::to_string(node));
  std::string stamp = dir + "/complete";
  if (Exists(stamp)) return paths;

  MakeDirectories(dir);
  std::printf("generating %s of caller logs in %s ... ", ByteSize::Format(bytes).c_str(), dir.c_str());
  std::fflush(stdout);
  auto start = std::chrono::steady_clock::now();
  std::uint64_t records = bytes / CallerLogGenerator::kRecordBytes;
  for (int node = 1; node <= kLogCount; ++node) {
    std::uint64_t share = records / kLogCount + (static_cast<std::uint64_t>(node) <= records % kLogCount ? 1 : 0);
    CallerLogGenerator::WriteCallerLog(paths[static_cast<std::size_t>(node - 1)],
                                       share * CallerLogGenerator::kRecordBytes, options.seed, node, mix);
  }
  WriteFile(stamp, "");
  std::printf("%.2f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return paths;
}

std::string PrepareInstallation(const Options& options, std::uint64_t bytes, const std::vector<std::string>& logs) {
  std::string dir = options.work + "/" + std::to_string(bytes);
  MakeDirectories(dir);
  std::string config = "PROTOCOL.DAT\r\n";
  for (const std::string& log : logs) config += log + "\r\n";
  WriteFile(dir + "/XFRATE.CFG", config);
  WriteFile(dir + "/PROTOCOL.DAT", kProtocolFile);
  return dir;
}

SizeResult MeasureSize(const Options& options, std::uint64_t bytes, CallerLogGenerator::Mix mix) {
  std::vector<std::string> logs = EnsureLogs(options, bytes, mix);
  std::string dir = PrepareInstallation(options, bytes, logs);
  const std::string history_path = dir + "/XFRATE.DAT";
  const std::string history = ZeroHistory();

  std::vector<std::string> xfrate{options.xfrate};
  std::vector<std::string> wc{"wc", "-l"};
  std::vector<std::string> awk{options.awk, "-v", "fromdate=" + std::string(kFromDate), "-f", options.awk_program};
  wc.insert(wc.end(), logs.begin(), logs.end());
  awk.insert(awk.end(), logs.begin(), logs.end());

  auto run_xfrate = [&] {
    WriteFile(history_path, history);
    return Run(xfrate, dir, "/dev/null");
  };

  auto time = [&](const Timing& t) { return options.cpu_clock ? t.cpu_seconds : t.seconds; };
  SizeResult result;
  result.bytes = bytes;
  result.mix = mix;
  // Warm-up: page cache, binaries; and the check that both give the same table.
  result.xfrate_peak_rss_kib = run_xfrate().peak_rss_kib;
  Run(wc, dir, "/dev/null");
  Run(awk, dir, dir + "/AWK.DAT");
  result.agree = ReadFile(history_path) == ReadFile(dir + "/AWK.DAT");

  std::vector<double> xfrate_times, wc_times, awk_times;
  for (int run = 0; run < options.runs; ++run) {
    Timing t = run_xfrate();
    xfrate_times.push_back(time(t));
    result.xfrate_peak_rss_kib = std::max(result.xfrate_peak_rss_kib, t.peak_rss_kib);
    wc_times.push_back(time(Run(wc, dir, "/dev/null")));
    awk_times.push_back(time(Run(awk, dir, "/dev/null")));
  }
  result.xfrate = Median(xfrate_times);
  result.wc = Median(wc_times);
  result.awk = Median(awk_times);
  return result;
}

// A run over ten empty logs: what every run costs before its first log byte
// (start-up, the small files, the synced save of XFRATE.DAT).
double MeasureFixedCost(const Options& options) {
  std::string logs_dir = options.work + "/empty-logs";
  MakeDirectories(logs_dir);
  std::vector<std::string> logs;
  for (int node = 1; node <= kLogCount; ++node) {
    logs.push_back(logs_dir + "/CALLER" + std::to_string(node));
    WriteFile(logs.back(), "");
  }
  std::string dir = PrepareInstallation(options, 0, logs);
  std::vector<double> times;
  for (int run = 0; run <= options.runs; ++run) {
    WriteFile(dir + "/XFRATE.DAT", ZeroHistory());
    Timing t = Run({options.xfrate}, dir, "/dev/null");
    double seconds = options.cpu_clock ? t.cpu_seconds : t.seconds;
    if (run > 0) times.push_back(seconds);
  }
  return Median(times);
}

double MegabytesPerSecond(std::uint64_t bytes, double seconds) { return static_cast<double>(bytes) / 1e6 / seconds; }

void PrintTable(const Options& options, const std::vector<SizeResult>& results, double fixed_cost) {
  std::printf("\nten caller logs per size; median of %d runs after a warm-up, %s; MB = 10^6 bytes\n\n", options.runs,
              options.cpu_clock ? "user+system CPU time" : "wall-clock time");
  std::printf("%-6s %-9s %9s %8s %9s %8s %9s %8s %10s %11s %10s  %s\n", "mix", "size", "xfrate s", "MB/s", "wc -l s",
              "MB/s", "awk s", "MB/s", "xfrate/wc", "awk/xfrate", "peak RSS", "best rates");
  for (const SizeResult& r : results) {
    std::printf("%-6s %-9s %9.4f %8.0f %9.4f %8.0f %9.3f %8.0f %10.2f %11.1f %6.1f MiB  %s\n",
                std::string(CallerLogGenerator::MixName(r.mix)).c_str(), ByteSize::Format(r.bytes).c_str(), r.xfrate,
                MegabytesPerSecond(r.bytes, r.xfrate), r.wc, MegabytesPerSecond(r.bytes, r.wc), r.awk,
                MegabytesPerSecond(r.bytes, r.awk), r.xfrate / r.wc, r.awk / r.xfrate,
                static_cast<double>(r.xfrate_peak_rss_kib) / 1024.0, r.agree ? "agree" : "DIFFER");
  }
  std::printf("\nxfrate over ten empty logs (start-up and the synced save): %.4f s\n", fixed_cost);
  std::printf("targets: xfrate/wc <= 3 (aim 2), awk/xfrate >= 10, peak RSS < 8 MiB, MB/s flat across sizes\n");
}

int Usage() {
  std::fputs(
      "usage: xfrate-bench --xfrate PATH --awk-program PATH --cache DIR --work DIR\n"
      "                    [--awk PROGRAM] [--sizes 10M,100M,1G] [--runs N] [--seed N]\n"
      "                    [--mixes quiet,busy] [--clock wall|cpu]\n",
      stderr);
  return 2;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; i += 2) {
    if (i + 1 >= argc) return false;
    std::string_view name = argv[i];
    std::string value = argv[i + 1];
    if (name == "--xfrate") options.xfrate = AbsolutePath(value);
    else if (name == "--awk") options.awk = value;
    else if (name == "--awk-program") options.awk_program = AbsolutePath(value);
    else if (name == "--cache") options.cache = AbsolutePath(value);
    else if (name == "--work") options.work = AbsolutePath(value);
    else if (name == "--runs") options.runs = std::max(1, std::atoi(value.c_str()));
    else if (name == "--seed") options.seed = std::strtoull(value.c_str(), nullptr, 10);
    else if (name == "--clock" && (value == "wall" || value == "cpu")) options.cpu_clock = value == "cpu";
    else if (name == "--mixes") {
      options.mixes.clear();
      std::stringstream list(value);
      for (std::string item; std::getline(list, item, ',');) {
        auto mix = CallerLogGenerator::ParseMix(item);
        if (!mix) return false;
        options.mixes.push_back(*mix);
      }
    } else if (name == "--sizes") {
      options.sizes.clear();
      std::stringstream list(value);
      for (std::string item; std::getline(list, item, ',');) {
        auto bytes = ByteSize::Parse(item);
        if (!bytes || *bytes < CallerLogGenerator::kRecordBytes * kLogCount) return false;
        options.sizes.push_back(*bytes);
      }
    } else {
      return false;
    }
  }
  return !options.xfrate.empty() && !options.awk_program.empty() && !options.cache.empty() && !options.work.empty() &&
         !options.sizes.empty() && !options.mixes.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return Usage();
  try {
    std::vector<SizeResult> results;
    for (CallerLogGenerator::Mix mix : options.mixes) {
      for (std::uint64_t bytes : options.sizes) {
        std::printf("measuring %s of %s logs ...\n", ByteSize::Format(bytes).c_str(),
                    std::string(CallerLogGenerator::MixName(mix)).c_str());
        std::fflush(stdout);
        results.push_back(MeasureSize(options, bytes, mix));
      }
    }
    PrintTable(options, results, MeasureFixedCost(options));
    bool all_agree = std::all_of(results.begin(), results.end(), [](const SizeResult& r) { return r.agree; });
    if (!all_agree) {
      std::printf("xfrate and awk disagree on the best rates: compare XFRATE.DAT and AWK.DAT under %s\n",
                  options.work.c_str());
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "xfrate-bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
