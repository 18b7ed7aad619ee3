/*
 * Turns message fields into the bytes of a stored message: fixed text slots, then the numbers,
 * then the text. EchomailText and NetmailText compose a text that can be handed to MakeMessage,
 * whose result WriteMessage lays out.
 */
#include "msgwrite/message_writer.h"

#include <utility>

#include "msgwrite/bytes.h"

namespace msgwrite {

StoredMessage MakeMessage(std::string from, std::string to, std::string subject,
                          std::string date, std::string text) {
  StoredMessage m;
  m.from = std::move(from);
  m.to = std::move(to);
  m.subject = std::move(subject);
  m.date = std::move(date);
  m.text = std::move(text);
  return m;
}

std::string WriteMessage(const StoredMessage& message) {
  std::string out;
  // The header takes 36 + 36 + 72 + 20 + 26 = 190 bytes; the extra one is for the ending zero.
  out.reserve(kHeaderSize + message.text.size() + 1);
  PutSlot(out, message.from, kFromSlot);
  PutSlot(out, message.to, kToSlot);
  PutSlot(out, message.subject, kSubjectSlot);
  PutSlot(out, message.date, kDateSlot);
  // Written in array order, so the order of NumericField is the layout of the file.
  for (uint16_t value : message.numbers) Put16(out, value);
  out.append(message.text);
  if (message.endingZero) out.push_back('\0');
  return out;
}

std::string EchomailText(std::string_view area, std::string_view body,
                         std::string_view origin_address) {
  std::string text;
  text += "AREA:";
  text += area;
  text += '\r';
  text += "\x01MSGID: ";
  text += origin_address;
  text += " 5f3a9c21\r";
  text += body;
  // Adds a CR only where the body lacks one, so the tear line starts its own line and no blank
  // line appears.
  if (!body.empty() && body.back() != '\r') text += '\r';
  text += "--- msgwrite\r";
  text += " * Origin: A test system (";
  text += origin_address;
  text += ")\r";
  text += "SEEN-BY: 250/1 2 5 10\r";
  text += "\x01PATH: 250/1\r";
  return text;
}

std::string NetmailText(std::string_view body, std::string_view from_address,
                        std::string_view to_address) {
  std::string text;
  text += "\x01INTL ";
  // INTL names the destination first and then the sender, the reverse of this function's
  // parameters.
  text += to_address;
  text += ' ';
  text += from_address;
  text += '\r';
  text += "\x01MSGID: ";
  text += from_address;
  text += " 1c0ffee1\r";
  text += body;
  if (!body.empty() && body.back() != '\r') text += '\r';
  return text;
}

}  // namespace msgwrite
