/*
 * Builds and combines pixel areas kept as sorted horizontal bands of spans. Combining cuts both
 * regions at every band edge and merges the span lists strip by strip, while polygons are scanned
 * one pixel row at a time; both results then pass through coalesce. The other methods lean on the
 * form this gives: no band is without spans, and equal neighbouring bands are joined.
 */
#include "hostgdi/front/region.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace hostgdi {
namespace {

using Spans = std::vector<std::pair<LONG, LONG>>;

bool inside(bool a, bool b, RegionOp op) {
    switch (op) {
        case RegionOp::And: return a && b;
        case RegionOp::Or: return a || b;
        case RegionOp::Xor: return a != b;
        case RegionOp::Diff: return a && !b;
        default: return b;
    }
}

// The 1-D combination of two sorted span lists.
Spans combineSpans(const Spans& a, const Spans& b, RegionOp op) {
    // Coverage can change only at a span end, so each piece between neighbouring ends is tested
    // once, at its left end. For [0, 10) and [5, 15) the ends are 0, 5, 10, 15: Xor keeps [0, 5)
    // and [10, 15), while Or extends one span piece by piece to [0, 15).
    std::vector<LONG> xs;
    for (const auto& s : a) xs.insert(xs.end(), {s.first, s.second});
    for (const auto& s : b) xs.insert(xs.end(), {s.first, s.second});
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    // Spans are sorted and apart, and xs rises: each list is walked once.
    auto covers = [](const Spans& spans, std::size_t& at, LONG x) {
        while (at < spans.size() && spans[at].second <= x) ++at;
        return at < spans.size() && spans[at].first <= x;
    };
    std::size_t inA = 0, inB = 0;
    Spans out;
    for (std::size_t k = 0; k + 1 < xs.size(); ++k) {
        const bool coveredA = covers(a, inA, xs[k]), coveredB = covers(b, inB, xs[k]);
        if (!inside(coveredA, coveredB, op)) continue;
        if (!out.empty() && out.back().second == xs[k])
            out.back().second = xs[k + 1];
        else
            out.emplace_back(xs[k], xs[k + 1]);
    }
    return out;
}

// Finds the first band whose bottom is past y. If that band starts after y, y lies in a gap and
// the shared empty list is returned, so the result is never null.
const Spans* spansAt(const std::vector<Band>& bands, LONG y) {
    static const Spans none;
    // Bands are sorted and do not overlap.
    auto it = std::upper_bound(bands.begin(), bands.end(), y, [](LONG v, const Band& b) { return v < b.bottom; });
    return it != bands.end() && it->top <= y ? &it->spans : &none;
}

}  // namespace

Region::Region(const RECTL& r) {
    if (r.right > r.left && r.bottom > r.top) bands_.push_back(Band{r.top, r.bottom, {{r.left, r.right}}});
}

Region Region::fromRects(const std::vector<RECTL>& rects) {
    // Joined in pairs, then pairs of pairs: each rectangle takes part in a
    // logarithmic number of combinations rather than one per rectangle.
    std::vector<Region> parts;
    parts.reserve(rects.size());
    for (const RECTL& r : rects) parts.emplace_back(r);
    if (parts.empty()) return Region();
    while (parts.size() > 1) {
        std::vector<Region> joined;
        joined.reserve((parts.size() + 1) / 2);
        for (std::size_t k = 0; k + 1 < parts.size(); k += 2)
            joined.push_back(parts[k].combine(parts[k + 1], RegionOp::Or));
        // An odd part goes on to the next round unpaired: five parts become three, then two, then
        // one.
        if (parts.size() % 2) joined.push_back(std::move(parts.back()));
        parts = std::move(joined);
    }
    return std::move(parts.front());
}

