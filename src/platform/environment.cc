#include "platform/environment.h"

#include <langinfo.h>
#include <locale.h>

#include <cstring>

extern char** environ;

namespace msgscan {

namespace {

class ProcessEnvironmentImpl : public Environment {
 public:
  std::optional<std::string> Get(const std::string& name) override {
    for (char** entry = environ; entry && *entry; ++entry) {
      const char* equals = std::strchr(*entry, '=');
      if (!equals) continue;
      if (std::string_view(*entry, equals - *entry) == name) {
        return std::string(equals + 1);
      }
    }
    return std::nullopt;
  }

  bool Utf8Locale() override {
    // The character set is taken from the user's locale once; the rest of
    // the program keeps the "C" locale for everything else.
    static const bool utf8 = [] {
      locale_t user = ::newlocale(LC_CTYPE_MASK, "", nullptr);
      if (!user) return false;
      const char* codeset = ::nl_langinfo_l(CODESET, user);
      bool is_utf8 = codeset && (std::strcmp(codeset, "UTF-8") == 0 ||
                                 std::strcmp(codeset, "utf8") == 0);
      ::freelocale(user);
      return is_utf8;
    }();
    return utf8;
  }
};

}  // namespace

Environment& ProcessEnvironment() {
  static ProcessEnvironmentImpl environment;
  return environment;
}

}  // namespace msgscan
