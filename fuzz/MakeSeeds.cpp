// Writes every fuzz target's seed corpus with the project's own writers (the
// JSON helper, the beacon list writer, Base64, the ZIP writer, the UTF-16
// conversion, zlib's gzip), so the fuzzers start from inputs shaped like the
// real ones:   fuzz_make_seeds DIR   makes DIR/<target>/<n>.
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ZipWriter.h"
#include "bridge/BeaconTable.h"
#include "bridge/JniHelper.h"
#include "core/JsonUtil.h"
#include "core/Utils.h"

namespace fs = std::filesystem;

namespace {

// Set once by main from its argument, before the first call to Seed or ZipArchive, which both
// build their paths from it.
std::string g_strRoot;

// Input number i goes to the file named i, so three inputs become 0, 1 and 2. A second run
// overwrites those names but does not remove higher numbers left by a longer list. Binary mode
// keeps line ends and zero bytes as they are in the string.
void Seed(const std::string& strTarget, const std::vector<std::string>& vecInputs) {
    const fs::path dir = fs::path(g_strRoot) / strTarget;
    fs::create_directories(dir);
    for (size_t i = 0; i < vecInputs.size(); ++i)
        std::ofstream(dir / std::to_string(i), std::ios::binary) << vecInputs[i];
}

// Goes through the parser and back, so a literal typed below ends up in the same compact form as
// the replies built value by value. The text passed in has to be valid JSON, since the parse
// result is not looked at.
std::string Compact(const char* pszText) {
    Json::Value value;
    JsonUtil::ParseText(pszText, value);
    return JsonUtil::WriteCompact(value);
}

// Ids 101 to 103 and the genders "1", "2", "1" are written as strings, while is_disable is a
// number and is 1 for the third tourist only.
std::string TouristReply() {
    Json::Value reply(Json::objectValue);
    reply["success"] = true;
    for (int i = 0; i < 3; ++i) {
        Json::Value tourist(Json::objectValue);
        tourist["user_id"] = std::to_string(101 + i);
        tourist["name"] = i == 0 ? "陳美玲" : "Ann Lee";
        tourist["desc"] = "";
        tourist["gender"] = std::to_string(1 + i % 2);
        tourist["is_disable"] = i == 2 ? 1 : 0;
        reply["tourists"].append(tourist);
    }
    return JsonUtil::WriteCompact(reply);
}

// Students 101 and 102 share uuid and major and differ in the minor, 1 and 2. Tourist 103 of
// TouristReply has no entry here.
std::string StudentList() {
    Json::Value list(Json::arrayValue);
    for (int i = 0; i < 2; ++i) {
        Json::Value student(Json::objectValue);
        student["id"] = std::to_string(101 + i);
        student["uuid"] = "fda50693-a4e2-4fb1-afcf-c6eb07647825";
        student["major"] = "10001";
        student["minor"] = std::to_string(1 + i);
        list.append(student);
    }
    return JsonUtil::WriteCompact(list);
}

// The first id is student 101's uuid, major and minor joined with colons, and the second belongs
// to no student. The list holds the addresses of the two strings, so they must be named locals
// that live until the writer returns.
std::string Detections() {
    const std::string strFirst = "fda50693-a4e2-4fb1-afcf-c6eb07647825:10001:1";
    const std::string strSecond = "beacon-a";
    return WriteBeaconList({{&strFirst, -61, 1}, {&strSecond, -80, 2}});
}

std::string Gzip(const std::string& strText) {
    z_stream stream{};
    // Window bits of 31 are 15 for the largest window plus 16, which makes zlib write a gzip
    // header and trailer instead of its own.
    if (deflateInit2(&stream, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::string();
    // compressBound reckons with the shorter zlib wrapper, so the extra 32 bytes leave room for
    // the gzip one. That lets a single deflate call with Z_FINISH complete the stream.
    std::string strOut(compressBound(strText.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(strText.data()));
    stream.avail_in = static_cast<uInt>(strText.size());
    stream.next_out = reinterpret_cast<Bytef*>(&strOut[0]);
    stream.avail_out = static_cast<uInt>(strOut.size());
    deflate(&stream, Z_FINISH);
    strOut.resize(stream.total_out);
    deflateEnd(&stream);
    return strOut;
}

// Writes the low byte of each unit first, whatever the machine's own byte order. U+1F600 becomes
// the units D83D DE00 and so the bytes 3D D8 00 DE.
std::string Utf16Bytes(const std::string& strUtf8) {
    std::string strBytes;
    for (char16_t unit : JniHelper::Utf8ToUtf16(strUtf8)) {
        strBytes += static_cast<char>(unit & 0xFF);
        strBytes += static_cast<char>(unit >> 8);
    }
    return strBytes;
}

// The writer takes a path, so the archive goes through a temporary file under the root, which is
// read back and removed. The entry names are those the zip target asks for, except "missing",
// which is left out. When the writer returns a non-empty string, the seed is empty.
std::string ZipArchive(const std::string& strPassword) {
    const std::string strPath = g_strRoot + "/.archive.zip";
    const tools::Bytes text = {'h', 'e', 'l', 'l', 'o', '\n'};
    const tools::Bytes picture(300, 0x89);
    if (!tools::writeZipArchive(strPath, {{"a.txt", text}, {"pics/b.png", picture}, {"empty", {}}}, strPassword)
             .empty())
        return std::string();
    std::ifstream file(strPath, std::ios::binary);
    std::string strBytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    fs::remove(strPath);
    // The target reads a length byte and that many bytes of password first.
    return std::string(1, static_cast<char>(strPassword.size())) + strPassword + strBytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    g_strRoot = argv[1];
    // Has to exist before ZipArchive runs, which writes its temporary file directly into it.
    fs::create_directories(g_strRoot);

    const std::string strTourists = TouristReply();
    Seed("json", {strTourists, StudentList(), Detections(), Compact(R"({"code":0,"uin":7,"name":"陳美玲"})"),
                  Compact(R"({"success":false,"error":"no","n":-1.5e300,"deep":[[[{"a":null}]]]})")});
    // The first table holds two of the keys the target looks up, and the second has the key "a"
    // with nothing after the equals sign. The third starts with a UTF-8 byte order mark and ends
    // its line with \r\n.
    Seed("string_table", {"; comment\nlogin_title=\"Log in\"\ndownload_desc2=\"%d of %d\"\n",
                          "greeting=\"Hello/nWorld\"\ntwice=a/n\\nb\n;commented=out\na=\n",
                          "\xEF\xBB\xBFkey=\"\xE7\x99\xBB\xE5\x85\xA5\"\r\n"});
    // The length of 3 is given because the text starts with a zero byte, where a plain literal
    // would end.
    Seed("base64", {base64_encode(strTourists), base64_encode(std::string("\x00\xFF\x10", 3)), base64_encode("qor")});
    // The target takes the length byte modulo 16, so a seed password must stay below 16
    // characters; the second one has 12.
    Seed("zip_entry", {ZipArchive(""), ZipArchive("qtseed-pass1")});
    Seed("beacon_report", {Compact(R"({"uuid":"fda50693-a4e2-4fb1-afcf-c6eb07647825:10001:1","rssi":-61,"dist":1})"),
                           Compact(R"({"uuid":"BEACON-A","rssi":-99,"dist":3})")});
    Seed("beacon_summary", {Detections(), Compact(R"({"count":0})")});
    // The last input is the single unit D800, low byte first: a high surrogate without its
    // partner.
    Seed("jni_text", {Utf16Bytes("陳美玲 Chen Mei-ling"), Utf16Bytes("\xF0\x9F\x98\x80 emoji"), std::string("\x00\xD8", 2)});
    // The leading byte, 0, 1 or 2, stands where fuzzsupport::Selector takes its case.
    Seed("rollcall_replies", {std::string(1, '\0') + strTourists, std::string(1, '\1') + StudentList(),
                              std::string(1, '\2') + Detections()});
    // The same tourist reply is given gzipped and plain, both behind byte 0.
    Seed("reply_judging",
         {std::string(1, '\0') + Gzip(strTourists), std::string(1, '\4') + "<html><body>Not Found</body></html>",
          std::string(1, '\6') + "<?xml version=\"1.0\"?><Error><Code>BlobNotFound</Code></Error>",
          std::string(1, '\0') + strTourists});
    // The first reply agrees with the roll call waiting in FuzzServerCopy.cpp: 09:05 at the Zoo
    // gate, 101 and 102 present, 103 absent. The second has a full date with seconds and no
    // student lists, and the third is an empty list.
    Seed("server_copy",
         {Compact(R"([{"checkin_info":{"checkin_id":"1","checkin_handler":"陳美玲","checkin_time":"09:05",)"
                  R"("checkin_result":"2/3","location":"Zoo gate"},"student_info":{"attend":[{"student_id":"101",)"
                  R"("student_name":"A","gender":"1"},{"student_id":"102","student_name":"B","gender":"2"}],)"
                  R"("notattend":[{"student_id":"103","student_name":"C","gender":"1"}]}}])"),
          Compact(R"([{"checkin_info":{"checkin_time":"2016-05-04 09:05:59","location":"Zoo gate"}}])"), "[]"});
    return 0;
}
