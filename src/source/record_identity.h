#ifndef MSGSCAN_SOURCE_RECORD_IDENTITY_H_
#define MSGSCAN_SOURCE_RECORD_IDENTITY_H_

#include "seen/identity.h"
#include "source/message.h"

namespace msgscan {

// Starts the identity of `message` in `hasher` (after its Begin): its
// header, and for a base's message the kludges that come before its text.
// Returns whether the text that the source gives next counts too.
//
// --new states on disk know a message by the bytes of the stored message it
// would be, and so do the states of earlier builds for a base's messages:
// its fields cut as a stored message's slots hold them, its nets and nodes
// in the numeric fields, its kludges as kludge lines in the base's order,
// then the INTL, FMPT and TOPT kludges a netmail's stored message would
// carry for its zones and points (unless a kludge of its own names one).
// Those bytes are made here, for the hash alone, and nowhere else.
bool StartIdentity(const Message& message, IdentityHasher& hasher);

}  // namespace msgscan

#endif  // MSGSCAN_SOURCE_RECORD_IDENTITY_H_
