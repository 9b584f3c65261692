// Two editors on one directory: a save over a file this editor did not read
// or write, or over its own file that another has changed since, asks first.
#include <gtest/gtest.h>

#include <functional>

#include "cmf/cmf_file.h"
#include "files/song_file.h"
#include "files_fixture.h"
#include "screen/keyboard_mouse.h"

namespace {

const std::string kChanged = "File Changed On Disk! Overwrite (Y/N) ";
const std::string kExists = "File Exists! Overwrite (Y/N) ";

std::string SongOf(const std::string& codes) {
    std::string measure = codes;
    measure.resize(kMeasureTextLength, ' ');
    std::string out = "1\r\n1\r\n1\r\n4\r\n1\r\n120\r\n120\r\n0\r\n100\r\n";
    for (int v = 1; v <= kVoices; ++v) out += " 1 \r\n";
    for (int k = 0; k < 14; ++k) out += "0\r\n";
    return out + " 4 \r\n" + measure + "\r\n";
}

// A CMF file whose byte 40 tells versions apart.
std::string CmfOf(char mark) {
    std::string bytes = std::string("CTMF\x01\x01", 6) + std::string(58, '\0');
    bytes[40] = mark;
    return bytes;
}

// One of the two saves, with what it writes and how a song's version shows.
struct SaveKind {
    const char* name;
    const char* file;  // in the current directory
    std::function<void(Program&)> load;
    std::function<void(Program&, char)> change;  // the song (or image) as version v, an octave digit
    std::function<void(Program&)> save;
    std::function<std::string(char)> bytes;  // the file of version v
};

const SaveKind kKinds[] = {
    {"SongFile", "SONG.SVT", [](Program& p) { LoadNamedSongFile(p, "SONG.SVT"); },
     [](Program& p, char v) {
         p.song.MeasureNotes[1][1] = std::string(" ") + v + "49" + std::string(kMeasureTextLength - 4, ' ');
         p.SongSaved = false;
     },
     [](Program& p) { SaveSongFile(p); }, [](char v) { return SongOf(std::string(" ") + v + "49"); }},
    {"CmfFile", "SONG.CMF",
     [](Program& p) {
         ASSERT_TRUE(LoadNamedCmfFile(p, "SONG.CMF"));
         p.SongTitle = "SONG.CMF";
     },
     [](Program& p, char v) { p.CmfImage[40] = uint8_t(v); }, [](Program& p) { SaveCmfFile(p); },
     [](char v) { return CmfOf(v); }},
};

struct Editor {
    WatchingHost h;
    Program p{h};
    Editor() { Startup(p); }
};

class TwoEditors : public ::testing::TestWithParam<SaveKind> {
protected:
    TempDir dir;
    Editor first, second;
    const SaveKind& kind = GetParam();

