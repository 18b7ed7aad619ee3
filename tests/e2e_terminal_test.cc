// End-to-end on a pseudo-terminal: what a user at a terminal sees.
#include <gtest/gtest.h>

#include <string>

#include "msgwrite/message_writer.h"
#include "process.h"
#include "temp_dir.h"

namespace msgscan::testing {
namespace {

using std::chrono::milliseconds;

TEST(TerminalTest, DrawsMessageBytesAsTheDosScreenDid) {
  // A UTF-8 locale that is not installed still names the terminal's
  // character set.
  for (const char* lang : {"C.UTF-8", "C", "xx_YY.UTF-8"}) {
    TempDir dir;
    msgwrite::StoredMessage m;
    m.from = "Jos\x82 \xb3 \x01";  // é, │, ☺
    m.to = "All";
    m.subject = "\x1b]0;owned\x07\x1b[2J";  // a title change and a clear
    m.date = "22 Dec 26  10:00:00";
    m.text = "text";
    dir.Write("1.msg", msgwrite::WriteMessage(m));
    RunOptions options;
    options.dir = dir.path();
    options.env = {{"LANG", lang}};
    PtySession session(options);
    EXPECT_EQ(session.WaitForEnd(milliseconds(10000)), 0);
    const std::string& seen = session.screen;
    // The screen is cleared first.
    EXPECT_EQ(seen.rfind("\x1b[H\x1b[2J", 0), 0u) << lang;
    if (std::string(lang) != "C") {
      EXPECT_NE(seen.find("José │ ☺"), std::string::npos) << seen;
      EXPECT_NE(seen.find("←]0;owned"), std::string::npos);
    } else {
      EXPECT_NE(seen.find("Jos? ? ?"), std::string::npos) << seen;
    }
    // Of the subject's bytes only the bell acts; no escape byte of the
    // message reaches the terminal.
    EXPECT_EQ(seen.find("\x1b]"), std::string::npos);
    EXPECT_EQ(seen.find("\x1b[2J", 7), std::string::npos);
    // The log keeps the bytes as they are.
    EXPECT_NE(dir.Read("echolog").find(m.subject), std::string::npos);
  }
}

}  // namespace
}  // namespace msgscan::testing
