// Opens a file the service writes in its install folder or log store without
// following a symbolic link at its name and without blocking, and keeps it
// only when it is a regular file: a link, FIFO, device, socket or folder put
// there by a local program is never written.
#pragma once

#include <cstdio>
#include <string>

// open(2) with `flags` (O_CREAT and the like allowed) plus O_NOFOLLOW,
// O_NONBLOCK, O_NOCTTY and O_CLOEXEC; the descriptor of a regular file
// (blocking again), or -1 with errno (ELOOP for a link, EINVAL for anything
// else that is no regular file).
int OpenNoFollow(const std::string& native, int flags, unsigned mode = 0666);

// The same for an fopen mode ("r", "w", "a", each with "+" and "b" allowed).
std::FILE* FopenNoFollow(const std::string& native, const char* mode);
