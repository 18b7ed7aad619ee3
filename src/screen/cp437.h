#ifndef MSGSCAN_SCREEN_CP437_H_
#define MSGSCAN_SCREEN_CP437_H_

namespace msgscan {

// The character the DOS screen drew for `byte` (code page 437, the control
// bytes included: 0x01 is a smiling face, 0x1B a left arrow).
char32_t Cp437CodePoint(unsigned char byte);

}  // namespace msgscan

#endif  // MSGSCAN_SCREEN_CP437_H_
