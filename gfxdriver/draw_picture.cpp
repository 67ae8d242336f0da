/*
 * Draws a whole JPEG or PNG file as one picture of the page. The header inside the data is checked
 * against the surface, then the wanted rectangle is cut to the bitmap. The settings class that
 * fits the samples decides the written size and method, and the engine gets the data as it came,
 * with that request, inside a save block.
 */
#include "gfxdriver/draw_picture.h"

#include "gfxdriver/draw_pieces.h"
#include "gfxdriver/image_target.h"
#include "gfxdriver/picture_support.h"

namespace api = korvi::api;

namespace korvipdf {

namespace {

// The class whose settings a picture of these samples is written by.
const ImageClassSettings& classOf(const DeviceClassSettings& settings, const KorviPictureInfo& info) {
    // One bit per pixel decides first, so an indexed 1-bit picture is mono; an indexed 8-bit one,
    // though it has one component, goes by the colour settings.
    if (info.bitsPerPixel == 1) return *settings.mono;
    return info.components == 1 && !info.indexed ? *settings.grey : *settings.colour;
}

}  // namespace

bool drawPicture(DriverDevice& device, CLIPOBJ* clip, const SURFOBJ& source, POINTL origin, LONG width, LONG height,
                 const RECTL& target) {
    const std::int32_t kind = pictureKindOf(source.iBitmapFormat);
    const auto* data = static_cast<const unsigned char*>(source.pvBits);
    KorviPictureInfo info{};
    if (!data || source.cjBits == 0 || api::readPictureHeader(kind, data, source.cjBits, &info) != 1) return false;
    // The header that came with the data must describe it.
    if (info.width != source.sizlBitmap.cx || info.height != source.sizlBitmap.cy) return false;
    SourceArea area;
    if (!sourceInside(origin, width, height, source.sizlBitmap, area)) return true;

    const DeviceClassSettings settings = classSettingsOf(device);
    const DownsamplePlan plan = planFor(device, classOf(settings, info), area, target);
    const KorviPictureRequest request{kind,      area.x,           area.y,           area.width,
                                      area.height, plan.targetWidth, plan.targetHeight, plan.method};
    const ImagePlacement place = placementOf(device, target);
    // No return stands between open and close, so a picture the engine refuses still leaves the
    // block closed.
    device.block.open(device.engine, BlockKind::BitmapTransfer);
    const RECTL bounds = orderedBounds(target);
    emitClip(device, clip, &bounds);
    const bool drawn = api::drawPicture(device.engine, &request, data, source.cjBits, settings.colour, settings.grey,
                                        settings.mono, &place) == 1;
    device.block.close(device.engine);
    return drawn;
}

}  // namespace korvipdf
