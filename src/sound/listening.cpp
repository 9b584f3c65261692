#include "sound/listening.h"

#include <algorithm>

#include "cmf/conversion.h"
#include "program.h"
#include "score/song_model.h"
#include "sound/playback.h"
#include "sound/sound_driver.h"

namespace {

// A change is heard from the start of a measure at least this far ahead of
// the tick the driver last told, so that it reaches the card in time (1/8 s
// at the 96 ticks a second of the song's images).
constexpr int64_t kTakeOverMargin = 12;

const char kNothingHeard[] = "All voices are muted";

ImageMusic MusicOf(const Program& p, const Listening& l) {
    ImageMusic music;
    music.measures = l.measures;
    music.loop = l.loop;
    for (int v = 1; v <= kVoices; ++v) music.silent[v] = !VoiceHeard(p, v) || (l.voiceAlone > 0 && v != l.voiceAlone);
    return music;
}

// The measures of music converted from l, from the driver's tick `origin` on.
MusicMap MapOf(const Program& p, const Listening& l, const CmfBuildResult& r, int64_t origin) {
    MusicMap map = MapOf(MeasureStarts(p.song, l.measures));
    map.origin = origin;
    if (l.loop.empty()) return map;
    for (const MeasureStart& s : MeasureStarts(p.song, l.loop)) map.measures.push_back({s.tick + r.loopTick, s.measure});
    map.loopTick = r.loopTick;
    map.loopTicks = r.loopTicks;
    return map;
}

bool Loops(const MusicMap& m) { return m.loopPlace < m.measures.size() && m.loopTicks > 0; }

// A place of the map, in a pass of its loop (0 for the places before it).
struct Place {
    size_t index = 0;
    int64_t pass = 0;
};

int64_t StartOf(const MusicMap& m, const Place& at) {
    return m.origin + m.measures[at.index].tick + at.pass * m.loopTicks;
}

bool HasNext(const MusicMap& m, const Place& at) { return at.index + 1 < m.measures.size() || Loops(m); }

Place Next(const MusicMap& m, const Place& at) {
    if (at.index + 1 < m.measures.size()) return {at.index + 1, at.pass};
    return {m.loopPlace, at.pass + 1};
}

// The place heard at a tick: the last one begun; false before the first.
bool PlaceAt(const MusicMap& m, int64_t tick, Place& at) {
    if (m.measures.empty() || tick < StartOf(m, {})) return false;
    const int64_t after = tick - m.origin - m.loopTick;
    at = {};
    if (Loops(m) && after >= m.loopTicks) at = {m.loopPlace, after / m.loopTicks};
    while (HasNext(m, at) && Next(m, at).pass == at.pass && StartOf(m, Next(m, at)) <= tick) at = Next(m, at);
    return true;
}

// The music of the map from a place on: the rest of the measures before the
// loop or of the loop's pass, then the loop.
Listening FromPlace(const Program& p, const MusicMap& m, size_t index, int voiceAlone) {
    Listening l;
    l.voiceAlone = voiceAlone;
    const bool looped = m.loopPlace < m.measures.size();
    const size_t end = index < m.loopPlace ? m.loopPlace : m.measures.size();
    // Measures the song no longer has are left out.
    auto keep = [&](std::vector<int>& to, size_t i) {
        if (m.measures[i].measure <= p.song.MeasureCount) to.push_back(m.measures[i].measure);
    };
    if (!(looped && index == m.loopPlace))
        for (size_t i = index; i < end; ++i) keep(l.measures, i);
    if (looped)
        for (size_t i = m.loopPlace; i < m.measures.size(); ++i) keep(l.loop, i);
    return l;
}

}  // namespace

bool EveryVoiceHeard(const Program& p) {
    return std::none_of(std::begin(p.VoiceMuted), std::end(p.VoiceMuted), [](bool muted) { return muted; });
}

bool NothingHeard(const Program& p, int voiceAlone) {
    for (int v = 1; v <= std::clamp(p.song.VoicesUsed, 1, kVoices); ++v)
        if (VoiceHeard(p, v) && (voiceAlone == 0 || v == voiceAlone)) return false;
    return true;
}

