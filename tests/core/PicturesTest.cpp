// Sprites, panels, text blocks and updated files.

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/CoreTestSupport.h"
#include "core/Pictures.h"
#include "engine/nodes/Label.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/TextureCache.h"

namespace coretest {
namespace {

using namespace engine;

// Writes real PNG and text files, then checks which copy the lookups pick and how the resulting
// nodes are sized and placed. Two directories take part: m_strResources is the resource root, and
// m_strDir, which contains it, is the writable one. Pictures are sought in the resources first and
// in the writable directory after that, while LoadUpdateFile goes the other way round. The frame
// and texture caches outlast a test, so TearDown empties them.
class PicturesTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // The resource root is a directory of its own, apart from the writable one.
        m_strResources = m_strDir + "resources/";
        fs::create_directories(m_strResources);
        // Comes after the base set-up, so that this root is the one in force during the test.
        FileUtils::instance().setResourceRoot(m_strResources);
    }
    void TearDown() override {
        // An entry left under a name such as icon.png could answer a later test's lookup in place
        // of its own file. Frames are built from textures, so they go first.
        SpriteFrameCache::instance().removeAll();
        TextureCache::instance().removeAll();
        CoreTest::TearDown();
    }

    // Saves a plain opaque picture. Its size is what tells copies apart, so tests give each copy
    // its own. A failed ASSERT leaves only this helper, not the calling test.
    static void WritePng(const std::string& strPath, int nWidth, int nHeight) {
        SDL_Surface* pSurface = SDL_CreateRGBSurfaceWithFormat(0, nWidth, nHeight, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(pSurface, nullptr);
        SDL_FillRect(pSurface, nullptr, SDL_MapRGBA(pSurface->format, 200, 10, 10, 255));
        // EXPECT rather than ASSERT, so the surface is still freed when saving fails.
        EXPECT_EQ(IMG_SavePNG(pSurface, strPath.c_str()), 0);
        SDL_FreeSurface(pSurface);
    }

    // Ends in a slash, so file names are appended directly.
    std::string m_strResources;
};

TEST_F(PicturesTest, APictureOnlyInTheWritableDirectoryIsFound) {
    WritePng(m_strDir + "avatar.png", 12, 8);
    // Shows that the resource lookup alone misses the file, so the sprite below can only come from
    // the fallback.
    ASSERT_FALSE(FileUtils::instance().isFileExist("avatar.png"));
    Sprite* pSprite = CreateSpriteA("avatar.png");
    ASSERT_NE(pSprite, nullptr);
    EXPECT_EQ(pSprite->contentSize(), Size(12, 8));
}

TEST_F(PicturesTest, TheLookupOrderIsFramesThenResourcesThenTheWritableDirectory) {
    WritePng(m_strResources + "icon.png", 4, 4);
    WritePng(m_strDir + "icon.png", 6, 6);
    EXPECT_EQ(CreateSpriteA("icon.png")->contentSize(), Size(4, 4));

    WritePng(m_strResources + "sheet.png", 20, 10);
    Texture* pSheet = TextureCache::instance().addImage("sheet.png");
    ASSERT_NE(pSheet, nullptr);
    // The frame is a 5x3 cut of the sheet under the name of the existing file. The three sizes
    // reveal the source: 5x3 is the frame, 4x4 the resource, 6x6 the writable copy.
    SpriteFrameCache::instance().addSpriteFrame(SpriteFrame::create(pSheet, Rect(Vec2(0, 0), Size(5, 3))),
                                                "icon.png");
    Sprite* pFramed = CreateSpriteA("icon.png");
    ASSERT_NE(pFramed, nullptr);
    EXPECT_EQ(pFramed->contentSize(), Size(5, 3));
}

TEST_F(PicturesTest, AMissingPictureGivesNone) {
    EXPECT_EQ(CreateSpriteA("missing.png"), nullptr);
    EXPECT_EQ(CreateSpriteA(""), nullptr);
    EXPECT_EQ(CreateSpriteA(nullptr), nullptr);
    // The file is found but cannot be decoded, which must also give null and not an empty sprite.
    WriteText(m_strDir + "broken.png", "not a picture");
    EXPECT_EQ(CreateSpriteA("broken.png"), nullptr);
    EXPECT_EQ(Create9Box("missing.png", 10, 10), nullptr);
}

TEST_F(PicturesTest, Create9BoxHasThePreferredSizeAndIsAnchoredAtItsCentre) {
    WritePng(m_strDir + "panel.png", 30, 30);  // the writable directory counts here too
    Scale9Sprite* pBox = Create9Box("panel.png", 200, 120);
    ASSERT_NE(pBox, nullptr);
    EXPECT_EQ(pBox->preferredSize(), Size(200, 120));
    EXPECT_EQ(pBox->anchorPoint(), Vec2(0.5f, 0.5f));
    // Only the preferred size is stretched; the frame keeps the 30x30 of the picture.
    EXPECT_EQ(pBox->spriteFrame()->size(), Size(30, 30));
}

TEST_F(PicturesTest, AddIconCentresTheChildOnItsParent) {
    Node* pParent = Node::create();
    pParent->setContentSize(Size(100, 40));
    Node* pChild = Node::create();
    // The third argument is the z order and the fourth the tag. The parent is returned, not the
    // child.
    EXPECT_EQ(AddIcon(pParent, pChild, 3, 77), pParent);
    EXPECT_EQ(pChild->parent(), pParent);
    // Half of the parent's 100x40.
    EXPECT_EQ(pChild->position(), Vec2(50, 20));
    EXPECT_EQ(pChild->zOrder(), 3);
    EXPECT_EQ(pParent->getChildByTag(77), pChild);

    // A null child adds nothing, and the parent still comes back.
    EXPECT_EQ(AddIcon(pParent, nullptr, 1, 1), pParent);
    EXPECT_EQ(pParent->childCount(), 1u);
}

TEST_F(PicturesTest, LongTextStacksOneLabelPerNonEmptyLineWithTheFirstAtTheTop) {
    // Only real line feeds split the text into labels. The empty line is dropped, and the two
    // characters "/n" become a break inside the second label.
    Node* pText = LongText("first line\n\nsecond/nwith a break", "", 30, 400);
    ASSERT_NE(pText, nullptr);
    ASSERT_EQ(pText->childCount(), 2u);
    auto* pFirst = dynamic_cast<Label*>(pText->getChildByTag(0));
    // Tags number the labels made, not the source lines, so the third source line has tag 1.
    auto* pSecond = dynamic_cast<Label*>(pText->getChildByTag(1));
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pSecond, nullptr);
    EXPECT_EQ(pFirst->string(), "first line");
    EXPECT_EQ(pSecond->string(), "second\nwith a break");
    EXPECT_EQ(pFirst->anchorPoint(), Vec2(0, 1));
    EXPECT_EQ(pFirst->dimensions(), Size(400, 0));

