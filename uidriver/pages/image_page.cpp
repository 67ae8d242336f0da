/*
 * Moves the compression settings of the three image columns between the driver settings and the
 * controls. The function fields maps a column to pointers into a settings record, so that loading
 * and storing can run the same loop over columns with differently named members. imageApply goes
 * over the columns twice, first to validate and then to write.
 */
#include "uidriver/pages/image_page.h"

#include "uidriver/pages/page_text.h"
#include "uidriver/res/resource_ids.h"

#include <algorithm>
#include <cstdint>

using velmocommon::DriverSettings;

namespace korvipdu::pages {

namespace {

// The fields of one column in the record.
struct ColumnFields {
    std::uint8_t* compression;
    std::uint8_t* method;
    std::int32_t* threshold;
    std::int32_t* target;
    std::uint8_t* quality;  // null for black and white
};

// The pointers refer to members of s and are valid only while that record lives. Black and white
// has no quality member, so callers must test quality for null.
ColumnFields fields(DriverSettings& s, ImageColumn column) {
    switch (column) {
    case ImageColumn::Color:
        return {&s.colorCompression, &s.colorDownsampleMethod, &s.colorDownsampleThreshold,
                &s.colorDownsampleTarget, &s.colorQuality};
    case ImageColumn::Gray:
        return {&s.grayCompression, &s.grayDownsampleMethod, &s.grayDownsampleThreshold, &s.grayDownsampleTarget,
                &s.grayQuality};
    case ImageColumn::Mono:
        break;
    }
    return {&s.monoCompression, &s.monoDownsampleMethod, &s.monoDownsampleThreshold, &s.monoDownsampleTarget,
            nullptr};
}

// An index out of range, such as -1 for no selection, leaves the stored value alone.
void storeIndex(int index, int count, std::uint8_t& field) {
    if (index >= 0 && index < count) field = static_cast<std::uint8_t>(index);
}

}  // namespace

// Index 4 is thus storable for black and white only.
int compressionCount(ImageColumn column) { return column == ImageColumn::Mono ? 5 : 4; }

ImageControls imageInit(const DriverSettings& settings) {
    // A local copy, because fields needs a record it may hand out writable pointers to; the
    // caller's settings are const.
    DriverSettings s = settings;
    ImageControls c;
    for (int i = 0; i < kImageColumnCount; ++i) {
        const ColumnFields f = fields(s, static_cast<ImageColumn>(i));
        ImageColumnControls& col = c.columns[i];
        col.compression = *f.compression;
        col.downsample = *f.method;
        col.threshold = decimalText(*f.threshold);
        col.target = decimalText(*f.target);
        // Stored values above 100 are shown as 100, and black and white gets 0.
        col.quality = f.quality ? std::min<int>(*f.quality, 100) : 0;
    }
    c.ultraCompression = s.ultraCompression != 0;
    return c;
}

bool qualityShown(ImageColumn column, int compression) {
    return column != ImageColumn::Mono && (compression == 2 || compression == 3);
}

bool resolutionsEnabled(int downsample) { return downsample != 0; }

PageResult imageApply(const ImageControls& c, DriverSettings& s) {
    // This pass writes nothing, so a refusal in the last column still leaves the whole record
    // unchanged.
    for (int i = 0; i < kImageColumnCount; ++i) {
        const ImageColumnControls& col = c.columns[i];
        // Text that cannot be read as a number counts as 0, which the check below refuses if the
        // column downsamples.
        const std::int32_t threshold = decimalFromText(col.threshold).value_or(0);
        const std::int32_t target = decimalFromText(col.target).value_or(0);
        // A column that does not downsample ignores its resolutions: its
        // disabled edits must not block the page.
        const int method = col.downsample >= 0 ? col.downsample : fields(s, static_cast<ImageColumn>(i)).method[0];
        // The method is the selected one or, with no selection, the stored one. When it is on,
        // threshold 450 with target 300 passes, equal values pass, and 200 with 300 is refused.
        if (method != 0) {
            if (threshold < 1 || target < 1) return PageResult::refused(IDS_REFUSE_RESOLUTION);
            if (threshold < target) return PageResult::refused(IDS_REFUSE_THRESHOLD);
        }
    }
    for (int i = 0; i < kImageColumnCount; ++i) {
        const auto column = static_cast<ImageColumn>(i);
        const ImageColumnControls& col = c.columns[i];
        // The resolutions are written even for a column that does not downsample, so unreadable
        // text there is stored as 0.
        const ColumnFields f = fields(s, column);
        storeIndex(col.compression, compressionCount(column), *f.compression);
        storeIndex(col.downsample, kDownsampleCount, *f.method);
        *f.threshold = decimalFromText(col.threshold).value_or(0);
        *f.target = decimalFromText(col.target).value_or(0);
        // The clamp comes before the narrowing cast, which would otherwise wrap values outside 0
        // to 255.
        if (f.quality) *f.quality = static_cast<std::uint8_t>(std::clamp(col.quality, 0, 100));
    }
    s.ultraCompression = c.ultraCompression ? 1 : 0;
    return PageResult::applied();
}

}  // namespace korvipdu::pages
