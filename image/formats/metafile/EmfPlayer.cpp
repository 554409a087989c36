// Enhanced Windows Metafile (32-bit records). EMF+ comments are skipped; the
// plain records that dual files carry beside them are drawn.
#include "image/formats/ByteReader.h"
#include "image/formats/metafile/Bitmap.h"
#include "image/formats/metafile/Player.h"
#include "image/formats/metafile/Text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace qm::metafile {

namespace {

// Compared with the dword at offset 40 of the first record; without it the file is refused before
// any record is played.
constexpr std::uint32_t kSignature = 0x464D4520; // " EMF"

// One record, fields read by offset from the record's start.
struct Rec {
    // `b` gives the record's size and sub-ranges, and `in` reads the little-endian fields at
    // offsets from the record's start.
    explicit Rec(std::span<const std::uint8_t> bytes) : b(bytes), in(bytes) {}
    std::span<const std::uint8_t> b;
    ByteReader in;
    std::uint32_t u(std::size_t at) const { return in.u32leAt(at); }
    std::int32_t i(std::size_t at) const { return in.i32leAt(at); }
    std::int16_t s(std::size_t at) const { return in.i16leAt(at); }
    float f(std::size_t at) const { return std::bit_cast<float>(u(at)); }
    // A signed 32-bit field widened to double, so `point` and `rect` carry integer coordinates as
    // doubles.
    double d(std::size_t at) const { return i(at); }
    Rgb color(std::size_t at) const {
        // The three bytes are taken in file order; a record too short for them gives a default
        // `Rgb` instead.
        return in.has(at, 3) ? Rgb{in.u8At(at), in.u8At(at + 1), in.u8At(at + 2)} : Rgb{};
    }
    PointD point(std::size_t at) const { return {d(at), d(at + 4)}; }
    RectD rect(std::size_t at) const { return {d(at), d(at + 4), d(at + 8), d(at + 12)}; }
    // A part of the record named by offset and size; empty when outside it.
    std::span<const std::uint8_t> part(std::uint32_t off, std::uint32_t size) const {
        // `off` is checked before `b.size() - off` is taken, so that subtraction cannot wrap and
        // `off + size` is never formed; off 0xFFFFFFF0 with size 0x20 is rejected rather than
        // wrapping to a small sum.
        if (off > b.size() || size > b.size() - off)
            return {};
        return b.subspan(off, size);
    }
    Xform xform(std::size_t at) const {
        // Six consecutive 32-bit floats; callers check `finite()` before using the result, since
        // file bytes can hold NaN or infinity.
        return {f(at), f(at + 4), f(at + 8), f(at + 12), f(at + 16), f(at + 20)};
    }
};

// Points of a poly record: 32-bit or 16-bit pairs, as many as the record holds.
std::vector<PointD> points(const Rec& r, std::size_t at, std::size_t count, bool small) {
    const std::size_t each = small ? 4 : 8;
    // The count is cut to what fits after `at`, and to 0 when `at` is past the end: a 100-byte
    // record read at 28 with 32-bit pairs yields at most (100 - 28) / 8 = 9 points. Callers
    // compare the result's size with the claimed count to spot damage.
    count = std::min(count, at <= r.b.size() ? (r.b.size() - at) / each : 0);
    std::vector<PointD> pts;
    pts.reserve(count);
    for (std::size_t k = 0; k < count; ++k, at += each)
        pts.push_back(small ? PointD{double(r.s(at)), double(r.s(at + 2))} : r.point(at));
    return pts;
}

// The default pixels per millimetre hold whenever the header's reference-device sizes are not all
// positive.
struct Header {
    bool ok = false;
    RectD bounds, frame;
    std::uint32_t fileBytes = 0;
    double pxPerMmX = kDpi / 25.4, pxPerMmY = kDpi / 25.4;
};

Header readHeader(std::span<const std::uint8_t> bytes) {
    Header h;
    // At most the first 108 bytes are viewed; the fields read below lie within the first 88.
    const Rec r{bytes.subspan(0, std::min<std::size_t>(bytes.size(), 108))};
    if (r.u(0) != 1 || r.u(4) < 88 || r.u(40) != kSignature || bytes.size() < 88)
        return h;
    h.bounds = r.rect(8);
    h.frame = r.rect(24);
    h.fileBytes = r.u(48);
    // Offsets 72 to 87 give the reference device in pixels and in millimetres. For example, 1920
    // pixels over 508 mm gives about 3.78 pixels per mm. Any non-positive value keeps both
    // defaults.
    const double devX = r.i(72), devY = r.i(76), mmX = r.i(80), mmY = r.i(84);
    if (devX > 0 && devY > 0 && mmX > 0 && mmY > 0)
        h.pxPerMmX = devX / mmX, h.pxPerMmY = devY / mmY;
    h.ok = true;
    return h;
}

LogFont emfFont(const Rec& r) {
    LogFont f;
    f.height = r.i(12);
    f.escapement = r.i(20);
    f.weight = r.i(28);
    // The italic, underline and strike-out bytes are read only when the record reaches them;
    // otherwise they keep LogFont's defaults.
    if (r.b.size() >= 36)
        f.italic = r.b[32], f.underline = r.b[33], f.strikeOut = r.b[34];
    f.face = toUtf8(utf16Text(r.part(40, 64), 32, true));
    return f;
}

} // namespace

