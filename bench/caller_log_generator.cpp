/*
 * Writes synthetic caller logs of a requested size, built from fixed-width text records, as input
 * for the benchmark. WriteCallerLog starts a NodeLog for one node, lets AppendSession add whole
 * sessions to a buffer and writes the buffer out until the size is reached. The Put functions
 * assemble a line in a Record and Emit pads it and appends it. The NodeLog carries the random
 * state, the clock and the caller number from session to session, so an added, dropped or moved
 * random draw changes everything after it. The driver reuses cached logs by kFormatVersion, so
 * changed output goes unused until that number changes too.
 */
#include "caller_log_generator.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace CallerLogGenerator {
namespace {

// splitmix64: tiny, fast, and the same sequence everywhere (the standard
// library's distributions are not portable across implementations).
std::uint64_t Next(Random& random) {
  // The state moves by a fixed odd step and unsigned arithmetic wraps, so any seed works, zero
  // included; the lines below only scramble a copy.
  std::uint64_t z = (random.state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Uniform in [0, bound).
int Below(Random& random, int bound) {
  // Scales the upper 32 random bits by bound and keeps the whole part, which needs no division:
  // with upper bits 0x80000000 and bound 100 the result is 50.
  return static_cast<int>((Next(random) >> 32) * static_cast<std::uint64_t>(bound) >> 32);
}

// Both ends are included, so high must not be less than low; Between(random, 1, 5) can return 5.
int Between(Random& random, int low, int high) { return low + Below(random, high - low + 1); }

bool Chance(Random& random, int percent) { return Below(random, 100) < percent; }

// Picks an index by integer weights.
template <std::size_t N>
std::size_t Weighted(Random& random, const std::array<int, N>& weights) {
  int total = 0;
  for (int w : weights) total += w;
  int pick = Below(random, total);
  for (std::size_t i = 0; i < N; ++i) {
    // Walks the weights, taking each one off the pick until it falls inside one. With kSpeeds, a
    // pick of 8 becomes 6, then 1, which is below the third weight of 2, so index 2 (1200E) is
    // returned.
    if (pick < weights[i]) return i;
    pick -= weights[i];
  }
  // Not reached while the weights are non-negative and their sum is positive, because pick starts
  // below that sum.
  return N - 1;
}

template <std::size_t N>
std::string_view Pick(Random& random, const std::array<std::string_view, N>& items) {
  return items[static_cast<std::size_t>(Below(random, static_cast<int>(N)))];
}

// A label ending in E makes TransferRate treat the link as error correcting, so labels must not be
// empty. The weights in kSpeeds add up to 100 and read as percentages.
struct Speed {
  std::string_view label;    // as the logon line shows it
  int bits_per_second;
  std::string_view connect;  // the modem's result text
  int weight;
};

// A board of the early nineties that lived on into the fast-modem years;
// several speeds have no column in the report, as on real boards.
constexpr std::array<Speed, 14> kSpeeds{{
    {"300", 300, "=> CONNECT", 2},
    {"1200", 1200, "=> CONNECT 1200", 5},
    {"1200E", 1200, "=> CONNECT 1200/REL", 2},
    {"2400", 2400, "=> CONNECT 2400", 28},
    {"2400E", 2400, "=> CONNECT 2400/ARQ", 16},
    {"4800E", 4800, "=> CONNECT 4800/ARQ", 3},
    {"7200E", 7200, "=> CONNECT 7200/ARQ/V32", 2},
    {"9600", 9600, "=> CONNECT 9600", 2},
    {"9600E", 9600, "=> CONNECT 9600/ARQ/V32", 15},
    {"14400E", 14400, "=> CONNECT 14400/ARQ/V32BIS", 14},
    {"16800E", 16800, "=> CONNECT 16800/ARQ/HST", 2},
    {"19200E", 19200, "=> CONNECT 19200/ARQ/V32TER", 4},
    {"28800E", 28800, "=> CONNECT 28800/ARQ/V34", 3},
    {"38400E", 38400, "=> CONNECT 38400/ARQ/V42BIS", 2},
}};

// Only protocols with batch set can send several files in one go; EmitTransfers decides whether
// they do. These weights also add up to 100.
struct Protocol {
  char letter;
  int efficiency_low, efficiency_high;  // percent of line speed / 10
  bool batch;
  int weight;
};

constexpr std::array<Protocol, 12> kProtocols{{
    {'Z', 93, 98, true, 46},  {'Y', 88, 95, true, 8},  {'G', 95, 99, true, 6},
    {'X', 78, 88, false, 8},  {'C', 82, 90, false, 7}, {'O', 88, 94, false, 6},
    {'F', 94, 98, false, 2},  {'A', 55, 75, false, 1}, {'H', 95, 99, true, 6},
    {'J', 90, 97, true, 4},   {'L', 85, 95, false, 3}, {'M', 80, 92, false, 3},
}};

constexpr std::array<std::string_view, 24> kFirstNames{
    "ALMA",   "BENNO",  "CORA",  "DALTON", "EDNA",   "FERRIS", "GILDA",  "HOMER",
    "IRMA",   "JASPER", "KITTY", "LOWELL", "MAVIS",  "NORRIS", "OPAL",   "PRESTON",
    "QUINCY", "ROSALIE", "SILAS", "THEDA", "URSULA", "VERNON", "WILMA",  "ZEB"};

constexpr std::array<std::string_view, 24> kLastNames{
    "ABERCROMBY", "BLUESTONE", "CRANSHAW", "DOOLITTLE", "ELDERKIN", "FAIRWEATHER",
    "GOODSPEED",  "HOLLINGER", "IRONWOOD", "JELLICOE",  "KETTERING", "LONGBOTTOM",
    "MUCKLOW",    "NETTLEFOLD", "OVERBY",  "PICKERING", "QUARLES",   "RUMBOLD",
    "SNODGRASS",  "TWITCHELL", "UPSHAW",   "VOSBURGH",  "WIGGLESWORTH", "YOXALL"};

constexpr std::array<std::string_view, 16> kCities{
    "MAPLE HOLLOW, OH", "NORTH FENWICK, VT", "CEDAR BLUFF, KS",   "LAKE ORVILLE, WI",
    "SILVER CREEK, NM", "EASTON MILLS, PA",  "BRAMBLEWOOD, OR",   "HARTWELL JCT, TX",
    "COPPER SPRINGS, AZ", "FOXGLOVE, NC",   "WILLOW BEND, IA",   "GRANITE FALLS, MT",
    "PORT ALDER, WA",   "SOUTH KINGSLEY, GA", "BIRCH HARBOR, ME", "RED MESA, CO"};

// A stem must stay within eight characters, since FileName fills the rest of an eight-character
// name with digits.
constexpr std::array<std::string_view, 20> kFileStems{
    "GAMES", "UTIL", "MODEM", "TERM", "ARCHV", "NEWS", "FONTS", "DRIVR", "PAINT", "CHESS",
    "EDIT",  "QUOTE", "MUSIC", "ASTRO", "TAXES", "RECIP", "MAPS", "DOSHLP", "VIRSCN", "SHARE"};

// Pick is uniform, so the repeated entry acts as a weight: .ZIP comes up three times in eight.
constexpr std::array<std::string_view, 8> kExtensions{".ZIP", ".ZIP", ".ZIP", ".ARJ",
                                                     ".LZH", ".TXT", ".EXE", ".GIF"};

constexpr std::array<std::string_view, 6> kConferences{
    "Main Board (0)", "Support (1)", "Games (2)", "Programming (3)", "Ham Radio (4)",
    "Trading Post (5)"};

constexpr std::string_view kSeparator =
    "**************************************************************";
// The separator has to fill the line exactly: Put would silently cut a longer one and Emit would
// pad a shorter one with blanks.
static_assert(kSeparator.size() == kTextColumns);

constexpr std::array<std::string_view, 6> kDoors{"MAIL", "QUIZ", "CHESS", "STOCKS", "TRIVIA",
                                                "ORACLE"};

// One 62-column record being assembled; text beyond column 62 is cut.
struct Record {
  // Holds no defined text past length until Emit fills the rest with blanks.
  char text[kTextColumns];
  std::size_t length = 0;
};

void Put(Record& record, std::string_view piece) {
  // Can't wrap below zero, because length never grows past kTextColumns.
  std::size_t room = kTextColumns - record.length;
  std::size_t n = piece.size() < room ? piece.size() : room;
  if (n == 0) return;  // an empty view's data() may be null, which memcpy must not get
  std::memcpy(record.text + record.length, piece.data(), n);
  record.length += n;
}

// Callers cast signed values to unsigned, so these must not be negative. The buffer has room for
// the 20 digits of the largest value, so the conversion can't fail and ec is ignored.
void PutNumber(Record& record, std::uint64_t value) {
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  Put(record, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void PutTwoDigits(Record& record, int value) {
  char digits[2] = {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
  Put(record, std::string_view(digits, 2));
}

// Recursion writes the leading groups first, then each level adds a comma and three digits with
// their zeros: 12345 gives "12" and then ",345", and 1007 gives "1,007".
void PutGrouped(Record& record, std::uint32_t value) {  // 12,345
  if (value >= 1000) {
    PutGrouped(record, value / 1000);
    char digits[4] = {',', static_cast<char>('0' + value / 100 % 10),
                      static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
    Put(record, std::string_view(digits, 4));
  } else {
    PutNumber(record, value);
  }
}

void PutClock(Record& record, int minute_of_day) {
  PutTwoDigits(record, minute_of_day / 60 % 24);
  Put(record, ":");
  PutTwoDigits(record, minute_of_day % 60);
}

// Resets the length at the end, so a caller can go on to build its next line in the same Record.
void Emit(Record& record, std::string& out) {
  std::memset(record.text + record.length, ' ', kTextColumns - record.length);
  out.append(record.text, kTextColumns);
  out.append("\r\n", 2);
  record.length = 0;
}

void EmitIndented(std::string& out, std::string_view a, std::string_view b = {}) {
  Record record;
  Put(record, "      ");
  Put(record, a);
  Put(record, b);
  Emit(record, out);
}

// Takes a two-digit year. Year 0, which AdvanceClock reaches after 99, counts as a leap year, as
// 2000 was.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && year % 4 == 0 ? 29 : kDays[month - 1];
}

// Keeps minute_of_day within 0 to 1439 by carrying whole days into the date: 23:50 plus 30 minutes
// is 1460, which becomes 00:20 on the next day, and 12-31-99 rolls over to 01-01-00.
void AdvanceClock(NodeLog& log, int minutes) {
  log.minute_of_day += minutes;
  while (log.minute_of_day >= 24 * 60) {
    log.minute_of_day -= 24 * 60;
    if (++log.day > DaysInMonth(log.year, log.month)) {
      log.day = 1;
      if (++log.month > 12) {
        log.month = 1;
        log.year = (log.year + 1) % 100;
      }
    }
  }
}

// "MM-DD-YY (HH:MM) (n) NAME " -- the prefix of logon and logoff lines.
void PutDatedPrefix(Record& record, const NodeLog& log, const Caller& caller) {
  PutTwoDigits(record, log.month);
  Put(record, "-");
  PutTwoDigits(record, log.day);
  Put(record, "-");
  PutTwoDigits(record, log.year);
  Put(record, " (");
  PutClock(record, log.minute_of_day);
  Put(record, ") (");
  PutNumber(record, static_cast<std::uint64_t>(log.node));
  Put(record, ") ");
  Put(record, caller.name);
  Put(record, " ");
}

std::string FileName(Random& random) {
  std::string name(Pick(random, kFileStems));
  int room = 8 - static_cast<int>(name.size());
  // The longest stems have six letters, so room is at least 2 and one or more digits always
  // follow. With the extension a name has at most 12 characters, which EmitTransfer relies on.
  for (int digits = Between(random, room > 1 ? 1 : 0, room); digits > 0; --digits)
    name += static_cast<char>('0' + Below(random, 10));
  name += Pick(random, kExtensions);
  return name;
}

int ErrorCount(Random& random) {
  int roll = Below(random, 100);
  if (roll < 82) return 0;
  if (roll < 92) return 1;
  if (roll < 98) return Between(random, 2, 9);
  return Between(random, 10, 40);  // a first digit of 1 still passes the rating's test
}

// Returns characters per second, rounded down at each step. At 14400E and 95 percent the rate is
// 1368; a compression draw of 150 makes it 2052, and an abort draw of 40 leaves 820. An aborted
// transfer at 300 can come out as 0.
int TransferRate(Random& random, const Speed& speed, const Protocol& protocol, bool aborted) {
  int efficiency = Between(random, protocol.efficiency_low, protocol.efficiency_high);
  long rate = static_cast<long>(speed.bits_per_second) * efficiency / 1000;
  bool error_correcting = speed.label.back() == 'E';
  if (error_correcting && Chance(random, 6)) rate = rate * Between(random, 110, 220) / 100;  // text through a compressing modem
  if (aborted) rate = rate * Between(random, 5, 80) / 100;
  return static_cast<int>(rate);
}

// One transfer line: "(D) NAME.ZIP      Completed using Z (B)  T/E=0  CPS=1877".
int EmitTransfer(NodeLog& log, const Speed& speed, const Protocol& protocol, bool upload,
                 bool batch, std::string& out) {
  Random& random = log.random;
  bool aborted = Chance(random, 7);
  int rate = TransferRate(random, speed, protocol, aborted);
  Record record;
  Put(record, upload ? "      (U) " : "      (D) ");
  std::string name = FileName(random);
  Put(record, name);
  // Pads the name to 12 columns; a longer name would make the unsigned subtraction wrap and read
  // past the literal.
  Put(record, std::string_view("            ", 12 - name.size()));
  Put(record, aborted ? "  Aborted using " : "  Completed using ");
  char letter[1] = {protocol.letter};
  Put(record, std::string_view(letter, 1));
  // A completed batch line with a one-digit error count and a four-digit rate takes exactly 62
  // columns, so any wider text here would cut digits off the rate.
  if (batch) Put(record, " (B)");
  Put(record, "  T/E=");
  PutNumber(record, static_cast<std::uint64_t>(aborted ? Between(random, 3, 30) : ErrorCount(random)));
  Put(record, "  CPS=");
  PutNumber(record, static_cast<std::uint64_t>(rate));
  Emit(record, out);
  return rate;
}

// All files of a group share one protocol and direction, and a batch may hold a single file. Only
// batch downloads get the summary line, whose average is the rounded-down mean of the rates
// EmitTransfer returned: 1800 and 1901 give 1850.
void EmitTransfers(NodeLog& log, const Speed& speed, std::string& out) {
  Random& random = log.random;
  static const std::array<int, kProtocols.size()> kWeights = [] {
    std::array<int, kProtocols.size()> weights{};
    for (std::size_t i = 0; i < kProtocols.size(); ++i) weights[i] = kProtocols[i].weight;
    return weights;
  }();
  const Protocol& protocol = kProtocols[Weighted(random, kWeights)];
  bool upload = Chance(random, 20);
  bool batch = protocol.batch && Chance(random, 60);
  int files = batch ? Between(random, 1, 5) : 1;
  long total_rate = 0;
  for (int i = 0; i < files; ++i) total_rate += EmitTransfer(log, speed, protocol, upload, batch, out);
  if (batch && !upload) {
    Record record;
    Put(record, "      Batch Dnld: ");
    PutNumber(record, static_cast<std::uint64_t>(files));
    Put(record, "  Bytes: ");
    PutNumber(record, static_cast<std::uint64_t>(Between(random, 20000, 900000) * files));
    Put(record, "  Avg. CPS: ");
    PutNumber(record, static_cast<std::uint64_t>(total_rate / files));
    Emit(record, out);
  }
}

// Half of the draws land in the default case, so doors are as common as conferences and bulletins
// together. Doors are also the only activity that moves the clock.
void EmitActivity(NodeLog& log, std::string& out) {
  Random& random = log.random;
  Record record;
  switch (Below(random, 4)) {
    case 0:
      EmitIndented(out, Pick(random, kConferences), " Conference Joined");
      break;
    case 1:
      Put(record, "      Bulletin Read: ");
      PutNumber(record, static_cast<std::uint64_t>(Between(random, 1, 12)));
      Emit(record, out);
      break;
    default: {
      std::string_view door = Pick(random, kDoors);
      Put(record, "      Opened Door (");
      Put(record, door);
      Put(record, ") at ");
      // The clock must move before PutClock prints it, so that the times in the log never run
      // backwards.
      AdvanceClock(log, Between(random, 0, 3));
      PutClock(record, log.minute_of_day);
      Emit(record, out);
      Put(record, "      Back from DOS at ");
      AdvanceClock(log, Between(random, 1, 25));
      PutClock(record, log.minute_of_day);
      Emit(record, out);
      break;
    }
  }
}

std::array<int, kSpeeds.size()> SpeedWeights() {
  std::array<int, kSpeeds.size()> weights{};
  for (std::size_t i = 0; i < kSpeeds.size(); ++i) weights[i] = kSpeeds[i].weight;
  return weights;
}

// Depends on the seed alone, so all nodes of one seed share the same 300 callers, and it uses a
// generator of its own so that the node's sequence isn't advanced. Two callers may have the same
// name.
std::vector<Caller> MakeCallers(std::uint64_t seed) {
  Random random{seed ^ 0xC0FFEEULL};
  std::vector<Caller> callers(300);
  for (Caller& caller : callers) {
    caller.name = std::string(Pick(random, kFirstNames)) + " " + std::string(Pick(random, kLastNames));
    caller.city = std::string(Pick(random, kCities));
    caller.speed_index = static_cast<int>(Weighted(random, SpeedWeights()));
    caller.uses_g_flag = Chance(random, 15);
  }
  return callers;
}

}  // namespace

// Accepts exactly the names that MixName returns; the driver rejects its command line on an empty
// result.
std::optional<Mix> ParseMix(std::string_view name) {
  if (name == "quiet") return Mix::kQuiet;
  if (name == "busy") return Mix::kBusy;
  return std::nullopt;
}

std::string_view MixName(Mix mix) { return mix == Mix::kBusy ? "busy" : "quiet"; }

NodeLog StartNodeLog(std::uint64_t seed, int node, Mix mix) {
  NodeLog log;
  log.mix = mix;
  // Gives each node a different starting state, so that the ten logs of one seed differ: seed 1
  // starts node 1 at 1000004 and node 2 at 1000005.
  log.random.state = seed * UINT64_C(1000003) + static_cast<std::uint64_t>(node);
  log.node = node;
  log.caller_number = 1000 + static_cast<std::uint32_t>(node) * 7;
  log.minute_of_day = 6 * 60 + node * 11;
  log.callers = MakeCallers(seed);
  return log;
}

// Appends one complete session, from the separator to the logoff line. The clock moves on before
// the logon, during door visits and before the logoff, while transfers take no time on it.
void AppendSession(NodeLog& log, std::string& out) {
  Random& random = log.random;
  const Caller& caller = log.callers[static_cast<std::size_t>(Below(random, static_cast<int>(log.callers.size())))];
  // Most callers keep their modem; now and then one calls at another speed.
  std::size_t speed_index = Chance(random, 90) ? static_cast<std::size_t>(caller.speed_index)
                                               : Weighted(random, SpeedWeights());
  const Speed& speed = kSpeeds[speed_index];

  Record record;
  Put(record, kSeparator);
  Emit(record, out);

  AdvanceClock(log, Between(random, 1, 90));
  PutDatedPrefix(record, log, caller);
  Put(record, "(");
  Put(record, speed.label);
  Put(record, ") ");
  if (caller.uses_g_flag) Put(record, "(G) ");
  // The city comes last because it is what the 62-column limit may cut when the name is long and
  // the (G) flag is present.
  Put(record, caller.city);
  Emit(record, out);
  int logon_minute = log.minute_of_day;

  EmitIndented(out, speed.connect);
  Put(record, "      Caller Number: ");
  PutGrouped(record, log.caller_number++);
  Emit(record, out);
  Put(record, "      Caller Security: ");
  static constexpr std::array<int, 5> kLevels{10, 20, 30, 50, 100};
  PutNumber(record, static_cast<std::uint64_t>(kLevels[static_cast<std::size_t>(Below(random, 5))]));
  Emit(record, out);

  const bool busy = log.mix == Mix::kBusy;
  int activities = busy ? Between(random, 0, 2) : Between(random, 0, 7);
  bool transfers = Chance(random, busy ? 50 : 26);
  // There is one more slot than there are activities, so transfers can come before, between or
  // after them. With two activities the slots are 0, 1 and 2, and -1 matches none.
  int transfer_after = transfers ? Below(random, activities + 1) : -1;
  for (int i = 0; i <= activities; ++i) {
    if (i == transfer_after) {
      int groups = Chance(random, busy ? 60 : 75) ? 1 : 2;
      for (int g = 0; g < groups; ++g) EmitTransfers(log, speed, out);
    }
    if (i < activities) EmitActivity(log, out);
  }

  AdvanceClock(log, Between(random, 1, 20));
  Put(record, "      Minutes Used: ");
  int used = log.minute_of_day - logon_minute;
  // A negative difference means that the session passed midnight: logon at 1430 and logoff at 20
  // gives -1410, plus 1440 is 30 minutes. One correction is enough, as even seven long door visits
  // stay far below a day, and the logoff step of at least one minute rules out zero.
  PutNumber(record, static_cast<std::uint64_t>(used > 0 ? used : used + 24 * 60));
  Emit(record, out);
  PutDatedPrefix(record, log, caller);
  Put(record, "Off Normally");
  Emit(record, out);
}

// Replaces any existing file and throws on failure, which can leave a partial log behind; the
// driver writes its completion stamp only after all ten logs succeed.
void WriteCallerLog(const std::string& path, std::uint64_t bytes, std::uint64_t seed, int node, Mix mix) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error(path + ": " + std::strerror(errno));
  NodeLog log = StartNodeLog(seed, node, mix);
  // Rounds down to whole records; a size below one record yields an empty file.
  std::uint64_t remaining = bytes / kRecordBytes * kRecordBytes;
  std::string chunk;
  constexpr std::size_t kChunk = 1 << 20;
  // The extra room takes the session that overshoots kChunk. A session has at most 33 records of
  // 64 bytes, or 2112 bytes, so the buffer doesn't have to grow.
  chunk.reserve(kChunk + 4096);
  while (remaining > 0) {
    while (chunk.size() < kChunk) AppendSession(log, chunk);
    // Only the last pass writes less than the whole buffer, so a log may end in the middle of a
    // session.
    std::size_t n = chunk.size() < remaining ? chunk.size() : static_cast<std::size_t>(remaining);
    for (std::size_t done = 0; done < n;) {
      ssize_t w = ::write(fd, chunk.data() + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        // Saved first because close may overwrite errno.
        int error = errno;
        ::close(fd);
        throw std::runtime_error(path + ": " + std::strerror(error));
      }
      // A write may take only part of the data, so the next one resumes after the bytes already
      // accepted.
      done += static_cast<std::size_t>(w);
    }
    remaining -= n;
    chunk.erase(0, n);
  }
  // Some file systems report a failed write only at close, so its result counts as well.
  if (::close(fd) != 0) throw std::runtime_error(path + ": " + std::strerror(errno));
}

}  // namespace CallerLogGenerator
