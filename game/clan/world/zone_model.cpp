/*
 * Turns the bytes of a map file into a table of zones with pixel masks, then answers questions
 * about it: which zone lies at a point, what borders a holding, where a free zone is, what lies
 * between two groups. Loading must come first, since the queries read the one shared table and a
 * zone's number is its position there. The parser checks neighbour numbers and masks, and later
 * code relies on this by indexing without checks. Only ownership goes into a saved game, so the
 * same map has to be loaded before its state is read back.
 */
#include "game/clan/world/zone_model.h"

#include <cmath>
#include <cstring>

#include "game/clan/world/world_content.h"
#include "game/scene/dice/dice.h"
#include "game/scene/save/save_file.h"

namespace wymr {

// Loading replaces the whole table, so a pointer from MapZone or a reference from zoneRuns must
// not be kept across a load.
std::vector<CMapZone> mapZones;
// Empty means that paths are used as given; otherwise this replaces their first four characters.
std::string downloadedDataRoot;

namespace {

// Holds the reason of the last failed load; a successful parse clears it.
std::string g_loadError;

// Real maps are a few hundred kilobytes; a file past this is not one of ours.
constexpr size_t kMaxMapFile = 64u << 20;
// Width, height, left, top, two label offsets, name length, two attribute halves, count.
constexpr size_t kMinZoneRecord = 6 * 2 + 1 + 2 * 2 + 2;

// A cursor over borrowed bytes that must outlive it. A read that finds too few bytes fails without
// moving the cursor, so a value is never half consumed.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t Left() const { return size_ - at_; }
    bool U8(uint8_t& v) {
        if (Left() < 1) return false;
        v = data_[at_++];
        return true;
    }
    bool U16(uint16_t& v) {
        if (Left() < 2) return false;
        // The low byte comes first: bytes 34 12 (hex) give 0x1234.
        v = static_cast<uint16_t>(data_[at_] | data_[at_ + 1] << 8);
        at_ += 2;
        return true;
    }
    const uint8_t* Take(size_t n) {
        if (Left() < n) return nullptr;
        const uint8_t* p = data_ + at_;
        at_ += n;
        return p;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// A zone's name is shown on the map: text of one line. error says what is wrong.
bool NameIsText(const uint8_t* name, size_t length, std::string& error) {
    const std::string text(reinterpret_cast<const char*>(name), length);
    // CheckGameText wants each line closed by a line feed, so one is appended. A line feed inside
    // the name would pass as a line end there, hence the separate search. Its own message is
    // replaced because a line number means nothing for a name.
    if (text.find('\n') != std::string::npos || !CheckGameText(text + '\n', error)) {
        error = "holds a byte that is not text";
        return false;
    }
    return true;
}

// Whether a set bit lies inside the width of some row (bits past it carry no meaning).
bool CoversAPixel(const uint8_t* mask, size_t width, size_t height, size_t stride) {
    for (size_t row = 0; row < height; ++row)
        for (size_t column = 0; column < width; ++column)
            if (mask[row * stride + (column >> 3)] & (0x80 >> (column & 7))) return true;
    return false;
}

// Parses a whole map into out; error names the zone and the fault.
bool ParseZones(const uint8_t* data, size_t size, std::vector<CMapZone>& out, std::string& error) {
    ByteReader r(data, size);
    uint16_t count = 0;
    if (!r.U16(count)) {
        error = "ends before the zone count";
        return false;
    }
    if (count > kMaxZones) {
        error = "holds " + std::to_string(count) + " zones, more than " + std::to_string(kMaxZones);
        return false;
    }
    // Tested before the table is allocated, so a false count cannot claim memory the file does not
    // back. Masks, names and neighbours are left out of the minimum: 10 zones need at least 190
    // bytes here, and the exact checks follow field by field.
    if (r.Left() / kMinZoneRecord < count) {
        error = "too short for " + std::to_string(count) + " zones";
        return false;
    }
    std::vector<CMapZone> zones(count);
    for (int i = 0; i < count; ++i) {
        CMapZone& z = zones[static_cast<size_t>(i)];
        const std::string where = "zone " + std::to_string(i) + ": ";
        auto fail = [&](const std::string& what) {
            error = where + what;
            return false;
        };
        uint16_t width, height, left, top, labelX, labelY, low, high, k;
        uint8_t length;
        if (!r.U16(width)) return fail("ends early in the width");
        if (!r.U16(height)) return fail("ends early in the height");
        if (!r.U16(left)) return fail("ends early in the left edge");
        if (!r.U16(top)) return fail("ends early in the top edge");
        if (!r.U16(labelX)) return fail("ends early in the label x");
        if (!r.U16(labelY)) return fail("ends early in the label y");
        // Computed as long, so a zero width gives left - 1 instead of wrapping round; the zero
        // itself is refused further down.
        const long right = long{left} + width - 1, bottom = long{top} + height - 1;
        if (left > kMaxZones || top > kMaxZones || right > kMaxZones || bottom > kMaxZones ||
            long{left} + labelX > kMaxZones || long{top} + labelY > kMaxZones)
            return fail("rectangle or label past " + std::to_string(kMaxZones));
        // A zone without a pixel can be neither seen nor reached.
        if (width == 0 || height == 0) return fail("no width or height");
        if (!r.U8(length)) return fail("ends early in the name length");
        if (length > kMaxZoneName) return fail("name of " + std::to_string(length) + " bytes, more than 99");
        const uint8_t* name = r.Take(length);
        if (!name) return fail("ends early in the name");
        std::string nameError;
        if (!NameIsText(name, length, nameError)) return fail("name " + nameError);
        if (!r.U16(low)) return fail("ends early in the attributes");
        if (!r.U16(high)) return fail("ends early in the second attribute half");
        if (!r.U16(k)) return fail("ends early in the neighbour count");
        // Checks the whole list at once, which is why the result of each U16 in the loop can be
        // ignored.
        if (r.Left() / 2 < k) return fail("ends early in the neighbours");
        z.neighbours.reserve(k);
        for (int j = 0; j < k; ++j) {
            uint16_t n = 0;
            r.U16(n);
            // Later walks index mapZones with neighbour numbers directly, so one outside the table
            // must be refused here.
            if (n >= count) return fail("neighbour " + std::to_string(n) + " outside the table");
            // A zone listed as its own neighbour is dropped, which keeps a zone out of its own
            // surroundings in clanLandZones.
            if (n != i) z.neighbours.push_back(static_cast<int16_t>(n));
        }
        // Mask rows are padded to whole 16-bit words: width 16 takes 2 bytes, width 17 takes 4.
        const size_t stride = ((size_t{width} + 15) >> 3) & ~size_t{1};
        const size_t maskSize = stride * height;
        if (maskSize > kMaxZoneMask) return fail("mask of " + std::to_string(maskSize) + " bytes, more than 65535");
        const uint8_t* mask = r.Take(maskSize);
        if (!mask) return fail("ends early in the mask");
        // Besides being unreachable, a zone without a pixel would have no runs, and zoneRuns takes
        // an empty list to mean not built yet.
        if (!CoversAPixel(mask, width, height, stride)) return fail("mask covers no pixel");
        z.mask.assign(mask, mask + maskSize);
        z.name.assign(reinterpret_cast<const char*>(name), length);
        z.width = static_cast<int16_t>(width);
        z.height = static_cast<int16_t>(height);
        z.left = static_cast<int16_t>(left);
        z.top = static_cast<int16_t>(top);
        z.right = static_cast<int16_t>(right);
        z.bottom = static_cast<int16_t>(bottom);
        // The file gives the label relative to the zone's corner; from here on it is in map
        // coordinates.
        z.labelX = static_cast<int16_t>(left + labelX);
        z.labelY = static_cast<int16_t>(top + labelY);
        z.stride = static_cast<int16_t>(stride);
        z.attributes = uint32_t{low} | uint32_t{high} << 16;
        z.index = static_cast<int16_t>(i);
    }
    if (r.Left() != 0) {
        error = std::to_string(r.Left()) + " bytes run on past the last zone";
        return false;
    }
    // Handed over only after the last check, so a refused map leaves out untouched.
    out = std::move(zones);
    return true;
}

// A reserved zone counts as taken even while its owner is 0.
bool Free(const CMapZone& z) { return z.owner == 0 && !z.Has(CMapZone::kReserved); }

}  // namespace

// Column and row count from the zone's own top left corner, not the map's. The leftmost pixel is
// the high bit: column 10 is bit 0x20 of the row's second byte.
bool CMapZone::Covers(int column, int row) const {
    if (column < 0 || row < 0 || column >= width || row >= height) return false;
    return mask[static_cast<size_t>(row * stride + (column >> 3))] & (0x80 >> (column & 7));
}

// With a root set, "WyMr/world.txt" becomes the root plus "/world.txt": the slash stays, so the
// root needs none at its end. A path of four characters or fewer gives the root alone.
std::string GameDataPath(const std::string& path, bool localOnly) {
    if (downloadedDataRoot.empty() || localOnly) return path;
    return downloadedDataRoot + (path.size() > 4 ? path.substr(4) : std::string());
}

zu::FILE* openGameDataFile(const char* path, const char* mode) {
    if (downloadedDataRoot.empty()) return zu::fopen(path, mode);
    std::string p = path;
    const size_t scheme = p.find("://");
    if (p.size() >= 3 && scheme != std::string::npos) p = p.substr(scheme + 3);
    return zu::fopen(GameDataPath(p, false).c_str(), mode);
}

// The old map is gone even when the new one is refused, leaving zero zones. The name serves only
// the error text.
bool loadMapBytes(const uint8_t* data, size_t size, const char* name) {
    mapZones.clear();
    std::string error;
    if (!ParseZones(data, size, mapZones, error)) {
        g_loadError = std::string(name) + ": " + error;
        return false;
    }
    g_loadError.clear();
    return true;
}

bool loadMap(const char* path) {
    mapZones.clear();
    zu::FILE* f = openGameDataFile(path, "rb");
    if (!f) {
        g_loadError = std::string(path) + ": cannot be opened";
        zu::printf("map: %s\n", g_loadError.c_str());
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t buffer[16384];
    size_t got;
    // Stops at most one buffer past the limit, enough to tell that the file is too large. A count
    // above the buffer's size is taken as a failed read and never copied.
    while (bytes.size() <= kMaxMapFile && (got = zu::fread(buffer, 1, sizeof(buffer), f)) > 0 && got <= sizeof(buffer))
        bytes.insert(bytes.end(), buffer, buffer + got);
    zu::fclose(f);
    if (bytes.size() > kMaxMapFile) {
        g_loadError = std::string(path) + ": larger than " + std::to_string(kMaxMapFile) + " bytes";
    } else if (loadMapBytes(bytes.data(), bytes.size(), path)) {
        return true;
    }
    zu::printf("map: %s\n", g_loadError.c_str());
    return false;
}

const std::string& MapLoadError() { return g_loadError; }

// Gives null for a number outside the table, including the -1 that searches return for nothing
// found.
CMapZone* MapZone(int zone) {
    if (zone < 0 || zone >= static_cast<int>(mapZones.size())) return nullptr;
    return &mapZones[static_cast<size_t>(zone)];
}

int ZoneCount() { return static_cast<int>(mapZones.size()); }

// Takes map coordinates. The rectangle test spares most mask lookups; where masks overlap, the
// zone earlier in the table wins.
int16_t zoneAt(int x, int y) {
    for (const CMapZone& z : mapZones)
        if (x >= z.left && x <= z.right && y >= z.top && y <= z.bottom && z.Covers(x - z.left, y - z.top))
            return z.index;
    return -1;
}

// An unknown zone and an unowned one both give 0.
int16_t zoneOwner(int zone) {
    const CMapZone* z = MapZone(zone);
    return z ? z->owner : 0;
}

// Zones of the input can appear in the result when they border each other; numbers outside the
// table are skipped.
CShortList neighbourZones(const CShortList& zones) {
    CShortList out;
    for (int16_t zone : zones.Items())
        if (const CMapZone* z = MapZone(zone))
            for (int16_t n : z->neighbours) out.Add(n);
    out.SortUnique();
    return out;
}

// Collects the start's neighbours and, through those of the same owner, their neighbours held by
// others. If 5 and its neighbour 6 are clan 3's and 6 borders 8 (free) and 9 (clan 3), then 8 is
// added but 9 is not, so the search reaches two steps at most. The start itself is never included,
// and an unowned start yields just its direct neighbours.
CShortList clanLandZones(int zone) {
    CShortList land;
    const CMapZone* start = MapZone(zone);
    if (!start) return land;
    for (int16_t n : start->neighbours) land.Add(n);
    const int16_t h = start->owner;
    if (h == 0) return land;
    // The walk also visits what it inserts; those are never h's, so it passes over them.
    std::vector<int16_t> work = land.Items();
    for (size_t k = 0; k < work.size(); ++k) {
        const CMapZone& e = mapZones[static_cast<size_t>(work[k])];
        if (e.owner != h) continue;
        size_t behind = k + 1;
        for (int16_t n : e.neighbours) {
            if (mapZones[static_cast<size_t>(n)].owner == h) continue;
            bool present = false;
            for (int16_t w : work) present = present || w == n;
            // Inserting can move the elements of work, so the loop goes by index; e refers to
            // mapZones and stays valid.
            if (!present) work.insert(work.begin() + static_cast<std::ptrdiff_t>(behind++), n);
        }
    }
    CShortList out;
    for (int16_t w : work) out.Add(w);
    out.SortUnique();
    return out;
}

bool hasFreeNeighbour(int zone) {
    const CShortList land = clanLandZones(zone);
    for (int16_t z : land.Items())
        if (Free(mapZones[static_cast<size_t>(z)])) return true;
    return false;
}

// Returns -1 when nothing fits. A negative near draws from the whole map by kind: 2 wants a zone
// with kOtherKind, 1 one without it that also has a free zone around it, other values just one
// without it. With a real near, kind is ignored and the choice comes from the land around that
// zone.
int16_t chooseFreeZone(int near, int kind) {
    const int count = ZoneCount();
    if (count == 0) return -1;
    if (near < 0) {
        for (int tries = 0; tries < 10000; ++tries) {
            // The die counts from 1, zones from 0. The cap on tries ends the search when no zone
            // qualifies.
            const int i = RollDie(count) - 1;
            const CMapZone& z = mapZones[static_cast<size_t>(i)];
            if (!Free(z)) continue;
            const bool other = z.Has(CMapZone::kOtherKind);
            if (kind == 2 ? other : !other && (kind != 1 || hasFreeNeighbour(i))) return static_cast<int16_t>(i);
        }
        // Zone 0 is a real zone, most likely held by someone: handing it out would take it.
        return -1;
    }
    const CMapZone* from = MapZone(near);
    if (!from) return -1;
    CShortList candidates;
    bool named = false;
    const CShortList land = clanLandZones(near);
    for (int16_t zone : land.Items()) {
        const CMapZone& z = mapZones[static_cast<size_t>(zone)];
        if (!Free(z)) continue;
        candidates.Add(zone);
        named = named || z.name == from->name;
    }
    if (candidates.Empty()) return -1;
    if (candidates.Size() == 1) return candidates[0];
    // Once a candidate shares near's name, draws repeat until such a one comes up; named
    // guarantees that one exists, so the loop can end.
    for (;;) {
        const int16_t pick = candidates[RollDie(candidates.Size()) - 1];
        if (!named || mapZones[static_cast<size_t>(pick)].name == from->name) return pick;
    }
}

// Picks one of the matches by die, or -1 without any. Unlike Free, unownedOnly does not exclude
// reserved zones.
int16_t zonesNamed(const std::string& name, bool unownedOnly) {
    CShortList found;
    for (const CMapZone& z : mapZones)
        if (z.name == name && (!unownedOnly || z.owner == 0)) found.Add(z.index);
    if (found.Empty()) return -1;
    return found[RollDie(found.Size()) - 1];
}

// Averages label points, not areas, and drops the fraction: x of 100 and 103 gives 101. Without a
// known zone both results are 0.
void zonesCentre(const CShortList& zones, int16_t& x, int16_t& y) {
    long sx = 0, sy = 0;
    int n = 0;
    for (int16_t zone : zones.Items())
        if (const CMapZone* z = MapZone(zone)) sx += z->labelX, sy += z->labelY, ++n;
    x = static_cast<int16_t>(n ? sx / n : 0);
    y = static_cast<int16_t>(n ? sy / n : 0);
}

// Tells where the point lies as seen from the zone, with y growing downwards. For a label at (100,
// 100) and the point (300, 120), dx is -200 and dy -20; 20 is under half of 200, so the answer is
// plain "east". An offset under half the other is ignored; otherwise a diagonal results.
const char* compassDirection(int zone, int x, int y) {
    const CMapZone* z = MapZone(zone);
    if (!z) return "unknown";
    int dx = static_cast<int16_t>(z->labelX - x), dy = static_cast<int16_t>(z->labelY - y);
    if (std::abs(dx) < (std::abs(dy) >> 1)) dx = 0;
    if (std::abs(dy) < (std::abs(dx) >> 1) || dy == 0) return dx < 0 ? "east" : "west";
    if (dx == 0) return dy > 0 ? "north" : "south";
    if (dx < 0) return dy > 0 ? "northeast" : "southeast";
    return dy > 0 ? "northwest" : "southwest";
}

namespace {

void MeanLabel(const CShortList& zones, double& x, double& y) {
    double sx = 0, sy = 0;
    int n = 0;
    for (int16_t zone : zones.Items())
        if (const CMapZone* z = MapZone(zone)) sx += z->labelX, sy += z->labelY, ++n;
    x = n ? sx / n : 0;
    y = n ? sy / n : 0;
}

// The span from min to max of a and b, widened on both sides to at least 100.
void Widen(double a, double b, double& low, double& high) {
    low = std::fmin(a, b), high = std::fmax(a, b);
    // For 200 and 240 the span of 40 grows by 30 on each side, to 170..270. Without this, groups
    // on nearly the same row or column would leave a box too thin to hold zones beside the line.
    if (high - low < 100) {
        const double grow = (100 - (high - low)) / 2;
        low -= grow, high += grow;
    }
}

}  // namespace

// Finds zones whose label lies in the box around both centres and within 100 pixels of the line
// joining them, nearest to a's centre first. Zones of a and b themselves may be among them.
CShortList zonesBetween(const CShortList& a, const CShortList& b) {
    CShortList out;
    if (a.Empty() || b.Empty()) return out;
    double ax, ay, bx, by, x0, x1, y0, y1;
    MeanLabel(a, ax, ay);
    MeanLabel(b, bx, by);
    Widen(ax, bx, x0, x1);
    Widen(ay, by, y0, y1);
    // The line is written as x = s * y + c. At equal heights no such slope exists, so the x
    // difference stands in: centres 200 apart give a line that drifts one pixel in y per 200 in x,
    // almost level.
    const double s = ay != by ? (ax - bx) / (ay - by) : ax - bx;
    const double c = ax - s * ay, m = -1 / s;
    std::vector<double> dist;
    for (const CMapZone& z : mapZones) {
        const double u = z.labelX, v = z.labelY;
        if (u < x0 || u > x1 || v < y0 || v > y1) continue;
        bool near;
        if (s == 0) {
            // Centres due north or south of each other: the line is x = ax.
            near = std::fabs(u - ax) < 100;
        } else {
            // Meets the line with its perpendicular through the label, whose slope is m; dx and dy
            // are then the offsets to the foot, compared squared against 100 x 100.
            const double yi = (u - m * v - c) / (s - m), dy = yi - v, dx = m * dy;
            near = std::pow(dx, 2) + std::pow(dy, 2) < 10000;
        }
        if (!near) continue;
        out.Add(z.index);
        dist.push_back(std::pow(u - ax, 2) + std::pow(v - ay, 2));
    }
    for (int i = 0; i < out.Size(); ++i)
        for (int j = i + 1; j < out.Size(); ++j)
            if (dist[static_cast<size_t>(j)] < dist[static_cast<size_t>(i)]) {
                std::swap(out[i], out[j]);
                std::swap(dist[static_cast<size_t>(i)], dist[static_cast<size_t>(j)]);
                // The increment makes this i + 1, so the scan restarts for the new zone at i. Both
                // lists must be swapped together, as dist belongs to out by position.
                j = i;
            }
    return out;
}

// Builds the horizontal stretches of covered pixels on first use and keeps them in the zone. Both
// ends are inclusive and in map coordinates: with left 10 and columns 1 to 3 covered, the run is
// 11..13.
const std::vector<ZoneRun>& zoneRuns(int zone) {
    static const std::vector<ZoneRun> kNone;
    CMapZone* z = MapZone(zone);
    if (!z) return kNone;
    if (!z->runs.empty()) return z->runs;
    for (int row = 0; row < z->height; ++row) {
        const int16_t y = static_cast<int16_t>(z->top + row);
        for (int column = 0; column < z->width;) {
            if (!z->Covers(column, row)) {
                ++column;
                continue;
            }
            const int first = column;
            while (column < z->width && z->Covers(column, row)) ++column;
            z->runs.push_back({static_cast<int16_t>(z->left + first), static_cast<int16_t>(z->left + column - 1), y});
        }
    }
    return z->runs;
}

// Writes the zone count, then the owners in table order; loadMapState must read the same sequence.
void saveMapState() {
    SaveFileWriteShort(static_cast<int16_t>(mapZones.size()));
    for (const CMapZone& z : mapZones) SaveFileWriteShort(z.owner);
}

void loadMapState() {
    // Owners are stored by position alone, so a differing count means they cannot be matched to
    // this map.
    if (SaveFileReadShort() != static_cast<int16_t>(mapZones.size())) throw SaveCode("frmt");
    // Read completely before any is assigned, so an exception midway leaves the present owners as
    // they were.
    std::vector<int16_t> owners(mapZones.size());
    for (int16_t& o : owners) o = SaveFileReadShort();
    for (size_t i = 0; i < owners.size(); ++i) mapZones[i].owner = owners[i];
}

// Clears ownership only; shapes, names and cached runs stay, so the map need not be loaded again.
void resetMapState() {
    for (CMapZone& z : mapZones) z.owner = 0;
}

}  // namespace wymr
