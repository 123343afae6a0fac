// MD5 digests (RFC 1321) as 32 lowercase hexadecimal characters: the account
// login's signature, the login type that sends the digest instead of the typed
// password, and the login cache key of earlier installations (found once to
// move it).
#pragma once

#include <string>

// "" only when OpenSSL cannot make the digest at all.
std::string MD5Hex(const std::string& strText);
