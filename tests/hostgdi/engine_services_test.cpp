// The engine services a driver calls, with the checks the graphics engine makes.
#include "hostgdi/services/engine_objects.h"

#include <gtest/gtest.h>

namespace {

using hostgdi::engineObjectCounts;

// Both sides must be above zero and the format a known one; each refused row breaks just one of
// these conditions.
TEST(EngineServices, DeviceSurfaceNeedsASizeAndAFormat) {
    const struct {
        SIZEL size;
        ULONG format;
        bool created;
    } cases[] = {
        {{100, 50}, BMF_24BPP, true}, {{1, 1}, BMF_1BPP, true},     {{0, 50}, BMF_24BPP, false},
        {{100, -1}, BMF_24BPP, false}, {{100, 50}, 0, false},        {{100, 50}, 99, false},
    };
    // Only the address matters: it stands for the driver's own surface handle and must come back
    // unchanged in dhsurf.
    int tag = 0;
    for (const auto& c : cases) {
        HSURF s = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(&tag), c.size, c.format);
        EXPECT_EQ(s != nullptr, c.created) << c.size.cx << "x" << c.size.cy << " format " << c.format;
        if (!s) continue;
        const SURFOBJ* so = hostgdi::engineSurface(s);
        ASSERT_NE(so, nullptr);
        EXPECT_EQ(so->dhsurf, reinterpret_cast<DHSURF>(&tag));
        EXPECT_EQ(so->iType, STYPE_DEVICE);
        EXPECT_EQ(so->sizlBitmap.cx, c.size.cx);
        EXPECT_TRUE(EngDeleteSurface(s));
    }
}

// A deleted handle must be refused by each service that takes it, and a second deletion must
// return FALSE rather than free anything again.
TEST(EngineServices, DeletedHandlesAreRefused) {
    HDEV device = hostgdi::createEngineDevice();
    HSURF surface = EngCreateDeviceSurface(nullptr, SIZEL{10, 10}, BMF_24BPP);
    // The surface is associated first, so the deletion is tried on one that a device already
    // knows.
    ASSERT_TRUE(EngAssociateSurface(surface, device, HOOK_BITBLT));
    EXPECT_TRUE(EngDeleteSurface(surface));
    EXPECT_FALSE(EngDeleteSurface(surface));
    EXPECT_FALSE(EngAssociateSurface(surface, device, 0));
    EXPECT_EQ(EngLockSurface(surface), nullptr);
    EXPECT_EQ(hostgdi::engineSurface(surface), nullptr);

    // A fresh surface isolates the next refusal: here the surface is valid and only the device is
    // gone.
    HSURF other = EngCreateDeviceSurface(nullptr, SIZEL{10, 10}, BMF_24BPP);
    EXPECT_TRUE(hostgdi::deleteEngineDevice(device));
    EXPECT_FALSE(hostgdi::deleteEngineDevice(device));
    EXPECT_FALSE(EngAssociateSurface(other, device, 0));
    // Read directly after the refused call, since later calls may change the last error.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The refused association left the surface alive, so it still has to be deleted here.
    EXPECT_TRUE(EngDeleteSurface(other));
}

TEST(EngineServices, AssociationTellsTheSurfaceItsDevice) {
    int pdev = 0;
    HDEV device = hostgdi::createEngineDevice();
    // The driver's device is bound before the association, and the surface must then carry it as
    // dhpdev next to the engine's handle.
    ASSERT_TRUE(hostgdi::bindDriverDevice(device, reinterpret_cast<DHPDEV>(&pdev)));
    HSURF surface = EngCreateDeviceSurface(nullptr, SIZEL{10, 10}, BMF_24BPP);
    ASSERT_TRUE(EngAssociateSurface(surface, device, HOOK_TEXTOUT | HOOK_FILLPATH));
    SURFOBJ* so = EngLockSurface(surface);
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(so->hdev, device);
    EXPECT_EQ(so->dhpdev, reinterpret_cast<DHPDEV>(&pdev));
    EXPECT_EQ(hostgdi::surfaceHooks(surface), HOOK_TEXTOUT | HOOK_FILLPATH);
    EngUnlockSurface(so);
    EXPECT_TRUE(EngDeleteSurface(surface));
    EXPECT_TRUE(hostgdi::deleteEngineDevice(device));
}

// Deleting a device frees the surfaces associated with it and no others, so a driver that forgets
// one does not leak it.
TEST(EngineServices, DeviceTakesItsSurfacesWithIt) {
    // The counts are shared by the whole process, so the test compares with a starting value
    // instead of assuming zero.
    const auto before = engineObjectCounts();
    HDEV device = hostgdi::createEngineDevice();
    HSURF left = EngCreateDeviceSurface(nullptr, SIZEL{10, 10}, BMF_24BPP);
    HSURF unassociated = EngCreateDeviceSurface(nullptr, SIZEL{10, 10}, BMF_24BPP);
    ASSERT_TRUE(EngAssociateSurface(left, device, 0));
    ASSERT_TRUE(hostgdi::deleteEngineDevice(device));
    EXPECT_EQ(hostgdi::engineSurface(left), nullptr);
    EXPECT_NE(hostgdi::engineSurface(unassociated), nullptr);
    EXPECT_EQ(engineObjectCounts().surfacesFreedWithDevice, before.surfacesFreedWithDevice + 1);
    EXPECT_TRUE(EngDeleteSurface(unassociated));
    // One surface went with the device and the other was deleted by hand, so the live count is
    // back where it began.
    EXPECT_EQ(engineObjectCounts().surfaces, before.surfaces);
}

// What a palette needs depends on its mode: an indexed one needs entries, bit fields need masks,
// and RGB and BGR need neither.
TEST(EngineServices, PalettesByMode) {
    ULONG colours[2] = {0x000000, 0xFFFFFF};
    const struct {
        const char* name;
        ULONG mode;
        ULONG count;
        ULONG* entries;
        FLONG red, green, blue;
        bool created;
    } cases[] = {
        {"RGB without entries", PAL_RGB, 0, nullptr, 0, 0, 0, true},
        {"BGR", PAL_BGR, 0, nullptr, 0, 0, 0, true},
        {"indexed with entries", PAL_INDEXED, 2, colours, 0, 0, 0, true},
        {"indexed without entries", PAL_INDEXED, 0, nullptr, 0, 0, 0, false},
        {"bit fields with masks", PAL_BITFIELDS, 0, nullptr, 0xFF0000, 0xFF00, 0xFF, true},
        {"bit fields without masks", PAL_BITFIELDS, 0, nullptr, 0, 0, 0, false},
        {"unknown mode", 0x40, 0, nullptr, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        HPALETTE p = EngCreatePalette(c.mode, c.count, c.entries, c.red, c.green, c.blue);
        EXPECT_EQ(p != nullptr, c.created) << c.name;
        if (!p) continue;
        EXPECT_TRUE(EngDeletePalette(p)) << c.name;
        // The handle is dead after the first deletion, so the second must fail.
        EXPECT_FALSE(EngDeletePalette(p)) << c.name;
    }
}

}  // namespace
