/*
 * Looks pictures and files up in several places and builds nodes from them. The sprite search
 * tries the frame cache, then the resource lookup, then the writable directory, while
 * LoadUpdateFile reads the writable copy first. Create9Box takes its frame from the sprite search.
 * LongText splits its text at line feeds and stacks one label for each piece.
 */
#include "core/Pictures.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/Utils.h"
#include "engine/fs/FileUtils.h"
#include "engine/nodes/Label.h"
#include "engine/render/SpriteFrame.h"

using namespace engine;

namespace {

std::string WritableFile(const char* pszName) { return FileUtils::instance().writablePath() + pszName; }

// Non-empty pieces between line feeds.
std::vector<std::string> SplitLines(const std::string& strText) {
    std::vector<std::string> vecLines;
    size_t nStart = 0;
    // The end of the text counts as a last line feed: "a\n\nb" gives "a" and "b", the empty piece
    // between them is dropped, and nStart then passes the size, which ends the loop.
    while (nStart <= strText.size()) {
        size_t nEnd = strText.find('\n', nStart);
        if (nEnd == std::string::npos) nEnd = strText.size();
        if (nEnd > nStart) vecLines.push_back(strText.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    return vecLines;
}

}  // namespace

Sprite* CreateSpriteA(const char* pszName) {
    if (!pszName || !*pszName) return nullptr;
    if (SpriteFrame* pFrame = SpriteFrameCache::instance().spriteFrameByName(pszName))
        return Sprite::createWithSpriteFrame(pFrame);
    // Asking first keeps a picture that is simply elsewhere from raising warnings.
    FileUtils& files = FileUtils::instance();
    if (files.isFileExist(pszName)) {
        // A file that exists but yields no sprite falls through to the writable directory.
        if (Sprite* pSprite = Sprite::create(pszName)) return pSprite;
    }
    const std::string strDownloaded = WritableFile(pszName);
    if (FileUtils::fileExistsOnDisk(strDownloaded)) return Sprite::create(strDownloaded);
    return nullptr;
}

Scale9Sprite* Create9Box(const char* pszName, float fWidth, float fHeight) {
    Sprite* pSprite = CreateSpriteA(pszName);
    if (!pSprite) return nullptr;
    // The sprite serves only to carry its frame here.
    Scale9Sprite* pBox = Scale9Sprite::createWithSpriteFrame(pSprite->spriteFrame());
    if (!pBox) return nullptr;
    pBox->setPreferredSize(Size(fWidth, fHeight));
    pBox->setAnchorPoint(Vec2(0.5f, 0.5f));
    return pBox;
}

Node* AddIcon(Node* pParent, Node* pChild, int nZOrder, int nTag) {
    if (!pParent || !pChild) return pParent;
    const Size box = pParent->boundingBox().size;
    pChild->setPosition(box.width / 2, box.height / 2);
    pParent->addChild(pChild, nZOrder, nTag);
    return pParent;
}

Node* LongText(const std::string& strText, const std::string& strFont, float fSize, float fWidth) {
    Node* pNode = Node::create();
    std::vector<Label*> vecLabels;
    float fTotal = 0;
    for (const std::string& strLine : SplitLines(strText)) {
        // Escaped breaks are expanded after the split, so they break lines within one label and do
        // not start a new one.
        Label* pLabel = Label::createWithSystemFont(ExpandLineBreaks(strLine), strFont, fSize, Size(fWidth, 0),
                                                    TextHAlignment::Left);
        if (!pLabel) continue;
        pLabel->setAnchorPoint(Vec2(0, 1));
        // With top-left anchors the labels hang downwards: heights 20.6 and 30.2 put them at 0 and
        // -20 with a total of 50, and the lift below moves them to 50 and 30.
        pLabel->setPosition(0, -fTotal);
        pNode->addChild(pLabel, 0, static_cast<int>(vecLabels.size()));
        vecLabels.push_back(pLabel);
        // Whole points, so the lines never drift apart by fractions.
        fTotal += std::trunc(pLabel->contentSize().height);
    }
    // Lines were laid downwards from 0; lift them so the first top is the node's top edge.
    for (Label* pLabel : vecLabels) pLabel->setPosition(0, pLabel->position().y + fTotal);
    pNode->setContentSize(Size(fWidth, fTotal));
    return pNode;
}

std::unique_ptr<unsigned char[]> LoadUpdateFile(const char* pszName, size_t& nSize) {
    nSize = 0;
    if (!pszName || !*pszName) return nullptr;
    std::optional<Bytes> data = FileUtils::readFileOnDisk(WritableFile(pszName));
    if (!data) data = FileUtils::instance().getDataFromFile(pszName);
    if (!data) return nullptr;
    // One spare zero byte, so a text file can be read as a C string.
    std::unique_ptr<unsigned char[]> pBytes(new unsigned char[data->size() + 1]);
    // An empty file still yields a buffer holding just the zero byte, with nSize 0; only null
    // means that nothing was read.
    if (!data->empty()) std::memcpy(pBytes.get(), data->data(), data->size());
    pBytes[data->size()] = 0;
    nSize = data->size();
    return pBytes;
}
