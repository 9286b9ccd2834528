// Microbenchmarks of the scanner's per-line work, in ns per line, for each
// common kind of caller-log line: FieldReader::ReadLine over a file of that
// kind, the classification of single lines already in memory (ClassifyLine),
// the index of read blocks with the scanner's anchors (LineIndex::Build, in
// memory), and the scanner's own pass over the file (ScanCallerLogs), which
// is what a rating run does per line.
//
// The lines come from the benchmark log generator, sorted by kind, so the
// mix within a kind (names, cities, speeds, protocols) is the realistic one.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "caller_log_generator.h"
#include "field_reader.h"
#include "run_failure.h"
#include "run_place.h"

#ifdef XFRATE_BENCH_HAVE_SCANNER
#include "caller_log_scanner.h"
#include "line_index.h"
#include "rating_tables.h"
#endif

namespace {

enum LineKind { kSeparator, kLogon, kActivity, kTransfer, kLogoff, kMixed, kKindCount };

constexpr std::array<const char*, kKindCount> kKindNames{"separator", "logon", "activity",
                                                         "transfer", "logoff", "mixed"};

constexpr FieldReader::FileChannel kChannel = 2;
constexpr std::size_t kLinesPerFile = 1 << 16;  // 4 MiB: in cache, but far beyond any buffer

LineKind KindOf(std::string_view record) {
  std::string_view text = record.substr(0, CallerLogGenerator::kTextColumns);
  if (text.starts_with("***")) return kSeparator;
  if (text[2] == '-' && text[5] == '-') {
    return text.find("Off") != std::string_view::npos ? kLogoff : kLogon;
  }
  if (text.find("Completed") != std::string_view::npos) return kTransfer;
  return kActivity;  // activity, connect, batch summary, aborted transfer
}

struct Corpus {
  std::array<std::string, kKindCount> bytes;  // kLinesPerFile whole records each
  std::array<std::string, kKindCount> paths;
  RunPlace place;  // the corpus's directory, where a run would be

  Corpus() {
    std::array<std::string, kKindCount - 1> pools;
    CallerLogGenerator::NodeLog log = CallerLogGenerator::StartNodeLog(7, 1);
    std::string mixed;
    while (mixed.size() < kLinesPerFile * CallerLogGenerator::kRecordBytes) {
      CallerLogGenerator::AppendSession(log, mixed);
    }
    mixed.resize(kLinesPerFile * CallerLogGenerator::kRecordBytes);
    for (std::size_t at = 0; at < mixed.size(); at += CallerLogGenerator::kRecordBytes) {
      std::string_view record(mixed.data() + at, CallerLogGenerator::kRecordBytes);
      pools[KindOf(record)].append(record);
    }
    for (std::size_t kind = 0; kind + 1 < kKindCount; ++kind) {
      std::string& out = bytes[kind];
      while (out.size() < mixed.size()) out.append(pools[kind], 0, std::min(pools[kind].size(), mixed.size() - out.size()));
    }
    bytes[kMixed] = std::move(mixed);

    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/xfrate-microbench-" + std::to_string(getpid());
    if (mkdir(dir.c_str(), 0700) != 0) std::abort();
    for (std::size_t kind = 0; kind < kKindCount; ++kind) {
      paths[kind] = dir + "/" + kKindNames[kind];
      std::FILE* file = std::fopen(paths[kind].c_str(), "wb");
      if (!file || std::fwrite(bytes[kind].data(), 1, bytes[kind].size(), file) != bytes[kind].size()) std::abort();
      std::fclose(file);
    }
    place = PlaceAt(dir);
  }

  ~Corpus() {
    std::string dir;
    for (const std::string& path : paths) {
      std::remove(path.c_str());
      dir = path.substr(0, path.find_last_of('/'));
    }
    rmdir(dir.c_str());
  }

