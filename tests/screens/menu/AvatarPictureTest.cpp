// The verdict on downloaded bytes, pictures drawn by the stand-in server: a
// claim past the limit is refused from the header (too large), not because
// a decode failed (no picture).
#include <gtest/gtest.h>

#include <string>

#include "net_support/StandInServer.h"
#include "screens/menu/AvatarPicture.h"

namespace {

nettest::StandInServer& Server() { return nettest::StandInServer::Http(); }

// The bytes the server's "picture" fault gives with these settings.
std::string Served(const std::string& strSettings) {
    const std::string strFault = R"({"path":"/avatars/judged.png","mode":"picture",)" + strSettings + "}";
    EXPECT_TRUE(Server().SetFault(strFault)) << strFault;
    std::string strBody;
    EXPECT_EQ(Server().Send("GET", "/avatars/judged.png", "", &strBody), 200);
    return strBody;
}

TEST(AvatarPictureTest, TheVerdictTellsAPictureFromAClaimTooLargeAndFromNoPicture) {
    ASSERT_TRUE(Server().IsRunning()) << Server().GetError();
    ASSERT_TRUE(Server().Reset());
    const std::string strSmall = Served(R"("width":8,"height":8)");
    struct Case {
        const char* pszWhat;
        std::string strBytes;
        int nVerdict;
    } const kCases[] = {
        {"a small picture", strSmall, AVATAR_PICTURE},
        {"4096 on a side", Served(R"("width":4096,"height":2)"), AVATAR_PICTURE},
        {"a claim of 60000 x 60000", Served(R"("width":8,"height":8,"claim_width":60000,"claim_height":60000)"),
         AVATAR_TOO_LARGE},
        {"4097 on a side", Served(R"("width":2,"height":4097)"), AVATAR_TOO_LARGE},
        // A sane claim the image data cannot fill: the header reads, the decode fails.
        {"a claim larger than its data", Served(R"("width":8,"height":8,"claim_width":16,"claim_height":16)"),
         AVATAR_NOT_A_PICTURE},
        {"the header alone", strSmall.substr(0, 33), AVATAR_NOT_A_PICTURE},
        {"JSON", R"({"success":true})", AVATAR_NOT_A_PICTURE},
        {"nothing", "", AVATAR_NOT_A_PICTURE},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszWhat);
        EXPECT_EQ(AvatarPicture::Judge(c.strBytes.data(), c.strBytes.size()), c.nVerdict);
    }
    Server().ClearFaults();
}

}  // namespace
