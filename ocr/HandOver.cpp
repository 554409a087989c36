#include "ocr/HandOver.h"

#include "image/Convert.h"
#include "image/Error.h"

#include <climits>
#include <iterator>

namespace qm::ocr {

namespace {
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

std::optional<HandOverRecord> prepareHandOver(Picture& picture, bool& changed) {
    changed = false;
    const HandOverRow& row = handOverRow(picture.kind());
    if (!row.makesImage || picture.isEmpty())
        return std::nullopt;
    if (row.changeTo != PixelKind::None && row.changeTo != picture.kind()) {
        picture = toRgb24(picture);
        changed = true;
    }
    if (picture.stride() > INT32_MAX)
        throw Error("The picture is too large to recognize");
    // Rows are top row first and strides follow the record's rule already.
    HandOverRecord record;
    record.width = picture.width();
    record.height = picture.height();
    record.sampleType = row.sampleType;
    record.channels = row.channels;
    record.rowStride = static_cast<std::int32_t>(picture.stride());
    record.pixels = picture.bits();
    return record;
}

} // namespace qm::ocr
