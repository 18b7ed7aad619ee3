#ifndef MSGSCAN_TEXT_ADDRESS_KLUDGES_H_
#define MSGSCAN_TEXT_ADDRESS_KLUDGES_H_

#include <string>

namespace msgscan {

// The kludges of a message text that say who sent it where, and which
// message it is; the last of each kind counts. Empty when absent.
struct AddressKludges {
  std::string msgid;
  std::string intl;   // "dest-zone:net/node orig-zone:net/node"
  std::string fmpt;   // the origin's point
  std::string topt;   // the destination's point
  std::string tzutc;  // the writer's offset from UTC, "+hhmm" or "-hhmm"
  // The text is echomail: it starts with an AREA line, or has SEEN-BY
  // lines or an Origin line.
  bool echomail = false;
  // The address in the last Origin line's parentheses.
  std::string origin;
  // The echo its AREA line names.
  std::string area;

  void Reset() {
    msgid.clear();
    intl.clear();
    fmpt.clear();
    topt.clear();
    tzutc.clear();
    echomail = false;
    origin.clear();
    area.clear();
  }
};

}  // namespace msgscan

#endif  // MSGSCAN_TEXT_ADDRESS_KLUDGES_H_
