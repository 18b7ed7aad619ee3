#include "screen/screen.h"

#include "screen/pass_through.h"
#include "screen/terminal_drawer.h"

namespace msgscan {

namespace {

std::unique_ptr<ScreenWriter> WriterFor(Console& console, bool utf8,
                                        Charsets& charsets,
                                        const std::string& default_charset) {
  if (!console.IsTerminal()) return std::make_unique<PassThrough>(console);
  return std::make_unique<TerminalDrawer>(console, utf8, charsets,
                                          default_charset);
}

}  // namespace

Screen::Screen(Console& console, bool utf8, Charsets& charsets,
               const std::string& default_charset)
    : writer_(WriterFor(console, utf8, charsets, default_charset)) {}

}  // namespace msgscan
