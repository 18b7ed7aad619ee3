#include "screen/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes.h"

namespace msgscan {
namespace {

using testing::Chrs;
using testing::FakeConsole;

// Outside a UTF-8 locale, redirected output is the log's bytes.
TEST(ScreenTest, RedirectedBytesGoThroughUnchanged) {
  FakeConsole console(false);
  Screen screen(console, false);
  std::string every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  // Keep each item within the line so the fit rule stays out of the way.
  for (size_t at = 0; at < every.size(); at += 64) {
    screen.Write(Text(every.substr(at, 64)));
    screen.EndLine();
  }
  screen.Flush();
  std::string expected;
  for (size_t at = 0; at < every.size(); at += 64) {
    expected += every.substr(at, 64) + "\r\n";
  }
  EXPECT_EQ(console.output, expected);
}

TEST(ScreenTest, RedirectedOutputIsWrittenInLargeBlocks) {
  for (bool utf8 : {false, true}) {
    FakeConsole console(false);
    Screen screen(console, utf8);
    screen.Clear();
    for (int i = 0; i < 1000; ++i) {
      screen.Write(Text(std::string(79, 'r')));
      screen.EndLine();
    }
    screen.Flush();
    EXPECT_EQ(console.output.size(), 1000u * 81) << utf8;  // and no clear
    EXPECT_LE(console.write_sizes.size(), 2u) << utf8;
  }
}

// Before an item the line is ended when the item would not fit in the rest
// of it; an empty item always fits, and column 1 never ends a line.
TEST(ScreenTest, FitRule) {
  const struct {
    int before;  // bytes already on the line
    size_t item;
    bool new_line;
  } table[] = {
      {0, 80, false}, {0, 90, false}, {10, 70, false}, {10, 71, true},
      {79, 1, false}, {79, 2, true},  {79, 0, false},
  };
  for (const auto& row : table) {
    FakeConsole console(false);
    Screen screen(console, false);
    if (row.before) screen.Write(Text(std::string(row.before, 'a')));
    screen.Write(Text(std::string(row.item, 'b')));
    screen.Flush();
    std::string expected = std::string(row.before, 'a') +
                           (row.new_line ? "\r\n" : "") +
                           std::string(row.item, 'b');
    EXPECT_EQ(console.output, expected) << row.before << "+" << row.item;
  }
}

// Redirected outside a UTF-8 locale, the column follows the control bytes
// as the DOS screen did; on a terminal every byte is shown and takes one
// cell.
TEST(ScreenTest, ControlBytesMoveTheColumnOnlyWhenRedirected) {
  const struct {
    std::string item;
    int redirected;
  } table[] = {
      {"abc", 4},      {"ab\r", 1},   {"ab\ncd", 3}, {"\t", 9},    {"abc\t", 9},
      {"\x1d\x1d", 1}, {"ab\x1d", 2}, {"a\x0c", 1},  {"a\x07", 2}, {"a\x1b", 3},
  };
  for (bool terminal : {false, true}) {
    for (const auto& row : table) {
      FakeConsole console(terminal);
      Screen screen(console, terminal);
      screen.Write(Text(row.item));
      const int shown = 1 + static_cast<int>(row.item.size());
      EXPECT_EQ(screen.column(), terminal ? shown : row.redirected)
          << terminal << " " << ::testing::PrintToString(row.item);
    }
  }
}

TEST(ScreenTest, TerminalDrawsCodePage437) {
  const struct {
    std::string item;
    std::string utf8;
    std::string plain;
  } table[] = {
      {"\x01", "☺", "?"},
      {"\x1b", "←", "?"},
      {"\x82", "é", "?"},
      {"\xb3", "│", "?"},
      {"\x7f", "⌂", "?"},
      {std::string(1, '\0'), " ", " "},
      {"\x1b]0;x", "←]0;x", "?]0;x"},
      {"Jos\x82", "José", "Jos?"},
      // Nothing is obeyed: bell, tab, line ends, home, clear, cursor moves.
      {"a\x07\x09\x0a\x0b\x0c\x0d\x1c\x1d\x1e\x1f", "a•○◙♂♀♪∟↔▲▼",
       "a??????????"},
  };
  for (const auto& row : table) {
    for (bool utf8 : {true, false}) {
      FakeConsole console(true);
      Screen screen(console, utf8);
      screen.Write(Text(row.item));
      screen.Flush();
      EXPECT_EQ(console.output, utf8 ? row.utf8 : row.plain)
          << ::testing::PrintToString(row.item);
    }
  }
}

// File names are Linux names: UTF-8 where they are, U+FFFD where not.
TEST(ScreenTest, TerminalShowsNamesAsUtf8) {
  const struct {
    std::string name;
    std::string utf8;
    std::string plain;
  } table[] = {
      {"Grüße.msg", "Grüße.msg", "Gr??e.msg"},
      {"bad\xff\xc3.msg", "bad\uFFFD\uFFFD.msg", "bad??.msg"},
      {"e\x1b]0;x\x07.msg", "e←]0;x•.msg", "e?]0;x?.msg"},
      {"c1\xc2\x9b"
       "2J",
       "c1\uFFFD"
       "2J",
       "c1?2J"},
  };
  for (const auto& row : table) {
    for (bool utf8 : {true, false}) {
      FakeConsole console(true);
      Screen screen(console, utf8);
      screen.WriteName(row.name);
      screen.Flush();
      EXPECT_EQ(console.output, utf8 ? row.utf8 : row.plain)
          << ::testing::PrintToString(row.name);
    }
  }
}

// A terminal gets what the screen holds once 50 ms have passed since it
// last got some, item by item, without waiting for a line's end.
TEST(ScreenTest, TerminalGetsItemsEveryFiftyMsAndWrapsAtEighty) {
  FakeConsole console(true);
  Screen screen(console, true);
  screen.Clear();  // a clear goes at once
  EXPECT_EQ(console.output, "\x1b[H\x1b[2J");
  console.nanos = kTerminalFlushNanos - 1;
  screen.Write(Text(std::string(85, 'w')));
  EXPECT_EQ(console.output, "\x1b[H\x1b[2J");
  console.nanos = kTerminalFlushNanos;
  screen.Write(Text(""));
  EXPECT_EQ(console.output, "\x1b[H\x1b[2J" + std::string(80, 'w') + "\r\n" +
                                std::string(5, 'w'));
  EXPECT_EQ(screen.column(), 6);
}

// A record line on a UTF-8 terminal, or redirected under a UTF-8 locale,
// drawn in the message's character set, chosen as the record loop chooses
// it.
std::string ShownRecord(bool terminal, const std::string& from,
                        const std::string& subject,
                        const CharsetKludges& kludges,
                        const std::string& default_charset = kDefaultCharset) {
  FakeConsole console(terminal);
  Screen screen(console, true, SystemCharsets(), default_charset);
  const struct {
    std::string field;
    int32_t width;
  } fields[] = {
      {from, 18}, {"All", 18}, {"22 Dec 26  10:00:00", 20}, {subject, 23}};
  std::vector<RecordColumn> columns;
  std::string fitted[4];  // the columns' bytes, which they point into
  for (size_t i = 0; i < 4; ++i) {
    // The column as the log has it: the raw bytes, padded or cut.
    const auto& column = fields[i];
    const size_t width = static_cast<size_t>(column.width);
    fitted[i] = column.field.size() > width
                    ? column.field.substr(0, width - 1) + "*"
                    : column.field;
    fitted[i].resize(width, ' ');
    columns.push_back({column.field, fitted[i], column.width, false});
  }
  MessageCharsets chooser(SystemCharsets(), default_charset);
  std::vector<std::string_view> in_order;
  for (const RecordColumn& column : columns) in_order.push_back(column.field);
  screen.WriteRecord(columns, chooser.Choose(kludges, in_order));
  screen.EndLine();
  screen.Flush();
  return console.output;
}

std::string Row(const std::string& from, const std::string& subject) {
  return from + "All               22 Dec 26  10:00:00 " + subject + "\r\n";
}

TEST(ScreenTest, RecordsShowInTheirOwnCharacterSetByCells) {
  const struct {
    const char* what;
    std::string from;
    std::string subject;
    CharsetKludges kludges;
    std::string shown;
  } table[] = {
      {"CP866", "\x88\xa2\xa0\xad", "Re: \xe2\xa5\xe1\xe2", Chrs("CP866"),
       Row("Иван              ", "Re: тест               ")},
      {"CP1251", "\xc8\xe2\xe0\xed", "\xd2\xe5\xf1\xf2", Chrs("CP1251"),
       Row("Иван              ", "Тест                   ")},
      {"KOI8-R", "\xe9\xd7\xc1\xce", "\xf4\xc5\xd3\xd4", Chrs("KOI8-R"),
       Row("Иван              ", "Тест                   ")},
      {"UTF-8 kludge", "J\xc3\xbcrgen",
       "Gr\xc3\xbc\xc3\x9f"
       "e",
       Chrs("UTF-8"), Row("Jürgen            ", "Grüße                  ")},
      {"no kludge, CP437", "J\x81rgen",
       "Gr\x81\xe1"
       "e",
       Chrs(nullptr), Row("Jürgen            ", "Grüße                  ")},
      {"no kludge, UTF-8", "J\xc3\xbcrgen",
       "Gr\xc3\xbc\xc3\x9f"
       "e",
       Chrs(nullptr), Row("Jürgen            ", "Grüße                  ")},
      {"IBMPC with CODEPAGE", "x", "\x92\xa5\xe1\xe2", Chrs("IBMPC", 866),
       Row("x                 ", "Тест                   ")},
      {"IBMPC alone", "x", "\x92\xa5\xe1\xe2", Chrs("IBMPC"),
       Row("x                 ", "ÆÑßΓ                   ")},
      {"unknown", "x", "\x92\xa5\xe1\xe2", Chrs("KLINGON"),
       Row("x                 ", "ÆÑßΓ                   ")},
      // A UTF-8 field that its slot cut in the middle of "€".
      {"cut by its slot", "x", "price \xe2\x82", Chrs("UTF-8"),
       Row("x                 ", "price \uFFFD\uFFFD               ")},
      // 12 double-width characters are 24 cells: cut at 22.
      {"CJK at the cut", "x",
       "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe6\x97\xa5\xe6\x9c\xac"
       "\xe8\xaa\x9e\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe6\x97\xa5"
       "\xe6\x9c\xac\xe8\xaa\x9e",
       Chrs(nullptr), Row("x                 ", "日本語日本語日本語日本*")},
      {"CJK crossing the limit", "x",
       "a\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe6\x97\xa5\xe6\x9c\xac"
       "\xe8\xaa\x9e\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe6\x97\xa5"
       "\xe6\x9c\xac\xe8\xaa\x9e",
       Chrs(nullptr), Row("x                 ", "a日本語日本語日本語日 *")},
      {"combining marks", "Jose\xcc\x81", "", Chrs(nullptr),
       Row("Jose\u0301              ", "                       ")},
      // Control bytes are shown whatever the character set; C1 characters
      // become U+FFFD.
      {"controls and C1", "a\x0c\x1e\x0d",
       "\xc2\x9b"
       "2J\xc2\x85",
       Chrs("UTF-8"),
       Row("a♀▲♪              ", "\uFFFD2J\uFFFD                   ")},
      {"C1 from an 8-bit set", "x",
       "\x9b"
       "2J",
       Chrs("ISO-8859-1"),
       Row("x                 ", "\uFFFD2J                    ")},
  };
  // Redirected under a UTF-8 locale, a record reads as on the terminal.
  for (bool terminal : {true, false}) {
    for (const auto& row : table) {
      EXPECT_EQ(ShownRecord(terminal, row.from, row.subject, row.kludges),
                row.shown)
          << row.what << (terminal ? "" : ", redirected");
    }
    // The default charset for messages that say nothing.
    EXPECT_EQ(
        ShownRecord(terminal, "x", "\x92\xa5\xe1\xe2", Chrs(nullptr), "CP866"),
        Row("x                 ", "Тест                   "));
  }
}

// The terminal keeps the columns it has shown: the same bytes in another
// record still show in that record's character set.
TEST(ScreenTest, TheSameBytesShowAsEachRecordsCharsetSays) {
  FakeConsole console(true);
  Screen screen(console, true, SystemCharsets(), kDefaultCharset);
  const std::string test = "\x92\xa5\xe1\xe2";
  for (std::string_view charset : {"CP866", "CP437", "CP866", "KOI8-R"}) {
    std::vector<RecordColumn> columns;
    std::string fitted[4];  // the columns' bytes, which they point into
    for (size_t i = 0; i < 4; ++i) {
      fitted[i] = test;
      fitted[i].resize(static_cast<size_t>(kColumnWidths[i]), ' ');
      columns.push_back({test, fitted[i], kColumnWidths[i], false});
    }
    screen.WriteRecord(columns, charset);
    screen.EndLine();
  }
  screen.Flush();
  const std::string cp866 =
      "Тест              Тест              Тест"
      "                Тест                   \r\n";
  const std::string cp437 =
      "ÆÑßΓ              ÆÑßΓ              ÆÑßΓ"
      "                ÆÑßΓ                   \r\n";
  EXPECT_EQ(console.output.substr(0, 2 * cp866.size() + cp437.size()),
            cp866 + cp437 + cp866);
  EXPECT_EQ(console.output.find("Тест", 2 * cp866.size() + cp437.size()),
            std::string::npos);  // KOI8-R reads those bytes otherwise
}

// Redirected outside a UTF-8 locale, a record line goes out as the log's
// bytes, whatever its charset; a line cut short by an error has no line end,
// and the report continues it.
TEST(ScreenTest, RecordRedirectedIsTheLogsBytes) {
  FakeConsole console(false);
  Screen screen(console, false);
  const RecordColumn sender{"Sysop", "Sysop            ", 18, false};
  screen.WriteRecord(std::span(&sender, 1), "CP866");
  screen.Write(Text(" 61 "));
  screen.Flush();
  EXPECT_EQ(console.output, "Sysop             61 ");
}

// Bytes the output refused are dropped, not sent again with later ones.
TEST(ScreenTest, RefusedOutputIsDroppedQuietly) {
  FakeConsole console(false);
  console.fail_at = 1;
  Screen screen(console, true);
  screen.Write(Text("lost"));
  screen.EndLine();
  screen.Flush();
  screen.Write(Text("dropped too"));
  screen.Flush();
  // Nothing is raised, and nothing more is shown: the log is the record.
  EXPECT_EQ(console.output, "");
  EXPECT_TRUE(screen.OutputGone());
}

}  // namespace
}  // namespace msgscan
