// GRADIENTFILL: vertices and rectangles or triangles, every count and vertex
// index checked against the record before anything is drawn. False when it
// is malformed (counts beyond the record, an unknown mode, a vertex index
// past the vertices) or its shapes would render more pixels than the page
// has left. The shapes of consecutive records are drawn as one image.
#include "emf/record_handlers.h"

namespace emf {
namespace {

// After the bounds: the vertex count, the shape count and the mode; then
// the vertices (16 bytes: x, y, red, green, blue, alpha) and the shapes.
constexpr std::size_t kVerticesAt = 36, kVertexSize = 16;

bool gradientFill(Playback& p, const RecordReader& r) {
    std::uint32_t vertexCount, shapeCount, mode;
    if (!r.u32(24, vertexCount) || !r.u32(28, shapeCount) || !r.u32(32, mode) || mode > hostgdi::GRADIENT_FILL_TRIANGLE)
        return false;
    if (vertexCount > r.size() / kVertexSize || !r.has(kVerticesAt, std::size_t(vertexCount) * kVertexSize))
        return false;
    const std::size_t shapesAt = kVerticesAt + std::size_t(vertexCount) * kVertexSize;
    const int indices = mode == hostgdi::GRADIENT_FILL_TRIANGLE ? 3 : 2;
    // Rectangles are two indices; some producers pad each to three.
    std::size_t shapeSize = 4 * std::size_t(indices);
    if (indices == 2 && shapeCount > 0 && r.size() - shapesAt == std::size_t(shapeCount) * 12) shapeSize = 12;
    if (shapeCount > r.size() / shapeSize || !r.has(shapesAt, std::size_t(shapeCount) * shapeSize)) return false;

    std::vector<hostgdi::GradientVertex> vertices(vertexCount);
    for (std::size_t k = 0; k < vertexCount; ++k) {
        const std::size_t at = kVerticesAt + k * kVertexSize;
        std::int32_t x, y;
        std::int16_t red, green, blue;
        r.i32(at, x), r.i32(at + 4, y), r.i16(at + 8, red), r.i16(at + 10, green), r.i16(at + 12, blue);
        vertices[k] = {{double(x), double(y)}, std::uint16_t(red), std::uint16_t(green), std::uint16_t(blue)};
    }
    std::vector<std::array<ULONG, 3>> shapes(shapeCount, std::array<ULONG, 3>{0, 0, 0});
    for (std::size_t k = 0; k < shapeCount; ++k)
        for (int i = 0; i < indices; ++i) {
            std::uint32_t index;
            r.u32(shapesAt + k * shapeSize + 4 * std::size_t(i), index);
            if (index >= vertexCount) return false;
            shapes[k][std::size_t(i)] = index;
        }
    // Drawn with the gradients of the records next to it, as one image.
    return p.dc.addGradient(p.gradients, vertices, shapes, mode);
}

constexpr RecordHandler kHandlers[] = {{EMR_GRADIENTFILL, gradientFill}};

}  // namespace

std::span<const RecordHandler> gradientRecords() { return kHandlers; }

}  // namespace emf
