// Measures msgscan against the work a run cannot avoid: listing the folder
// in natural order, reading every message file, writing the stream and
// reading it back, done by
//   ls -v | grep -i '\.msg$' | xargs -d '\n' cat > echotxt;
//   cat echotxt > /dev/null
// Also times the report alone on a prepared stream against its floor:
// reading the same stream with read(2) in 64 KB blocks and writing the same
// log bytes to a file in 512-byte writes.
//
// It times a --new run where nothing is new against the plain run, a JAM
// and a Squish base against the report alone over the same messages, and
// an hourly run over crashmail's JAM areas (their counts garbage) against
// the same areas with their counts right.
//
// On the disk it also times a cold run, the folder's pages dropped from the
// cache before each run, against the best plain reader of the same files:
// 32 threads that open, read and close them.
//
//   bench MSGSCAN WORK_DIR [--baseline MSGSCAN] [--report-only]
//         [--bases-only] [--in-flight-only] [COUNT...]
// With --baseline, each full run and report-alone row also times that
// binary, alternately with msgscan; --report-only times the report alone;
// --bases-only the JAM and Squish rows alone; --in-flight-only the rows of
// packets, bundles and the outbound alone.
//   bench --floor STREAM LOG_BYTES OUT   (the floor, run by the bench)
//   bench --read DIR THREADS             (the plain reader, run by the bench)
#include <fcntl.h>
#include <pty.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "msgwrite/bundle_writer.h"
#include "msgwrite/jam_writer.h"
#include "msgwrite/message_writer.h"
#include "msgwrite/packet_writer.h"
#include "msgwrite/squish_writer.h"

namespace {

namespace fs = std::filesystem;

struct Sample {
  double wall = 0;  // seconds
  double cpu = 0;   // user + system seconds
  long max_rss_kb = 0;
};

// How a run is made: on how many processors (0: all), and whether its
// standard output is a pseudo-terminal that is read at once.
struct How {
  int cpus = 0;
  bool pty = false;
  std::vector<int> on = {};  // these processors, not the first `cpus`
};

// Pins the calling process to the processors `on`.
void PinTo(const std::vector<int>& on) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu : on) CPU_SET(cpu, &set);
  sched_setaffinity(0, sizeof set, &set);
}

// The processors of a "0-3,8" list, as sysfs writes them.
std::vector<int> CpuList(const std::string& list) {
  std::vector<int> cpus;
  std::istringstream in(list);
  for (std::string range; std::getline(in, range, ',');) {
    int first = 0, last = 0;
    if (std::sscanf(range.c_str(), "%d-%d", &first, &last) == 2) {
      for (int cpu = first; cpu <= last; ++cpu) cpus.push_back(cpu);
    } else if (std::sscanf(range.c_str(), "%d", &first) == 1) {
      cpus.push_back(first);
    }
  }
  return cpus;
}

// The lowest level of cache (2 or 3) that processors `a` and `b` share;
// 0 when they share none, or sysfs does not say.
int SharedCache(int a, int b) {
  int lowest = 0;
  for (int index = 0; index < 8; ++index) {
    const std::string dir = "/sys/devices/system/cpu/cpu" + std::to_string(a) +
                            "/cache/index" + std::to_string(index) + "/";
    std::ifstream level_file(dir + "level"), list_file(dir + "shared_cpu_list");
    int level = 0;
    std::string list;
    if (!(level_file >> level) || !(list_file >> list)) break;
    if (level < 2) continue;
    const std::vector<int> shared = CpuList(list);
    if (std::find(shared.begin(), shared.end(), b) != shared.end() &&
        (lowest == 0 || level < lowest)) {
      lowest = level;
    }
  }
  return lowest;
}

// Two processors of those the bench may use that share their closest
// cache, and two that share none, where there are such.
struct CpuPairs {
  std::vector<int> near, apart;
  int near_level = 0;
};
CpuPairs FindCpuPairs() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  sched_getaffinity(0, sizeof allowed, &allowed);
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) cpus.push_back(cpu);
  }
  CpuPairs pairs;
  for (size_t i = 1; i < cpus.size(); ++i) {
    const int level = SharedCache(cpus[0], cpus[i]);
    if (level == 0 && pairs.apart.empty()) pairs.apart = {cpus[0], cpus[i]};
    if (level > 0 && (pairs.near_level == 0 || level < pairs.near_level)) {
      pairs.near = {cpus[0], cpus[i]};
      pairs.near_level = level;
    }
  }
  return pairs;
}

// Pins the calling process to the first `cpus` processors it may use.
void Pin(int cpus) {
  if (cpus <= 0) return;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  sched_getaffinity(0, sizeof allowed, &allowed);
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cpus; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &set);
      ++taken;
    }
  }
  sched_setaffinity(0, sizeof set, &set);
}

