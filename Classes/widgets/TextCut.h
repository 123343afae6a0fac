// Cutting a text to the room a list gives it. A caption that the next row or
// a header would cover is cut, with an ellipsis, to what can still be seen,
// instead of running under them.
#pragma once

#include <functional>
#include <string>

// The height a text takes as it will be drawn (its font and wrap width).
using TextHeight = std::function<float(const std::string& strText)>;

// The text when it fits in fRoom; else its longest beginning, cut between two
// UTF-8 characters and without the blanks and line breaks it ends in,
// followed by strEllipsis, that fits; the ellipsis alone when nothing more
// does. The height is measured about log2 of the length times (a binary
// search), since each measure may render the text.
std::string CutToHeight(const std::string& strText, float fRoom, const std::string& strEllipsis,
                        const TextHeight& height);
