// Loading, the device's capability records, its surface and settings copy,
// the hand-over at a reset and the teardown.
#include "hostgdi/services/engine_objects.h"
#include "linked_driver.h"

#include <cstring>
#include <set>
#include <vector>

using velmocommon::DriverDevmode;
using velmocommon::ESC_SET_APPEND_MODE;
using velmocommon::PoolEntry;
using velmocommon::kDriverExtraSize;
using velmocommon::poolString;
using velmocommon::setPoolString;

using namespace korvipdf;  // the driver's internals under test

namespace {

using gfxtest::LinkedDriver;

// The accepted versions start at 0x20000: 0x1FFFF is refused and the higher 0x30100 is taken. The
// record must have its full size, so one byte less fails. A refused call must leave the function
// table pointer null, as the zeroed record had it.
TEST(DriverEntry, EnableChecksVersionAndRecordSize) {
    const struct {
        ULONG version;
        ULONG size;
        BOOL result;
    } cases[] = {
        {0x20000, sizeof(DRVENABLEDATA), TRUE},
        {0x30100, sizeof(DRVENABLEDATA), TRUE},
        {0x1FFFF, sizeof(DRVENABLEDATA), FALSE},
        {0x20000, sizeof(DRVENABLEDATA) - 1, FALSE},
    };
    for (const auto& c : cases) {
        DRVENABLEDATA data{};
        EXPECT_EQ(DrvEnableDriver(c.version, c.size, &data), c.result) << std::hex << c.version << " " << c.size;
        if (!c.result) {
            EXPECT_EQ(data.pdrvfn, nullptr);
        }
    }
    EXPECT_FALSE(DrvEnableDriver(0x20000, sizeof(DRVENABLEDATA), nullptr));
}

TEST(DriverEntry, TableListsTheTwentyTwoEntries) {
    DRVENABLEDATA data{};
    ASSERT_TRUE(DrvEnableDriver(0x20000, sizeof data, &data));
    EXPECT_EQ(data.iDriverVersion, 0x20000u);
    // A set drops repeats, so comparing it alone would miss an index listed twice. The count check
    // at the end catches that: 23 entries with one repeated would still give the expected set, but
    // data.c would be 23 and not 22.
    std::set<ULONG> indexes;
    for (ULONG i = 0; i < data.c; ++i) {
        EXPECT_NE(data.pdrvfn[i].pfn, nullptr) << data.pdrvfn[i].iFunc;
        indexes.insert(data.pdrvfn[i].iFunc);
    }
    const std::set<ULONG> expected = {0, 1, 2, 3, 4, 7, 12, 14, 15, 16, 18, 19, 20, 23, 24, 25, 32, 33, 34, 35, 37, 76};
    EXPECT_EQ(indexes, expected);
    EXPECT_EQ(data.c, expected.size());
}

// A buffer that is missing or too small still reports the 4 bytes needed, so a caller can ask for
// the size first. An unknown mode fails before that and leaves the caller's count at its 0xFFFF.
TEST(DriverEntry, QueryDriverInfoBufferCases) {
    const struct {
        DWORD mode;
        bool withBuffer;
        DWORD size;
        BOOL result;
        DWORD error;  // when failing
        DWORD needed;
    } cases[] = {
        {DRVQUERY_USERMODE, true, 4, TRUE, 0, 4},
        {DRVQUERY_USERMODE, true, 8, TRUE, 0, 4},
        {DRVQUERY_USERMODE, true, 2, FALSE, ERROR_INSUFFICIENT_BUFFER, 4},
        {DRVQUERY_USERMODE, false, 4, FALSE, ERROR_INSUFFICIENT_BUFFER, 4},
        {2, true, 4, FALSE, ERROR_INVALID_PARAMETER, 0xFFFF},
    };
    for (const auto& c : cases) {
        // Two DWORDs keep the 8-byte case inside the array. The filler shows whether a failing
        // call wrote anything, which matters for the 2-byte case, where half an answer would fit.
        DWORD buffer[2] = {0xEEEE, 0xEEEE};
        DWORD needed = 0xFFFF;
        // Cleared so that an error code left by the previous case cannot pass for this one's.
        SetLastError(0);
        const BOOL result = DrvQueryDriverInfo(c.mode, c.withBuffer ? buffer : nullptr, c.size, &needed);
        EXPECT_EQ(result, c.result) << c.mode << " " << c.size;
        EXPECT_EQ(needed, c.needed);
        if (result) {
            EXPECT_EQ(buffer[0], 1u);
        } else {
            EXPECT_EQ(GetLastError(), c.error);
            EXPECT_EQ(buffer[0], 0xEEEEu);
        }
    }
}

// Expected values for one settings record. The sizes are negative because GDIINFO takes negative
// values as micrometres: A4 is 210 mm wide, less 6.3 mm on both sides gives 197.4 mm, hence
// -197400. Resolutions and physical measures are whole device pixels, rounded down.
struct CapsCase {
    const char* name;
    DriverDevmode devmode;
    LONG horzSize, vertSize;
    ULONG horzRes, vertRes, logPixels, aspect, aspectXY;
    LONG denStyleStep, physOffset, physWidth, physHeight;
};

// Works on its own copy, so the record passed in stays as it was. The scale is not checked here,
// which lets the table pass a 0.
DriverDevmode scaled(DriverDevmode dm, SHORT scale) {
    dm.dm.dmScale = scale;
    return dm;
}

// Adds nothing to LinkedDriver but a suite name. The DriverEntry tests call the entry points
// without a context and so need no fixture.
class DeviceCaps : public LinkedDriver {};

TEST_F(DeviceCaps, GdiInfoFromTheMergedSettings) {
    const CapsCase cases[] = {
        {"A4 portrait 600 dpi", gfxtest::paperDevmode(9), -197400, -284400, 4662, 6718, 600, 600, 848, 24, 148, 4960,
         7015},
        {"A4 landscape 300 dpi at 50%", scaled(gfxtest::paperDevmode(9, DMORIENT_LANDSCAPE, 300), 50), -568800,
         -394800, 3359, 2331, 150, 300, 424, 12, 74, 3507, 2480},
        // A scale of 0 would divide by zero: the default 100% stands in.
        {"scale 0", scaled(gfxtest::paperDevmode(9), 0), -197400, -284400, 4662, 6718, 600, 600, 848, 24, 148, 4960,
         7015},
        {"custom size with its margin", gfxtest::customDevmode(DMPAPER_USER, 1000, 2000, 100), -80000, -180000, 1889,
         4251, 600, 600, 848, 24, 236, 2362, 4724},
    };
    for (const CapsCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto dc = createDC(c.devmode);
        ASSERT_TRUE(dc);
        const GDIINFO& gi = dc->caps();
        EXPECT_EQ(gi.ulVersion, 0x400u);
        EXPECT_EQ(gi.ulTechnology, DT_RASPRINTER);
        // The record's field is unsigned, so the cast is needed to bring back the sign of the
        // micrometre value.
        EXPECT_EQ(static_cast<LONG>(gi.ulHorzSize), c.horzSize);
        EXPECT_EQ(static_cast<LONG>(gi.ulVertSize), c.vertSize);
        // The printable area in pixels does not follow the scale: 197.4 mm at 600 dpi is 4662.99,
        // cut to 4662. At 50% the A4 landscape sheet keeps its 3359 pixels while its reported
        // width doubles from 284.4 mm to 568.8 mm.
        EXPECT_EQ(gi.ulHorzRes, c.horzRes);
        EXPECT_EQ(gi.ulVertRes, c.vertRes);
        EXPECT_EQ(gi.cBitsPixel, 24u);
        EXPECT_EQ(gi.cPlanes, 1u);
        EXPECT_EQ(gi.ulNumColors, 8u);
        // The scale goes into the logical resolution: 300 dpi at 50% gives 150. The aspect values
        // below stay at the true 300.
        EXPECT_EQ(gi.ulLogPixelsX, c.logPixels);
        EXPECT_EQ(gi.ulLogPixelsY, c.logPixels);
        EXPECT_EQ(gi.flTextCaps, 0x19F7u);
        EXPECT_EQ(gi.ulAspectX, c.aspect);
        EXPECT_EQ(gi.ulAspectY, c.aspect);
        // The diagonal of the two aspects, rounded down: 600 times the square root of 2 is 848.5,
        // so 848.
        EXPECT_EQ(gi.ulAspectXY, c.aspectXY);
        EXPECT_EQ(gi.xStyleStep, 1);
        EXPECT_EQ(gi.yStyleStep, 1);
        // The step follows the true resolution at one to 25: 600 gives 24 and 300 gives 12,
        // whatever the scale.
        EXPECT_EQ(gi.denStyleStep, c.denStyleStep);
        // The margin in pixels, the same on both axes: 6.3 mm at 600 dpi is 148.8, cut to 148.
        EXPECT_EQ(gi.ptlPhysOffset.x, c.physOffset);
        EXPECT_EQ(gi.ptlPhysOffset.y, c.physOffset);
        // The whole sheet with its margins, unlike the printable resolution above: 210 mm at 600
        // dpi is 4960 pixels.
        EXPECT_EQ(gi.szlPhysSize.cx, c.physWidth);
        EXPECT_EQ(gi.szlPhysSize.cy, c.physHeight);
        EXPECT_EQ(gi.ulHTPatternSize, 5u);
        EXPECT_EQ(gi.ulHTOutputFormat, 2u);
        EXPECT_EQ(gi.flHTFlags, 2u);
        EXPECT_EQ(gi.ulVRefresh, 0u);
        EXPECT_EQ(gi.cyHTPat, 0u);
        // The colour information in the record's order.
        EXPECT_EQ(gi.ciDevice.Red.x, 6380);
        EXPECT_EQ(gi.ciDevice.Blue.y, 932);
        EXPECT_EQ(gi.ciDevice.AlignmentWhite.x, 3127);
        EXPECT_EQ(gi.ciDevice.BlueGamma, 12500);
        EXPECT_EQ(gi.ciDevice.YellowInCyanDye, 120);
        EXPECT_EQ(gi.ciDevice.MagentaInYellowDye, 10000);
    }
}

TEST_F(DeviceCaps, DevInfoCarriesTheDevicePalette) {
    // Taken before the context exists, so that the rise by one at the end counts just the palette
    // this device made.
    const std::size_t palettesBefore = hostgdi::engineObjectCounts().palettes;
    auto dc = createDC(gfxtest::defaultDevmode());
    ASSERT_TRUE(dc);
    const DEVINFO& di = dc->devInfo();
    EXPECT_EQ(di.flGraphicsCaps, 0x211Fu);
    EXPECT_EQ(di.cFonts, 0u);
    EXPECT_EQ(di.iDitherFormat, BMF_24BPP);
    EXPECT_EQ(di.cxDither, 0);
    EXPECT_EQ(di.cyDither, 0);
    EXPECT_EQ(di.flGraphicsCaps2, GCAPS2_JPEGSRC | GCAPS2_PNGSRC);
    EXPECT_EQ(di.lfDefaultFont.lfHeight, 0);
    EXPECT_EQ(di.lfAnsiFixFont.lfFaceName[0], 0);
    ASSERT_NE(di.hpalDefault, nullptr);
    // The handle given to the engine is the one the device keeps, not a second palette.
    EXPECT_EQ(di.hpalDefault, deviceOf(*dc).palette);
    EXPECT_EQ(hostgdi::engineObjectCounts().palettes, palettesBefore + 1);
}

// Calls the entry point directly to choose the two record sizes itself. A caller with shorter
// records must get just the leading bytes, or the driver would write over whatever follows them.
TEST_F(DeviceCaps, RecordsAreCopiedNoFurtherThanTheCallerAllows) {
    DriverDevmode dm = gfxtest::defaultDevmode();
    // Both buffers have the full record size although less is announced, so a write past the limit
    // lands in memory the test owns and shows up as a changed 0xAB.
    std::vector<unsigned char> caps(sizeof(GDIINFO), 0xAB), info(sizeof(DEVINFO), 0xAB);
    const ULONG capsSize = 12, infoSize = 8;
    DHPDEV pdev = DrvEnablePDEV(&dm.dm, nullptr, 0, nullptr, capsSize, reinterpret_cast<ULONG*>(caps.data()),
                                infoSize, reinterpret_cast<DEVINFO*>(info.data()), nullptr, nullptr, nullptr);
    ASSERT_NE(pdev, nullptr);
    // Only the first 12 bytes are filled in below, so no field beyond them may be read.
    GDIINFO first;
    std::memcpy(&first, caps.data(), capsSize);
    EXPECT_EQ(first.ulVersion, 0x400u);
    for (std::size_t i = capsSize; i < caps.size(); ++i) ASSERT_EQ(caps[i], 0xAB) << "GDIINFO byte " << i;
    for (std::size_t i = infoSize; i < info.size(); ++i) ASSERT_EQ(info[i], 0xAB) << "DEVINFO byte " << i;
    // No context owns this device, so the test has to free it.
    DrvDisablePDEV(pdev);
}

// The surface has to match the resolutions reported in the capability record: A4 at 600 dpi gives
// 4662 by 6718, and landscape swaps the two.
TEST_F(DeviceCaps, SurfaceIsTheDeviceWithThePrintableArea) {
    const struct {
        DriverDevmode dm;
        LONG cx, cy;
    } cases[] = {
        {gfxtest::paperDevmode(9), 4662, 6718},
        {gfxtest::paperDevmode(9, DMORIENT_LANDSCAPE), 6718, 4662},
    };
    for (const auto& c : cases) {
        auto dc = createDC(c.dm);
        ASSERT_TRUE(dc);
        const SURFOBJ* so = dc->surface();
        EXPECT_EQ(so->sizlBitmap.cx, c.cx);
        EXPECT_EQ(so->sizlBitmap.cy, c.cy);
        EXPECT_EQ(so->iBitmapFormat, BMF_24BPP);
        EXPECT_EQ(so->iType, STYPE_DEVICE);
        // The surface handle and the device handle are the same pointer, so a drawing call can
        // reach the device from either.
        EXPECT_EQ(reinterpret_cast<void*>(so->dhsurf), reinterpret_cast<void*>(dc->driverDevice()));
        EXPECT_EQ(so->dhpdev, dc->driverDevice());
        EXPECT_EQ(hostgdi::surfaceHooks(so->hsurf), 0x4EBu);
        EXPECT_EQ(deviceOf(*dc).hdev, dc->engineDevice());
    }
}

// Standard paper takes its own margin of 63, whatever the private part says: the 150 asked for
// with A4 is dropped, while a user-defined size keeps it. A private part not marked as initialized
// is replaced by the defaults, so its 33 for grayQuality becomes 80.
TEST_F(DeviceCaps, SettingsCopyIsTheMergedRecordWithItsMargin) {
    DriverDevmode a4 = gfxtest::paperDevmode(9);
    a4.settings.pageMargin = 150;
    a4.settings.grayQuality = 33;
    DriverDevmode custom = gfxtest::customDevmode(0, 1000, 2000, 150);
    DriverDevmode foreign = gfxtest::paperDevmode(9);
    foreign.settings.initialized = 0;  // not one of ours: only its public fields count
    foreign.settings.grayQuality = 33;

    const struct {
        const char* name;
        // A reference to one of the records above, which must therefore outlive the table.
        const DriverDevmode& in;
        std::int32_t margin;
        std::uint8_t grayQuality;
    } cases[] = {{"standard paper", a4, 63, 33}, {"user-defined size", custom, 150, 80}, {"foreign private part", foreign, 63, 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto dc = createDC(c.in);
        ASSERT_TRUE(dc);
        const DriverDevmode copy = settingsOf(*dc);
        EXPECT_EQ(copy.settings.pageMargin, c.margin);
        EXPECT_EQ(copy.settings.grayQuality, c.grayQuality);
        // Merging leaves the paper code as it came in, even the 0 of the user-defined size.
        EXPECT_EQ(copy.dm.dmPaperSize, c.in.dm.dmPaperSize);
        EXPECT_EQ(copy.dm.dmDriverExtra, kDriverExtraSize);
    }
}

// Sets up a running job on the old device by hand, resets, and checks both sides: what describes
// the job moves over, while paper and margin remain those of the new device.
TEST_F(DeviceCaps, ResetHandsTheJobToTheNewDevice) {
    auto oldDc = createDC(gfxtest::paperDevmode(9));
    auto newDc = createDC(gfxtest::customDevmode(DMPAPER_USER, 1000, 2000, 120));
    ASSERT_TRUE(oldDc && newDc);
    DriverDevice& from = deviceOf(*oldDc);
    DriverDevice& to = deviceOf(*newDc);
    // The one input byte, 2, is the action for an existing file, which the new device's settings
    // must show after the reset.
    ASSERT_EQ(oldDc->extEscape(ESC_SET_APPEND_MODE, 1, "\x02", 0, nullptr), 1);
    ASSERT_TRUE(setPoolString(from.settings->settings, PoolEntry::Author, u"carried"));
    // Copies five units and no terminator; reading the title back as a string relies on the rest
    // of the field being zero.
    std::copy_n(u"Title", 5, from.documentInfo.title);
    from.jobId = 7;
    from.pageOpen = true;
    from.engineOpen = true;  // no engine handle: nothing is written by this test
    from.archiveLevel = 2;   // a level claimed: the new device keeps embedding as it asks
    from.archiveNotes = "note\n";

    EXPECT_TRUE(DrvResetPDEV(oldDc->driverDevice(), newDc->driverDevice()));
    EXPECT_TRUE(to.engineOpen);
    EXPECT_TRUE(to.pageOpen);
    EXPECT_EQ(to.jobId, 7u);
    EXPECT_EQ(to.archiveLevel, 2);
    EXPECT_EQ(to.archiveNotes, "note\n");
    // The old device must give the job up, so that the two never both hold it as open.
    EXPECT_FALSE(from.engineOpen);
    EXPECT_FALSE(from.pageOpen);
    EXPECT_EQ(to.settings->settings.existingFileAction, 2);
    EXPECT_EQ(poolString(to.settings->settings, PoolEntry::Author), u"carried");
    EXPECT_EQ(std::u16string(to.documentInfo.title), u"Title");
    // The public part and the margin that goes with it stay the new device's own.
    EXPECT_EQ(to.settings->dm.dmPaperSize, DMPAPER_USER);
    EXPECT_EQ(to.settings->settings.pageMargin, 120);
    // These flags came from the test and have no engine behind them, so they are cleared before
    // the contexts are torn down.
    to.engineOpen = to.pageOpen = false;

    // With either device missing there is nothing to hand over, and the reset still reports
    // success.
    EXPECT_TRUE(DrvResetPDEV(nullptr, newDc->driverDevice()));
    EXPECT_TRUE(DrvResetPDEV(oldDc->driverDevice(), nullptr));
}

// The reset in the middle makes a second device, so the counts return to their start only if the
// replaced device is freed as well as the last one.
TEST_F(DeviceCaps, DeletingTheContextFreesEverythingTheDriverMade) {
    const hostgdi::EngineObjectCounts before = hostgdi::engineObjectCounts();
    {
        auto dc = createDC(gfxtest::paperDevmode(9));
        ASSERT_TRUE(dc);
        std::string error;
        const DriverDevmode landscape = gfxtest::paperDevmode(9, DMORIENT_LANDSCAPE);
        ASSERT_TRUE(dc->reset(&landscape.dm, error)) << error;
        // Called explicitly to check its result, which a destructor could not report. The counts
        // are read after the block, once the context object is gone too.
        EXPECT_TRUE(dc->deleteDC());
    }
    const hostgdi::EngineObjectCounts after = hostgdi::engineObjectCounts();
    EXPECT_EQ(after.devices, before.devices);
    EXPECT_EQ(after.surfaces, before.surfaces);
    EXPECT_EQ(after.palettes, before.palettes);
    // The driver deleted its surfaces itself.
    EXPECT_EQ(after.surfacesFreedWithDevice, before.surfacesFreedWithDevice);
}

// Both arguments are null because the answer depends on neither the device nor the font.
TEST(DriverEntry, GlyphModeAsksForGlyphBitmaps) { EXPECT_EQ(DrvGetGlyphMode(nullptr, nullptr), FO_GLYPHBITS); }

}  // namespace