// Runs `argv` in `dir` with standard input /dev/null and standard output to
// `out` (or to a pseudo-terminal that is read at once), and measures it.
Sample Measure(const std::vector<std::string>& argv, const std::string& dir,
               const std::string& out,
               const std::vector<std::string>& extra_env = {}, How how = {}) {
  // The last run's output is cut away before the clock starts: it is the
  // shell's work, not the run's (13 MB of screen output take 10 ms).
  const int to =
      how.pty ? -1 : ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The areas' own files go to a state folder of the run's folder, made
  // afresh for each run unless the caller names one to keep.
  const bool own_state = std::none_of(
      extra_env.begin(), extra_env.end(),
      [](const auto& e) { return e.starts_with("MSGSCAN_STATE="); });
  const std::string state = "MSGSCAN_STATE=" + dir + "/.state";
  if (own_state) fs::remove_all(dir + "/.state");
  auto start = std::chrono::steady_clock::now();
  int master = -1;
  struct winsize size = {24, 80, 0, 0};
  pid_t pid = how.pty ? ::forkpty(&master, nullptr, nullptr, &size) : ::fork();
  if (pid == 0) {
    if (how.on.empty()) {
      Pin(how.cpus);
    } else {
      PinTo(how.on);
    }
    if (::chdir(dir.c_str()) != 0) _exit(126);
    int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    if (!how.pty) ::dup2(to, 1);
    if (own_state) ::putenv(const_cast<char*>(state.c_str()));
    for (const std::string& e : extra_env)
      ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    _exit(127);
  }
  if (to >= 0) ::close(to);
  if (how.pty) {
    static char block[64 * 1024];
    while (::read(master, block, sizeof block) > 0) {
    }
    ::close(master);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::cerr << "bench: " << argv[0] << " failed in " << dir << "\n";
    std::exit(1);
  }
  Sample s;
  s.wall = std::chrono::duration<double>(end - start).count();
  s.cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 +
          usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
  s.max_rss_kb = usage.ru_maxrss;
  return s;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

const char* kNames[] = {
    "Sysop",        "Jan Visser",         "J\x81rgen M\x81ller",
    "Bob Smith",    "Fran\x87ois Dupont", "Area Manager",
    "Alice Cooper", "Mailer Daemon",      "All"};
const char* kSubjects[] = {"Re: Welcome",           "Nodelist update",
                           "Re: Re: routing",       "Points and routing",
                           "Monthly rules posting", "Re: Help with my tosser",
                           "Season's greetings"};
const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// One realistic message; texts of 200 B to 4 KB, one in a hundred of 64 KB.
std::string MakeMessage(std::mt19937& random) {
  auto pick = [&](auto& list) {
    return std::string(list[random() % std::size(list)]);
  };
  char date[32];
  std::snprintf(date, sizeof date, "%02u %s %02u  %02u:%02u:%02u",
                1 + static_cast<unsigned>(random() % 28),
                kMonths[random() % 12], static_cast<unsigned>(random() % 30),
                static_cast<unsigned>(random() % 24),
                static_cast<unsigned>(random() % 60),
                static_cast<unsigned>(random() % 60));
  size_t size = random() % 100 == 0 ? 64 * 1024 : 200 + random() % 3897;
  std::string body;
  while (body.size() < size) {
    body += "Line of quoted text from an earlier message in the echo. ";
    if (random() % 4 == 0) body += '\r';
  }
  body.resize(size);
  msgwrite::StoredMessage m = msgwrite::MakeMessage(
      pick(kNames), pick(kNames), pick(kSubjects), date,
      msgwrite::EchomailText("FIDOTEST", body, "2:250/1"));
  m.numbers[msgwrite::kOrigNet] = 250;
  m.numbers[msgwrite::kOrigNode] = static_cast<uint16_t>(random() % 500);
  m.numbers[msgwrite::kAttribute] = 0x0100;
  return msgwrite::WriteMessage(m);
}

// Messages of the three kinds a node's areas mix, by `i`: CP866 with its
// kludge and Cyrillic names, UTF-8 without a kludge with German and
// Japanese names, and 8-bit Latin (code page 437) without a kludge; or,
// with `cp866_only`, CP866 without a kludge, whose charset is guessed.
std::string MakeCharsetMessage(std::mt19937& random, int i, bool cp866_only) {
  static const char* const kCyrillic[] = {
      "\x88\xa2\xa0\xad \x8f\xa5\xe2\xe0\xae\xa2",
      "\x91\xa5\xe0\xa3\xa5\xa9 \x8a\xae\xa7\xab\xae\xa2"};
  static const char* const kUtf8[] = {"J\xc3\xbcrgen M\xc3\xbcller",
                                      "\xe5\xb1\xb1\xe7\x94\xb0 "
                                      "\xe5\xa4\xaa\xe9\x83\x8e"};
  const std::string cyrillic_text =
      "\x8f\xe0\xa8\xa2\xa5\xe2 \xa2\xe1\xa5\xac! \x8a\xa0\xaa "
      "\xa4\xa5\xab\xa0 \xad\xa0 \xe3\xa7\xab\xa5? ";
  std::string body;
  const size_t size = 200 + random() % 1800;
  const int kind = cp866_only ? 0 : i % 3;
  const std::string line = kind == 0   ? cyrillic_text
                           : kind == 1 ? "Gr\xc3\xbc\xc3\x9f aus Hamburg. "
                                       : "Gr\x81\xe1"
                                         "e aus M\x81nchen. ";
  while (body.size() < size) body += line;
  std::string from = kind == 0   ? kCyrillic[random() % 2]
                     : kind == 1 ? kUtf8[random() % 2]
                                 : "J\x81rgen M\x81ller";
  std::string text = msgwrite::EchomailText("FIDOTEST", body, "2:250/1");
  if (kind == 0 && !cp866_only)
    text =
        "\x01"
        "CHRS: CP866 2\r" +
        text;
  msgwrite::StoredMessage m = msgwrite::MakeMessage(
      from, "All", kind == 0 ? "\x92\xa5\xe1\xe2" : "Subject",
      "01 Dec 26  09:15:02", text);
  return msgwrite::WriteMessage(m);
}

// What a folder is made of.
enum class Kind { kPlain, kMixed, kCp866 };

// A folder of `count` messages named 1.msg ... count.msg, made once.
std::string MakeFolder(const std::string& work, int count,
                       Kind kind = Kind::kPlain) {
  const char* prefix = kind == Kind::kPlain   ? "/msgs-"
                       : kind == Kind::kMixed ? "/mixed-"
                                              : "/cp866-";
  std::string dir = work + prefix + std::to_string(count);
  std::string stamp = dir + "/.complete";
  if (fs::exists(stamp)) return dir;
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::mt19937 random(count);
  for (int i = 1; i <= count; ++i) {
    std::ofstream(dir + "/" + std::to_string(i) + ".msg", std::ios::binary)
        << (kind == Kind::kPlain
                ? MakeMessage(random)
                : MakeCharsetMessage(random, i, kind == Kind::kCp866));
  }
  std::ofstream(stamp) << "ok\n";
  return dir;
}

// 100,000 small messages of 1,000 senders and 10,000 subjects (with
// `distinct`, each its own), with quotes, tearlines and origins: what the
// statistics count.
std::string MakeStatsFolder(const std::string& work, bool distinct = false,
                            int count = 100000) {
  const std::string dir = work + (distinct ? "/stats-distinct-" : "/stats-") +
                          std::to_string(count);
  const std::string stamp = dir + "/.complete";
  if (fs::exists(stamp)) return dir;
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::mt19937 random(41);
  for (int i = 1; i <= count; ++i) {
    char date[32];
    std::snprintf(date, sizeof date, "%02u Dec 26  %02u:%02u:00",
                  1 + static_cast<unsigned>(random() % 28),
                  static_cast<unsigned>(random() % 24),
                  static_cast<unsigned>(random() % 60));
    const std::string body =
        "XY> A line quoted from the message before.\rXY> And one more.\r"
        "A line of the writer's own, to say something back.\r";
    msgwrite::StoredMessage m = msgwrite::MakeMessage(
        "Sender " + std::to_string(random() % 1000), "All",
        "Re: Subject " + std::to_string(distinct ? i : random() % 10000), date,
        msgwrite::EchomailText("FIDOTEST", body,
                               "2:" + std::to_string(random() % 500) + "/1"));
    std::ofstream(dir + "/" + std::to_string(i) + ".msg", std::ios::binary)
        << msgwrite::WriteMessage(m);
  }
  std::ofstream(stamp) << "ok\n";
  return dir;
}

const char kBound[] =
    "ls -v | grep -i '\\.msg$' | xargs -d '\\n' cat > echotxt; "
    "cat echotxt > /dev/null";

// The floor of the report pass: read `stream` in 64 KB blocks, then write
// `log_bytes` bytes to `out` in 512-byte writes.
int RunFloor(const char* stream, long long log_bytes, const char* out) {
  int in = ::open(stream, O_RDONLY);
  int to = ::open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || to < 0) return 1;
  static char block[64 * 1024];
  while (::read(in, block, sizeof block) > 0) {
  }
  for (long long left = log_bytes; left > 0; left -= 512) {
    if (::write(to, block, left < 512 ? left : 512) < 0) return 1;
  }
  ::close(to);
  ::close(in);
  return 0;
}

