/*
 * Packs a score's text into a zip archive held in memory and unpacks one again, with libzip for
 * the archive and pugixml for the container. Writing builds the archive over a memory source,
 * closes it, and only then copies the finished bytes out of that source. Reading looks up the
 * container first, then the score at the path it gives, both through one size-limited member
 * reader. Failures come back as text, in error when writing and in reason when reading.
 */
#include "formats/mxl_file.h"

#include <cstring>
#include <memory>

#include <pugixml.hpp>
#include <zip.h>

namespace {

// Bounds the unpacked size, since a small archive can expand to far more than its own length.
constexpr zip_uint64_t kLargestScore = 64ull << 20;
constexpr char kMimeType[] = "application/vnd.recordare.musicxml";
constexpr char kScoreName[] = "score.musicxml";
constexpr char kContainer[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<container>\n"
    "  <rootfiles>\n"
    "    <rootfile full-path=\"score.musicxml\" media-type=\"application/vnd.recordare.musicxml+xml\"/>\n"
    "  </rootfiles>\n"
    "</container>\n";

// For archives opened to read: discarding closes them without writing anything back.
struct ArchiveCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

// One member of the archive, whole; false when it is missing, too large or
// cannot be read.
bool ReadMember(zip_t* z, const char* name, std::string& out, std::string& reason) {
    const zip_int64_t index = zip_name_locate(z, name, 0);
    zip_stat_t st;
    if (index < 0 || zip_stat_index(z, zip_uint64_t(index), 0, &st) != 0) {
        reason = std::string("the archive has no ") + name;
        return false;
    }
    // The stated size may be absent or untrue, so this only refuses early; the read loop below
    // counts the real bytes.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > kLargestScore) {
        reason = std::string(name) + " is larger than 64 MB";
        return false;
    }
    zip_file_t* f = zip_fopen_index(z, zip_uint64_t(index), 0);
    if (!f) {
        reason = std::string(name) + " cannot be read (" + zip_strerror(z) + ")";
        return false;
    }
    out.clear();
    char buf[1 << 16];
    zip_int64_t n;
    while ((n = zip_fread(f, buf, sizeof buf)) > 0 && out.size() <= kLargestScore) out.append(buf, size_t(n));
    // n is 0 only at the end of the member: a read error leaves it negative, and passing the limit
    // leaves it positive. The text may overshoot the limit by one buffer before the loop stops.
    const bool ok = n == 0 && out.size() <= kLargestScore;
    if (!ok) reason = std::string(name) + " is damaged";
    zip_fclose(f);
    return ok;
}

bool AddMember(zip_t* z, const char* name, const void* data, size_t size, bool stored) {
    // The source borrows data without copying it (last argument 0), and it is read only in
    // zip_close, so data must live until then.
    zip_source_t* s = zip_source_buffer(z, data, size, 0);
    if (!s) return false;
    const zip_int64_t index = zip_file_add(z, name, s, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // zip_file_add takes the source over only when it succeeds; after a failure it is still
        // ours to free.
        zip_source_free(s);
        return false;
    }
    return zip_set_file_compression(z, zip_uint64_t(index), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) == 0;
}

}  // namespace

std::vector<uint8_t> MxlFileBytes(const std::string& scoreText, std::string& error) {
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &ze);
    if (!memory) {
        error = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return {};
    }
    zip_source_keep(memory);  // the archive's bytes are read from it after closing
    std::vector<uint8_t> out;
    zip_t* z = zip_open_from_source(memory, ZIP_TRUNCATE, &ze);
    if (!z) {
        error = zip_error_strerror(&ze);
        zip_source_free(memory);  // not taken by an archive
    } else if (!AddMember(z, "mimetype", kMimeType, std::strlen(kMimeType), true) ||
               !AddMember(z, "META-INF/container.xml", kContainer, std::strlen(kContainer), false) ||
               !AddMember(z, kScoreName, scoreText.data(), scoreText.size(), false)) {
        error = zip_strerror(z);
        zip_discard(z);
    } else if (zip_close(z) != 0) {
        error = zip_strerror(z);
        // A failed zip_close leaves the archive open, so it still has to be discarded.
        zip_discard(z);
    } else {
        zip_stat_t st;
        if (zip_source_stat(memory, &st) == 0 && zip_source_open(memory) == 0) {
            out.resize(size_t(st.size));
            // A short read empties out, which the check below turns into an error.
            if (zip_source_read(memory, out.data(), st.size) != zip_int64_t(st.size)) out.clear();
            zip_source_close(memory);
        }
        if (out.empty()) error = "the archive could not be read back";
    }
    // Drops the reference zip_source_keep added; the other one went with the archive, or was freed
    // where opening failed.
    zip_source_free(memory);
    zip_error_fini(&ze);
    return out;
}

MxlRead ReadMxlFile(const std::string& bytes) {
    MxlRead read;
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &ze);
    Archive z(source ? zip_open_from_source(source, ZIP_RDONLY, &ze) : nullptr);
    if (!z) {
        // Only a successful open hands the source to the archive.
        if (source) zip_source_free(source);
        zip_error_fini(&ze);
        read.reason = "not a compressed MusicXML file (no zip archive)";
        return read;
    }
    zip_error_fini(&ze);
    std::string container;
    if (!ReadMember(z.get(), "META-INF/container.xml", container, read.reason)) return read;
    pugi::xml_document doc;
    if (!doc.load_buffer(container.data(), container.size())) {
        read.reason = "META-INF/container.xml is no XML";
        return read;
    }
    // The first score it names: a rootfile of MusicXML's media type, or of none.
    std::string path;
    for (pugi::xml_node r : doc.child("container").child("rootfiles").children("rootfile")) {
        // A missing attribute reads as "", so a rootfile without a media type matches too. The
        // first match ends the search even if its full-path is empty, and the file is then
        // refused.
        const std::string type = r.attribute("media-type").value();
        if (type.empty() || type == "application/vnd.recordare.musicxml+xml") {
            path = r.attribute("full-path").value();
            break;
        }
    }
    if (path.empty()) {
        read.reason = "the container names no score";
        return read;
    }
    if (!ReadMember(z.get(), path.c_str(), read.scoreText, read.reason)) return read;
    read.ok = true;
    return read;
}
