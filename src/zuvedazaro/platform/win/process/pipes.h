// Anonymous pipes: CreatePipe gives a read end and a write end as kernel handles; ReadFile,
// WriteFile and CloseHandle (files.h, handles.h) work on them as on Windows, PeekNamedPipe
// looks at the read end without taking bytes, and a wait (process.h) on the read end returns
// once bytes are waiting or no writer is left.
//
// Reading blocks until at least one byte is there and returns what is waiting (up to the
// size asked); once every write end is closed and the pipe is empty it fails with
// ERROR_BROKEN_PIPE. Writing to a pipe whose read ends are all closed fails with
// ERROR_NO_DATA (the process is never killed by the host's broken-pipe signal). On Windows
// these are the system's anonymous pipes and its calls.
#pragma once

#include "zuvedazaro/platform/win/kernel/errors.h"
#include "zuvedazaro/platform/win/kernel/handles.h"
#include "zuvedazaro/platform/win/process/process.h"

namespace zuv::win {

// Creates a pipe. nSize is a hint for the buffer size (0: the default). The handles may be
// passed to a child as standard handles whatever lpPipeAttributes says.
BOOL CreatePipe(HANDLE* hReadPipe, HANDLE* hWritePipe, SECURITY_ATTRIBUTES* lpPipeAttributes,
                DWORD nSize);

// Copies up to nBufferSize waiting bytes into lpBuffer (optional) without taking them and
// reports how many are waiting in all. An empty pipe without writers fails with
// ERROR_BROKEN_PIPE; a handle that is no pipe's read end with ERROR_INVALID_HANDLE.
// lpBytesLeftThisMessage (optional) gets 0.
BOOL PeekNamedPipe(HANDLE hNamedPipe, void* lpBuffer, DWORD nBufferSize, DWORD* lpBytesRead,
                   DWORD* lpTotalBytesAvail, DWORD* lpBytesLeftThisMessage);

}  // namespace zuv::win
