#include "cmf/cmf_file.h"

#include <gtest/gtest.h>

#include "cmf/conversion.h"
#include "cmf_fixture.h"
#include "screen/keyboard_mouse.h"
#include "score/staff_display.h"
#include "screen/screen_primitives.h"

using namespace cmftest;

namespace {

struct CmfFiles : SongFixture {
    TempDir dir;
    CmfFiles() { p.CmfPath = dir.Location(); }
    void OneVoiceSong() {
        SetMeasure(1, 1, {" 449", " 451", " 453", " 454"});
        ConvertSong(p);
        ASSERT_EQ(p.CmfLength, 114);
    }
    // The title dialog: clear the offered name, type one, Enter.
    void Title(const std::string& name) {
        h.Key(keys::CtrlY);
        h.Type(name);
        h.Key(keys::Enter);
    }
};

TEST_F(CmfFiles, ConvertedSongIsSavedAndReadBack) {
    OneVoiceSong();
    const auto image = p.CmfImage;
    ShowInfoLine(p);
    auto screen = p.Video;
    p.CurrentMeasure = 2;
    h.Key(keys::Enter);  // the offered name, UNTITLED
    SaveCmfFile(p);
    EXPECT_EQ(p.CurrentMeasure, 2);
    ASSERT_TRUE(dir.Exists("UNTITLED.CMF"));
    auto file = dir.Read("UNTITLED.CMF");
    ASSERT_EQ(file.size(), 114u);
    EXPECT_EQ(file[112], 0xFF);
    EXPECT_EQ(file[113], 0x2F);
    EXPECT_EQ(p.SongTitle, "UNTITLED.CMF");
    // Everything comes back but the information line, which names the new file.
    EXPECT_EQ(ScreenText(p, 2, 35, 19), "Title: UNTITLED.CMF");
    for (int cell = 0; cell < 2000; ++cell) {
        const bool titleField = cell >= 80 + 41 && cell < 80 + 53;
        if (!titleField) {
            EXPECT_EQ(p.Video[cell], screen[cell]) << "cell " << cell;
        }
    }
    screen = p.Video;

    RecreateCmfImage(p);
    p.SongTitle = "OTHER.SVT";
    h.Key(keys::Enter);  // the picker's only file
    LoadCmfFile(p);
    EXPECT_EQ(p.CmfImage, image);
    EXPECT_EQ(p.SongTitle, "UNTITLED.CMF");
    EXPECT_EQ(p.Video, screen);
}

TEST_F(CmfFiles, OddLengthIsWrittenAsWholeWords) {
    OneVoiceSong();
    p.CmfLength = 115;
    Title("odd");
    SaveCmfFile(p);
    auto file = dir.Read("ODD.CMF");
    ASSERT_EQ(file.size(), 116u);
    EXPECT_EQ(file[115], 0);
    EXPECT_EQ(file[113], 0x2F);
}

TEST_F(CmfFiles, NamesFollowTheFileNameRule) {
    struct {
        const char* typed;
        const char* file;
    } cases[] = {{"x", "X.CMF"}, {"tune.mid", "TUNE.MID"}, {"longername", "LONGERNAME.CMF"},
                 {"seventeenletters!", "SEVENTEENLETTERS.CMF"}};
    OneVoiceSong();
    for (const auto& c : cases) {
        Title(c.typed);
        if (std::string(c.typed) == "seventeenletters!") {
            // Seventeen without a full stop are refused and asked again.
            Title("seventeenletters");
        }
        SaveCmfFile(p);
        EXPECT_TRUE(dir.Exists(c.file)) << c.typed;
        EXPECT_EQ(p.SongTitle, c.file);
    }
}

TEST_F(CmfFiles, TitleOfferedWithoutItsExtension) {
    OneVoiceSong();
    p.SongTitle = "song.svt";
    h.Key(keys::Esc);
    EXPECT_NO_THROW(SaveCmfFile(p));
    EXPECT_EQ(p.SongTitle, "song.svt");
    EXPECT_TRUE(h.Showed("SONG     ", 12, 45, 95));
    EXPECT_FALSE(dir.Exists("SONG.CMF"));
}

TEST_F(CmfFiles, NothingConvertedIsSaidAndNothingWritten) {
    auto screen = p.Video;
    h.Key(keys::Enter);
    SaveCmfFile(p);
    EXPECT_TRUE(h.Showed("Stavit File not Converted", 13, 28, 15));
    EXPECT_FALSE(dir.Exists("UNTITLED.CMF"));
    EXPECT_EQ(p.Video, screen);
    EXPECT_EQ(p.SongTitle, "UNTITLED.SVT");
}

TEST_F(CmfFiles, WriteFailureShowsTheErrorBoxAndKeepsTheTitle) {
    OneVoiceSong();
    p.CmfPath = dir.Location() + "missing/";
    h.Key(keys::Enter);
    h.Key("x");  // dismisses the box
    SaveCmfFile(p);
    EXPECT_TRUE(h.Showed("ERROR!   ERROR!", 12, 33, 78) || h.Showed("ERROR!   ERROR!", 12, 33, 79));
    EXPECT_TRUE(h.Showed("Invalid Path Error!", 14, 30, 78));
    EXPECT_EQ(p.SongTitle, "UNTITLED.SVT");
    EXPECT_TRUE(h.ScriptEmpty());
}

std::vector<uint8_t> CmfBytes(int version, size_t size) {
    std::vector<uint8_t> f(size, 0);
    for (size_t i = 0; i < size; ++i) f[i] = uint8_t(i * 7);
    f[0] = 'C', f[1] = 'T', f[2] = 'M', f[3] = 'F';
    f[4] = uint8_t(version & 0xFF);
    f[5] = uint8_t(version >> 8);
    return f;
}

TEST_F(CmfFiles, OldVersionIsRefusedButItsBytesStay) {
    auto file = CmfBytes(0x0100, 300);
    dir.Write("OLD.CMF", file);
    p.SongTitle = "MINE.SVT";
    auto screen = p.Video;
    h.Key(keys::Enter);
    LoadCmfFile(p);
    EXPECT_TRUE(h.Showed("Old version not supported.", 1, 1, 110));
    EXPECT_GE(h.clock, 3.0);
    EXPECT_EQ(std::vector<uint8_t>(p.CmfImage.begin(), p.CmfImage.begin() + 300), file);
    EXPECT_EQ(p.SongTitle, "MINE.SVT");
    EXPECT_EQ(p.Video, screen);
}

TEST_F(CmfFiles, AnyFileWithANewEnoughVersionWordIsAccepted) {
    auto file = CmfBytes(0x0201, 64);
    file[0] = 'x';  // not even a CMF tag
    dir.Write("ODD.CMF", file);
    h.Key(keys::Enter);
    LoadCmfFile(p);
    EXPECT_EQ(p.SongTitle, "ODD.CMF");
    EXPECT_EQ(std::vector<uint8_t>(p.CmfImage.begin(), p.CmfImage.begin() + 64), file);
    EXPECT_EQ(p.CmfImage[64], 0);
}

TEST_F(CmfFiles, FileLargerThanTheImageIsCutThere) {
    auto file = CmfBytes(0x0101, kCmfImageSize + 1000);
    dir.Write("BIG.CMF", file);
    h.Key(keys::Enter);
    LoadCmfFile(p);
    EXPECT_EQ(p.CmfImage.size(), size_t(kCmfImageSize));
    EXPECT_EQ(p.CmfImage, std::vector<uint8_t>(file.begin(), file.begin() + kCmfImageSize));
    EXPECT_EQ(p.SongTitle, "BIG.CMF");
}

TEST_F(CmfFiles, LoadedImageIsSavedWhole) {
    OneVoiceSong();
    auto file = CmfBytes(0x0101, 300);
    dir.Write("LOADED.CMF", file);
    h.Key(keys::Enter);
    LoadCmfFile(p);
    Title("copy");
    SaveCmfFile(p);
    EXPECT_EQ(dir.Read("COPY.CMF"), file);
}

TEST_F(CmfFiles, EscInThePickerKeepsTheImage) {
    OneVoiceSong();
    auto image = p.CmfImage;
    h.Key(keys::Esc);
    LoadCmfFile(p);
    EXPECT_EQ(p.CmfImage, image);
}

}  // namespace
