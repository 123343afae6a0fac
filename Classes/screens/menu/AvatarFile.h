// The avatar picture on the device: the file a downloaded address is kept
// as in the "res/" folder of the writable directory, and the writing of its
// bytes there. The download layer saves through it and the main menu looks
// for the picture where it saves.
#pragma once

#include <cstddef>
#include <string>

class AvatarFile {
public:
    // "res/" in the writable directory, with its closing "/".
    static std::string Folder();

    // Whether the text can stand as one file inside the folder: not empty,
    // "." or "..", no longer than a file name may be, without a "\\" or a zero.
    static bool IsPlainFileName(const std::string& strName);

    // The file an address is kept as: the folder and the text after the last
    // "/" of the address's path, its query and fragment left out (the whole
    // path when it has no "/"). False (and nothing set) when that text is no
    // plain file name.
    static bool PathFor(const std::string& strUrl, std::string& strPath);

    // The bytes as a plain file at strPath, its folder made (or narrowed) for
    // the user alone. They go to a temporary file beside it first and are
    // renamed into place, so a failed write leaves no half picture for the
    // main menu to show and the rename replaces a name rather than following
    // it. False, with nothing written, when anything but a plain file stands
    // at strPath or the folder is no folder of its own.
    static bool Save(const std::string& strPath, const char* pBytes, size_t nLength);
};
