#include "widgets/TextCut.h"

#include <vector>

namespace {

// Where each UTF-8 character starts, and the text's end.
std::vector<size_t> CharacterStarts(const std::string& strText) {
    std::vector<size_t> vecStarts;
    for (size_t i = 0; i < strText.size(); ++i)
        if ((static_cast<unsigned char>(strText[i]) & 0xC0) != 0x80) vecStarts.push_back(i);
    vecStarts.push_back(strText.size());
    return vecStarts;
}

std::string Beginning(const std::string& strText, size_t nBytes, const std::string& strEllipsis) {
    size_t nEnd = nBytes;
    while (nEnd > 0 && (strText[nEnd - 1] == ' ' || strText[nEnd - 1] == '\n')) --nEnd;
    return strText.substr(0, nEnd) + strEllipsis;
}

}  // namespace

std::string CutToHeight(const std::string& strText, float fRoom, const std::string& strEllipsis,
                        const TextHeight& height) {
    if (height(strText) <= fRoom) return strText;
    const std::vector<size_t> vecStarts = CharacterStarts(strText);
    // The most characters known to fit with the ellipsis, and the fewest known not to.
    size_t nFits = 0, nTooMany = vecStarts.size() - 1;
    while (nTooMany - nFits > 1) {
        const size_t nTry = nFits + (nTooMany - nFits) / 2;
        if (height(Beginning(strText, vecStarts[nTry], strEllipsis)) <= fRoom) nFits = nTry;
        else nTooMany = nTry;
    }
    return Beginning(strText, vecStarts[nFits], strEllipsis);
}