// Drops the pages of every file of `dir` from the cache, as for the first
// run of a day.
void DropCache(const std::string& dir) {
  for (const auto& entry : fs::directory_iterator(dir)) {
    int fd = ::open(entry.path().c_str(), O_RDONLY);
    if (fd < 0) continue;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

// The plain reader: `threads` threads open, read and close every file of
// `dir` that ends in ".msg".
int RunReader(const char* dir, int threads) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() == ".msg") names.push_back(entry.path());
  }
  std::atomic<size_t> next = 0;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      static thread_local char block[64 * 1024];
      for (size_t i = next++; i < names.size(); i = next++) {
        int fd = ::open(names[i].c_str(), O_RDONLY);
        if (fd < 0) continue;
        while (::read(fd, block, sizeof block) > 0) {
        }
        ::close(fd);
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  return 0;
}

// A stand-in interpreter in `dir`: the clearing command puts the prepared
// stream aside and leaves an empty one, as the program checks; the
// appending command puts it back. Renames cost nothing next to the report.
void MakeKeepingInterpreter(const std::string& dir) {
  const std::string keep = dir + "/keep.sh";
  std::ofstream(keep) << "#!/bin/sh\n"
                         "case \"$2\" in\n"
                         "  rem*) mv echotxt echotxt.kept && : > echotxt ;;\n"
                         "  *) mv echotxt.kept echotxt ;;\n"
                         "esac\n";
  fs::permissions(keep, fs::perms::owner_all);
}

// One small message: a text of about 150 bytes, some 340 bytes in all.
std::string MakeSmallMessage(std::mt19937& random) {
  msgwrite::StoredMessage m = msgwrite::MakeMessage(
      kNames[random() % std::size(kNames)],
      kNames[random() % std::size(kNames)],
      kSubjects[random() % std::size(kSubjects)], "01 Dec 26  09:15:02",
      msgwrite::EchomailText("FIDOTEST", std::string(60 + random() % 40, 'q'),
                             "2:250/1"));
  return msgwrite::WriteMessage(m);
}

// A prepared stream in `work`/`name`, made once: `size` bytes of the
// bench's messages, or `size` small messages.
std::string MakeStream(const std::string& work, const std::string& name,
                       size_t size, bool small) {
  std::string dir = work + "/" + name;
  std::string stamp = dir + "/.complete";
  if (fs::exists(stamp)) {
    MakeKeepingInterpreter(dir);
    return dir;
  }
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::mt19937 random(500);
  std::ofstream out(dir + "/echotxt", std::ios::binary);
  size_t written = 0;
  for (size_t made = 0; small ? made < size : written < size; ++made) {
    std::string m = small ? MakeSmallMessage(random) : MakeMessage(random);
    out << m;
    written += m.size();
  }
  out.close();
  MakeKeepingInterpreter(dir);
  std::ofstream(stamp) << "ok\n";
  return dir;
}

// The report alone on the stream prepared in `dir`, for each of
// `binaries` in turn, against its floor; run as `how` says, named `where`.
void ReportAlone(const std::string& self,
                 const std::vector<std::string>& binaries,
                 const std::string& dir, const std::string& screen, int runs,
                 const How& how = {}, const std::string& where = "") {
  const std::string stream = dir + "/echotxt";
  double mb = static_cast<double>(fs::file_size(stream)) / (1 << 20);
  std::vector<std::vector<double>> scan(binaries.size());
  std::vector<long> rss(binaries.size());
  std::vector<double> floor;
  for (int run = 0; run <= runs; ++run) {
    std::string log_bytes;
    for (size_t bin = 0; bin < binaries.size(); ++bin) {
      fs::remove(dir + "/echolog");
      Sample s = Measure({binaries[bin]}, dir, screen,
                         {"COMSPEC=" + dir + "/keep.sh", "LC_ALL=C"}, how);
      log_bytes = std::to_string(fs::file_size(dir + "/echolog"));
      if (run == 0) continue;
      scan[bin].push_back(s.wall);
      rss[bin] = std::max(rss[bin], s.max_rss_kb);
    }
    // Like the log before msgscan's run, the floor's is gone before its own.
    fs::remove(dir + "/floor.log");
    Sample f = Measure({self, "--floor", stream, log_bytes, dir + "/floor.log"},
                       dir, "/dev/null", {}, how);
    if (run > 0) floor.push_back(f.wall);
  }
  for (size_t bin = 0; bin < binaries.size(); ++bin) {
    std::printf(
        "\nreport alone on a %.0f MB stream (%s%s): msgscan%s %.3fs (%.0f "
        "MB/s), floor %.3fs (%.0f MB/s), ratio %.2f, peak RSS %ld KB\n",
        mb, fs::path(dir).filename().c_str(), where.c_str(),
        bin == 0 ? "" : " (baseline)", Median(scan[bin]),
        mb / Median(scan[bin]), Median(floor), mb / Median(floor),
        Median(scan[bin]) / Median(floor), rss[bin]);
  }
  std::fflush(stdout);
}

