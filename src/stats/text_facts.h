#ifndef MSGSCAN_STATS_TEXT_FACTS_H_
#define MSGSCAN_STATS_TEXT_FACTS_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace msgscan {

// What the statistics count of one message text.
struct TextFacts {
  // The bytes and lines of what its writer wrote: the text less its
  // kludge lines, AREA, SEEN-BY and Origin lines and its tearline (line
  // ends left out).
  int64_t bytes = 0;
  int64_t lines = 0;
  // Of those, the quoted lines (a ">" within a line's first six
  // characters, as "XY> " quotes) and their bytes, each byte a character
  // (as in the 8-bit charsets).
  int64_t quoted_lines = 0;
  int64_t quoted_bytes = 0;
  // The same read as UTF-8, where a character is a lead byte and those
  // that follow it: the characters of the lines, and the quoted lines and
  // their characters. The statistics take these for a message in UTF-8.
  int64_t chars = 0;
  int64_t utf8_quoted_lines = 0;
  int64_t utf8_quoted_chars = 0;
  // The software that wrote it: the last tearline's first words up to a
  // version ("--- GoldED+/LNX 1.1.5" gives "GoldED+/LNX"), else the PID
  // kludge's; empty when neither says.
  std::string software;
};

// Reads the facts of a message text from its lines with words, as the text
// pass gives them (the kludge lines as kludges): each line's bytes after its
// leading line feeds, in pieces of any size, then its end. A line feed
// within a line ends a line of the facts too.
class TextFactsReader {
 public:
  void Begin();
  // The next bytes of the line (no CR among them).
  void Content(std::string_view bytes);
  // The line has ended.
  void EndLine();
  // A kludge (a base's, or a kludge line's): its line after the 0x01.
  void ReadKludge(std::string_view line);
  // The text has ended; the facts are final.
  const TextFacts& End();
  const TextFacts& facts() const { return facts_; }

 private:
  // Bytes of a line kept to judge it; the rest is only counted.
  static constexpr size_t kKeep = 80;

  // Counts the line whose first bytes are `line` (of `bytes`, `chars` read
  // as UTF-8).
  void Judge(std::string_view line, int64_t bytes, int64_t chars);

  TextFacts facts_;
  std::string pid_;
  std::string line_;  // the line's first kKeep bytes
  int64_t line_bytes_ = 0;
  int64_t line_chars_ = 0;  // read as UTF-8
  bool in_line_ = false;
  bool first_line_ = true;
};

// The software a tearline's text (after "---") or a PID kludge's value
// names: its first words, up to one that starts a version (a digit, or
// "v" and a digit) or ends in one ("GoldED+/LNX", "hpt/lnx 1.9" gives
// "hpt/lnx").
std::string SoftwareName(std::string_view words);

}  // namespace msgscan

#endif  // MSGSCAN_STATS_TEXT_FACTS_H_
