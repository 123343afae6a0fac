// Files and folders that hold the teacher's data (the store, the session
// cookie, the logs, the avatar): readable by the user alone, whatever the
// parent directory or the process's umask allows.
#pragma once

#include <string>

// Makes the file, empty, with mode 0600 when it is missing, and narrows an
// existing one to 0600, so a writer that opens it later (SQLite, libcurl's
// cookie jar) keeps that mode. A link in its place is refused. False when the
// file cannot be made or narrowed.
bool MakePrivateFile(const std::string& strPath);

// Makes the directory with mode 0700 when it is missing (its parent must
// exist) and narrows an existing one to 0700. False when it is no directory
// or cannot be made or narrowed.
bool MakePrivateDirectory(const std::string& strPath);

// Opens the file for appending, made with mode 0600 when missing; -1 when it
// cannot be opened. The caller closes the descriptor.
int OpenPrivateForAppend(const std::string& strPath);