std::string ListeningText(const Program& p) {
    std::string voices;
    int muted = 0;
    for (int v = 1; v <= kVoices; ++v)
        if (!VoiceHeard(p, v)) voices += " " + std::to_string(v), ++muted;
    if (muted == 0) return "";
    if (muted == kVoices) return "All voices muted";
    if (int solo = SoloVoice(p)) return "Solo voice " + std::to_string(solo);
    return (muted == 1 ? "Muted voice" : "Muted voices") + voices;
}

void HearEveryVoice(Program& p) { std::fill(std::begin(p.VoiceMuted), std::end(p.VoiceMuted), false); }

void ToggleMute(Program& p) { p.VoiceMuted[p.CurrentVoice] = !p.VoiceMuted[p.CurrentVoice]; }

void ToggleSolo(Program& p) {
    const int voice = p.CurrentVoice;
    const bool alone = SoloVoice(p) == voice;
    for (int v = 1; v <= kVoices; ++v) p.VoiceMuted[v] = !alone && v != voice;
}

void ListeningChanged(Program& p) {
    ListenAgain(p);
    if (p.Music.on && p.Music.fromSong && NothingHeard(p, p.Music.voiceAlone)) ShowNotice(p, kNothingHeard);
}

MusicMap MapOf(const std::vector<MeasureStart>& measures) {
    MusicMap map;
    map.measures = measures;
    map.loopPlace = measures.size();
    return map;
}

void ShowMusic(Program& p, bool fromSong, const MusicMap& map) {
    p.Music = MusicPlaying{};
    p.Music.on = MusicStatus(p) != 0;
    p.Music.fromSong = fromSong;
    p.Music.map = map;
    p.Music.measureCount = p.song.MeasureCount;
    p.Music.follow = true;
}

bool StartListening(Program& p, const Listening& l) {
    std::vector<uint8_t> image(kCmfImageSize);
    const CmfBuildResult r = BuildCmfImage(p.song, image, MusicOf(p, l));
    if (r.status != CmfBuildStatus::Ok) return false;
    PlayCmfImage(p, image);
    if (!l.loop.empty()) LoopMusic(p, r.loopOffset);
    ShowMusic(p, true, MapOf(p, l, r, 0));
    p.Music.voiceAlone = l.voiceAlone;
    if (!l.loop.empty()) p.Music.loopFirst = l.loop.front(), p.Music.loopLast = l.loop.back();
    if (NothingHeard(p, l.voiceAlone)) ShowNotice(p, kNothingHeard);
    return true;
}

// While a change waits to take over, a newer one takes its place at the same
// tick; otherwise it takes over at the first measure far enough ahead. The
// last measure of music that does not loop has none after it: the change is
// heard from the next play. A long loop whose rest and whole pass together
// do not fit one image takes it over at the start of its next pass.
void ListenAgain(Program& p) {
    MusicPlaying& m = p.Music;
    if (!m.on || !m.fromSong || MusicStatus(p) == 0) return;
    const int64_t tick = MusicTick(p);
    const bool waiting = tick < m.map.origin;
    Place at;
    if (!waiting) {
        if (!PlaceAt(m.map, tick, at)) return;
        do {
            if (!HasNext(m.map, at)) return;
            at = Next(m.map, at);
        } while (StartOf(m.map, at) < tick + kTakeOverMargin);
    }
    Listening l = FromPlace(p, m.map, at.index, m.voiceAlone);
    std::vector<uint8_t> image(kCmfImageSize);
    CmfBuildResult r = BuildCmfImage(p.song, image, MusicOf(p, l));
    if (r.status == CmfBuildStatus::TooLarge && Loops(m.map) && !l.measures.empty()) {
        at = {m.map.loopPlace, at.index < m.map.loopPlace ? 0 : at.pass + 1};
        l = FromPlace(p, m.map, at.index, m.voiceAlone);
        r = BuildCmfImage(p.song, image, MusicOf(p, l));
    }
    if (r.status != CmfBuildStatus::Ok || (l.measures.empty() && l.loop.empty())) return;
    const int64_t from = StartOf(m.map, at);
    FollowMusic(p, image, from, l.loop.empty() ? 0 : r.loopOffset);
    if (!waiting) m.earlier = m.map;
    m.map = MapOf(p, l, r, from);
}

int MeasureHeard(const MusicPlaying& m, int64_t tick) {
    const MusicMap& map = tick < m.map.origin ? m.earlier : m.map;
    Place at;
    return PlaceAt(map, tick, at) ? map.measures[at.index].measure : 0;
}