ReadResult playEmf(const ReadSource& source) {
    ReadResult result;
    // Starts aborted so every early return reports failure with an empty picture.
    result.aborted = true;
    const auto bytes = source.bytes;
    const Header h = readHeader(bytes);
    if (!h.ok)
        return result;

    // The frame (0.01 mm) gives the picture's size at 96 dpi and, through the
    // reference device, where the drawing's device units fall in it.
    RectD frameDev;
    double width, height;
    const RectD& fr = h.frame;
    // The frame is in 0.01 mm. Dividing by 100 gives millimetres, and multiplying by pixels per mm
    // gives device units. The size is frame / 2540 inches at kDpi: a frame 25400 wide is 10
    // inches, or 10 × kDpi pixels.
    if (fr.right > fr.left && fr.bottom > fr.top) {
        frameDev = {fr.left / 100 * h.pxPerMmX, fr.top / 100 * h.pxPerMmY,
                    fr.right / 100 * h.pxPerMmX, fr.bottom / 100 * h.pxPerMmY};
        width = (fr.right - fr.left) / 2540 * kDpi;
        height = (fr.bottom - fr.top) / 2540 * kDpi;
    } else if (h.bounds.right >= h.bounds.left && h.bounds.bottom >= h.bounds.top) {
        frameDev = {h.bounds.left, h.bounds.top, h.bounds.right + 1, h.bounds.bottom + 1};
        width = (frameDev.right - frameDev.left) / h.pxPerMmX / 25.4 * kDpi;
        height = (frameDev.bottom - frameDev.top) / h.pxPerMmY / 25.4 * kDpi;
    } else {
        return result;
    }
    // A non-finite or absurd size leaves pw and ph at 0 and sizeOk false. Records are still walked
    // without a canvas, and finishPlay then reports the file aborted.
    const bool finite =
        std::isfinite(width) && std::isfinite(height) && width < 1e9 && height < 1e9;
    const int pw = finite ? std::max(1, int(std::lround(width))) : 0;
    const int ph = finite ? std::max(1, int(std::lround(height))) : 0;
    const bool sizeOk = finite && pictureSizeAllowed(source, pw, ph, PixelKind::Rgb24);
    // Null also when no canvas factory is registered.
    std::unique_ptr<MetafileCanvas> canvas = sizeOk ? openCanvas(source, pw, ph) : nullptr;

    // Scales the frame's device extent onto the picture: a frame 500 device units wide drawn into
    // 250 pixels gives sx 0.5. Without a usable size it stays 1, which avoids dividing by a zero
    // or meaningless extent.
    const double sx = sizeOk ? pw / (frameDev.right - frameDev.left) : 1;
    const double sy = sizeOk ? ph / (frameDev.bottom - frameDev.top) : 1;
    // Scales, then moves the frame's top-left device point to the picture's origin.
    const Xform toPicture{sx, 0, 0, sy, -frameDev.left * sx, -frameDev.top * sy};
    Player player(canvas.get(), toPicture, h.pxPerMmX, h.pxPerMmY, source.maxPixels);
    DcState& dc = player.dc;
    dc.bkOpaque = true;

    // Starts damaged when the picture size was refused.
    bool damaged = !sizeOk, sawEof = false;
    std::size_t at = 0;
    while (at + 8 <= bytes.size()) {
        const Rec head{bytes.subspan(at, 8)};
        const std::uint32_t type = head.u(0), size = head.u(4);
        // Each record's size comes from its own second dword. Below 8 the header itself would not
        // fit, and beyond the end it would read past the data; either one stops playback as
        // damaged.
        if (size < 8 || size > bytes.size() - at) {
            damaged = true;
            break;
        }
        const Rec r{bytes.subspan(at, size)};
        at += size;
        // Type 14 ends playback; bytes after it are not examined.
        if (type == 14) {
            sawEof = true;
            break;
        }
        // Set when a record claims more points or polygons than its bytes hold; what was read is
        // still drawn, and the loop then stops.
        bool bad = false; // counts that the record cannot hold
        switch (type) {
        case 2: // poly records, 32-bit points: bounds, count, points
        case 3:
        case 4:
        case 5:
        case 6:
        case 85:
        case 86:
        case 87:
        case 88:
        case 89: {
            // Types 85 to 89 are the 16-bit forms of 2 to 6: subtracting 83 maps 85 to 2 through
            // 89 to 6, so one inner switch serves both. The count sits at 24 and the points start
            // at 28.
            const bool small = type >= 85;
            const auto pts = points(r, 28, r.u(24), small);
            bad = pts.size() < r.u(24);
            switch (small ? type - 83 : type) {
            case 2:
                player.bezier(pts, false);
                break;
            case 3:
                player.polygon(pts);
                break;
            case 4:
                player.polyline(pts);
                break;
            case 5:
                player.bezier(pts, true);
                break;
            case 6:
                // Each point continues from the current position, which lineTo advances.
                for (const PointD& p : pts)
                    player.lineTo(p);
                break;
            }
            break;
        }
        case 7:
        case 8:
        case 90:
        case 91: {
            const bool small = type >= 90;
            // The polygon count is bounded by the record's size in dwords. The per-polygon counts
            // start at 32 and the points follow them, so two polygons put the first point at 40.
            const std::size_t polys = std::min<std::size_t>(r.u(24), r.b.size() / 4);
            std::size_t pAt = 32 + polys * 4;
            bad = polys < r.u(24);
            std::vector<std::vector<PointD>> shape;
            for (std::size_t k = 0; k < polys && pAt < r.b.size(); ++k) {
                auto pts = points(r, pAt, r.u(32 + k * 4), small);
                bad = bad || pts.size() < r.u(32 + k * 4);
                // Advances only by the points actually read; a short polygon has already set
                // `bad`.
                pAt += pts.size() * (small ? 4 : 8);
                shape.push_back(std::move(pts));
            }
            // Types 8 and 91 fill all polygons as one shape; 7 and 90 draw each as a separate open
            // line.
            if (type == 8 || type == 91)
                player.polyPolygon(shape);
            else
                for (const auto& line : shape)
                    player.polyline(line);
            break;
        }
        case 9:
            dc.winExt = r.point(8);
            break;
        case 10:
            dc.winOrg = r.point(8);
            break;
        case 11:
            dc.vpExt = r.point(8);
            break;
        case 12:
            dc.vpOrg = r.point(8);
            break;
        case 31:
        // Multiplies the viewport (31) or window (32) extent by num/denom. For example, extent
        // 1000 with 1/2 becomes 500. A zero denominator skips the record.
        case 32: { // xNum, xDenom, yNum, yDenom
            if (r.i(12) == 0 || r.i(20) == 0)
                break;
            PointD& ext = type == 31 ? dc.vpExt : dc.winExt;
            ext.x = ext.x * r.i(8) / r.i(12);
            ext.y = ext.y * r.i(16) / r.i(20);
            break;
        }
        case 15:
            player.setPixel(r.point(8), r.color(16));
            break;
        case 17:
            // Values outside 1 to 8 leave the previous map mode in place.
            if (r.u(8) >= 1 && r.u(8) <= 8)
                dc.mapMode = int(r.u(8));
            break;
        case 18:
            // Only 2 selects an opaque background; any other value makes it transparent.
            dc.bkOpaque = r.u(8) == 2;
            break;
        case 19:
            dc.winding = r.u(8) == 2;
            break;
        case 22:
            dc.textAlign = int(r.u(8));
            break;
        case 24:
            dc.textColor = r.color(8);
            break;
        case 25:
            dc.bkColor = r.color(8);
            break;
        case 27:
            player.moveTo(r.point(8));
            break;
        case 54:
            player.lineTo(r.point(8));
            break;
        case 30:
            player.intersectClip(r.rect(8));
            break;
        case 75: { // cbRgnData, mode, region data (header, then rectangles)
            const std::uint32_t mode = r.u(12);
            // Mode 5 with less than a region header's worth of data removes the clip. With data,
            // modes 1 (intersect) and 5 (replace) clip to the single rectangle at offset 32,
            // inside the region header, rather than to each rectangle. Other modes are ignored.
            // The rectangle is in device units, so the world and page mappings do not apply.
            if (mode == 5 && r.u(8) < 32)
                player.setClipPicture(std::nullopt);
            else if ((mode == 5 || mode == 1) && r.u(8) >= 32 && r.b.size() >= 48)
                player.clipDevice(r.rect(32), mode == 1);
            break;
        }
        case 33:
            player.saveDc();
            break;
        case 34:
            player.restoreDc(r.i(8));
            break;
        case 35: {
            const Xform x = r.xform(8);
            if (x.finite())
                dc.world = x;
            break;
        }
        case 36: {
            const Xform x = r.xform(8);
            if (!x.finite())
                break;
            // Mode 1 resets to identity, 2 applies the new transform before the current one, 3
            // applies it after, and 4 replaces it; other modes leave it unchanged.
            switch (r.u(32)) {
            case 1:
                dc.world = Xform{};
                break;
            case 2:
                dc.world = x.then(dc.world);
                break;
            case 3:
                dc.world = dc.world.then(x);
                break;
            case 4:
                dc.world = x;
                break;
            }
            break;
        }
        case 37:
            player.selectObject(r.u(8));
            break;
        case 40:
            player.deleteObject(r.u(8));
            break;
        case 38: {
            GdiObject o;
            o.kind = GdiObject::Pen;
            // Style is the low four bits and width the x of the point at 16, in logical units;
            // penDef widens it to at least one pixel.
            o.pen = {int(r.u(12) & 15), r.d(16), r.color(24)};
            player.putObject(r.u(8), o);
            break;
        }
        case 95: { // ih, bitmap parts, style, width, brush style, colour
            GdiObject o;
            o.kind = GdiObject::Pen;
            const std::uint32_t style = r.u(28);
            // Only a geometric pen keeps its width; a cosmetic pen gets width 0, which penDef
            // raises to one pixel. Style 5 is the value penDef treats as an invisible pen.
            const bool geometric = style & 0x00010000;
            o.pen = {int(style & 15), geometric ? r.d(32) : 0, r.color(40)};
            if (r.u(36) == 1) // a null brush draws nothing
                o.pen.style = 5;
            player.putObject(r.u(8), o);
            break;
        }
        case 39: {
            GdiObject o;
            o.kind = GdiObject::Brush;
            // Brush style 1 is stored as a null brush.
            o.brush = {r.u(12) == 1, r.color(16)};
            player.putObject(r.u(8), o);
            break;
        }
        case 93: // pattern brushes: a middle gray stands in for the pattern
        case 94: {
            GdiObject o;
            o.kind = GdiObject::Brush;
            o.brush = {false, {128, 128, 128}};
            player.putObject(r.u(8), o);
            break;
        }
        case 82: {
            GdiObject o;
            o.kind = GdiObject::Font;
            o.font = emfFont(r);
            player.putObject(r.u(8), o);
            break;
        }
        case 49:
            // Occupies the index with a default-constructed object.
            player.putObject(r.u(8), GdiObject{});
            break;
        case 42:
            player.ellipse(r.rect(8));
            break;
        case 43:
            player.rectangle(r.rect(8));
            break;
        case 44:
            player.roundRect(r.rect(8), r.d(24), r.d(28));
            break;
        case 45:
        case 46:
        case 47:
        case 55: {
            // Types 45 and 55 draw an open arc, 46 closes it with a chord, and 47 closes it as a
            // pie through the centre.
            const auto kind = type == 46   ? Player::ArcKind::Chord
                              : type == 47 ? Player::ArcKind::Pie
                                           : Player::ArcKind::Arc;
            player.arc(r.rect(8), r.point(24), r.point(32), kind);
            break;
        }
        case 59:
            player.beginPath();
            break;
        case 60:
            // Ends recording without drawing; the path stays for a later fill, stroke or clip.
            player.inPath = false;
            break;
        case 61:
            player.closeFigure();
            break;
        case 62:
            player.fillPath(true, false);
            break;
        case 63:
            player.fillPath(true, true);
            break;
        case 64:
            player.fillPath(false, true);
            break;
        case 67: // mode: 1 intersect, 5 replace
            if (r.u(8) == 1 || r.u(8) == 5)
                player.clipToPath(r.u(8) == 1);
            else
                player.clipToPath(true);
            break;
        case 68:
            // Discards the path: beginPath clears it, and recording is then switched off.
            player.beginPath();
            player.inPath = false;
            break;
        case 83:
        case 84: { // bounds, graphics mode, scales, then the text record at 36
            const bool wide = type == 84;
            // The count is capped at the record's size before being doubled for wide text, so
            // `chars * 2` cannot overflow. The string lies at the offset in the dword at 48.
            const std::uint32_t chars = std::min<std::uint32_t>(r.u(44), std::uint32_t(r.b.size()));
            const std::uint32_t options = r.u(52);
            const auto strBytes = r.part(r.u(48), wide ? chars * 2 : chars);
            const std::u16string str =
                wide ? utf16Text(strBytes, chars, false) : ansiText(strBytes);
            std::vector<double> dx;
            const std::uint32_t offDx = r.u(72);
            // With the 0x2000 option each advance is followed by a vertical one, so entries are 8
            // bytes apart and only the horizontal value is kept.
            const std::size_t step = (options & 0x2000) ? 8 : 4; // pairs with vertical advances
            // Advances are used only when the whole array fits in the record; otherwise the font's
            // own spacing applies.
            if (offDx != 0 &&
                r.part(offDx, std::uint32_t(str.size() * step)).size() == str.size() * step)
                for (std::size_t k = 0; k < str.size(); ++k)
                    dx.push_back(r.i(offDx + k * step));
            const RectD box = r.rect(56);
            // Option bit 2 fills the rectangle at 56 with the background colour before the text is
            // drawn.
            player.text(r.point(36), str, dx, (options & 2) ? &box : nullptr);
            break;
        }
        case 76:
        case 77:
        case 114: { // dest, rop, source origin, transform, colours, bitmap parts, [source size]
            // The destination is given as x, y, width and height at 24 to 36.
            const RectD dest{r.d(24), r.d(28), r.d(24) + r.d(32), r.d(28) + r.d(36)};
            const std::uint32_t rop = r.u(40);
            // Without bitmap info, only three raster operations draw: black, white, or the
            // selected brush when it is not null. Any other operation draws nothing.
            if (r.u(88) == 0) { // no bitmap: a fill with the brush or a constant
                if (rop == 0x00000042)
                    player.fillRect(dest, {0, 0, 0});
                else if (rop == 0x00FF0062)
                    player.fillRect(dest, {255, 255, 255});
                else if (rop == 0x00F00021 && !dc.brush.null)
                    player.fillRect(dest, dc.brush.color);
                break;
            }
            const auto info = r.part(r.u(84), r.u(88));
            const Picture dib = decodeDib(info, r.part(r.u(92), r.u(96)), source.maxPixels);
            // Type 76 takes the source size from the destination size (no stretch); 77 and 114
            // read it at 100 and 104.
            const double cw = type == 76 ? r.d(32) : r.d(100), ch = type == 76 ? r.d(36) : r.d(104);
            const RectD src{r.d(44), r.d(48), r.d(44) + cw, r.d(48) + ch};
            // Type 114 always draws as a plain copy, whatever its rop field holds.
            player.bitmap(dest, dib, dibSourceRect(info, src, dib), type == 114 ? 0x00CC0020 : rop);
            break;
        }
        case 80:
        case 81: { // dest, source rect, bitmap parts, usage, rop or scans, [dest size]
            const auto info = r.part(r.u(48), r.u(52));
            const Picture dib = decodeDib(info, r.part(r.u(56), r.u(60)), source.maxPixels);
            const RectD src{r.d(32), r.d(36), r.d(32) + r.d(40), r.d(36) + r.d(44)};
            // Only type 81 carries a separate destination size; 80 draws at the source size and
            // always as a copy.
            const double dw = type == 81 ? r.d(72) : r.d(40), dh = type == 81 ? r.d(76) : r.d(44);
            const RectD dest{r.d(24), r.d(28), r.d(24) + dw, r.d(28) + dh};
            player.bitmap(dest, dib, dibSourceRect(info, src, dib),
                          type == 81 ? r.u(68) : 0x00CC0020);
            break;
        }
        default:
            break; // records that do not draw, or that we do not draw
        }
        if (bad) {
            damaged = true;
            break;
        }
    }
    // Damaged when playback stopped short of the end without reaching type 14, or when the header
    // claims more bytes than were given.
    if ((!sawEof && at != bytes.size()) || h.fileBytes > bytes.size())
        damaged = true; // cut short
    return finishPlay(canvas.get(), damaged);
}

} // namespace qm::metafile

namespace qm {
ReadResult readEmf(const ReadSource& source, int page) {
    if (page != 0)
        return {Picture(), true, 1};
    return metafile::playEmf(source);
}
} // namespace qm
