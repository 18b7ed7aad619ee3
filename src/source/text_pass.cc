// Lines are found by the CR that ends them (memchr), so a text costs one
// search a line. A line's first bytes are looked at where they lie in the
// piece; only a line that runs past the piece has them copied. The
// identity's bytes go to the hash in spans as long as the lines that count
// run; what a piece ends in that may yet turn out to start a line that is
// left out (line feeds, the first bytes of "SEEN-BY:") is held until the
// next piece tells.
#include "source/text_pass.h"

#include <algorithm>
#include <cstring>

namespace msgscan {

namespace {

// Adds `count` line feeds to the identity.
void AddLineFeeds(IdentityHasher& identity, size_t count) {
  static constexpr std::string_view kFeeds =
      "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n";
  while (count > 0) {
    const size_t n = std::min(count, kFeeds.size());
    identity.AddText(kFeeds.substr(0, n));
    count -= n;
  }
}

std::string_view Between(const char* from, const char* to) {
  return std::string_view(from, static_cast<size_t>(to - from));
}

}  // namespace

void TextPass::Begin(TextReaders readers) {
  readers_ = readers;
  // Where no reader reads every line, only the lines that may be kludges
  // or left out of the identity are looked into.
  sparse_ =
      !readers.facts && !(readers.kludges && readers.kludges->wants_lines());
  piece_ = nullptr;
  span_ = nullptr;
  line_at_ = nullptr;
  ResetLine();
  first_ = true;
  next_mark_ = next_s_ = nullptr;
}

std::string_view TextPass::Head() const {
  if (words_at_) {
    return std::string_view(words_at_, std::min(size_, kLineHeadKeep));
  }
  return std::string_view(head_, head_size_);
}

void TextPass::Take(std::string_view piece) {
  const char* at = piece.data();
  const char* const end = at + piece.size();
  piece_ = at;
  line_at_ = line_feeds_ > 0 || in_words_ ? nullptr : at;
  words_at_ = nullptr;
  span_ = verdict_ == IdentityVerdict::kLeaveOut ? nullptr : at;
  next_mark_ = next_s_ = nullptr;
  while (at < end) {
    if (!in_words_) {
      at = StartWords(at, end);
      if (at == end) break;
    }
    if (sparse_ && in_words_ && !kludge_ && PassesOver(at)) {
      at = Skip(at, end);
      continue;
    }
    const void* found = std::memchr(at, kTextLineEnd, end - at);
    const char* const cr = static_cast<const char*>(found);
    const char* const stop = cr ? cr : end;
    if (stop > at) Content(at, stop);
    if (!cr) break;
    EndLine(cr);
    at = cr + 1;
    line_at_ = at;
  }
  KeepLineStart(end);
}

const char* TextPass::StartWords(const char* at, const char* end) {
  const char* words = at;
  while (words < end && *words == kTextLineFeed) ++words;
  if (words > at) {
    line_feeds_ += static_cast<size_t>(words - at);
    KludgeReader* const kludges = readers_.kludges;
    if (kludges && kludges->wants_text()) {
      kludges->TakeText(Between(at, words));
    }
    if (words == end) return end;
  }
  if (*words != kTextLineEnd) {
    in_words_ = true;
    kludge_ = *words == kKludgeMark;
    words_at_ = words;
  }
  return words;
}

void TextPass::Content(const char* from, const char* to) {
  const size_t n = static_cast<size_t>(to - from);
  if (!words_at_ && head_size_ < kLineHeadKeep) {
    // Words begun in an earlier piece: their first bytes are kept here.
    const size_t take = std::min(n, kLineHeadKeep - head_size_);
    std::memcpy(head_ + head_size_, from, take);
    head_size_ += take;
  }
  size_ += n;
  if (readers_.identity && verdict_ == IdentityVerdict::kUndecided) {
    const IdentityVerdict verdict =
        JudgeForIdentity(Head().substr(0, kIdentityJudged));
    if (verdict != IdentityVerdict::kUndecided) Decide(verdict);
  }
  if (kludge_) return;
  const std::string_view bytes = Between(from, to);
  if (readers_.kludges && readers_.kludges->wants_text()) {
    readers_.kludges->TakeText(bytes);
  }
  if (readers_.facts) readers_.facts->Content(bytes);
}

void TextPass::Decide(IdentityVerdict verdict) {
  verdict_ = verdict;
  IdentityHasher* const identity = readers_.identity;
  if (!identity) return;
  if (verdict == IdentityVerdict::kKeep) {
    // A line begun in an earlier piece counts from its held start on; one
    // begun in this piece is in the span.
    if (!line_at_) {
      AddLineFeeds(*identity, held_feeds_);
      identity->AddText(std::string_view(head_, held_));
    }
    return;
  }
  if (line_at_ && span_) identity->AddText(Between(span_, line_at_));
  span_ = nullptr;
}

void TextPass::EndLine(const char* cr) {
  if (readers_.identity) {
    if (verdict_ == IdentityVerdict::kUndecided) {
      Decide(IdentityVerdict::kKeep);
    }
    // A line left out goes with its CR.
    if (verdict_ == IdentityVerdict::kLeaveOut) span_ = cr ? cr + 1 : nullptr;
  }
  if (in_words_) ReadWords();
  KludgeReader* const kludges = readers_.kludges;
  TextFactsReader* const facts = readers_.facts;
  if (!kludge_) {
    if (cr && kludges && kludges->wants_text()) {
      kludges->TakeText(std::string_view(cr, 1));
    }
    if (facts) facts->EndLine();
  }
  ResetLine();
}

void TextPass::ReadWords() {
  const std::string_view head = Head();
  KludgeReader* const kludges = readers_.kludges;
  if (kludge_) {
    if (kludges) kludges->ReadKludge(head.substr(1));
    if (readers_.facts) readers_.facts->ReadKludge(head.substr(1));
    return;
  }
  if (kludges && kludges->wants_lines()) {
    // Most lines are plain text, which says nothing of addresses.
    const LineKind kind = KindOfLine(head, first_);
    if (kind != LineKind::kText) kludges->ReadTextLine(kind, head);
  }
  first_ = false;
}

void TextPass::ResetLine() {
  line_feeds_ = 0;
  in_words_ = false;
  words_at_ = nullptr;
  size_ = 0;
  kludge_ = false;
  verdict_ = IdentityVerdict::kUndecided;
  head_size_ = 0;
  held_ = 0;
  held_feeds_ = 0;
}

bool TextPass::PassesOver(const char* at) {
  if (!readers_.identity) return true;
  // Only a line that starts with an S may be a SEEN-BY line.
  if (verdict_ == IdentityVerdict::kUndecided && words_at_ != nullptr &&
      words_at_ == at && *at != 'S') {
    Decide(IdentityVerdict::kKeep);
  }
  return verdict_ == IdentityVerdict::kKeep;
}

const char* TextPass::NextStart(const char* from, const char* end) {
  auto next = [&](const char*& cached, char byte) {
    if (!cached || cached < from) {
      const void* found = std::memchr(from, byte, end - from);
      cached = found ? static_cast<const char*>(found) : end;
    }
    return cached;
  };
  const char* const mark = next(next_mark_, kKludgeMark);
  return readers_.identity ? std::min(mark, next(next_s_, 'S')) : mark;
}

const char* TextPass::Skip(const char* from, const char* end) {
  words_at_ = nullptr;
  KludgeReader* const kludges = readers_.kludges;
  for (const char* look = from;;) {
    const char* const start = NextStart(look, end);
    if (start == end) break;
    // A line starts after a CR and the line feeds that follow it.
    const char* line = start;
    while (line > from && line[-1] == kTextLineFeed) --line;
    if (line > from && line[-1] == kTextLineEnd) {
      if (kludges && kludges->wants_text()) {
        kludges->TakeText(Between(from, start));
      }
      ResetLine();
      line_at_ = line;
      line_feeds_ = static_cast<size_t>(start - line);
      in_words_ = true;
      words_at_ = start;
      kludge_ = *start == kKludgeMark;
      return start;
    }
    look = start + 1;
  }
  if (kludges && kludges->wants_text()) kludges->TakeText(Between(from, end));
  // The piece may end at the start of a line, or in its line feeds.
  const char* feeds = end;
  while (feeds > from && feeds[-1] == kTextLineFeed) --feeds;
  if (feeds > from && feeds[-1] == kTextLineEnd) {
    ResetLine();
    line_at_ = feeds;
    line_feeds_ = static_cast<size_t>(end - feeds);
  }
  return end;
}

void TextPass::KeepLineStart(const char* end) {
  const bool begun = line_feeds_ > 0 || in_words_;
  if (words_at_) {
    // The words run on into the next piece: their first bytes are kept.
    head_size_ = std::min(size_, kLineHeadKeep);
    std::memcpy(head_, words_at_, head_size_);
    words_at_ = nullptr;
  }
  if (!readers_.identity || !span_) return;
  const bool undecided = begun && verdict_ == IdentityVerdict::kUndecided;
  const char* const cut = undecided ? (line_at_ ? line_at_ : piece_) : end;
  readers_.identity->AddText(Between(span_, cut));
  if (undecided) {
    held_ = head_size_;
    held_feeds_ = line_feeds_;
  }
  span_ = nullptr;
}

void TextPass::End() {
  piece_ = nullptr;
  line_at_ = nullptr;
  words_at_ = nullptr;
  span_ = nullptr;
  if (line_feeds_ > 0 || in_words_) EndLine(nullptr);
}

}  // namespace msgscan