    // Label heights are cut to whole units before they are added up, so the expected values must
    // be cut the same way.
    const float fFirst = std::trunc(pFirst->contentSize().height);
    const float fSecond = std::trunc(pSecond->contentSize().height);
    ASSERT_GT(fFirst, 0);
    EXPECT_GT(fSecond, fFirst);  // two lines are taller than one
    EXPECT_EQ(pText->contentSize(), Size(400, fFirst + fSecond));
    // Labels hang from their top edge. With heights of 30 and 60 the node is 90 high, the first
    // label sits at 90 and the second at 60.
    EXPECT_EQ(pFirst->position(), Vec2(0, fFirst + fSecond));  // its top is the node's top
    EXPECT_EQ(pSecond->position(), Vec2(0, fSecond));
}

TEST_F(PicturesTest, LoadUpdateFilePrefersTheUpdatedCopy) {
    WriteText(m_strResources + "notice.txt", "shipped");
    // Starts at a wrong value, so the check below proves that the call sets the size.
    size_t nSize = 99;
    std::unique_ptr<unsigned char[]> pShipped = LoadUpdateFile("notice.txt", nSize);
    ASSERT_NE(pShipped, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pShipped.get()), nSize), "shipped");

    WriteText(m_strDir + "notice.txt", "updated text");
    std::unique_ptr<unsigned char[]> pUpdated = LoadUpdateFile("notice.txt", nSize);
    ASSERT_NE(pUpdated, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pUpdated.get()), nSize), "updated text");

    EXPECT_EQ(LoadUpdateFile("absent.txt", nSize), nullptr);
    // nSize still held the 12 bytes of the updated text, so a failed load has to reset it.
    EXPECT_EQ(nSize, 0u);
}

}  // namespace
}  // namespace coretest
