#pragma once
// strError: the text of a Windows Sockets error number, for log lines only.
//
// The 43 codes that the other platform of this client reports have their standard short description; any other
// code gives "Winsock error code: %d" with the number. On this platform callers pass the system's own error numbers,
// so in practice the result is that default text.
//
// Lifetime: the default text is formatted into one buffer per thread; the pointer stays valid until the next call on
// the same thread that gives a default text. The fixed texts are static.
// Thread safety: safe from any thread (the buffer is per thread, so two readers never overwrite each other's text).

namespace QM {

const char* strError(int code);

} // namespace QM
