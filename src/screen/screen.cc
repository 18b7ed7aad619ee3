#include "screen/screen.h"

#include "screen/pass_through.h"
#include "screen/terminal_drawer.h"

namespace msgscan {

bool TerminalCanClear(const std::optional<std::string>& term) {
  return term && !term->empty() && *term != "dumb";
}

namespace {

// The bytes a terminal here gets are UTF-8: under a UTF-8 locale a file or
// a pipe gets what the terminal would show, so that it can be read and
// searched; under any other, the log's bytes.
std::unique_ptr<ScreenWriter> WriterFor(Console& console, bool utf8,
                                        Charsets& charsets,
                                        const std::string& default_charset) {
  const bool terminal = console.IsTerminal();
  if (!terminal && !utf8) return std::make_unique<PassThrough>(console);
  return std::make_unique<TerminalDrawer>(console, terminal, utf8, charsets,
                                          default_charset);
}

}  // namespace

Screen::Screen(Console& console, bool utf8, Charsets& charsets,
               const std::string& default_charset)
    : writer_(WriterFor(console, utf8, charsets, default_charset)) {}

void Screen::ShowHeldBackNow() {
  std::vector<HeldLine> lines = std::move(held_back_);
  held_back_.clear();
  for (const HeldLine& held : lines) {
    if (held.row) {
      writer_->WriteRow(held.line);
    } else {
      writer_->Write(held.line);
      writer_->EndLine();
    }
  }
}

}  // namespace msgscan
