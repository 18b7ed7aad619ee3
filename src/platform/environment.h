#ifndef MSGSCAN_PLATFORM_ENVIRONMENT_H_
#define MSGSCAN_PLATFORM_ENVIRONMENT_H_

#include <locale.h>

#include <optional>
#include <string>
#include <string_view>

namespace msgscan {

// The process environment and the locale.
class Environment {
 public:
  virtual ~Environment() = default;
  // The value of the first variable named exactly `name`, if any.
  virtual std::optional<std::string> Get(const std::string& name) = 0;
  // True when the locale's character set is UTF-8.
  virtual bool Utf8Locale() = 0;
  // How many processors the process may run on, at least 1.
  virtual int Processors() = 0;
  // The user's home folder: HOME, else the user's entry in the password
  // database; none when neither names one.
  virtual std::optional<std::string> UserHome() = 0;
  // Whether the process runs as the superuser.
  virtual bool Superuser() = 0;
  // The host's name; empty when the system says none.
  virtual std::string HostName() = 0;
};

Environment& ProcessEnvironment();

// Whether a locale or codeset name says UTF-8 ("UTF-8", "utf8", any case).
bool NamesUtf8(std::string_view name);

// Whether the character set of `locale` is UTF-8.
bool IsUtf8Locale(locale_t locale);

}  // namespace msgscan

#endif  // MSGSCAN_PLATFORM_ENVIRONMENT_H_
