// Debug output and value texts: msg shows a value in a message dialog (application title as
// caption, one OK button), DataStr returns values as text, MsgBox shows a top-most message box
// built from small option codes, MsgF appends a time-stamped line to "c:\MsgF.txt", and
// ErrorLookup returns the system's text for an error code. The dialogs go through the
// platform's dialog service and belong on the user-interface thread.
#pragma once

#include <cstdint>

#include "zuvedazaro/platform/rtl/types.h"
#include "zuvedazaro/platform/rtl/variant.h"

namespace zuv::kelfunction {

using rtl::AnsiString;

void msg(const AnsiString& S);
void msg(const char* S);
void msg();
// "X=" X CR LF "Y=" Y.
void msg(rtl::TPoint Point);
// "cx:" cx CR LF "cy:" cy.
void msg(rtl::TSize Size);
// "left      :%d\r\ntop      :%d\r\nright    :%d\r\nbottom:%d".
void msg(const rtl::TRect& Rect);
// "$" and the address in upper-case hexadecimal without leading zeros.
void msg(const void* P);
// By the variant's kind: Boolean "true"/"false"; date: date and time text above 1, otherwise
// the time text alone; 64-bit integer and other ordinals in decimal; strings as they are;
// floats as FloatToStr. Empty, null, arrays and other kinds show no dialog at all.
void msg(const rtl::Variant& V);

AnsiString DataStr(bool B);
// "X:%d Y:%d".
AnsiString DataStr(rtl::TPoint Point);
// "cx:%d cy:%d".
AnsiString DataStr(rtl::TSize Size);
// "Left:  %d\r\ntop:   %d\r\nright: %d\r\nbottom: %d".
AnsiString DataStr(const rtl::TRect& Rect);
// The address as a signed 32-bit decimal number (its low 32 bits).
AnsiString DataStr(const void* P);

// A top-most message box with the application's title as caption. Buttons 1 OK, 2 OK and
// Cancel, 3 Yes and No, 4 Yes, No and Cancel (else OK); Icon 1 information, 2 question, 3 stop,
// 4 warning (else information); DefaultButton 1 to 4 (else the first). Returns the pressed
// button's identifier (1 OK, 2 Cancel, 6 Yes, 7 No).
int32_t MsgBox(const AnsiString& Text, int32_t Buttons, int32_t Icon, int32_t DefaultButton);
// The MessageBoxA style MsgBox uses for these codes.
uint32_t MsgBoxStyle(int32_t Buttons, int32_t Icon, int32_t DefaultButton);

// Appends the local date-and-time text, a TAB, S and CR LF to "c:\MsgF.txt" (created when
// missing), opening and closing the file for the line. Raises EInOutError (with the Win32
// code) when the file cannot be opened or written.
void MsgF(const AnsiString& S);

// The system's message text for Code, ending with CR LF; empty when the system has none.
AnsiString ErrorLookup(uint32_t Code);

}  // namespace zuv::kelfunction