// `count` small messages, in `work`/bases-COUNT, made once: as a stream
// (in stream/, with an interpreter that keeps it) and as a JAM and a
// Squish base of the same fields and texts.
std::string MakeBases(const std::string& work, int count) {
  const std::string dir = work + "/bases-" + std::to_string(count);
  const std::string stamp = dir + "/.complete";
  if (fs::exists(stamp)) return dir;
  fs::remove_all(dir);
  fs::create_directories(dir + "/stream");
  std::mt19937 random(600);
  std::vector<msgwrite::BaseMessage> messages;
  std::ofstream stream(dir + "/stream/echotxt", std::ios::binary);
  for (int i = 0; i < count; ++i) {
    msgwrite::BaseMessage m;
    m.from = kNames[random() % std::size(kNames)];
    m.to = kNames[random() % std::size(kNames)];
    m.subject = kSubjects[random() % std::size(kSubjects)];
    m.seconds = 1796116502;  // 01 Dec 26 09:15:02
    m.dos_date = (46 << 9) | (12 << 5) | 1;
    m.dos_time = (9 << 11) | (15 << 5) | 1;
    m.text = msgwrite::EchomailText(
        "FIDOTEST", std::string(60 + random() % 40, 'q'), "2:250/1");
    stream << msgwrite::WriteMessage(msgwrite::MakeMessage(
        m.from, m.to, m.subject, "01 Dec 26  09:15:02", m.text));
    messages.push_back(std::move(m));
  }
  stream.close();
  const msgwrite::JamFiles jam = msgwrite::WriteJam(messages);
  std::ofstream(dir + "/jam.jhr", std::ios::binary) << jam.jhr;
  std::ofstream(dir + "/jam.jdt", std::ios::binary) << jam.jdt;
  std::ofstream(dir + "/jam.jdx", std::ios::binary) << jam.jdx;
  const msgwrite::SquishFiles squish = msgwrite::WriteSquish(messages);
  std::ofstream(dir + "/squish.sqd", std::ios::binary) << squish.sqd;
  std::ofstream(dir + "/squish.sqi", std::ios::binary) << squish.sqi;
  std::ofstream(stamp) << "ok\n";
  return dir;
}

// A JAM and a Squish base of `count` messages each reported against the
// report alone over the same messages' stream, all with the screen to a
// file under LC_ALL=C; and the memory a base's message costs, against a
// base of a tenth as many.
void BaseRows(const std::string& work, const std::string& msgscan,
              const std::string& screen, int count, int runs) {
  const std::string dir = MakeBases(work, count);
  const std::string tenth = MakeBases(work, count / 10);
  MakeKeepingInterpreter(dir + "/stream");
  std::vector<double> stream_wall, jam_wall, squish_wall;
  long jam_rss = 0, squish_rss = 0, jam_small = 0, squish_small = 0;
  // The smaller bases first: a peak is the largest of the runs so far.
  for (int run = 0; run < 3; ++run) {
    fs::remove(tenth + "/jam.echolog");
    fs::remove(tenth + "/squish.echolog");
    jam_small = std::max(
        jam_small, Measure({msgscan, "-q", "jam"}, tenth, screen, {"LC_ALL=C"})
                       .max_rss_kb);
    squish_small = std::max(squish_small, Measure({msgscan, "-q", "squish"},
                                                  tenth, screen, {"LC_ALL=C"})
                                              .max_rss_kb);
  }
  for (int run = 0; run <= runs; ++run) {
    fs::remove(dir + "/stream/echolog");
    Sample s = Measure({msgscan}, dir + "/stream", screen,
                       {"COMSPEC=" + dir + "/stream/keep.sh", "LC_ALL=C"});
    fs::remove(dir + "/jam.echolog");
    Sample j = Measure({msgscan, "-q", "jam"}, dir, screen, {"LC_ALL=C"});
    fs::remove(dir + "/squish.echolog");
    Sample q = Measure({msgscan, "-q", "squish"}, dir, screen, {"LC_ALL=C"});
    if (run == 0) continue;
    stream_wall.push_back(s.wall);
    jam_wall.push_back(j.wall);
    squish_wall.push_back(q.wall);
    jam_rss = std::max(jam_rss, j.max_rss_kb);
    squish_rss = std::max(squish_rss, q.max_rss_kb);
  }
  const double more = count - count / 10;
  std::printf(
      "\n%d messages: report alone over the stream %.3fs\n"
      "  JAM base    %.3fs, ratio %.2f, peak RSS %ld KB, %.1f B/msg\n"
      "  Squish base %.3fs, ratio %.2f, peak RSS %ld KB, %.1f B/msg\n",
      count, Median(stream_wall), Median(jam_wall),
      Median(jam_wall) / Median(stream_wall), jam_rss,
      (jam_rss - jam_small) * 1024.0 / more, Median(squish_wall),
      Median(squish_wall) / Median(stream_wall), squish_rss,
      (squish_rss - squish_small) * 1024.0 / more);
  std::fflush(stdout);
}

// 50 JAM areas of 130 messages each, as crashmail leaves them (the base
// header's count of active messages garbage past 128 messages) and with
// the count right, and a fidoconfig of each: an hourly --new run with
// nothing new over the one against the other.
void CrashmailRow(const std::string& work, const std::string& msgscan,
                  const std::string& screen, int runs) {
  constexpr int kAreas = 50;
  constexpr int kMessages = 130;
  const std::string dir = work + "/crashmail-jam";
  fs::remove_all(dir);
  std::vector<msgwrite::BaseMessage> messages;
  for (int i = 0; i < kMessages; ++i) {
    msgwrite::BaseMessage m;
    m.from = kNames[i % std::size(kNames)];
    m.to = "All";
    m.subject = kSubjects[i % std::size(kSubjects)];
    m.seconds = 1796116502 + i;
    m.text =
        msgwrite::EchomailText("FIDOTEST", std::string(80, 'q'), "2:250/1");
    messages.push_back(std::move(m));
  }
  double wall[2];
  for (int right = 0; right < 2; ++right) {
    const std::string node = dir + (right ? "/right" : "/garbage");
    fs::create_directories(node);
    const msgwrite::JamFiles jam = msgwrite::WriteJam(
        messages, 1, 0,
        right ? std::optional<uint32_t>() : std::optional(4227595141u));
    std::ofstream config(node + "/config");
    for (int a = 0; a < kAreas; ++a) {
      const std::string base = node + "/area" + std::to_string(a);
      std::ofstream(base + ".jhr", std::ios::binary) << jam.jhr;
      std::ofstream(base + ".jdt", std::ios::binary) << jam.jdt;
      std::ofstream(base + ".jdx", std::ios::binary) << jam.jdx;
      config << "EchoArea AREA." << a << " " << base << " -b Jam\n";
    }
    config.close();
    const std::vector<std::string> hourly = {msgscan, "-q", "--new",
                                             "--areas=" + node + "/config"};
    const std::vector<std::string> env = {"LC_ALL=C",
                                          "MSGSCAN_STATE=" + node + "/state"};
    Measure(hourly, node, screen, env);  // everything new, once
    std::vector<double> walls;
    for (int run = 0; run < runs; ++run) {
      walls.push_back(Measure(hourly, node, screen, env).wall);
    }
    wall[right] = Median(walls);
  }
  std::printf(
      "\n%d crashmail JAM areas of %d messages, hourly --new with nothing "
      "new: count garbage %.3fs, count right %.3fs, ratio %.2f\n",
      kAreas, kMessages, wall[0], wall[1], wall[0] / wall[1]);
  std::fflush(stdout);
  fs::remove_all(dir);
}