Region Region::combine(const Region& other, RegionOp op) const {
    if (op == RegionOp::Copy) return other;
    std::set<LONG> ys;
    for (const Band& b : bands_) ys.insert({b.top, b.bottom});
    for (const Band& b : other.bands_) ys.insert({b.top, b.bottom});
    Region out;
    // No band of either region begins or ends inside a strip between neighbouring ys, so a lookup
    // at its top holds for all its rows. Strips left without spans are dropped, because bounds
    // reads the first span of each band.
    for (auto it = ys.begin(); it != ys.end() && std::next(it) != ys.end(); ++it) {
        const LONG top = *it, bottom = *std::next(it);
        Spans spans = combineSpans(*spansAt(bands_, top), *spansAt(other.bands_, top), op);
        if (!spans.empty()) out.bands_.push_back(Band{top, bottom, std::move(spans)});
    }
    out.coalesce();
    return out;
}

// Gives one area one representation: rows 0 to 10 and 10 to 20 with the same spans become one
// band, 0 to 20. Without this, operator== could call equal areas different.
void Region::coalesce() {
    std::vector<Band> merged;
    for (Band& b : bands_) {
        if (!merged.empty() && merged.back().bottom == b.top && merged.back().spans == b.spans)
            merged.back().bottom = b.bottom;
        else
            merged.push_back(std::move(b));
    }
    bands_ = std::move(merged);
}

bool Region::operator==(const Region& other) const {
    if (bands_.size() != other.bands_.size()) return false;
    for (std::size_t k = 0; k < bands_.size(); ++k)
        if (bands_[k].top != other.bands_[k].top || bands_[k].bottom != other.bands_[k].bottom ||
            bands_[k].spans != other.bands_[k].spans)
            return false;
    return true;
}

RectList Region::rects() const {
    RectList out;
    for (const Band& b : bands_)
        for (const auto& s : b.spans) out.push_back(RECTL{s.first, b.top, s.second, b.bottom});
    return out;
}

RECTL Region::bounds() const {
    if (bands_.empty()) return RECTL{};
    RECTL r{bands_.front().spans.front().first, bands_.front().top, 0, bands_.back().bottom};
    // Starting from 0 would be wrong for a region wholly left of the origin: with a span [-20,
    // -10) the maximum would stay 0.
    r.right = r.left;
    for (const Band& b : bands_) {
        r.left = std::min(r.left, b.spans.front().first);
        r.right = std::max(r.right, b.spans.back().second);
    }
    return r;
}

Region Region::offset(LONG dx, LONG dy) const {
    // Held within what device arithmetic can add and subtract.
    const auto moved = [](LONG v, LONG by) {
        return static_cast<LONG>(std::clamp<std::int64_t>(std::int64_t{v} + by, -kMaxCoordinate, kMaxCoordinate));
    };
    Region out;
    for (const Band& b : bands_) {
        // Clamping can flatten a band or span against the limit. A span [0, 100) moved by
        // kMaxCoordinate - 40 keeps 40 columns; moved by kMaxCoordinate it has none and is
        // dropped.
        Band m{moved(b.top, dy), moved(b.bottom, dy), {}};
        for (const auto& s : b.spans)
            if (const LONG l = moved(s.first, dx), r = moved(s.second, dx); l < r) m.spans.emplace_back(l, r);
        // A band pressed against the edge is gone, as is one already drawn there.
        if (m.top < m.bottom && !m.spans.empty() && (out.bands_.empty() || out.bands_.back().bottom <= m.top))
            out.bands_.push_back(std::move(m));
    }
    out.coalesce();
    return out;
}

