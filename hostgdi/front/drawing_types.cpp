/*
 * Composes transforms in the order they apply to a point, and tests whether one can be undone.
 */
#include "hostgdi/front/drawing_types.h"

#include <cmath>

namespace hostgdi {

Matrix Matrix::then(const Matrix& n) const {
    return Matrix{m11 * n.m11 + m12 * n.m21, m11 * n.m12 + m12 * n.m22, m21 * n.m11 + m22 * n.m21,
                  m21 * n.m12 + m22 * n.m22, dx * n.m11 + dy * n.m21 + n.dx, dx * n.m12 + dy * n.m22 + n.dy};
}

bool Matrix::invertible() const {
    // A scale of 1e-7 on both axes gives 1e-14 and counts as singular.
    const double det = m11 * m22 - m12 * m21;
    return std::isfinite(det) && std::abs(det) > 1e-12 && std::isfinite(dx) && std::isfinite(dy);
}

}  // namespace hostgdi
