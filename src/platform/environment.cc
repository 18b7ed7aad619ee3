/*
 * Answers questions about the user, the host and the locale from the system, through one object
 * shared by the whole process. Variables are looked up in environ afresh on each call, and the
 * home folder and the locale fallback build on that lookup. Only the locale answer is kept once
 * found, so a later change of LANG does not alter it.
 */
#include "platform/environment.h"

#include <langinfo.h>
#include <locale.h>
#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "platform/threads.h"
#include "text/ascii.h"

extern char** environ;

namespace msgscan {

namespace {

class ProcessEnvironmentImpl : public Environment {
 public:
  std::optional<std::string> Get(const std::string& name) override {
    for (char** entry = environ; entry && *entry; ++entry) {
      const char* equals = std::strchr(*entry, '=');
      if (!equals) continue;
      // The whole part before the equals sign must match, so HOME does not find HOMEDIR=/x. A
      // variable set to nothing gives an empty string, not nullopt, which is why callers here also
      // test for empty.
      if (std::string_view(*entry, equals - *entry) == name) {
        return std::string(equals + 1);
      }
    }
    return std::nullopt;
  }

  int Processors() override { return UsableProcessors(); }

  std::optional<std::string> UserHome() override {
    if (std::optional<std::string> home = Get("HOME"); home && !home->empty()) {
      return home;
    }
    std::vector<char> buffer(16 * 1024);
    struct passwd entry;
    struct passwd* found = nullptr;
    // A user without an entry gives 0 with `found` null, so both are checked. The strings of the
    // entry lie in `buffer`, hence the copy on return.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(),
                     &found) != 0 ||
        !found || !found->pw_dir || !*found->pw_dir) {
      return std::nullopt;
    }
    return std::string(found->pw_dir);
  }

  bool Superuser() override { return ::geteuid() == 0; }

  std::string HostName() override {
    char name[256] = {};
    // The last byte stays zero, so a name cut short is still terminated.
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
  }

  bool Utf8Locale() override {
    // The character set is taken from the user's locale once; the rest of
    // the program keeps the "C" locale for everything else.
    static const bool utf8 = [this] {
      if (locale_t user = ::newlocale(LC_CTYPE_MASK, "", nullptr)) {
        bool is_utf8 = IsUtf8Locale(user);
        ::freelocale(user);
        return is_utf8;
      }
      // A locale that is named but not installed still says what the
      // terminal speaks.
      for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        std::optional<std::string> value = Get(name);
        // The first variable that is not empty decides, even against UTF-8: LC_ALL=C with
        // LANG=en_US.UTF-8 gives false.
        if (value && !value->empty()) return NamesUtf8(*value);
      }
      return false;
    }();
    return utf8;
  }
};

}  // namespace

bool NamesUtf8(std::string_view name) {
  return ContainsIgnoringCase(name, "utf-8") ||
         ContainsIgnoringCase(name, "utf8");
}

bool IsUtf8Locale(locale_t locale) {
  const char* codeset = ::nl_langinfo_l(CODESET, locale);
  return codeset && NamesUtf8(codeset);
}

Environment& ProcessEnvironment() {
  static ProcessEnvironmentImpl environment;
  return environment;
}

}  // namespace msgscan
