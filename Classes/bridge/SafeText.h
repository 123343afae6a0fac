// Texts that arrive as C strings (from the platform, from callers) may be
// null; std::string must never be built from a null pointer.
#pragma once

#include <string>

inline std::string SafeText(const char* pszText) { return pszText ? std::string(pszText) : std::string(); }
