// Measures msgscan against the work a run cannot avoid: reading every
// message file, writing the stream and reading it back, done by
//   cat *.msg > echotxt; cat echotxt > /dev/null
// (the same files in the same order). Also times the report alone on a
// prepared stream against `cat echotxt > /dev/null`.
//
//   bench MSGSCAN WORK_DIR [COUNT...]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "msgwrite/message_writer.h"

namespace {

namespace fs = std::filesystem;

struct Sample {
  double wall = 0;  // seconds
  double cpu = 0;   // user + system seconds
  long max_rss_kb = 0;
};

// Runs `argv` in `dir` with standard input /dev/null and standard output to
// `out`, and measures it.
Sample Measure(const std::vector<std::string>& argv, const std::string& dir,
               const std::string& out,
               const std::vector<std::string>& extra_env = {}) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) _exit(126);
    int in = ::open("/dev/null", O_RDONLY);
    int to = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(to, 1);
    for (const std::string& e : extra_env)
      ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    _exit(127);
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

// A folder of `count` messages named 1.msg ... count.msg, made once.
std::string MakeFolder(const std::string& work, int count) {
  std::string dir = work + "/msgs-" + std::to_string(count);
  std::string stamp = dir + "/.complete";
  if (fs::exists(stamp)) return dir;
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::mt19937 random(count);
  for (int i = 1; i <= count; ++i) {
    std::ofstream(dir + "/" + std::to_string(i) + ".msg", std::ios::binary)
        << MakeMessage(random);
  }
  // The bound: the same files in the same (numeric) order.
  std::ofstream script(work + "/bound-" + std::to_string(count) + ".sh");
  script << "cat";
  for (int i = 1; i <= count; ++i) script << ' ' << i << ".msg";
  script << " > echotxt && cat echotxt > /dev/null\n";
  std::ofstream(stamp) << "ok\n";
  return dir;
}

std::string MakeStream(const std::string& work, size_t bytes) {
  std::string dir = work + "/stream";
  std::string stamp = dir + "/.complete";
  if (fs::exists(stamp)) return dir;
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::mt19937 random(500);
  std::ofstream out(dir + "/echotxt", std::ios::binary);
  size_t written = 0;
  while (written < bytes) {
    std::string m = MakeMessage(random);
    out << m;
    written += m.size();
  }
  out.close();
  std::ofstream(stamp) << "ok\n";
  return dir;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: bench MSGSCAN WORK_DIR [COUNT...]\n";
    return 2;
  }
  const std::string msgscan = fs::absolute(argv[1]);
  const std::string work = fs::absolute(argv[2]);
  fs::create_directories(work);
  std::vector<int> counts;
  for (int i = 3; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {1000, 20000, 100000};
  const int kRuns = 5;
  const std::string screen = work + "/screen.out";

  std::printf("%-9s %12s %12s %12s %12s %7s %9s\n", "messages", "msgscan wall",
              "bound wall", "msgscan cpu", "bound cpu", "ratio", "peak RSS");
  for (int count : counts) {
    std::string dir = MakeFolder(work, count);
    std::string bound = work + "/bound-" + std::to_string(count) + ".sh";
    std::vector<double> mw, bw, mc, bc;
    long rss = 0;
    for (int run = 0; run <= kRuns; ++run) {  // run 0 warms up
      fs::remove(dir + "/echolog");
      Sample m = Measure({msgscan}, dir, screen);
      Sample b = Measure({"/bin/sh", bound}, dir, "/dev/null");
      if (run == 0) continue;
      mw.push_back(m.wall);
      mc.push_back(m.cpu);
      bw.push_back(b.wall);
      bc.push_back(b.cpu);
      rss = std::max(rss, m.max_rss_kb);
    }
    std::printf("%-9d %11.3fs %11.3fs %11.3fs %11.3fs %7.2f %6ld KB\n", count,
                Median(mw), Median(bw), Median(mc), Median(bc),
                Median(mw) / Median(bw), rss);
    std::fflush(stdout);
  }

  const size_t kStream = 500u << 20;
  std::string dir = MakeStream(work, kStream);
  double mb = static_cast<double>(fs::file_size(dir + "/echotxt")) / (1 << 20);
  std::vector<double> scan, cat;
  long rss = 0;
  for (int run = 0; run <= kRuns; ++run) {
    fs::remove(dir + "/echolog");
    // An interpreter that does nothing keeps the prepared stream.
    Sample s = Measure({msgscan}, dir, screen, {"COMSPEC=/bin/true"});
    Sample c =
        Measure({"/bin/sh", "-c", "cat echotxt > /dev/null"}, dir, "/dev/null");
    if (run == 0) continue;
    scan.push_back(s.wall);
    cat.push_back(c.wall);
    rss = std::max(rss, s.max_rss_kb);
  }
  std::printf(
      "\nreport alone on a %.0f MB stream: msgscan %.0f MB/s (%.3fs), "
      "cat %.0f MB/s (%.3fs), ratio %.2f, peak RSS %ld KB\n",
      mb, mb / Median(scan), Median(scan), mb / Median(cat), Median(cat),
      Median(cat) / Median(scan), rss);
  return 0;
}