// The statistics against --json over the folder `dir` on `cpus` processors
// (0: all), and their peak memory above it, as a row named `what`.
void StatsRow(const std::string& msgscan, const std::string& screen,
              const std::string& dir, const char* what, int cpus, int runs) {
  const How how{cpus, false};
  std::vector<double> sw, jw;
  long srss = 0, jrss = 0;
  for (int run = 0; run <= runs; ++run) {
    const Sample s =
        Measure({msgscan, "--stats"}, dir, screen, {"LC_ALL=C.UTF-8"}, how);
    const Sample j =
        Measure({msgscan, "--json"}, dir, screen, {"LC_ALL=C.UTF-8"}, how);
    if (run == 0) continue;
    sw.push_back(s.wall);
    jw.push_back(j.wall);
    srss = std::max(srss, s.max_rss_kb);
    jrss = std::max(jrss, j.max_rss_kb);
  }
  std::printf("%-30s %5s %9.3fs %9.3fs %6.2f %9ld KB\n", what,
              cpus ? "1" : "all", Median(sw), Median(jw),
              Median(sw) / Median(jw), srss - jrss);
}

// Where the folders go: a memory file system when there is one, so that
// the disk does not decide the result.
std::string DataDir(const std::string& work) {
  if (fs::is_directory("/dev/shm")) return "/dev/shm/msgscan-bench";
  return work;
}

}  // namespace

// `count` small messages, in `work`/flight-COUNT, made once: as one packet
// (in.pkt), as a folder of the same messages (folder/), and, in bundles/,
// ZIP bundles of such packets of `bundle_mb` MB of packets in all; and an
// outbound of `links` links' flow files, packets and bundles (out/).
std::string MakeInFlight(const std::string& work, int count, int bundle_mb,
                         int links) {
  const std::string dir = work + "/flight-" + std::to_string(count);
  const std::string stamp = dir + "/.complete";
  if (fs::exists(stamp)) return dir;
  fs::remove_all(dir);
  fs::create_directories(dir + "/folder");
  fs::create_directories(dir + "/bundles");
  fs::create_directories(dir + "/out");
  std::mt19937 random(700);
  auto message = [&] {
    msgwrite::PackedMessage m;
    m.orig_net = 250;
    m.orig_node = 1;
    m.dest_net = 250;
    m.dest_node = 2;
    m.from = kNames[random() % std::size(kNames)];
    m.to = kNames[random() % std::size(kNames)];
    m.subject = kSubjects[random() % std::size(kSubjects)];
    m.date = "01 Dec 26  09:15:02";
    m.text = msgwrite::EchomailText(
        "FIDOTEST", std::string(60 + random() % 40, 'q'), "2:250/1");
    return m;
  };
  msgwrite::PacketHeader header;
  header.orig = {2, 250, 1, 0};
  header.dest = {2, 250, 2, 0};
  std::vector<msgwrite::PackedMessage> messages;
  for (int i = 0; i < count; ++i) {
    messages.push_back(message());
    const msgwrite::PackedMessage& m = messages.back();
    std::ofstream(dir + "/folder/" + std::to_string(i + 1) + ".msg",
                  std::ios::binary)
        << msgwrite::WriteMessage(
               msgwrite::MakeMessage(m.from, m.to, m.subject, m.date, m.text));
  }
  std::ofstream(dir + "/in.pkt", std::ios::binary)
      << msgwrite::WritePacket(header, messages);
  // Bundles of ten packets of 1 MB each.
  const size_t kPacketBytes = 1 << 20;
  for (int bundle = 0; bundle * 10 < bundle_mb; ++bundle) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (int p = 0; p < 10; ++p) {
      std::vector<msgwrite::PackedMessage> packed;
      size_t bytes = 0;
      while (bytes < kPacketBytes) {
        packed.push_back(message());
        bytes += packed.back().text.size() + 100;
      }
      char name[16];
      std::snprintf(name, sizeof name, "%08x.pkt", bundle * 10 + p);
      entries.emplace_back(name, msgwrite::WritePacket(header, packed));
    }
    char name[16];
    std::snprintf(name, sizeof name, "%08x.su0", bundle);
    std::ofstream(dir + "/bundles/" + name, std::ios::binary)
        << msgwrite::WriteZip(entries);
  }
  // An outbound: each link a packet, a flow file naming two bundles.
  for (int link = 0; link < links; ++link) {
    char base[16];
    std::snprintf(base, sizeof base, "00fa%04x", link + 1);
    const std::string b = std::string(base);
    std::ofstream(dir + "/out/" + b + ".out") << std::string(200, 'p');
    std::ofstream(dir + "/out/" + b + ".su0") << std::string(300, 'z');
    std::ofstream(dir + "/out/" + b + ".flo")
        << "^" << dir << "/out/" << b << ".su0\n#" << dir << "/out/" << b
        << ".mo0\n";
  }
  std::ofstream(stamp) << "ok\n";
  return dir;
}