std::optional<Region> Region::fromPolygons(const std::vector<std::vector<std::pair<double, double>>>& polygons,
                                           bool winding, const RECTL& within) {
    struct Edge {
        double x0, y0, x1, y1;
        int dir;
    };
    std::vector<Edge> edges;
    double minY = 1e300, maxY = -1e300;
    for (const auto& poly : polygons) {
        for (std::size_t k = 0; k < poly.size(); ++k) {
            auto p = poly[k], q = poly[(k + 1) % poly.size()];
            if (!std::isfinite(p.first) || !std::isfinite(q.first) || !std::isfinite(p.second) ||
                !std::isfinite(q.second) || p.second == q.second)
                continue;
            // Edges are stored top to bottom, with the original direction kept in dir for the
            // winding rule to sum. Horizontal edges were skipped because they add no crossing to a
            // row.
            const int dir = q.second > p.second ? 1 : -1;
            if (dir < 0) std::swap(p, q);
            edges.push_back(Edge{p.first, p.second, q.first, q.second, dir});
            minY = std::min(minY, p.second);
            maxY = std::max(maxY, q.second);
        }
    }
    Region out;
    if (edges.empty()) return out;
    // Rows meet only the edges that span them: taken in order of their tops.
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    const LONG first = static_cast<LONG>(std::max(std::floor(minY), double(within.top)));
    const LONG last = static_cast<LONG>(std::min(std::ceil(maxY), double(within.bottom)));
    // The work is known before it is done: each edge is met once in each row it spans.
    double work = std::max(0.0, double(last) - first);
    for (const Edge& e : edges)
        work += std::max(0.0, std::min(std::ceil(e.y1), double(last)) - std::max(std::floor(e.y0), double(first)));
    // The count is the rows plus the rows each edge spans: 1000 edges over 200000 rows come to
    // 200200000, past the limit of 134217728. The nullopt sets this apart from an empty region,
    // which is a valid answer.
    if (work > double(kMaxScanWork)) return std::nullopt;
    std::size_t next = 0;
    std::vector<Edge> active;
    std::vector<std::pair<double, int>> crossings;
    for (LONG y = first; y < last; ++y) {
        // An edge counts where y0 <= cy < y1, so a vertex on a row centre is met once: of edges
        // from 0 to 2.5 and from 2.5 to 5, row 2 takes only the second.
        const double cy = y + 0.5;
        while (next < edges.size() && edges[next].y0 <= cy) active.push_back(edges[next++]);
        std::erase_if(active, [cy](const Edge& e) { return e.y1 <= cy; });
        crossings.clear();
        for (const Edge& e : active) {
            const double x = e.x0 + (cy - e.y0) / (e.y1 - e.y0) * (e.x1 - e.x0);
            // Extreme coordinates can overflow to infinity and give a NaN, which would break the
            // ordering that sort needs.
            if (!std::isnan(x)) crossings.emplace_back(x, e.dir);
        }
        std::sort(crossings.begin(), crossings.end());
        Spans spans;
        int count = 0;
        for (std::size_t k = 0; k < crossings.size(); ++k) {
            const bool wasIn = winding ? count != 0 : (count & 1) != 0;
            count += winding ? crossings[k].second : 1;
            const bool isIn = winding ? count != 0 : (count & 1) != 0;
            // The first column whose centre is at or right of the crossing: 2.3 gives 2 and 7.6
            // gives 8, so the span covers columns 2 to 7. The clamp keeps the conversion within
            // LONG.
            const LONG x = static_cast<LONG>(std::ceil(std::clamp(crossings[k].first - 0.5, -1e7, 1e7)));
            if (!wasIn && isIn) spans.emplace_back(x, x);
            if (wasIn && !isIn && !spans.empty()) spans.back().second = x;
        }
        // Rounding can leave a span empty or make it touch its neighbour; combineSpans expects
        // neither, so such spans are dropped or joined.
        Spans clean;
        for (const auto& s : spans) {
            if (s.second <= s.first) continue;
            if (!clean.empty() && clean.back().second >= s.first)
                clean.back().second = std::max(clean.back().second, s.second);
            else
                clean.push_back(s);
        }
        if (!clean.empty()) out.bands_.push_back(Band{y, y + 1, std::move(clean)});
    }
    out.coalesce();
    return out;
}

}  // namespace hostgdi
