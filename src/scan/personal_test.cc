#include "scan/personal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes.h"

namespace msgscan {
namespace {

// The columns of a record to `to`, which must outlive them.
std::vector<RecordColumn> Record(std::string_view to) {
  return {RecordColumn{"Someone", "", 18}, RecordColumn{to, "", 18},
          RecordColumn{"01 Feb 26  08:00:00", "", 20},
          RecordColumn{"Subject", "", 23}};
}

// The character set the record loop chooses for `record` with `kludges`.
std::string Chosen(const std::vector<RecordColumn>& record,
                   const CharsetKludges& kludges,
                   const std::string& setting = kDefaultCharset) {
  MessageCharsets charsets(SystemCharsets(), setting);
  std::vector<std::string_view> fields;
  for (const RecordColumn& column : record) fields.push_back(column.field);
  return charsets.Choose(kludges, fields);
}

TEST(PersonalMailTest, ToOneOfTheNamesInAnyCase) {
  const CharsetKludges none;
  const CharsetKludges cp866 = testing::Chrs("CP866", 2);
  const struct {
    std::vector<std::string> names;
    std::string to;
    const CharsetKludges& kludges;
    bool personal;
  } table[] = {
      {{"Jan Visser"}, "Jan Visser", none, true},
      {{"Jan Visser"}, "  JAN visser ", none, true},
      {{" jan visser "}, "Jan Visser", none, true},
      {{"Jan Visser"}, "Jan Visser Jr", none, false},
      {{"Jan Visser"}, "All", none, false},
      {{"Sysop", "Jan Visser"}, "sysop", none, true},
      {{}, "Jan Visser", none, false},
      {{""}, "", none, false},
      // A CP866 addressee, and the name as the sysop types it, in UTF-8.
      {{"Иван Петров"},
       "\x88\xa2\xa0\xad \x8f\xa5\xe2\xe0\xae\xa2",
       cp866,
       true},
      {{"иван петров"},
       "\x88\xa2\xa0\xad \x8f\xa5\xe2\xe0\xae\xa2",
       cp866,
       true},
      // The same bytes in the default code page 437 are other letters.
      {{"Иван Петров"},
       "\x88\xa2\xa0\xad \x8f\xa5\xe2\xe0\xae\xa2",
       none,
       false},
      // A UTF-8 addressee without a kludge.
      {{"ИВАН"}, "Иван", none, true},
  };
  for (const auto& row : table) {
    PersonalMail mail(row.names, SystemCharsets(), kDefaultCharset);
    EXPECT_EQ(
        mail.IsPersonal(Record(row.to), Chosen(Record(row.to), row.kludges)),
        row.personal)
        << row.to;
  }
}

// A config saved in KOI8-R or CP866 holds the name in those bytes: it is
// read in its own character set, and matches the mail in any other; a name
// that no rule can read is told, and matches nothing.
TEST(PersonalMailTest, NamesInTheConfigsCharset) {
  const std::string ivan_cp866 = "\x88\xa2\xa0\xad \x8f\xa5\xe2\xe0\xae\xa2";
  const std::string ivan_koi8 = "\xe9\xd7\xc1\xce \xf0\xc5\xd4\xd2\xcf\xd7";
  for (const std::string& name : {ivan_cp866, ivan_koi8}) {
    PersonalMail mail({name}, SystemCharsets(), "");
    EXPECT_TRUE(mail.IsPersonal(Record(ivan_cp866), "CP866"));
    EXPECT_TRUE(mail.IsPersonal(Record(ivan_koi8), "KOI8-R"));
    EXPECT_FALSE(mail.IsPersonal(Record("All"), "CP866"));
    EXPECT_TRUE(UndecodableNames({name}, SystemCharsets(), "").empty());
  }
  EXPECT_EQ(
      UndecodableNames({"Sysop", "Caf\x82", "Иван"}, SystemCharsets(), ""),
      std::vector<std::string>({"Caf\x82"}));
  // The sysop's setting reads it.
  EXPECT_TRUE(UndecodableNames({"Caf\x82"}, SystemCharsets(), "CP437").empty());
}

TEST(PersonalMailTest, NamesFromTheSettingElseTheConfig) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(SysopNames("Jan Visser,Sysop", "Config Sysop"),
            Names({"Jan Visser", "Sysop"}));
  EXPECT_EQ(SysopNames(std::nullopt, "Config Sysop"), Names({"Config Sysop"}));
  EXPECT_EQ(SysopNames("", "Config Sysop"), Names({"Config Sysop"}));
  EXPECT_EQ(SysopNames(std::nullopt, ""), Names());
}

}  // namespace
}  // namespace msgscan