    void SetUp() override {
        WriteText(kind.file, kind.bytes('1'));
        kind.load(first.p);
        kind.load(second.p);
    }
    // Saves version v under the offered name with these answers.
    void Save(Editor& e, char v, const std::vector<std::string>& answers) {
        kind.change(e.p, v);
        e.h.Key(keys::Enter);
        for (const std::string& a : answers) e.h.Type(a);
        kind.save(e.p);
        EXPECT_TRUE(e.h.ScriptEmpty()) << "keys left over";
    }
};

TEST_P(TwoEditors, TheirOwnUnchangedFileIsSavedWithoutAQuestion) {
    Save(first, '2', {});
    Save(first, '3', {});
    EXPECT_EQ(ReadText(kind.file), kind.bytes('3'));
    EXPECT_EQ(first.h.TimesShown(kChanged, 12, 22) + first.h.TimesShown(kExists, 12, 22), 0);
}

TEST_P(TwoEditors, AFileChangedOnDiskAsksAndNGoesBackToTheName) {
    Save(first, '2', {});
    // N: the name dialog again, left with Esc; the first editor's file stays.
    kind.change(second.p, '3');
    second.h.Key(keys::Enter);
    second.h.Type("n");
    second.h.Key(keys::Esc);
    const auto screen = second.p.Video;
    kind.save(second.p);
    EXPECT_TRUE(second.h.ScriptEmpty());
    EXPECT_EQ(second.h.TimesShown(kChanged, 12, 22), 1);
    EXPECT_EQ(second.h.ColourWhenShown(kChanged, 12, 22), 78);
    EXPECT_EQ(second.h.ColourWhenShown(std::string(1, char(0xC9)), 10, 10), 79);
    EXPECT_EQ(second.h.TimesShown("Input SongTitle: ", 12, 28), 2);
    EXPECT_EQ(ReadText(kind.file), kind.bytes('2'));
    EXPECT_EQ(second.p.Video, screen);
}

TEST_P(TwoEditors, YWritesAndTheOtherIsAskedInTurn) {
    Save(first, '2', {});
    Save(second, '3', {"y"});
    EXPECT_EQ(second.h.TimesShown(kChanged, 12, 22), 1);
    EXPECT_EQ(ReadText(kind.file), kind.bytes('3'));
    Save(first, '4', {"y"});
    EXPECT_EQ(first.h.TimesShown(kChanged, 12, 22), 1);
    EXPECT_EQ(ReadText(kind.file), kind.bytes('4'));
    // Each editor's own save is its own again.
    Save(first, '5', {});
    EXPECT_EQ(first.h.TimesShown(kChanged, 12, 22), 1);
}

// Rewritten where it lies (the same inode): its size or time tells.
TEST_P(TwoEditors, AFileRewrittenInPlaceCountsAsChanged) {
    WriteText(kind.file, kind.bytes('6') + "more");
    Save(first, '2', {"y"});
    EXPECT_EQ(first.h.TimesShown(kChanged, 12, 22), 1);
    EXPECT_EQ(ReadText(kind.file), kind.bytes('2'));
}

// A name typed that another song's file has: "File Exists!", and N lets
// another name be typed.
TEST_P(TwoEditors, ANameOfAnotherFileAsksWhetherToOverwriteIt) {
    const std::string extension = std::string(kind.file).substr(4);
    WriteText("OTHER" + extension, "another song's file");
    kind.change(first.p, '2');
    first.h.Key(keys::CtrlY);
    first.h.Type("other");
    first.h.Key(keys::Enter);
    first.h.Type("n");
    first.h.Key(keys::CtrlY);
    first.h.Type("third");
    first.h.Key(keys::Enter);
    kind.save(first.p);
    EXPECT_TRUE(first.h.ScriptEmpty());
    EXPECT_EQ(first.h.TimesShown(kExists, 12, 22), 1);
    EXPECT_EQ(ReadText("OTHER" + extension), "another song's file");
    EXPECT_EQ(ReadText("THIRD" + extension), kind.bytes('2'));
    // Y writes over it.
    kind.change(first.p, '7');
    first.h.Key(keys::CtrlY);
    first.h.Type("other");
    first.h.Key(keys::Enter);
    first.h.Type("y");
    kind.save(first.p);
    EXPECT_EQ(first.h.TimesShown(kExists, 12, 22), 2);
    EXPECT_EQ(ReadText("OTHER" + extension), kind.bytes('7'));
}

INSTANTIATE_TEST_SUITE_P(Saves, TwoEditors, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// A new song is no longer the old one's: saving it over the old file asks.
TEST(OwnFiles, ANewSongAsksBeforeItTakesTheOldOnesFile) {
    TempDir dir;
    Editor e;
    WriteText("SONG.SVT", SongOf(" 449"));
    LoadNamedSongFile(e.p, "SONG.SVT");
    e.h.Type("y");  // the new song's title: SONG again
    e.h.Key(keys::CtrlY);
    e.h.Type("song");
    e.h.Key(keys::Enter);
    CreateSongFile(e.p);
    e.h.Key(keys::Enter);
    e.h.Type("n");
    e.h.Key(keys::Esc);
    SaveSongFile(e.p);
    EXPECT_EQ(e.h.TimesShown(kExists, 12, 22), 1);
    EXPECT_EQ(ReadText("SONG.SVT"), SongOf(" 449"));
}

// A CMF file longer than the image is loaded cut; its save over the file
// would lose the rest, so it asks as for a file not the song's own.
TEST(OwnFiles, ACmfFileLoadedCutIsNotWrittenOverUnasked) {
    TempDir dir;
    Editor e;
    const std::string big = CmfOf('1') + std::string(70000, 'x');
    WriteText("BIG.CMF", big);
    ASSERT_TRUE(LoadNamedCmfFile(e.p, "BIG.CMF"));
    e.p.SongTitle = "BIG.CMF";
    e.h.Key(keys::Enter);
    e.h.Type("n");
    e.h.Key(keys::Esc);
    SaveCmfFile(e.p);
    EXPECT_TRUE(e.h.ScriptEmpty());
    EXPECT_EQ(e.h.TimesShown(kExists, 12, 22), 1);
    EXPECT_EQ(ReadText("BIG.CMF"), big);
    // Y: the image written as asked.
    e.h.Key(keys::Enter);
    e.h.Type("y");
    SaveCmfFile(e.p);
    EXPECT_EQ(e.h.TimesShown(kExists, 12, 22), 2);
    EXPECT_EQ(ReadText("BIG.CMF"), big.substr(0, kCmfImageSize));
}

}  // namespace
