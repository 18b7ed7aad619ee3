#ifndef MSGSCAN_SOURCE_TEXT_PASS_H_
#define MSGSCAN_SOURCE_TEXT_PASS_H_

#include <cstddef>
#include <string_view>

#include "seen/identity.h"
#include "source/kludges.h"
#include "source/message.h"
#include "stats/text_facts.h"
#include "text/text_line.h"

namespace msgscan {

// Who reads a message's text; each may be absent.
struct TextReaders {
  KludgeReader* kludges = nullptr;
  IdentityHasher* identity = nullptr;
  TextFactsReader* facts = nullptr;
};

// The one pass over a message text, in pieces of any size: it finds each
// line once (lines end at 0x0D, and the line feeds at a line's start are
// no part of its words), tells once what the line is (KindOfLine), and
// gives each reader what it reads of it:
// - the kludge reader its kludge lines, the bytes outside them, and the
//   lines with words when it reads addresses;
// - the identity hasher the spans that count: every byte but the lines
//   LeftOutOfIdentity, with the line feeds before them;
// - the statistics the lines with words, and the kludge lines as kludges.
// Where the pieces break makes no difference to any of them.
class TextPass final : public TextSink {
 public:
  // Starts a new text for `readers`.
  void Begin(TextReaders readers);
  // The next bytes of the text.
  void Take(std::string_view piece) override;
  // The text has ended: a line it ended in is read too.
  void End();

 private:
  // At a line's start: passes its line feeds, and begins its words (none
  // for an empty line); where they begin, or `end`.
  const char* StartWords(const char* at, const char* end);
  // The bytes of the piece [from, to), of the line being read, after its
  // leading line feeds.
  void Content(const char* from, const char* to);
  // The line being read ends (at `cr` of the piece, or at the text's end
  // for null).
  void EndLine(const char* cr);
  // The words of the line that ends: a kludge's, or a line with words.
  void ReadWords();
  // Tells the identity, once the first bytes of the line decide it.
  void Decide(IdentityVerdict verdict);
  // The first bytes of the line being read, as far as they are kept.
  std::string_view Head() const;
  // The piece ends in the line being read: its start is kept for the next.
  void KeepLineStart(const char* end);
  // Forgets the line being read: the next starts.
  void ResetLine();
  // Whether the line being read, whose words run at `at`, is one no reader
  // looks into (read sparsely: no kludge, and kept by the identity).
  bool PassesOver(const char* at);
  // Passes over the words at `from` and the lines after them up to the next
  // line that may be a kludge or left out, where it returns with that line
  // begun; or to `end`.
  const char* Skip(const char* from, const char* end);
  // The next byte from `from` on that may start such a line.
  const char* NextStart(const char* from, const char* end);

  TextReaders readers_;
  // The piece being read.
  const char* piece_ = nullptr;
  // The identity's bytes of this piece from here on are not added yet;
  // null while the line being read is left out.
  const char* span_ = nullptr;

  // The line being read.
  // Where it starts in this piece (its first line feed); null when it
  // started in an earlier one.
  const char* line_at_ = nullptr;
  // Where its words start in this piece; null when they started in an
  // earlier one or have not started.
  const char* words_at_ = nullptr;
  size_t line_feeds_ = 0;  // before its words
  bool in_words_ = false;  // a byte other than a line feed came
  size_t size_ = 0;        // of its words so far
  bool kludge_ = false;    // it starts with 0x01
  IdentityVerdict verdict_ = IdentityVerdict::kUndecided;
  // Its first bytes, kept when it runs past a piece.
  char head_[kLineHeadKeep];
  size_t head_size_ = 0;
  // Of those and of its line feeds, the ones the identity holds from
  // earlier pieces, undecided.
  size_t held_ = 0;
  size_t held_feeds_ = 0;

  bool first_ = true;  // no line with words came yet
  // Only kludge lines and lines the identity may leave out are read.
  bool sparse_ = false;
  // The next 0x01 and S of the piece, once looked for.
  const char* next_mark_ = nullptr;
  const char* next_s_ = nullptr;
};

}  // namespace msgscan

#endif  // MSGSCAN_SOURCE_TEXT_PASS_H_