// The mail in flight: a packet of `count` messages reported against the
// same messages as a folder read in place (and --json likewise); the
// bundles listed, and their messages' JSON lines made (as an outbound's,
// and as an inbound's, which are listed first), against unzip -p over the
// same bundles; the listing of an outbound of many files.
void InFlightRows(const std::string& work, const std::string& msgscan,
                  const std::string& screen, int count, int runs) {
  const int kBundleMb = 1024;
  const int kLinks = 3334;  // three files each: 10,000 files
  const std::string dir = MakeInFlight(work, count, kBundleMb, kLinks);
  std::vector<double> packet, folder, packet_json, folder_json, inbound,
      inbound_messages, outbound_messages, unzip, outbound;
  long packet_rss = 0, folder_rss = 0, inbound_rss = 0, messages_rss = 0;
  std::vector<std::string> bundles;
  for (const auto& entry : fs::directory_iterator(dir + "/bundles")) {
    if (entry.path().extension() == ".su0") {
      bundles.push_back(entry.path().string());
    }
  }
  std::sort(bundles.begin(), bundles.end());
  // The bundles as an outbound holds them: a flow file a link names each.
  for (size_t i = 0; i < bundles.size(); ++i) {
    char flow[48];
    std::snprintf(flow, sizeof flow, "/bundles/00fa%04zx.flo", i + 1);
    std::ofstream(dir + flow) << "^" << bundles[i] << "\n";
  }
  std::string unzip_all = "for b in";
  for (const std::string& b : bundles) unzip_all += " '" + b + "'";
  unzip_all += "; do unzip -p \"$b\" > /dev/null; done";
  const std::vector<std::string> env = {"LC_ALL=C",
                                        "MSGSCAN_STATE=" + dir + "/.state"};
  for (int run = 0; run <= runs; ++run) {
    fs::remove_all(dir + "/.state");
    Sample p = Measure({msgscan, "-q", "in.pkt"}, dir, screen, env);
    Sample f = Measure({msgscan, "-q", "folder"}, dir, screen, env);
    Sample pj = Measure({msgscan, "--json", "in.pkt"}, dir, screen, env);
    Sample fj = Measure({msgscan, "--json", "folder"}, dir, screen, env);
    Sample i = Measure({msgscan, "--inbound=bundles"}, dir, screen, env);
    Sample im = Measure({msgscan, "--inbound=bundles", "--messages", "--json"},
                        dir, "/dev/null", env);
    Sample om = Measure({msgscan, "--outbound=bundles", "--messages", "--json"},
                        dir, "/dev/null", env);
    Sample u = Measure({"/bin/sh", "-c", unzip_all}, dir, "/dev/null", {});
    Sample o = Measure({msgscan, "--outbound=out"}, dir, screen, env);
    if (run == 0) continue;
    packet.push_back(p.wall);
    folder.push_back(f.wall);
    packet_json.push_back(pj.wall);
    folder_json.push_back(fj.wall);
    inbound.push_back(i.wall);
    inbound_messages.push_back(im.wall);
    outbound_messages.push_back(om.wall);
    unzip.push_back(u.wall);
    outbound.push_back(o.wall);
    packet_rss = std::max(packet_rss, p.max_rss_kb);
    folder_rss = std::max(folder_rss, f.max_rss_kb);
    inbound_rss = std::max(inbound_rss, i.max_rss_kb);
    messages_rss = std::max(messages_rss, om.max_rss_kb);
  }
  std::printf(
      "\nmail in flight: a packet of %d messages %.3fs, the same as a folder "
      "%.3fs, ratio %.2f (--json %.3fs / %.3fs, ratio %.2f); peak RSS %ld KB "
      "against %ld KB\n"
      "  %d MB of ZIP bundles: --inbound %.3fs, unzip -p %.3fs, ratio %.2f, "
      "peak RSS %ld KB; --outbound --messages --json > /dev/null %.3fs, "
      "ratio %.2f, peak RSS %ld KB; --inbound --messages --json (which lists "
      "them first) "
      "%.3fs, ratio %.2f\n"
      "  an outbound of %d files: --outbound %.3fs\n",
      count, Median(packet), Median(folder), Median(packet) / Median(folder),
      Median(packet_json), Median(folder_json),
      Median(packet_json) / Median(folder_json), packet_rss, folder_rss,
      kBundleMb, Median(inbound), Median(unzip),
      Median(inbound) / Median(unzip), inbound_rss, Median(outbound_messages),
      Median(outbound_messages) / Median(unzip), messages_rss,
      Median(inbound_messages), Median(inbound_messages) / Median(unzip),
      3 * kLinks, Median(outbound));
  std::fflush(stdout);
}

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--floor") {
    return RunFloor(argv[2], std::atoll(argv[3]), argv[4]);
  }
  if (argc == 4 && std::string(argv[1]) == "--read") {
    return RunReader(argv[2], std::atoi(argv[3]));
  }
  if (argc < 3) {
    std::cerr << "usage: bench MSGSCAN WORK_DIR [--baseline MSGSCAN] "
                 "[--report-only] [--bases-only] [--in-flight-only] "
                 "[COUNT...]\n";
    return 2;
  }
  const std::string self = fs::canonical("/proc/self/exe");
  const std::string msgscan = fs::absolute(argv[1]);
  const std::string work = fs::absolute(argv[2]);
  const std::string data = DataDir(work);
  fs::create_directories(work);
  fs::create_directories(data);
  // The binaries timed: msgscan, and the baseline it is compared with.
  std::vector<std::string> binaries{msgscan};
  bool report_only = false;
  bool bases_only = false;
  bool in_flight_only = false;
  std::vector<int> counts;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--baseline" && i + 1 < argc) {
      binaries.push_back(fs::absolute(argv[++i]));
    } else if (arg == "--report-only") {
      report_only = true;
    } else if (arg == "--bases-only") {
      bases_only = true;
    } else if (arg == "--in-flight-only") {
      in_flight_only = true;
    } else {
      counts.push_back(std::atoi(argv[i]));
    }
  }
  const bool named = !counts.empty();
  if (!named) counts = {1000, 100000, 1000000};
  // The disk gets the middle size only, unless the sizes were named.
  std::vector<int> disk_counts = named ? counts : std::vector<int>{100000};
  if (report_only || bases_only || in_flight_only) {
    counts.clear(), disk_counts.clear();
  }
  const bool on_disk = data == work;
  const int kRuns = 5;
  const std::string screen = work + "/screen.out";
  std::printf("folders in %s; %u cores; median of %d runs after a warm-up\n\n",
              data.c_str(), std::thread::hardware_concurrency(), kRuns);

  // Memory is counted above what a run in an empty folder takes.
  const std::string empty = data + "/empty";
  fs::create_directories(empty);
  long baseline = 0;
  for (int run = 0; run < 3; ++run) {
    fs::remove(empty + "/echolog");
    baseline = std::max(
        baseline, Measure({msgscan}, empty, screen, {"LC_ALL=C"}).max_rss_kb);
  }
  std::printf("peak RSS in an empty folder: %ld KB\n\n", baseline);

  // Each row: msgscan with standard output to a file under LC_ALL=C (the
  // bytes path) against the bound, both on the same processors; then (on
  // all processors and on two) the same run under C.UTF-8, and (on all) on
  // a pseudo-terminal read at once, each against the run before it, and
  // the --json run against the run to a file.
  std::printf("%-6s %-9s %5s %10s %10s %6s %8s %9s %9s %9s %6s %6s %6s\n",
              "place", "messages", "cpus", "msgscan", "bound", "ratio",
              "per msg", "cpu", "peak RSS", "B/msg", "UTF-8", "pty", "JSON");
  struct Place {
    const char* name;
    std::string data;
    std::vector<int> counts;
  };
  std::vector<Place> places = {{on_disk ? "disk" : "shm", data, counts}};
  if (!on_disk) places.push_back({"disk", work + "/data", disk_counts});
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  for (const Place& place : places) {
    for (int count : place.counts) {
      std::string dir = MakeFolder(place.data, count);
      for (int cpus : {0, 2, 1}) {
        if (cpus >= cores) continue;
        const How how{cpus, false};
        const bool all = cpus == 0;
        // One set of samples for each binary timed, run alternately.
        struct Runs {
          std::vector<double> mw, mc, uw, pw, jw;
          long rss = 0;
        };
        std::vector<Runs> runs_of(binaries.size());
        std::vector<double> bw;
        const int runs = count >= 1000000 ? 3 : kRuns;
        for (int run = 0; run <= runs; ++run) {  // run 0 warms up
          // Each binary goes first in turn: the first after the bound's copy
          // meets the disk writing it back.
          for (size_t k = 0; k < binaries.size(); ++k) {
            const size_t bin = (k + static_cast<size_t>(run)) % binaries.size();
            const std::string& program = binaries[bin];
            // The UTF-8 run follows the bytes run at once, so that both
            // find the stream as a run of msgscan leaves it (the bound's
            // copy leaves 500 MB for the disk to write back behind it).
            fs::remove(dir + "/echolog");
            Sample m = Measure({program}, dir, screen, {"LC_ALL=C"}, how);
            Sample u, p, j;
            if (all || cpus == 2) {
              fs::remove(dir + "/echolog");
              u = Measure({program}, dir, screen, {"LC_ALL=C.UTF-8"}, how);
            }
            if (all) {
              fs::remove(dir + "/echolog");
              p = Measure({program}, dir, screen, {"LC_ALL=C.UTF-8"},
                          How{0, true});
              fs::remove(dir + "/echolog");
              j = Measure({program, "--json"}, dir, screen, {"LC_ALL=C"}, how);
            }
            if (run == 0) continue;
            Runs& r = runs_of[bin];
            r.mw.push_back(m.wall);
            r.mc.push_back(m.cpu);
            r.uw.push_back(u.wall);
            r.pw.push_back(p.wall);
            r.jw.push_back(j.wall);
            r.rss = std::max(r.rss, m.max_rss_kb);
          }
          Sample b =
              Measure({"/bin/sh", "-c", kBound}, dir, "/dev/null", {}, how);
          if (run > 0) bw.push_back(b.wall);
        }
        for (size_t bin = 0; bin < binaries.size(); ++bin) {
          const Runs& r = runs_of[bin];
          char extra[64] = "";
          if (all) {
            std::snprintf(extra, sizeof extra, "%6.2f %6.2f %6.2f",
                          Median(r.uw) / Median(r.mw),
                          Median(r.pw) / Median(r.uw),
                          Median(r.jw) / Median(r.mw));
          } else if (cpus == 2) {
            std::snprintf(extra, sizeof extra, "%6.2f",
                          Median(r.uw) / Median(r.mw));
          }
          std::printf(
              "%-6s %-9d %5s %9.3fs %9.3fs %6.2f %6.2fus %8.3fs %6ld KB "
              "%9.1f %s%s\n",
              place.name, count, all ? "all" : std::to_string(cpus).c_str(),
              Median(r.mw), Median(bw), Median(r.mw) / Median(bw),
              Median(r.mw) / count * 1e6, Median(r.mc), r.rss,
              (r.rss - baseline) * 1024.0 / count, extra,
              bin == 0 ? "" : " (baseline)");
        }
        std::fflush(stdout);
      }
      fs::remove(dir + "/echotxt");
    }
  }

  // The statistics against --json over the same 100,000 messages, on all
  // processors and on one, and their peak memory above it.
  if (std::find(counts.begin(), counts.end(), 100000) != counts.end()) {
    std::printf("\n%-30s %5s %10s %10s %6s %12s\n", "statistics", "cpus",
                "--stats", "--json", "ratio", "RSS above");
    for (int cpus : {0, 1}) {
      StatsRow(msgscan, screen, MakeStatsFolder(data),
               "100,000 msgs, 1,000 senders", cpus, kRuns);
    }
    StatsRow(msgscan, screen, MakeStatsFolder(data, true),
             "100,000 msgs, distinct subjects", 0, kRuns);
    if (std::find(counts.begin(), counts.end(), 1000000) != counts.end()) {
      StatsRow(msgscan, screen, MakeStatsFolder(data, true, 1000000),
               "1,000,000 msgs, distinct subj.", 0, kRuns);
    }
    std::fflush(stdout);
  }

  // Many areas: 100 folders of 1,000 messages (links to the files of the
  // folder of 100,000) in one run, against one run over that folder.
  if (std::find(counts.begin(), counts.end(), 100000) != counts.end()) {
    const std::string one = MakeFolder(data, 100000);
    const std::string many = data + "/areas-100x1000";
    std::vector<std::string> args{msgscan};
    for (int a = 1; a <= 100; ++a) {
      const std::string area = many + "/a" + std::to_string(a);
      args.push_back(area);
      if (fs::exists(area + "/1000.msg")) continue;
      fs::create_directories(area);
      for (int i = 1; i <= 1000; ++i) {
        const std::string name = "/" + std::to_string((a - 1) * 1000 + i);
        fs::create_hard_link(one + name + ".msg",
                             area + "/" + std::to_string(i) + ".msg");
      }
    }
    for (int cpus : {0, 2}) {
      std::vector<double> ow, mw;
      for (int run = 0; run <= kRuns; ++run) {
        fs::remove(one + "/echolog");
        for (size_t a = 1; a < args.size(); ++a)
          fs::remove(args[a] + "/echolog");
        Sample o = Measure({msgscan}, one, screen, {"LC_ALL=C"}, How{cpus});
        Sample m = Measure(args, many, screen, {"LC_ALL=C"}, How{cpus});
        if (run == 0) continue;
        ow.push_back(o.wall);
        mw.push_back(m.wall);
      }
      std::printf(
          "100 areas of 1,000 messages on %s processors: %.3fs, one area of "
          "100,000: %.3fs, ratio %.2f\n",
          cpus == 0 ? "all" : "2", Median(mw), Median(ow),
          Median(mw) / Median(ow));
      std::fflush(stdout);
    }
    for (size_t a = 1; a < args.size(); ++a) fs::remove(args[a] + "/echotxt");
    fs::remove(one + "/echotxt");
  }

  // --new where nothing is new: 100,000 messages seen by the run before,
  // against the plain run, both to a file; and the memory it takes beyond
  // the plain run's, per message.
  if (std::find(counts.begin(), counts.end(), 100000) != counts.end()) {
    const std::string dir = MakeFolder(data, 100000);
    fs::remove(dir + "/echoseen");
    Measure({msgscan, "--new"}, dir, screen, {"LC_ALL=C"});
    for (int cpus : {0, 2}) {
      // Peak memory moves by some megabytes from run to run with the
      // readers' timing: the medians are compared.
      std::vector<double> pw, nw, prss, nrss;
      // The two differ by less than the machine's noise: more runs.
      for (int run = 0; run <= 2 * kRuns; ++run) {
        fs::remove(dir + "/echolog");
        Sample p = Measure({msgscan}, dir, screen, {"LC_ALL=C"}, How{cpus});
        Sample n =
            Measure({msgscan, "--new"}, dir, screen, {"LC_ALL=C"}, How{cpus});
        if (run == 0) continue;
        pw.push_back(p.wall);
        nw.push_back(n.wall);
        prss.push_back(static_cast<double>(p.max_rss_kb));
        nrss.push_back(static_cast<double>(n.max_rss_kb));
      }
      std::printf(
          "--new, nothing new, 100,000 messages on %s processors: %.3fs, "
          "plain %.3fs, ratio %.2f; peak RSS %.0f KB, %.1f B/msg above the "
          "plain run\n",
          cpus == 0 ? "all" : "2", Median(nw), Median(pw),
          Median(nw) / Median(pw), Median(nrss),
          (Median(nrss) - Median(prss)) * 1024.0 / 100000);
      std::fflush(stdout);
    }
    fs::remove(dir + "/echoseen");
    fs::remove(dir + "/echotxt");
  }

  // Character sets, 100,000 messages to a file on all processors: a folder
  // that mixes them, under C.UTF-8 against C; and one of CP866 without
  // kludges, guessed against named by MSGSCAN_CHARSET, under C.UTF-8.
  if (std::find(counts.begin(), counts.end(), 100000) != counts.end()) {
    const std::string mixed = MakeFolder(data, 100000, Kind::kMixed);
    const std::string cp866 = MakeFolder(data, 100000, Kind::kCp866);
    std::vector<double> cw, uw, gw, sw;
    for (int run = 0; run <= 2 * kRuns; ++run) {
      fs::remove(mixed + "/echolog");
      Sample c = Measure({msgscan}, mixed, screen, {"LC_ALL=C"});
      fs::remove(mixed + "/echolog");
      Sample u = Measure({msgscan}, mixed, screen, {"LC_ALL=C.UTF-8"});
      fs::remove(cp866 + "/echolog");
      Sample g = Measure({msgscan}, cp866, screen, {"LC_ALL=C.UTF-8"});
      fs::remove(cp866 + "/echolog");
      Sample s = Measure({msgscan}, cp866, screen,
                         {"LC_ALL=C.UTF-8", "MSGSCAN_CHARSET=CP866"});
      if (run == 0) continue;
      cw.push_back(c.wall);
      uw.push_back(u.wall);
      gw.push_back(g.wall);
      sw.push_back(s.wall);
    }
    std::printf(
        "\nmixed charsets, 100,000 messages: C.UTF-8 %.3fs, C %.3fs, ratio "
        "%.2f\nCP866 without kludges, 100,000 messages: guessed %.3fs, "
        "MSGSCAN_CHARSET=CP866 %.3fs, ratio %.2f\n",
        Median(uw), Median(cw), Median(uw) / Median(cw), Median(gw), Median(sw),
        Median(gw) / Median(sw));
    std::fflush(stdout);
    fs::remove(mixed + "/echotxt");
    fs::remove(cp866 + "/echotxt");
  }

  // Cold: the disk's folder with its pages dropped before every run.
  if (!on_disk) {
    for (int count : disk_counts) {
      std::string dir = MakeFolder(work + "/data", count);
      std::vector<double> mw, rw, bw;
      for (int run = 0; run < kRuns; ++run) {
        fs::remove(dir + "/echolog");
        fs::remove(dir + "/echotxt");
        DropCache(dir);
        mw.push_back(Measure({msgscan}, dir, screen, {"LC_ALL=C"}).wall);
        fs::remove(dir + "/echotxt");
        DropCache(dir);
        rw.push_back(
            Measure({self, "--read", dir, "32"}, dir, "/dev/null").wall);
        DropCache(dir);
        bw.push_back(Measure({"/bin/sh", "-c", kBound}, dir, "/dev/null").wall);
      }
      std::printf(
          "\ncold disk, %d messages: msgscan %.3fs, plain reader on 32 "
          "threads %.3fs, bound %.3fs; msgscan / reader %.2f, msgscan / "
          "bound %.2f\n",
          count, Median(mw), Median(rw), Median(bw), Median(mw) / Median(rw),
          Median(mw) / Median(bw));
      std::fflush(stdout);
      fs::remove(dir + "/echotxt");
    }
  }

  if (bases_only) {
    BaseRows(data, msgscan, screen, 100000, kRuns);
    CrashmailRow(data, msgscan, screen, kRuns);
    return 0;
  }
  if (in_flight_only) {
    InFlightRows(data, msgscan, screen, 100000, kRuns);
    return 0;
  }
  ReportAlone(self, binaries, MakeStream(data, "stream", 500u << 20, false),
              screen, kRuns);
  const std::string small = MakeStream(data, "small", 1000000, true);
  ReportAlone(self, binaries, small, screen, kRuns);
  // The log's writer thread beside the run's: on two processors that share
  // a cache, and on two that share none, where the machine has them.
  const CpuPairs pairs = FindCpuPairs();
  auto pair_name = [](const std::vector<int>& on) {
    return std::to_string(on[0]) + " and " + std::to_string(on[1]);
  };
  if (!pairs.near.empty()) {
    ReportAlone(self, binaries, small, screen, kRuns, How{.on = pairs.near},
                ", on processors " + pair_name(pairs.near) + ", sharing L" +
                    std::to_string(pairs.near_level));
  }
  if (!pairs.apart.empty()) {
    ReportAlone(
        self, binaries, small, screen, kRuns, How{.on = pairs.apart},
        ", on processors " + pair_name(pairs.apart) + ", sharing no cache");
  } else {
    std::printf("  (no two processors here share no cache)\n");
  }
  BaseRows(data, msgscan, screen, 100000, kRuns);
  CrashmailRow(data, msgscan, screen, kRuns);
  InFlightRows(data, msgscan, screen, 100000, kRuns);
  return 0;
}
