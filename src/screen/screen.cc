// On a terminal an item is first turned into the characters it shows as
// (decoded, control characters as their code page 437 glyphs), then drawn
// cell by cell. Redirected output keeps every byte as it is.
#include "screen/screen.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "screen/cells.h"
#include "screen/cp437.h"
#include "screen/utf8.h"

namespace msgscan {

namespace {

// Output to a file or a pipe is written in blocks of this size.
constexpr size_t kRedirectedBlock = 64 * 1024;

constexpr int kTabStop = 8;

// Bytes that do more to the column than advance it by one.
constexpr bool MovesTheCursor(unsigned char byte) {
  return byte == 0x07 || (byte >= 0x09 && byte <= 0x0D) ||
         (byte >= 0x1C && byte <= 0x1F);
}

// Whether `bytes` holds no byte that moves the cursor, looked at eight bytes
// at a time: most fields hold no control byte at all.
bool OnlyCharacters(std::string_view bytes) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  // A byte below 0x20 sets its high bit here; look closer only then.
  auto clean = [&](size_t at) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + at, 8);
    return ((word - 0x20 * kOnes) & ~word & kHigh) == 0;
  };
  size_t i = 0;
  if (bytes.size() >= 8) {
    while (i + 8 <= bytes.size() && clean(i)) i += 8;
    if (i + 8 > bytes.size() && clean(bytes.size() - 8)) return true;
  }
  for (; i < bytes.size(); ++i) {
    if (MovesTheCursor(static_cast<unsigned char>(bytes[i]))) return false;
  }
  return true;
}

}  // namespace

Screen::Screen(Console& console, bool utf8, Charsets& charsets,
               const std::string& default_charset)
    : console_(console),
      terminal_(console.IsTerminal()),
      utf8_(utf8),
      charsets_(charsets),
      message_charsets_(charsets, default_charset) {}

Screen::~Screen() { Flush(); }

void Screen::Clear() {
  DrawRecord();
  if (terminal_) Send("\x1b[H\x1b[2J");
  column_ = 1;
  if (terminal_) Flush();
}

void Screen::Write(const Text& item) {
  DrawRecord();
  if (!terminal_) return WriteRedirected(item.view());
  chars_.clear();
  for (char c : item.view()) {
    chars_.push_back(Cp437CodePoint(static_cast<unsigned char>(c)));
  }
  ToShown(chars_);
  DrawItem(chars_);
}

void Screen::WriteName(const Text& item) {
  DrawRecord();
  if (!terminal_) return WriteRedirected(item.view());
  chars_.clear();
  DecodeUtf8(item.view(), chars_);
  ToShown(chars_);
  DrawItem(chars_);
}

void Screen::EndLine() {
  DrawRecord();
  Send("\r\n");
  column_ = 1;
  FlushIfDue();
}

void Screen::Flush() {
  DrawRecord();
  WritePending();
}

void Screen::WritePending() {
  if (pending_.empty()) return;
  // Once the output is gone, the screen stays silent: the log still gets
  // every line.
  console_.Write(pending_.data(), pending_.size());
  pending_.clear();
}

void Screen::BeginRecord(const CharsetKludges& kludges) {
  DrawRecord();
  if (!terminal_) return;
  kludges_ = &kludges;
  holding_ = true;
  held_count_ = 0;
  held_line_end_ = false;
}

void Screen::RecordColumn(const Text& field, std::string_view fitted,
                          int32_t width) {
  if (!holding_) {
    if (!terminal_) return WriteRedirected(fitted);
    Write(Text(fitted));
    return;
  }
  if (held_.size() <= held_count_) held_.resize(held_count_ + 1);
  held_[held_count_].bytes.assign(field.view());
  held_[held_count_].width = width;
  ++held_count_;
}

void Screen::EndRecordLine() {
  if (holding_) {
    held_line_end_ = true;
  } else {
    EndLine();
  }
}

void Screen::DrawHeld() {
  holding_ = false;
  std::vector<std::string_view> fields;
  for (size_t i = 0; i < held_count_; ++i) fields.push_back(held_[i].bytes);
  const std::string charset = message_charsets_.Choose(*kludges_, fields);
  for (size_t i = 0; i < held_count_; ++i) {
    chars_.clear();
    message_charsets_.Decode(charset, held_[i].bytes, chars_);
    ToShown(chars_);
    DrawItem(FitCells(chars_, held_[i].width,
                      [this](char32_t c) { return Cells(c); }));
  }
  if (held_line_end_) EndLine();
  FlushIfDue();
}

void Screen::ToShown(std::u32string& chars) {
  for (char32_t& c : chars) {
    if (c < 0x20 || c == 0x7F) {
      c = Cp437CodePoint(static_cast<unsigned char>(c));
    } else if (c >= 0x80 && c <= 0x9F) {
      c = kReplacement;
    }
    if (!utf8_) {
      if (c >= 0x80) c = U'?';
    } else if (c >= 0x80 && charsets_.CellWidth(c) < 0) {
      c = kReplacement;
    }
  }
}

int Screen::Cells(char32_t c) {
  if (c < 0x80 || !utf8_) return 1;
  return std::clamp(charsets_.CellWidth(c), 0, 2);
}

void Screen::DrawItem(const std::u32string& chars) {
  int cells = 0;
  for (char32_t c : chars) cells += Cells(c);
  if (column_ != 1 && cells > 0 && column_ - 1 + cells > kScreenWidth) {
    Send("\r\n");
    column_ = 1;
  }
  for (char32_t c : chars) {
    int w = Cells(c);
    if (column_ - 1 + w > kScreenWidth) {
      Send("\r\n");
      column_ = 1;
    }
    if (c < 0x80) {
      pending_.push_back(static_cast<char>(c));
    } else {
      AppendUtf8(c, pending_);
    }
    column_ += w;
    if (column_ > kScreenWidth) {
      Send("\r\n");
      column_ = 1;
    }
  }
  FlushIfDue();
}

void Screen::WriteRedirected(std::string_view item) {
  const int size = static_cast<int>(item.size());
  if (column_ != 1 && size > 0 && column_ - 1 + size > kScreenWidth) {
    Send("\r\n");
    column_ = 1;
  }
  if (OnlyCharacters(item)) {
    // Nothing but characters: one move of the column.
    pending_.append(item);
    column_ += size;
  } else {
    for (char c : item) PutRaw(static_cast<unsigned char>(c));
  }
  if (pending_.size() >= kRedirectedBlock) FlushIfDue();
}

void Screen::FlushIfDue() {
  if (terminal_ || pending_.size() >= kRedirectedBlock) WritePending();
}

void Screen::Send(std::string_view bytes) { pending_.append(bytes); }

void Screen::PutRaw(unsigned char byte) {
  pending_.push_back(static_cast<char>(byte));
  switch (byte) {
    case 0x07:
    case 0x1E:
    case 0x1F:
      return;
    case 0x09:
      column_ += kTabStop - (column_ - 1) % kTabStop;
      return;
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
      column_ = 1;
      return;
    case 0x1D:
      if (column_ > 1) --column_;
      return;
  }
  ++column_;
}

}  // namespace msgscan
