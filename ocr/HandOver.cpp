/*
 * Turns a Picture into the arguments of CreateEngineImage. kHandOverTable, indexed by pixel kind,
 * decides whether an engine image is made and which in-place conversion comes first. Pictures with
 * alpha are flattened onto white, and the record then points at the picture's own rows.
 */
#include "ocr/HandOver.h"

#include "base/Error.h"
#include "image/Convert.h"

#include <climits>
#include <iterator>

namespace qm::ocr {

namespace {
// Checked at compile time so that handOverRow can index the table by the kind's value, and so that
// no row asks for a conversion other than to Rgb24, the only one prepareHandOver performs.
constexpr bool tableInKindOrder() {
    for (std::size_t i = 0; i < std::size(kHandOverTable); ++i)
        if (static_cast<std::size_t>(kHandOverTable[i].kind) != i ||
            (kHandOverTable[i].changeTo != PixelKind::None &&
             kHandOverTable[i].changeTo != PixelKind::Rgb24))
            return false;
    return true;
}
static_assert(std::size(kHandOverTable) == std::size(kPixelKinds) && tableInKindOrder());
} // namespace

const HandOverRow& handOverRow(PixelKind kind) {
    return kHandOverTable[static_cast<int>(kind)];
}

Picture flattenOntoWhite(const Picture& picture) {
    Picture out(picture.width(), picture.height(), PixelKind::Rgb24);
    for (int y = 0; y < picture.height(); ++y) {
        std::uint8_t* d = out.mutableRow(y);
        convertRowToRgb24(picture, y, 0, picture.width(), d);
        const std::uint8_t* a = picture.alphaRow(y);
        for (int x = 0; x < picture.width(); ++x, d += 3) {
            // Blends each channel toward white by its alpha, with rounding: alpha 0 gives (0 +
            // 65025 + 127) / 255 = 255, alpha 255 keeps the channel, and alpha 128 over black
            // gives (32385 + 127) / 255 = 127.
            const unsigned al = a[x], white = 255 * (255 - al) + 127;
            for (int c = 0; c < 3; ++c)
                d[c] = std::uint8_t((d[c] * al + white) / 255);
        }
    }
    // The new Picture is built from size and kind only, so the resolution has to be copied across.
    out.dpiX = picture.dpiX;
    out.dpiY = picture.dpiY;
    return out;
}

std::optional<HandOverRecord> prepareHandOver(Picture& picture, bool& changed) {
    changed = false;
    if (!handOverRow(picture.kind()).makesImage || picture.isEmpty())
        return std::nullopt;
    // Flattening comes first and yields an Rgb24 picture, which is why the row is looked up again
    // below for the new kind.
    if (picture.hasAlpha()) {
        // The record has no alpha: what lies under transparent parts (often
        // black) would be read. Hand over what the view shows instead.
        picture = flattenOntoWhite(picture);
        changed = true;
    }
    const HandOverRow& row = handOverRow(picture.kind());
    if (row.changeTo != PixelKind::None && row.changeTo != picture.kind()) {
        picture = toRgb24(picture);
        changed = true;
    }
    // rowStride is a 32-bit field of the record, so a wider stride cannot be handed over.
    if (picture.stride() > INT32_MAX)
        throw Error("The picture is too large to recognize");
    // Rows are top row first and strides follow the record's rule already.
    HandOverRecord record;
    record.width = picture.width();
    record.height = picture.height();
    record.sampleType = row.sampleType;
    record.channels = row.channels;
    record.rowStride = static_cast<std::int32_t>(picture.stride());
    // Points into the picture, which must stay alive while any engine image made from this record
    // is still referenced.
    record.pixels = picture.bits();
    return record;
}

} // namespace qm::ocr
