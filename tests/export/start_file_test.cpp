// A file named at start, loaded over the script host: where its directory
// goes, and a song brought back unsaved that is not given up unasked.
#include <gtest/gtest.h>

#include "export_fixture.h"
#include "host/script/script_host.h"
#include "program.h"
#include "files/song_file.h"
#include "shell/startup.h"

namespace {

using namespace exporttest;

struct StartFile : ::testing::Test {
    WorkDir dir;
    host::ScriptHost h;
    std::unique_ptr<Program> p = std::make_unique<Program>(h);
    void SetUp() override {
        fs::create_directory(dir.path / "songs");
        WriteBytes(dir / "songs/FOUR.SVT", SongText(FourQuarters()));
        Startup(*p);
    }
};

TEST_F(StartFile, SongComesWithItsDirectory) {
    LoadFileAtStart(*p, dir / "songs/FOUR.SVT");
    EXPECT_EQ(p->SongTitle, "FOUR.SVT");
    EXPECT_EQ(p->SongPath, dir / "songs/");
    EXPECT_EQ(p->CmfPath, "*.CMF");
    EXPECT_EQ(p->song.MeasureCount, 1);
    EXPECT_TRUE(p->SongSaved);
}

TEST_F(StartFile, CmfFileComesWithItsDirectory) {
    ASSERT_EQ(RunStavit({"-o", "songs/FOUR.CMF", "songs/FOUR.SVT"}, dir.path.string()).status, 0);
    LoadFileAtStart(*p, dir / "songs/FOUR.CMF");
    EXPECT_EQ(p->SongTitle, "FOUR.CMF");
    EXPECT_EQ(p->CmfPath, dir / "songs/");
    EXPECT_EQ(p->SongPath, "*.SVT");
    EXPECT_EQ(std::string(p->CmfImage.begin(), p->CmfImage.begin() + 4), "CTMF");
    EXPECT_EQ(p->song.MeasureCount, 0);  // the song is not touched
}

// An unsaved song (one brought back at start) stays unless the user gives it up.
TEST_F(StartFile, UnsavedSongIsKeptOnNo) {
    p->song.MeasureCount = 2;
    p->SongSaved = false;
    h.Key("n");
    LoadFileAtStart(*p, dir / "songs/FOUR.SVT");
    EXPECT_EQ(p->song.MeasureCount, 2);
    EXPECT_FALSE(p->SongSaved);
    EXPECT_EQ(p->SongTitle, "UNTITLED.SVT");
}

TEST_F(StartFile, UnsavedSongGivesWayOnYes) {
    p->song.MeasureCount = 2;
    p->SongSaved = false;
    h.Key("y");
    LoadFileAtStart(*p, dir / "songs/FOUR.SVT");
    EXPECT_EQ(p->song.MeasureCount, 1);
    EXPECT_TRUE(p->SongSaved);
    EXPECT_EQ(p->SongTitle, "FOUR.SVT");
}

}  // namespace

namespace {

// A name the shell gave in UTF-8 is shown in the program's code page and
// still reaches its file, and a save goes back beside it.
TEST_F(StartFile, NameOutsideAsciiReachesItsFile) {
    fs::create_directory(dir.path / "été");
    WriteBytes(dir / "été/Frère.svt", SongText(FourQuarters()));
    LoadFileAtStart(*p, dir / "été/Frère.svt");
    EXPECT_EQ(p->SongTitle, "Fr\x8Are.svt");  // è in code page 437
    EXPECT_EQ(p->song.MeasureCount, 1);
    p->song.Tempo = 150;
    p->song.DurationScale = 90;
    h.Key("\r");  // the save dialog offers the name as it stands
    SaveSongFile(*p);
    // FR\x8ARE.SVT is the file itself, its name ignoring case: written over, no other.
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir.path / "été")) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Frère.svt"});
    FileSong saved = FourQuarters();
    saved.tempo = 150;
    saved.scale = 90;
    EXPECT_EQ(ReadBytes(dir / "été/Frère.svt"), SongText(saved));
}

}  // namespace
