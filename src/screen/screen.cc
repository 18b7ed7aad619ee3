#include "screen/screen.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "screen/cp437.h"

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
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    // A byte below 0x20 sets its high bit here; look closer only then.
    if (((word - 0x20 * kOnes) & ~word & kHigh) != 0) break;
  }
  for (; i < bytes.size(); ++i) {
    if (MovesTheCursor(static_cast<unsigned char>(bytes[i]))) return false;
  }
  return true;
}

}  // namespace

Screen::Screen(Console& console, bool utf8)
    : console_(console), terminal_(console.IsTerminal()), utf8_(utf8) {}

Screen::~Screen() { Flush(); }

void Screen::Clear() {
  if (terminal_) Send("\x1b[H\x1b[2J");
  column_ = 1;
  if (terminal_) Flush();
}

void Screen::Write(const Text& item) { WriteItem(item, true); }

void Screen::WriteShown(const Text& item) { WriteItem(item, false); }

void Screen::WriteItem(const Text& item, bool controls_act) {
  if (column_ != 1 && !item.empty() &&
      column_ - 1 + item.size() > kScreenWidth) {
    EndLine();
  }
  if (terminal_) {
    for (int32_t pos = 1; pos <= item.size(); ++pos) {
      PutTerminal(item.at(pos), controls_act);
    }
  } else if (OnlyCharacters(item.view())) {
    // Redirected, and nothing but characters: one move of the column.
    pending_.append(item.view());
    column_ += item.size();
  } else {
    for (int32_t pos = 1; pos <= item.size(); ++pos) PutRaw(item.at(pos));
  }
  if (terminal_ || pending_.size() >= kRedirectedBlock) Flush();
}

void Screen::EndLine() {
  Send("\r\n");
  column_ = 1;
  if (terminal_ || pending_.size() >= kRedirectedBlock) Flush();
}

void Screen::Flush() {
  if (pending_.empty()) return;
  // Once the output is gone, the screen stays silent: the log still gets
  // every line.
  console_.Write(pending_.data(), pending_.size());
  pending_.clear();
}

void Screen::Send(std::string_view bytes) { pending_.append(bytes); }

void Screen::Advance() {
  ++column_;
  if (terminal_ && column_ > kScreenWidth) {
    Send("\r\n");
    column_ = 1;
  }
}

void Screen::PutTerminal(unsigned char byte, bool controls_act) {
  switch (controls_act ? byte : 0x20) {
    case 0x07:
      Send("\a");
      return;
    case 0x09:
      do {
        Send(" ");
        Advance();
      } while ((column_ - 1) % kTabStop != 0);
      return;
    case 0x0A:
    case 0x0D:
      Send("\r\n");
      column_ = 1;
      return;
    case 0x0B:
      Send("\x1b[H");
      column_ = 1;
      return;
    case 0x0C:
      Send("\x1b[H\x1b[2J");
      column_ = 1;
      return;
    case 0x1C:
      if (column_ < kScreenWidth) {
        Send("\x1b[C");
        ++column_;
      }
      return;
    case 0x1D:
      if (column_ > 1) {
        Send("\x1b[D");
        --column_;
      }
      return;
    case 0x1E:
      Send("\x1b[A");
      return;
    case 0x1F:
      Send("\x1b[B");
      return;
  }
  if (byte >= 0x20 && byte < 0x7F) {
    pending_.push_back(static_cast<char>(byte));
  } else {
    Send(utf8_ ? Cp437Glyph(byte) : "?");
  }
  Advance();
}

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
