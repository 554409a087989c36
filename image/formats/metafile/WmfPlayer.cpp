// Windows Metafile (16-bit records), with or without the placeable header.
#include "image/formats/ByteReader.h"
#include "image/formats/metafile/Bitmap.h"
#include "image/formats/metafile/Player.h"
#include "image/formats/metafile/Text.h"

#include <algorithm>
#include <cmath>

namespace qm::metafile {

namespace {

// Compared with the file's first 32-bit little-endian word to tell whether a placeable header
// comes before the standard one.
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;

// A record's parameters as 16-bit words, read with bounds checks.
struct Params {
    explicit Params(std::span<const std::uint8_t> bytes) : b(bytes), in(bytes) {}
    std::span<const std::uint8_t> b;
    ByteReader in;
    std::size_t words() const { return b.size() / 2; }
    std::int16_t s(std::size_t i) const { return in.i16leAt(i * 2); }
    std::uint16_t u(std::size_t i) const { return std::uint16_t(s(i)); }
    std::uint32_t u32(std::size_t i) const { return u(i) | (std::uint32_t(u(i + 1)) << 16); }
    // A colour spans two words: red is the low byte of word i, green its high byte, blue the low
    // byte of word i+1.
    Rgb color(std::size_t i) const {
        return {std::uint8_t(u(i)), std::uint8_t(u(i) >> 8), std::uint8_t(u(i + 1))};
    }
    std::span<const std::uint8_t> from(std::size_t word) const {
        // A word offset at or past the end gives an empty span, so callers test size() instead of
        // bounds.
        return word * 2 <= b.size() ? b.subspan(word * 2) : std::span<const std::uint8_t>{};
    }
};

struct Header {
    bool ok = false;
    bool placeable = false;
    RectD box; // placeable bounding box, logical units
    double unitsPerInch = 0;
    std::size_t recordsAt = 0;
    int objects = 0;
    std::uint32_t words = 0; // whole file, header included
};

// Reads an optional 22-byte placeable header (key, two skipped bytes, four signed box words, units
// per inch, six skipped bytes), then the 18-byte standard header; ok needs type 1 or 2 and a
// stated header size of 9 words.
Header readHeader(std::span<const std::uint8_t> bytes) {
    Header h;
    ByteReader in(bytes);
    if (in.u32le() == kPlaceableKey) {
        h.placeable = true;
        in.skip(2);
        const std::int16_t l = std::int16_t(in.u16le()), t = std::int16_t(in.u16le());
        const std::int16_t r = std::int16_t(in.u16le()), b = std::int16_t(in.u16le());
        h.box = {double(l), double(t), double(r), double(b)};
        h.unitsPerInch = in.u16le();
        in.skip(6);
    } else {
        in.seek(0);
    }
    const std::size_t start = in.pos();
    const int type = in.u16le();
    const int headerWords = in.u16le();
    in.skip(2); // version
    h.words = in.u32le();
    h.objects = in.u16le();
    in.skip(4 + 2);
    if (in.overrun || (type != 1 && type != 2) || headerWords != 9)
        return h;
    h.recordsAt = start + 18;
    h.ok = true;
    return h;
}

// Without a placeable header the window records give the drawing's extent.
std::optional<RectD> windowFromRecords(std::span<const std::uint8_t> bytes, std::size_t at) {
    // Scans records until both a window origin and an extent are seen; the first of each wins, so
    // a window moved later does not change the size chosen here.
    std::optional<PointD> org, ext;
    ByteReader in(bytes, at);
    while (in.remaining() >= 6 && !(org && ext)) {
        const std::size_t start = in.pos();
        const std::uint32_t words = in.u32le();
        const std::uint16_t fn = in.u16le();
        // Stops at the end record, at a size too small for the 6-byte head, or at one past the
        // bytes left; remaining is counted after the head, hence the added 3 words.
        if (words < 3 || words > in.remaining() / 2 + 3 || fn == 0)
            break;
        Params p{bytes.subspan(start + 6, std::size_t(words) * 2 - 6)};
        if (fn == 0x020B && !org)
            org = PointD{double(p.s(1)), double(p.s(0))};
        else if (fn == 0x020C && !ext)
            ext = PointD{double(p.s(1)), double(p.s(0))};
        in.seek(start + std::size_t(words) * 2);
    }
    // No extent, or a zero width or height, gives no window; a missing origin counts as (0,0).
    // Origin (10,20) with extent (200,100) gives the box 10,20 to 210,120.
    if (!ext || ext->x == 0 || ext->y == 0)
        return std::nullopt;
    const PointD o = org.value_or(PointD{});
    return RectD{o.x, o.y, o.x + ext->x, o.y + ext->y};
}

// Words 0, 2 and 4 give height, escapement and weight; words 1 and 3 are not read. From word 5 on,
// bytes 0 to 2 are the italic, underline and strike-out flags and the face starts at byte 8, at
// most 32 bytes.
LogFont wmfFont(const Params& p) {
    LogFont f;
    f.height = p.s(0);
    f.escapement = p.s(2);
    f.weight = p.s(4);
    const auto b = p.from(5);
    if (b.size() >= 3)
        f.italic = b[0], f.underline = b[1], f.strikeOut = b[2];
    if (b.size() > 8)
        f.face = ansiFaceName(b.subspan(8, std::min<std::size_t>(32, b.size() - 8)));
    return f;
}

} // namespace

ReadResult playWmf(const ReadSource& source) {
    ReadResult result;
    // Every early return keeps this aborted result; only finishPlay replaces it.
    result.aborted = true;
    const Header h = readHeader(source.bytes);
    if (!h.ok)
        return result;
    RectD box;
    double width, height;
    // A placeable header with a non-empty box sizes the picture in inches: a box 1440 units wide
    // at 1440 units per inch gives 96 pixels. Otherwise the window records decide, and with
    // neither the file is refused.
    if (h.placeable && h.unitsPerInch > 0 && h.box.right != h.box.left &&
        h.box.bottom != h.box.top) {
        box = h.box;
        width = std::abs(box.right - box.left) * kDpi / h.unitsPerInch;
        height = std::abs(box.bottom - box.top) * kDpi / h.unitsPerInch;
    } else if (const auto w = windowFromRecords(source.bytes, h.recordsAt)) {
        // Logical units taken as pixels; a very large window is scaled down.
        box = *w;
        width = std::abs(box.right - box.left), height = std::abs(box.bottom - box.top);
        const double longest = std::max(width, height);
        // Caps the longest side at 4096 and keeps the ratio: an 8192 by 2048 window becomes 4096
        // by 1024.
        if (longest > 4096)
            width *= 4096 / longest, height *= 4096 / longest;
    } else {
        return result;
    }
    const int pw = std::max(1, int(std::lround(width))), ph = std::max(1, int(std::lround(height)));
    const bool sizeOk = pictureSizeAllowed(source, pw, ph, PixelKind::Rgb24);
    // A refused size opens no canvas; records are still walked, and damaged starts true so the
    // result is aborted.
    std::unique_ptr<MetafileCanvas> canvas = sizeOk ? openCanvas(source, pw, ph) : nullptr;

    Player player(canvas.get(), Xform{}, 1, 1, source.maxPixels);
    DcState& dc = player.dc;
    // The window is mapped onto the whole picture; the file may move the window.
    dc.mapMode = kMmAnisotropic;
    // The window covers the whole picture: a window 0,0 to 800,600 on a 400 by 300 picture sends
    // logical (800,600) to pixel (400,300).
    dc.winOrg = {box.left, box.top};
    dc.winExt = {box.right - box.left, box.bottom - box.top};
    dc.vpOrg = {0, 0};
    dc.vpExt = {double(pw), double(ph)};
    dc.bkOpaque = true;

    const auto bytes = source.bytes;
    std::size_t at = h.recordsAt;
    bool damaged = !sizeOk;
    bool sawEof = false;
    // pt reads x then y, the order of points in polygon lists; rev reads y then x, the order of
    // most single-point records.
    auto pt = [](const Params& p, std::size_t i) {
        return PointD{double(p.s(i)), double(p.s(i + 1))};
    };
    auto rev = [](const Params& p, std::size_t i) {
        return PointD{double(p.s(i + 1)), double(p.s(i))};
    };
    // Returns left, top, right, bottom from four words stored in reverse order.
    auto rect = [](const Params& p, std::size_t i) { // bottom, right, top, left
        return RectD{double(p.s(i + 3)), double(p.s(i + 2)), double(p.s(i + 1)), double(p.s(i))};
    };
    // At least one slot, so a header that declares no objects still lets objects be created.
    const int tableSize = std::max(h.objects, 1);

    while (at + 6 <= bytes.size()) {
        ByteReader in(bytes, at);
        const std::uint32_t words = in.u32le();
        const std::uint16_t fn = in.u16le();
        if (fn == 0) {
            sawEof = true;
            break;
        }
        // Fewer than 3 words cannot hold the head; widening to 64 bits keeps a huge size from
        // wrapping before the comparison with the bytes left.
        if (words < 3 || std::uint64_t(words) * 2 > bytes.size() - at) {
            damaged = true;
            break;
        }
        // Parameters are limited to this record, and at moves past it before the switch, so each
        // case reads only its own words.
        const Params p{bytes.subspan(at + 6, std::size_t(words) * 2 - 6)};
        at += std::size_t(words) * 2;
        const std::size_t n = p.words();
        bool bad = false; // counts that the record cannot hold
        switch (fn) {
        case 0x0201:
            dc.bkColor = p.color(0);
            break;
        case 0x0102:
            dc.bkOpaque = p.u(0) == 2;
            break;
        case 0x0103:
            // Only the isotropic mode is kept; any other value, fixed-unit modes included, is
            // treated as anisotropic, so the window still stretches onto the picture.
            dc.mapMode = p.u(0) == kMmIsotropic ? kMmIsotropic : kMmAnisotropic;
            break;
        case 0x0106:
            dc.winding = p.u(0) == 2;
            break;
        case 0x0209:
            dc.textColor = p.color(0);
            break;
        case 0x012E:
            dc.textAlign = p.u(0);
            break;
        case 0x020B:
            dc.winOrg = rev(p, 0);
            break;
        case 0x020C:
            dc.winExt = rev(p, 0);
            break;
        case 0x020F:
            dc.winOrg.x += p.s(1), dc.winOrg.y += p.s(0);
            break;
        case 0x0410: // scale window extent: yDenom, yNum, xDenom, xNum
            // A zero denominator leaves the extent untouched; otherwise an x extent of 100 with
            // xNum 3 and xDenom 2 becomes 150.
            if (p.s(0) != 0 && p.s(2) != 0) {
                dc.winExt.x = dc.winExt.x * p.s(3) / p.s(2);
                dc.winExt.y = dc.winExt.y * p.s(1) / p.s(0);
            }
            break;
        case 0x0213:
            player.lineTo(rev(p, 0));
            break;
        case 0x0214:
            player.moveTo(rev(p, 0));
            break;
        case 0x0416:
            player.intersectClip(rect(p, 0));
            break;
        case 0x0418:
            player.ellipse(rect(p, 0));
            break;
        case 0x041B:
            player.rectangle(rect(p, 0));
            break;
        case 0x061C:
            // The box follows two words: word 0 is the corner height, word 1 its width.
            player.roundRect(rect(p, 2), p.s(1), p.s(0));
            break;
        case 0x0817:
        case 0x081A:
        case 0x0830: {
            const auto kind = fn == 0x0817   ? Player::ArcKind::Arc
                              : fn == 0x081A ? Player::ArcKind::Pie
                                             : Player::ArcKind::Chord;
            // The box takes words 4 to 7, the start point words 2 and 3, the end point words 0 and
            // 1, each point stored y first.
            player.arc(rect(p, 4), rev(p, 2), rev(p, 0), kind);
            break;
        }
        case 0x041F:
            player.setPixel(rev(p, 2), p.color(0));
            break;
        case 0x061D: { // pattern blit: rop, height, width, y, x
            const std::uint32_t rop = p.u32(0);
            // A width of 10 and height of 5 at (3,4) covers 3,4 to 13,9.
            const RectD r{double(p.s(5)), double(p.s(4)), double(p.s(5) + p.s(3)),
                          double(p.s(4) + p.s(2))};
            // Only three raster operations draw: two fill with fixed black or white, the third
            // with the brush colour unless the brush is null.
            if (rop == 0x00000042)
                player.fillRect(r, {0, 0, 0});
            else if (rop == 0x00FF0062)
                player.fillRect(r, {255, 255, 255});
            else if (!dc.brush.null && rop == 0x00F00021)
                player.fillRect(r, dc.brush.color);
            break;
        }
        case 0x0324:
        case 0x0325: {
            // The count is clipped to the point pairs after the count word: a count of 10 in a
            // 15-word record yields 7 points and marks the record bad.
            const std::size_t count = std::min<std::size_t>(p.u(0), (n - 1) / 2);
            bad = count < p.u(0);
            std::vector<PointD> pts;
            for (std::size_t i = 0; i < count; ++i)
                pts.push_back(pt(p, 1 + 2 * i));
            fn == 0x0324 ? player.polygon(pts) : player.polyline(pts);
            break;
        }
        case 0x0538: {
            // Word 0 is the polygon count, the next words each polygon's point count, then the
            // points; each count is clipped to the words left and the loop ends at the record's
            // end.
            const std::size_t polys = std::min<std::size_t>(p.u(0), n);
            std::size_t at2 = 1 + polys;
            bad = polys < p.u(0);
            std::vector<std::vector<PointD>> shape;
            for (std::size_t k = 0; k < polys && at2 < n; ++k) {
                const std::size_t count = std::min<std::size_t>(p.u(1 + k), (n - at2) / 2);
                bad = bad || count < p.u(1 + k);
                std::vector<PointD> pts;
                for (std::size_t i = 0; i < count; ++i)
                    pts.push_back(pt(p, at2 + 2 * i));
                at2 += 2 * count;
                shape.push_back(std::move(pts));
            }
            player.polyPolygon(shape);
            break;
        }
        case 0x0521: { // count, string, y, x
            const std::size_t count = std::min<std::size_t>(p.u(0), p.b.size() - 2);
            // The string starts at word 1 and is padded to a whole word, so a count of 5 puts y in
            // word 4 and x in word 5.
            const std::size_t after = 1 + (count + 1) / 2;
            player.text(rev(p, after), ansiText(p.from(1).subspan(0, count)), {}, nullptr);
            break;
        }
        case 0x0A32: { // y, x, count, options, [rect], string, [dx]
            const PointD ref = rev(p, 0);
            const std::size_t count = p.u(2);
            const int options = p.u(3);
            std::size_t w = 4;
            RectD box2;
            // The rectangle is present when either bit of 6 is set, but it becomes the opaque box
            // only with the value-2 bit.
            const bool hasRect = options & 6;
            if (hasRect) {
                box2 = {double(p.s(4)), double(p.s(5)), double(p.s(6)), double(p.s(7))};
                w = 8;
            }
            const auto strBytes = p.from(w);
            const std::size_t len = std::min(count, strBytes.size());
            const std::u16string str = ansiText(strBytes.subspan(0, len));
            std::vector<double> dx;
            // Spacings follow the padded string and are used only if all fit: three characters
            // without a rectangle put them in words 6 to 8, so n must reach 9.
            const std::size_t dxAt = w + (len + 1) / 2;
            if (dxAt + len <= n)
                for (std::size_t i = 0; i < len; ++i)
                    dx.push_back(p.s(dxAt + i));
            player.text(ref, str, dx, (options & 2) && hasRect ? &box2 : nullptr);
            break;
        }
        case 0x001E:
            player.saveDc();
            break;
        case 0x0127:
            player.restoreDc(p.s(0));
            break;
        case 0x012D:
            player.selectObject(p.u(0));
            break;
        case 0x01F0:
            player.deleteObject(p.u(0));
            break;
        case 0x02FA: { // style, width (x, y), colour
            GdiObject o;
            o.kind = GdiObject::Pen;
            // Style in word 0, width from word 1, colour from words 3 and 4; word 2 is not read.
            o.pen = {p.u(0), double(p.s(1)), p.color(3)};
            player.addObjectLowestFree(o, tableSize);
            break;
        }
        case 0x02FC: { // style, colour, hatch
            GdiObject o;
            o.kind = GdiObject::Brush;
            // Style 1 makes a null brush; the hatch word is not read.
            o.brush = {p.u(0) == 1, p.color(1)};
            player.addObjectLowestFree(o, tableSize);
            break;
        }
        case 0x0142: // pattern brushes: a middle gray stands in for the pattern
        case 0x01F9: {
            GdiObject o;
            o.kind = GdiObject::Brush;
            o.brush = {false, {128, 128, 128}};
            player.addObjectLowestFree(o, tableSize);
            break;
        }
        case 0x02FB: {
            GdiObject o;
            o.kind = GdiObject::Font;
            o.font = wmfFont(p);
            player.addObjectLowestFree(o, tableSize);
            break;
        }
        case 0x00F7: // palette and region take a slot too
        case 0x06FF:
            // A placeholder of kind Other fills the slot so later objects get the indices the file
            // counts on.
            player.addObjectLowestFree(GdiObject{}, tableSize);
            break;
        case 0x0F43: { // rop, usage, srcH, srcW, ySrc, xSrc, destH, destW, yDst, xDst, DIB
            // The DIB starts at word 11; both boxes are built as left, top plus width and height
            // from the words before it.
            const Picture dib = decodeDib(p.from(11), {}, source.maxPixels);
            const RectD dest{double(p.s(10)), double(p.s(9)), double(p.s(10) + p.s(8)),
                             double(p.s(9) + p.s(7))};
            const RectD src{double(p.s(6)), double(p.s(5)), double(p.s(6) + p.s(4)),
                            double(p.s(5) + p.s(3))};
            player.bitmap(dest, dib, dibSourceRect(p.from(11), src, dib), p.u32(0));
            break;
        }
        case 0x0B41: { // rop, srcH, srcW, ySrc, xSrc, destH, destW, yDst, xDst, DIB
            if (n <= 11)
                break; // no bitmap: a pattern fill
            const Picture dib = decodeDib(p.from(10), {}, source.maxPixels);
            const RectD dest{double(p.s(9)), double(p.s(8)), double(p.s(9) + p.s(7)),
                             double(p.s(8) + p.s(6))};
            const RectD src{double(p.s(5)), double(p.s(4)), double(p.s(5) + p.s(3)),
                            double(p.s(4) + p.s(2))};
            player.bitmap(dest, dib, dibSourceRect(p.from(10), src, dib), p.u32(0));
            break;
        }
        case 0x0940: { // rop, ySrc, xSrc, height, width, yDst, xDst, DIB
            if (n <= 9)
                break;
            const Picture dib = decodeDib(p.from(8), {}, source.maxPixels);
            const RectD dest{double(p.s(7)), double(p.s(6)), double(p.s(7) + p.s(5)),
                             double(p.s(6) + p.s(4))};
            const RectD src{double(p.s(3)), double(p.s(2)), double(p.s(3) + p.s(5)),
                            double(p.s(2) + p.s(4))};
            player.bitmap(dest, dib, dibSourceRect(p.from(8), src, dib), p.u32(0));
            break;
        }
        default:
            break; // records that do not draw, or that we do not draw
        }
        // A record whose counts overran it was drawn as far as it held; the walk then stops with
        // the picture damaged.
        if (bad) {
            damaged = true;
            break;
        }
    }
    // The header's word count covers the standard header and records, with the 22-byte placeable
    // header added; a shorter file, or records that neither reach an end record nor finish at the
    // last byte, count as cut short.
    const std::size_t stated = std::size_t(h.words) * 2 + (h.placeable ? 22 : 0);
    if ((!sawEof && at != bytes.size()) || stated > bytes.size())
        damaged = true; // cut short
    return finishPlay(canvas.get(), damaged);
}

} // namespace qm::metafile

namespace qm {
// A metafile has one page, so any page other than 0 returns an empty Picture without reading the
// bytes.
ReadResult readWmf(const ReadSource& source, int page) {
    if (page != 0)
        return {Picture(), true, 1};
    return metafile::playWmf(source);
}
} // namespace qm