  std::vector<std::string_view> Lines(std::size_t kind) const {
    std::vector<std::string_view> lines;
    const std::string& data = bytes[kind];
    for (std::size_t at = 0; at < data.size(); at += CallerLogGenerator::kRecordBytes) {
      lines.emplace_back(data.data() + at, CallerLogGenerator::kTextColumns);
    }
    return lines;
  }
};

const Corpus& TheCorpus() {
  static const Corpus corpus;
  return corpus;
}

void ReportPerLine(benchmark::State& state, std::size_t lines_per_iteration) {
  const auto lines = state.iterations() * static_cast<benchmark::IterationCount>(lines_per_iteration);
  state.SetItemsProcessed(lines);
  // Lines per second, inverted: the time per line (shown as e.g. "14.2ns").
  state.counters["per_line"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void ReadLine(benchmark::State& state, std::size_t kind) {
  const std::string& path = TheCorpus().paths[kind];
  std::size_t lines = 0;
  for (auto _ : state) {
    FieldReader::OpenForSharedReading(kChannel, TheCorpus().place, path);
    lines = 0;
    try {
      for (;;) {
        benchmark::DoNotOptimize(FieldReader::ReadLine(kChannel).data());
        ++lines;
      }
    } catch (const RunFailure&) {
    }
    FieldReader::Close(kChannel);
  }
  ReportPerLine(state, lines);
}

#ifdef XFRATE_BENCH_HAVE_SCANNER
// A run's starting point: a speed label with a column, as after a logon line.
void ResetScan(RatingTables& tables, RunState& state) {
  tables = RatingTables{};
  state.speed_label = "2400E";
}

void Classify(benchmark::State& state, std::size_t kind) {
  const std::vector<std::string_view> lines = TheCorpus().Lines(kind);
  RatingTables tables;
  RunState run;
  for (auto _ : state) {
    ResetScan(tables, run);
    for (std::string_view line : lines) ClassifyLine(line, tables, run);
    benchmark::DoNotOptimize(tables.best.rate.data());
  }
  ReportPerLine(state, lines.size());
}

// The index of a log of one kind, a read block's 256 KiB at a time, as the
// reader builds it for the scan.
void Index(benchmark::State& state, std::size_t kind) {
  constexpr std::size_t kBlock = 256 * 1024;
  const std::string& bytes = TheCorpus().bytes[kind];
  const LineIndex::Anchors anchors = CallerLogAnchors();
  LineIndex::Index index;
  LineIndex::Reserve(index, kBlock);
  for (auto _ : state) {
    LineIndex::Carry carry;
    for (std::size_t at = 0; at < bytes.size(); at += kBlock) {
      LineIndex::Build(bytes.data() + at, std::min(kBlock, bytes.size() - at), anchors, FieldReader::kMaxTextLength,
                       carry, index);
      carry = index.after;
    }
    benchmark::DoNotOptimize(index.candidate_count);
  }
  ReportPerLine(state, kLinesPerFile);
}

// The scanner's own pass over a log of one kind: what a rating run does per line.
void ScanLog(benchmark::State& state, std::size_t kind) {
  RatingTables tables;
  RunState run;
  for (auto _ : state) {
    ResetScan(tables, run);
    run.log_slots[0] = TheCorpus().paths[kind];
    ScanCallerLogs(TheCorpus().place, tables, run);
    benchmark::DoNotOptimize(tables.best.rate.data());
  }
  ReportPerLine(state, kLinesPerFile);
}
#endif

void Register(const char* name, void (*body)(benchmark::State&, std::size_t)) {
  for (std::size_t kind = 0; kind < kKindCount; ++kind) {
    benchmark::RegisterBenchmark((std::string(name) + "/" + kKindNames[kind]).c_str(), body, kind);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Register("ReadLine", ReadLine);
#ifdef XFRATE_BENCH_HAVE_SCANNER
  Register("Classify", Classify);
  Register("Index", Index);
  Register("ScanLog", ScanLog);
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
